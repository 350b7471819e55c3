#pragma once

#include "l10n/s.h"
#include "store/app_theme.h"

#include <QColor>

// The message catalogue of the language in use, English when none is set.
[[nodiscard]] inline const S &texts()
{
    return S::currentOrEnglish();
}

// The theme's surface colour (dark grey when the theme has none): the ink of the tool bar's and
// the outline's icons and texts.
[[nodiscard]] inline QColor surfaceColor()
{
    const ThemePalette &theme = currentAppTheme().palette;
    return theme.surface.isValid() ? theme.surface : QColor(0x33, 0x33, 0x33);
}
