#include "document_editor/paragraph_text.h"

#include <QRegularExpression>

Qt::LayoutDirection getParagraphDirection(const QString& text)
{
    static const QRegularExpression rtl(QStringLiteral("^[\\x{0591}-\\x{07FF}\\x{FB1D}-\\x{FDFD}\\x{FE70}-\\x{FEFC}]"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Qt::LeftToRight;
    return rtl.match(trimmed).hasMatch() ? Qt::RightToLeft : Qt::LeftToRight;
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
