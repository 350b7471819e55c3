#include "document/commands/character_bounds.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

bool isPlainAscii(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

// Whether a cluster boundary lies at `at` whatever the rest of the text: the text's ends, after a
// line feed, and between two printable ASCII characters (no rule joins those, and none looks
// back or ahead across them).
bool isCertainBoundary(QStringView text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    const QChar before = text.at(at - 1);
    return before == QLatin1Char('\n') || (isPlainAscii(before) && isPlainAscii(text.at(at)));
}

// How far a step looks for certain boundaries before it takes the whole text.
constexpr qsizetype boundaryReach = 256;

// A stretch of the text whose clusters are those of the whole text: from a certain boundary at or
// before `from` to one at or after `to`. A step looks at that stretch only, not at a long
// paragraph's every character.
struct Stretch {
    qsizetype from = 0;
    QStringView text;
};

Stretch stretchAround(const QString &text, qsizetype from, qsizetype to)
{
    const qsizetype length = text.size();
    const qsizetype lowest = qMax<qsizetype>(0, from - boundaryReach);
    while (from > lowest && !isCertainBoundary(text, from))
        --from;
    if (!isCertainBoundary(text, from))
        from = 0;
    const qsizetype highest = qMin(length, to + boundaryReach);
    while (to < highest && !isCertainBoundary(text, to))
        ++to;
    if (!isCertainBoundary(text, to))
        to = length;
    return Stretch{from, QStringView(text).mid(from, to - from)};
}

} // namespace

int getCharacterEndBounds(const QString &text, int offset)
{
    const int length = int(text.size());
    if (offset >= length)
        return length;
    if (offset < 0)
        offset = 0;
    const Stretch stretch = stretchAround(text, offset, offset + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch.text);
    finder.setPosition(offset - stretch.from);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? length : int(stretch.from + next);
}

int getCharacterStartBounds(const QString &text, int offset)
{
    if (offset <= 0)
        return 0;
    const int length = int(text.size());
    if (offset > length)
        offset = length;
    const Stretch stretch = stretchAround(text, offset - 1, offset);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch.text);
    finder.setPosition(offset - stretch.from);
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : int(stretch.from + previous);
}

int snapToCharacterBoundary(const QString &text, int offset, bool towardsEnd)
{
    const int length = int(text.size());
    if (offset <= 0 || offset >= length)
        return std::clamp(offset, 0, length);
    if (isCertainBoundary(text, offset))
        return offset;
    const Stretch stretch = stretchAround(text, offset - 1, offset + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stretch.text);
    finder.setPosition(offset - stretch.from);
    if (finder.isAtBoundary())
        return offset;
    const qsizetype snapped = towardsEnd ? finder.toNextBoundary() : finder.toPreviousBoundary();
    return snapped < 0 ? (towardsEnd ? length : 0) : int(stretch.from + snapped);
}
