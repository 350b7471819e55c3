#include "document_editor/paragraph_text.h"

Qt::LayoutDirection getParagraphDirection(const QString& text)
{
    // Only the first character that is not white space decides: a long paragraph is not looked
    // through at each key. A surrogate lies outside every range.
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        const bool rightToLeft = (u >= 0x0591 && u <= 0x07FF) || (u >= 0xFB1D && u <= 0xFDFD) || (u >= 0xFE70 && u <= 0xFEFC);
        return rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    }
    return Qt::LeftToRight;
}

TextNodeSelection expandPositionToParagraph(const QString& text, const TextNodePosition& position)
{
    const int length = int(text.size());
    if (length == 0)
        return TextNodeSelection::collapsed(-1);
    int start = qBound(0, position.offset, length - 1);
    int end = start;
    while (start > 0 && text.at(start) != QLatin1Char('\n'))
        --start;
    while (end < length && text.at(end) != QLatin1Char('\n'))
        ++end;
    return TextNodeSelection(start, end);
}
