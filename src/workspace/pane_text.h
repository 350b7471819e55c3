#pragma once

#include "store/app_theme.h"

#include <QFont>

// The text of the panes' rows (the tree, the note list) in a size of the theme's type scale, so
// that the font size chosen on the settings page reaches it like every other text. `fallback` is
// the size before a theme is in effect.
[[nodiscard]] QFont paneFont(QFont base, TextRole role, int fallback);
