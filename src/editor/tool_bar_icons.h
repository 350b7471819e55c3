#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The toolbar's icons by asset name ("assets/images/keyboard.png"), drawn as symbols in `color`;
// a plain dot for a name it does not know.
[[nodiscard]] QIcon toolBarIcon(const QString &asset, const QColor &color);
