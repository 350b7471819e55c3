#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The toolbar's icons by asset name ("assets/images/keyboard.png") in `color`: the application's
// icon of that name, else a symbol; a plain dot for a name it does not know.
[[nodiscard]] QIcon toolBarIcon(const QString &asset, const QColor &color);
