#pragma once

#include "store/app_theme.h"

#include <QPalette>

class QApplication;

// Turns an application theme into the toolkit's palette and default font.
[[nodiscard]] QPalette paletteFor(const ThemePalette &theme);

// Whether a desktop palette is dark (Qt 6.4 has no colour-scheme query: decided by the lightness
// of the window colour).
[[nodiscard]] bool isDarkPalette(const QPalette &palette);

// Applies `theme` to the application: palette, default font (family and body size) and the
// current theme that views read.
void applyTheme(QApplication &app, const AppTheme &theme);
