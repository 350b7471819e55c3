/*
 * Recognises the starts of Markdown blocks by scanning characters by hand: fences, HTML tags,
 * headings, list, checkbox and quote markers, rules and formulas. Matchers that test the rest of
 * the text with dotsMatchFrom take a BlockText, which looks for the last line break once and hands
 * the answer to texts nested in it; the others take a plain view. Results are offsets into the
 * given text, not copies, so they hold only for that same text.
 */
#include "document/markdown/block_patterns.h"

#include "document/markdown/markdown_text.h"

#include <array>

namespace markdown {

// Keeps a pointer to the characters, not a copy, so the string must outlive this object and stay
// unmodified.
BlockText::BlockText(const QString& text) : m_data(text.constData()), m_size(text.size()) {}

// Shares the outer characters from `from` on and shifts the known break instead of scanning again,
// which keeps deeply nested markers from rescanning the same tail at every level. With a break at
// 10, `from` 4 gives 6.
BlockText::BlockText(const BlockText& outer, qsizetype from)
    : m_data(outer.m_data + from), m_size(outer.m_size - from), m_lastBreak(outer.lastBreak() - from),
      m_lastBreakKnown(true)
{
    // A break before `from` comes out negative, as 10 - 12 = -2, and is folded into -1, the one
    // value for "no break".
    if (m_lastBreak < 0)
        m_lastBreak = -1;
}

// Scans backwards on the first call and caches the result, even when it is -1. The last position
// is enough: a tail is free of breaks exactly when it starts after it.
qsizetype BlockText::lastBreak() const
{
    if (!m_lastBreakKnown) {
        m_lastBreakKnown = true;
        m_lastBreak = -1;
        for (qsizetype i = m_size - 1; i >= 0; --i) {
            if (isOtherLineEnd(m_data[i])) {
                m_lastBreak = i;
                break;
            }
        }
    }
    return m_lastBreak;
}

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Up to `max` leading spaces; returns how many.
qsizetype leadingSpaces(QStringView text, qsizetype max)
{
    qsizetype i = 0;
    while (i < text.size() && i < max && text.at(i) == QLatin1Char(' '))
        ++i;
    return i;
}

// `text` from `i` on starts with `word`.
bool hasAt(QStringView text, qsizetype i, QLatin1String word)
{
    // The size test comes first, so an `i` past the end gives a negative remainder and false
    // without slicing.
    return text.size() - i >= word.size() && text.mid(i, word.size()) == word;
}

// "(?:\s|>|$)" at `i`.
bool isTagEnd(QStringView text, qsizetype i)
{
    return i >= text.size() || isJsSpace(text.at(i)) || text.at(i) == QLatin1Char('>');
}

bool isWordCharacter(QChar c)
{
    return isAsciiAlnum(c) || c == QLatin1Char('_');
}

bool allJsSpace(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (!isJsSpace(text.at(i)))
            return false;
    }
    return true;
}

// The shared start of the list and quote markers: at most 24 spaces, then the marker character.
qsizetype markerStart(const BlockText& text)
{
    // Asking for 25 tells 24 spaces, still allowed, from 25, which is too many. Text of spaces
    // alone also gives -1, so callers may read the character at the returned position.
    const qsizetype spaces = leadingSpaces(text.view(), 25);
    return spaces <= 24 && spaces < text.size() ? spaces : -1;
}

// "(([ \t])([ \t]*)((?:.|\n)*))?$" after the marker ending at `afterMarker`.
bool matchListBody(const BlockText& text, qsizetype afterMarker, ListMatch& match)
{
    if (afterMarker >= text.size())
        return true; // group 4 absent, "$" at the end
    // White space must follow the marker, so "*bold*" is not taken for a list item.
    if (!isSpaceOrTab(text.at(afterMarker)) || !text.dotsMatchFrom(afterMarker))
        return false;
    // Body starts after one space or tab, text after all of them: for "-   a" the marker ends at
    // 1, bodyStart is 2 and textStart 4.
    match.hasBody = true;
    match.bodyStart = afterMarker + 1;
    qsizetype i = match.bodyStart;
    while (i < text.size() && isSpaceOrTab(text.at(i)))
        ++i;
    match.textStart = i;
    return true;
}

} // namespace

// An empty text counts as blank.
bool isBlankBlock(QStringView text)
{
    for (QChar c : text) {
        if (!isSpaceOrTab(c))
            return false;
    }
    return true;
}

// Returns the number of backticks, or 0 for no fence; restStart is written only on a match. "
// ```cpp" gives 3 with restStart 5.
qsizetype matchFence(const BlockText& text, qsizetype* restStart)
{
    qsizetype i = 0;
    while (i < text.size() && isJsSpace(text.at(i)))
        ++i;
    qsizetype ticks = 0;
    while (i + ticks < text.size() && text.at(i + ticks) == QLatin1Char('`'))
        ++ticks;
    if (ticks < 3 || !text.dotsMatchFrom(i + ticks))
        return 0;
    if (restStart)
        *restStart = i + ticks;
    return ticks;
}

bool matchesBlockTagHtml(QStringView text)
{
    static const std::array<QLatin1String, 62> names = {
        QLatin1String("address"), QLatin1String("article"), QLatin1String("aside"), QLatin1String("base"),
        QLatin1String("basefont"), QLatin1String("blockquote"), QLatin1String("body"), QLatin1String("caption"),
        QLatin1String("center"), QLatin1String("col"), QLatin1String("colgroup"), QLatin1String("dd"),
        QLatin1String("details"), QLatin1String("dialog"), QLatin1String("dir"), QLatin1String("div"),
        QLatin1String("dl"), QLatin1String("dt"), QLatin1String("fieldset"), QLatin1String("figcaption"),
        QLatin1String("figure"), QLatin1String("footer"), QLatin1String("form"), QLatin1String("frame"),
        QLatin1String("frameset"), QLatin1String("h1"), QLatin1String("head"), QLatin1String("header"),
        QLatin1String("hr"), QLatin1String("html"), QLatin1String("iframe"), QLatin1String("legend"),
        QLatin1String("li"), QLatin1String("link"), QLatin1String("main"), QLatin1String("menu"),
        QLatin1String("menuitem"), QLatin1String("meta"), QLatin1String("nav"), QLatin1String("noframes"),
        QLatin1String("ol"), QLatin1String("optgroup"), QLatin1String("option"), QLatin1String("p"),
        QLatin1String("param"), QLatin1String("section"), QLatin1String("source"), QLatin1String("summary"),
        QLatin1String("table"), QLatin1String("tbody"), QLatin1String("td"), QLatin1String("tfoot"),
        QLatin1String("th"), QLatin1String("thead"), QLatin1String("title"), QLatin1String("tr"),
        QLatin1String("track"), QLatin1String("ul"), QLatin1String(""), QLatin1String(""),
        QLatin1String(""), QLatin1String(""),
    };
    qsizetype i = leadingSpaces(text, 3);
    if (i >= text.size() || text.at(i) != QLatin1Char('<'))
        return false;
    ++i;
    // The optional slash lets closing tags match as well.
    if (i < text.size() && text.at(i) == QLatin1Char('/'))
        ++i;
    // Every name is lower-case letters and digits and no delimiter is one, so a name matches
    // exactly when the longest such run is that name.
    const qsizetype nameStart = i;
    while (i < text.size()
           && ((text.at(i) >= QLatin1Char('a') && text.at(i) <= QLatin1Char('z')) || isAsciiDigit(text.at(i))))
        ++i;
    if (i == nameStart)
        return false;
    const QStringView name = text.mid(nameStart, i - nameStart);
    bool known = false;
    for (const QLatin1String& candidate : names) {
        // Blank entries in the table are passed over by the size test.
        if (candidate.size() > 0 && name == candidate) {
            known = true;
            break;
        }
    }
    if (!known)
        return false;
    // The name must end here: "<div>" and "<div/>" match, while "<div-x>" does not.
    return isTagEnd(text, i) || hasAt(text, i, QLatin1String("/>"));
}

// Accepts any tag name, but only when nothing except white space follows the tag: "<b>" matches
// and "<b>x" does not.
bool matchesOtherTagHtml(QStringView text)
{
    qsizetype i = leadingSpaces(text, 3);
    if (i >= text.size() || text.at(i) != QLatin1Char('<'))
        return false;
    ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('/'))
        ++i;
    const qsizetype wordStart = i;
    while (i < text.size() && isWordCharacter(text.at(i)))
        ++i;
    // Rejects "<>" for its missing name and "<b" for its missing end, and makes the reads below
    // stay in range.
    if (i == wordStart || i >= text.size())
        return false;
    if (text.at(i) == QLatin1Char('>'))
        return allJsSpace(text, i + 1);
    if (!isJsSpace(text.at(i)))
        return false;
    // "\s+[^>]*>": up to the first ">", then only white space.
    const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
    return close >= 0 && allJsSpace(text, close + 1);
}

bool isHtmlBlockStart(QStringView text)
{
    const qsizetype i = leadingSpaces(text, 3);
    if (i >= text.size() || text.at(i) != QLatin1Char('<'))
        return false;
    if (matchesBlockTagHtml(text))
        return true;
    for (QLatin1String tag : {QLatin1String("<pre"), QLatin1String("<script"), QLatin1String("<style")}) {
        // The end test keeps "<prefix>" from passing as "<pre". Closing forms such as "</pre>" are
        // not caught here but by the general tag test at the end.
        if (hasAt(text, i, tag) && isTagEnd(text, i + tag.size()))
            return true;
    }
    if (hasAt(text, i, QLatin1String("<!--")) || hasAt(text, i, QLatin1String("<?"))
        || hasAt(text, i, QLatin1String("<![CDATA[")))
        return true;
    // An upper-case letter after "<!" marks a declaration such as "<!DOCTYPE".
    if (hasAt(text, i, QLatin1String("<!")) && i + 2 < text.size() && text.at(i + 2) >= QLatin1Char('A')
        && text.at(i + 2) <= QLatin1Char('Z'))
        return true;
    return matchesOtherTagHtml(text);
}

// Returns the level 1 to 6, or 0 for no heading, in which case the outputs are not written; either
// output pointer may be null. For "## Title ##" the level is 2 and the content runs from 3 to 9,
// "Title " with its trailing space left to the caller.
int matchHeading(const BlockText& text, qsizetype* contentStart, qsizetype* contentEnd)
{
    const QStringView view = text.view();
    const qsizetype i = leadingSpaces(view, 3);
    qsizetype hashes = 0;
    while (i + hashes < view.size() && view.at(i + hashes) == QLatin1Char('#'))
        ++hashes;
    if (hashes < 1 || hashes > 6 || i + hashes >= view.size())
        return 0;
    const char16_t sep = view.at(i + hashes).unicode();
    // One separator is required, so "#tag" is no heading, and neither is "##" alone.
    if (sep != ' ' && sep != '\t' && sep != 0x0b && sep != 0x0c)
        return 0;
    const qsizetype start = i + hashes + 1;
    if (!text.dotsMatchFrom(start))
        return 0;
    qsizetype end = view.size();
    // Closing hashes need no space before them, so "# C#" yields "C". Stopping at `start` leaves
    // "# ##" with empty content instead of a negative length.
    while (end > start && view.at(end - 1) == QLatin1Char('#'))
        --end;
    if (contentStart)
        *contentStart = start;
    if (contentEnd)
        *contentEnd = end;
    return int(hashes);
}

// For "- [x] done" the content starts at 6. An unchecked box is written "[]"; "[ ]" and "[X]" do
// not match. matchUnorderedList accepts "- [x] done" too, so a caller trying both must ask here
// first.
std::optional<CheckboxMatch> matchCheckbox(const BlockText& text)
{
    qsizetype i = markerStart(text);
    if (i < 0 || text.at(i) != QLatin1Char('-'))
        return std::nullopt;
    ++i;
    if (i < text.size() && isJsSpace(text.at(i)))
        ++i;
    if (i >= text.size() || text.at(i) != QLatin1Char('['))
        return std::nullopt;
    ++i;
    CheckboxMatch match;
    if (i < text.size() && text.at(i) == QLatin1Char('x')) {
        match.checked = true;
        ++i;
    }
    if (i >= text.size() || text.at(i) != QLatin1Char(']'))
        return std::nullopt;
    ++i;
    if (!text.dotsMatchFrom(i))
        return std::nullopt;
    // Drops a single space; further ones belong to the content.
    if (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    match.contentStart = i;
    return match;
}

std::optional<ListMatch> matchOrderedList(const BlockText& text)
{
    const qsizetype start = markerStart(text);
    if (start < 0)
        return std::nullopt;
    qsizetype i = start;
    while (i < text.size() && isAsciiDigit(text.at(i)))
        ++i;
    const qsizetype digits = i - start;
    // Nine digits at most, so the number, up to 999999999, fits a 32-bit int.
    if (digits < 1 || digits > 9 || i >= text.size()
        || (text.at(i) != QLatin1Char('.') && text.at(i) != QLatin1Char(')')))
        return std::nullopt;
    ListMatch match;
    match.digitsStart = start;
    match.digitsLength = digits;
    match.marker = text.at(i);
    if (!matchListBody(text, i + 1, match))
        return std::nullopt;
    return match;
}

// digitsStart holds the position of the marker itself, as there are no digits. "- - -" matches
// here and in matchesRule, so the order in which a caller asks decides between list and rule.
std::optional<ListMatch> matchUnorderedList(const BlockText& text)
{
    const qsizetype i = markerStart(text);
    if (i < 0)
        return std::nullopt;
    const QChar c = text.at(i);
    if (c != QLatin1Char('*') && c != QLatin1Char('+') && c != QLatin1Char('-'))
        return std::nullopt;
    ListMatch match;
    match.digitsStart = i;
    match.marker = c;
    if (!matchListBody(text, i + 1, match))
        return std::nullopt;
    return match;
}

// Returns where the quoted text starts: 2 for "> a", and 1 for ">>", so that the inner marker is
// matched again on the nested text. A lone ">" gives 1, the end of the text.
std::optional<qsizetype> matchBlockquote(const BlockText& text)
{
    qsizetype i = markerStart(text);
    if (i < 0 || text.at(i) != QLatin1Char('>'))
        return std::nullopt;
    ++i;
    if (!text.dotsMatchFrom(i))
        return std::nullopt;
    if (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return i;
}

bool matchesRule(QStringView text)
{
    // A fourth space would be left at `start` and fail the marker test below.
    const qsizetype start = leadingSpaces(text, 3);
    if (start >= text.size())
        return false;
    const QChar c = text.at(start);
    if (c != QLatin1Char('-') && c != QLatin1Char('*') && c != QLatin1Char('_'))
        return false;
    int count = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        // Every mark must be the same character, so "-*-" fails, while "- - -" counts three.
        if (text.at(i) == c)
            ++count;
        else if (!isSpaceOrTab(text.at(i)))
            return false;
    }
    return count >= 3;
}

bool isFormulaBlock(QStringView block)
{
    const qsizetype n = block.size();
    // Four characters keep the opening and closing delimiters from overlapping: "$$$" both starts
    // and ends with "$$" but is no formula.
    if (n >= 4) {
        if (block.startsWith(QLatin1String("$$")) && block.endsWith(QLatin1String("$$")))
            return true;
        if (block.startsWith(QLatin1String("\\(")) && block.endsWith(QLatin1String("\\)")))
            return true;
        if (block.startsWith(QLatin1String("\\[")) && block.endsWith(QLatin1String("\\]")))
            return true;
    }
    if (block.startsWith(QLatin1String("![")) && block.endsWith(QLatin1Char(')'))) {
        // "!\[.*\]\(latex:\/\/": the first "](latex://" with no line end before it.
        const qsizetype at = block.indexOf(QLatin1String("](latex://"), 2);
        // The search starts at 2, so this fails only when nothing was found.
        if (at < 2)
            return false;
        // Checking up to the first occurrence is enough, since a line end before it would lie
        // before any later one too.
        for (qsizetype i = 2; i < at; ++i) {
            if (block.at(i) == QLatin1Char('\n') || isOtherLineEnd(block.at(i)))
                return false;
        }
        return true;
    }
    return false;
}

int indentCountOf(QStringView line)
{
    qsizetype n = 0;
    while (n < line.size() && isJsSpace(line.at(n)))
        ++n;
    // Two white space characters make one level, rounded down: 5 give 2 and 1 gives 0.
    return n >= 2 ? int(n / 2) : 0;
}

// Replaces each unpaired surrogate with U+FFFD, one unit for one, so length and offsets stay the
// same.
QString withoutLoneSurrogates(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        bool lone = false;
        if (c.isHighSurrogate())
            lone = i + 1 >= n || !text.at(i + 1).isLowSurrogate();
        else if (c.isLowSurrogate())
            lone = i == 0 || !text.at(i - 1).isHighSurrogate();
        if (c.isHighSurrogate() && !lone) {
            // Skips the low half, which has already been checked as part of this pair.
            ++i; // the pair stays as it is
            continue;
        }
        if (lone) {
            // The copy is made at the first replacement only; text without lone surrogates is
            // returned as it came.
            if (out.isNull())
                out = text;
            out[i] = QChar(0xfffd);
        }
    }
    return out.isNull() ? text : out;
}

} // namespace markdown
