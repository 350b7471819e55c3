#include "document/commands/character_bounds.h"

#include <QTextBoundaryFinder>

#include <algorithm>

int getCharacterEndBounds(const QString &text, int offset)
{
    const int length = int(text.size());
    if (offset >= length)
        return length;
    if (offset < 0)
        offset = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? length : int(next);
}

int getCharacterStartBounds(const QString &text, int offset)
{
    if (offset <= 0)
        return 0;
    const int length = int(text.size());
    if (offset > length)
        offset = length;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : int(previous);
}

int snapToCharacterBoundary(const QString &text, int offset, bool towardsEnd)
{
    const int length = int(text.size());
    if (offset <= 0 || offset >= length)
        return std::clamp(offset, 0, length);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    if (finder.isAtBoundary())
        return offset;
    const qsizetype snapped = towardsEnd ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return snapped < 0 ? (towardsEnd ? length : 0) : int(snapped);
}
