#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

// The application's icons, built into the resources as ":/assets/images/<name>.png" (see
// icons/icon_map.txt). Screens name an icon by its asset path ("assets/images/copy.png"); the
// folder and the extension may be left out ("copy").

// The resource path of the icon, whether or not the application carries it.
[[nodiscard]] QString appIconResource(const QString &asset);
// Whether the application carries the icon.
[[nodiscard]] bool hasAppIcon(const QString &asset);
// The icon's shape filled with `color`, `size` pixels square; a null pixmap for an unknown icon.
[[nodiscard]] QPixmap tintedAppIcon(const QString &asset, const QColor &color, int size);
