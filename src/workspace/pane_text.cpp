/*
 * Sizes a font from the theme: 13.6 becomes 14, 0.3 becomes 1.
 */
#include "workspace/pane_text.h"

#include <QtGlobal>

QFont paneFont(QFont base, TextRole role, int fallback)
{
    const double size = currentAppTheme().text[role].fontSize;
    base.setPixelSize(size > 0 ? qMax(1, qRound(size)) : fallback);
    return base;
}
