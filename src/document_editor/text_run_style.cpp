/*
 * Turns a run style into Qt's font and into a character format built on that font; `lineHeight`
 * takes no part in either.
 */
#include "document_editor/text_run_style.h"

QFont TextRunStyle::font() const
{
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    // Qt wants a whole pixel size above zero: 15.5 becomes 16, and 0.3 would round to 0 but is
    // raised to 1.
    font.setPixelSize(qMax(1, qRound(effectiveFontSize())));
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setUnderline(underline);
    font.setStrikeOut(lineThrough);
    return font;
}

QTextCharFormat TextRunStyle::charFormat() const
{
    QTextCharFormat format;
    format.setFont(font(), QTextCharFormat::FontPropertiesAll);
    format.setForeground(color.isValid() ? color : QColor(Qt::black));
    if (background.isValid() && background.alpha() > 0)
        format.setBackground(background);
    if (underline && decorationColor.isValid())
        format.setUnderlineColor(decorationColor);
    return format;
}
