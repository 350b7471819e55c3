/*
 * Turns one stretch of Markdown text into a flat, linked list of pieces (text ranges, element
 * starts and ends, images, line breaks) and, on request, into a node tree. run() scans the source
 * once: characters that start nothing stay pending between m_start and m_pos, style runs and
 * brackets get a piece and an entry on the delimiter stack. A "]" tries to close the latest
 * bracket as a link or image, and processEmphasis pairs the style runs above a given stack
 * position. Link destinations are read by a short direct scanner first and by precomputed tables
 * when that gives up. parseFlat and parseInto hand the pieces out, after which reset() has to come
 * before the next source.
 */
#include "document/markdown/inline_parser.h"

#include "document/markdown/inline_syntaxes.h"
#include "document/markdown/markdown_text.h"
#include "document/markdown/parse_document.h"

#include <algorithm>
#include <array>
#include <optional>

namespace markdown {

namespace {

// The style characters and their tags (indicator length: tag), sorted by length.
struct StyleTags {
    char16_t character;
    // How many entries of "tags" are in use. The second entry of a style with one tag is filler
    // with length 0 and must not be read, as a length of 0 would fit every run.
    int count;
    std::array<std::pair<int, InlineTag>, 2> tags;
};

// Every character that run() passes to tryDelimiterRun needs an entry here, because
// processEmphasis uses its position as an index without a check. For "~" the length decides: one
// gives "u", two give "del". The "@", "%", "*" and "_" styles need two characters on both sides,
// so a single one pairs with nothing.
constexpr std::array<StyleTags, 6> kStyles = {{
    {u'@', 1, {{{2, InlineTag::label}, {0, InlineTag::label}}}},
    {u'%', 1, {{{2, InlineTag::tt}, {0, InlineTag::tt}}}},
    {u'*', 1, {{{2, InlineTag::strong}, {0, InlineTag::strong}}}},
    {u'_', 1, {{{2, InlineTag::em}, {0, InlineTag::em}}}},
    {u'~', 2, {{{1, InlineTag::u}, {2, InlineTag::del}}}},
    {u'`', 1, {{{1, InlineTag::code}, {0, InlineTag::code}}}},
}};

// Gives -1 for a character without a style; callers that index with the result may pass only the
// character of a style run.
int styleIndex(char16_t c)
{
    for (size_t i = 0; i < kStyles.size(); ++i) {
        if (kStyles[i].character == c)
            return int(i);
    }
    return -1;
}

// How many characters a link destination is read directly before the tables take over.
constexpr qsizetype kDirectLinkBudget = 256;

bool isLinkSpace(QChar c)
{
    // The range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return. This
    // set is wider than the one that stops a bare destination.
    const char16_t u = c.unicode();
    return u == ' ' || (u >= 9 && u <= 13);
}

// Where a bare link destination stops to look for a title.
bool isDestinationStop(char16_t u)
{
    // Tab and vertical tab are not stops: they are skipped in front of a destination but belong to
    // it once it has begun.
    return u == ' ' || u == '\n' || u == '\r' || u == 0x0c;
}

// " \* ", " _ " and " ~ ": a lone marker between spaces stays text.
bool isSpacedMarker(const QString& s, qsizetype pos)
{
    // Expects a space at "pos" and needs two more characters after it, the marker and the closing
    // space.
    if (pos + 2 >= s.size() || s.at(pos + 2) != QLatin1Char(' '))
        return false;
    const char16_t m = s.at(pos + 1).unicode();
    return m == '*' || m == '_' || m == '~';
}

// "&[#a-zA-Z0-9]*;".
qsizetype matchEntity(const QString& s, qsizetype pos)
{
    // Expects "&" at "pos" and returns the length up to and including ";", or -1. For "&amp;" at 0
    // the loop stops at index 4, which gives 5. The name may be empty, so "&;" matches with length
    // 2.
    qsizetype i = pos + 1;
    while (i < s.size() && (isAsciiAlnum(s.at(i)) || s.at(i) == QLatin1Char('#')))
        ++i;
    return (i < s.size() && s.at(i) == QLatin1Char(';')) ? i + 1 - pos : -1;
}

bool isEmailLocalCharacter(QChar c)
{
    // "@" is not in this set, so the run of local characters in matchEmailAutolink ends at the
    // first "@". A dot may stand anywhere in the local part.
    if (isAsciiAlnum(c))
        return true;
    switch (c.unicode()) {
    case '.': case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '/':
    case '=': case '?': case '^': case '_': case '`': case '{': case '|': case '}': case '~': case '-':
        return true;
    default:
        return false;
    }
}

// "<" local part "@" domain ">" in the form of the HTML standard's valid e-mail address.
qsizetype matchEmailAutolink(const QString& s, qsizetype pos)
{
    const qsizetype n = s.size();
    qsizetype i = pos + 1;
    while (i < n && isEmailLocalCharacter(s.at(i)))
        ++i;
    if (i == pos + 1 || i >= n || s.at(i) != QLatin1Char('@'))
        return -1;
    ++i;
    while (true) {
        // One label: 1 to 63 letters, digits and hyphens, no hyphen at either end. Labels end
        // at a character outside the class, so a label is always the longest such run.
        const qsizetype labelStart = i;
        while (i < n && (isAsciiAlnum(s.at(i)) || s.at(i) == QLatin1Char('-')))
            ++i;
        const qsizetype length = i - labelStart;
        if (length < 1 || length > 63 || s.at(labelStart) == QLatin1Char('-')
            || s.at(i - 1) == QLatin1Char('-'))
            return -1;
        // A dot demands another label: in "<a@b.>" the next round finds a label of length 0 and
        // fails. A single label without a dot is accepted.
        if (i < n && s.at(i) == QLatin1Char('.')) {
            ++i;
            continue;
        }
        if (i < n && s.at(i) == QLatin1Char('>'))
            return i + 1 - pos;
        return -1;
    }
}

} // namespace

// The first position at or after `from` that `accept` takes, remembering the last answer: the
// parser asks with positions that mostly grow, so a run of failing attempts over the same
// stretch of text scans it once.
qsizetype InlineParser::ForwardCache::find(const QString& s, qsizetype from, bool (*accept)(QChar))
{
    // The last answer holds for every start between the remembered start and the hit, and for
    // every later start when there was no hit. With start 5 and hit 20 remembered, asking from 12
    // gives 20 at once, while 21 scans again. The cache does not know its string or predicate, so
    // one object must stay with one source and one "accept".
    if (this->from >= 0 && from >= this->from && (found < 0 || from <= found))
        return found;
    qsizetype i = from;
    while (i < s.size() && !accept(s.at(i)))
        ++i;
    this->from = from;
    // A miss is stored as -1 and is then the answer for all later positions.
    found = i < s.size() ? i : -1;
    return found;
}

namespace {

bool isGreaterThan(QChar c)
{
    return c == QLatin1Char('>');
}

bool isSpaceOrGreaterThan(QChar c)
{
    // White space is accepted as well so that the search ends at whichever comes first;
    // tryAutolinks then takes the hit only if it is ">".
    return c == QLatin1Char('>') || isJsSpace(c);
}

} // namespace

// Look-up tables over the source for link destinations and titles, built once per parse on the
// first link: each attempt then costs time of what it uses, not of the text after it.
struct InlineScanTables {
    explicit InlineScanTables(const QString& s);

    // Whether the character at `i` is taken by the backslash before it.
    bool escaped(qsizetype i) const { return (backslashes[size_t(i)] & 1) != 0; }
    // The first index at or after `from` (or -1) of an unescaped character of the kind.
    qsizetype nextStop(qsizetype from) const { return at(stop, from); }
    // The hit may also be a line end, since a bracketed destination must not span lines; the
    // caller has to check for ">".
    qsizetype nextAngleEnd(qsizetype from) const { return at(angleEnd, from); }
    // "close" must be a double quote, an apostrophe or ")"; any other value would be answered from
    // the ")" table.
    qsizetype nextUnescaped(char16_t close, qsizetype from) const
    {
        return at(close == '"' ? quote : close == '\'' ? apostrophe : paren, from);
    }
    // Unlike the other look-ups this one gives n, not -1, when only white space is left, so
    // callers compare with n.
    qsizetype nextNonSpace(qsizetype from) const
    {
        return from >= n ? n : nonSpace[size_t(from)];
    }
    // The first index i after `from` at which the parenthesis depth (`depth` at `from`) is 0.
    qsizetype depthZeroAfter(qsizetype from, qint32 depth) const;

    qsizetype n;
    // Consecutive backslashes just before each index.
    std::vector<qint32> backslashes;
    // Parenthesis balance of the unescaped "(" and ")" before each index (backslash pairs count
    // as one token, so the value inside a pair repeats the one before it).
    std::vector<qint32> balance;
    std::vector<qint32> stop;
    std::vector<qint32> angleEnd;
    std::vector<qint32> quote;
    std::vector<qint32> apostrophe;
    std::vector<qint32> paren;
    std::vector<qint32> nonSpace;
    // For each balance value (from the lowest), the indices 1..n holding it, ascending:
    // positions[levelStart[v - lowest] .. levelStart[v - lowest + 1]).
    qint32 lowest = 0;
    std::vector<qint32> levelStart;
    std::vector<qint32> positions;

private:
    qsizetype at(const std::vector<qint32>& table, qsizetype from) const
    {
        return from >= n ? -1 : table[size_t(from)];
    }
};

InlineScanTables::InlineScanTables(const QString& s) : n(s.size())
{
    const size_t size = size_t(n);
    backslashes.assign(size + 1, 0);
    // Counts the backslashes in a row; an odd count means that the last one takes the next
    // character. Before "(" in "\\(" the count is 2, so the parenthesis is not escaped.
    for (qsizetype i = 1; i <= n; ++i)
        backslashes[size_t(i)] = s.at(i - 1) == QLatin1Char('\\') ? backslashes[size_t(i - 1)] + 1 : 0;
    balance.assign(size + 1, 0);
    // Needs the finished backslash counts, because escaped() reads them. An escaped parenthesis
    // leaves the balance unchanged.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s.at(i).unicode();
        qint32 delta = 0;
        if (!escaped(i) && u == '(')
            delta = 1;
        else if (!escaped(i) && u == ')')
            delta = -1;
        balance[size_t(i + 1)] = balance[size_t(i)] + delta;
    }
    // balance[0] is 0, so the lowest value is at most 0 and subtracting it turns a balance into an
    // index from 0 up.
    lowest = *std::min_element(balance.begin(), balance.end());
    const qint32 highest = *std::max_element(balance.begin(), balance.end());
    // A counting sort of the indices by balance. Counts go one slot too far right, so the running
    // sums below become the start of each level; the extra slot ends the last level. For "(a)" the
    // balances are 0, 1, 1, 0, levelStart becomes 0, 1, 3 and positions 3, 1, 2.
    levelStart.assign(size_t(highest - lowest + 2), 0);
    // Index 0 is left out: the only reader looks for indices after a given one.
    for (qsizetype i = 1; i <= n; ++i)
        ++levelStart[size_t(balance[size_t(i)] - lowest + 1)];
    for (size_t v = 1; v < levelStart.size(); ++v)
        levelStart[v] += levelStart[v - 1];
    positions.resize(size_t(n));
    {
        // A moving copy of the level starts. Going through the indices upwards keeps each level
        // sorted, which the binary search in depthZeroAfter depends on.
        std::vector<qint32> fill(levelStart.begin(), levelStart.end() - 1);
        for (qsizetype i = 1; i <= n; ++i)
            positions[size_t(fill[size_t(balance[size_t(i)] - lowest)]++)] = qint32(i);
    }
    stop.assign(size, -1);
    angleEnd.assign(size, -1);
    quote.assign(size, -1);
    apostrophe.assign(size, -1);
    paren.assign(size, -1);
    nonSpace.assign(size, qint32(n));
    qint32 nextStopAt = -1, nextAngle = -1, nextQuote = -1, nextApostrophe = -1, nextParen = -1;
    qint32 nextNonSpaceAt = qint32(n);
    // Filled from the back, so each entry carries the nearest hit at or after its index, the index
    // itself included.
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t u = s.at(i).unicode();
        // An escaped character is no hit, and the entry then keeps the one further right.
        if (!escaped(i)) {
            if (isDestinationStop(u))
                nextStopAt = qint32(i);
            if (u == '>' || u == '\n' || u == '\r' || u == 0x0c)
                nextAngle = qint32(i);
            if (u == '"')
                nextQuote = qint32(i);
            if (u == '\'')
                nextApostrophe = qint32(i);
            if (u == ')')
                nextParen = qint32(i);
        }
        // Outside the escape test on purpose of the grammar: white space is judged by the
        // character alone, whether or not a backslash stands before it.
        if (!isLinkSpace(s.at(i)))
            nextNonSpaceAt = qint32(i);
        stop[size_t(i)] = nextStopAt;
        angleEnd[size_t(i)] = nextAngle;
        quote[size_t(i)] = nextQuote;
        apostrophe[size_t(i)] = nextApostrophe;
        paren[size_t(i)] = nextParen;
        nonSpace[size_t(i)] = nextNonSpaceAt;
    }
}

qsizetype InlineScanTables::depthZeroAfter(qsizetype from, qint32 depth) const
{
    // The balance moves by one at a time, so the first index where it has dropped by `depth`
    // is the first that holds exactly that value.
    const qint64 target = qint64(balance[size_t(from)]) - depth - lowest;
    // A balance below the lowest one is never reached, so the parenthesis stays open to the end.
    if (target < 0 || target + 1 >= qint64(levelStart.size()))
        return -1;
    const auto begin = positions.begin() + levelStart[size_t(target)];
    const auto end = positions.begin() + levelStart[size_t(target + 1)];
    // Searches strictly after "from". In "a(b)c)" from 0 with depth 1 the balance has to fall to
    // -1, which first happens at index 6, just past the closing ")" at 5. The result is therefore
    // one more than the index of that parenthesis.
    const auto it = std::upper_bound(begin, end, qint32(from));
    return it == end ? -1 : *it;
}

namespace {

// The common result of both scanners and of the reference look-up; linkOrImage continues parsing
// at "end".
struct InlineLink {
    QString destination;
    QString title;
    qsizetype end = 0; // index just past the link's final character
};

// The characters of [from, to) of a destination or title with its backslash pairs resolved:
// a backslash before one of `kept` keeps only that character, before anything else both.
void appendUnescaped(QString& out, const QString& s, qsizetype from, qsizetype to, QLatin1String kept,
                     bool spaceAsPercent)
{
    // Characters go out in runs between the backslashes (and spaces) that change something.
    qsizetype runStart = from;
    // With backslash and both parentheses in "kept", "a\(b\c" becomes "a(b\c": the first backslash
    // ends a run and is left out, the second stays inside the run that is copied at the end. A
    // backslash that is the last character of the range is ordinary text.
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < to) {
            if (kept.contains(s.at(i + 1))) {
                out += QStringView(s).mid(runStart, i - runStart);
                runStart = i + 1;
            }
            // The second character of a pair is passed over whatever it is. In "\\(" the second
            // backslash therefore does not escape the parenthesis, and a space after a backslash
            // does not become "%20".
            ++i;
        } else if (spaceAsPercent && c == QLatin1Char(' ')) {
            out += QStringView(s).mid(runStart, i - runStart);
            out += QLatin1String("%20");
            runStart = i + 1;
        }
    }
    out += QStringView(s).mid(runStart, to - runStart);
}

// The link-destination grammar over the scan tables.
class LinkScanner {
public:
    LinkScanner(const QString& s, const InlineScanTables& tables) : m_s(s), m_t(tables) {}

    // After "(": the inline link, or nothing.
    std::optional<InlineLink> parseInlineLink(qsizetype pos) const
    {
        // "pos" is the index just after the "(". White space in front of the destination is
        // skipped, line ends included.
        pos = m_t.nextNonSpace(pos);
        if (pos >= m_t.n)
            return std::nullopt;
        if (m_s.at(pos) == QLatin1Char('<'))
            return parseBracketed(pos);
        return parseBare(pos);
    }

private:
    struct Title {
        qsizetype open = -1;  // index of the opening mark, -1 for none
        qsizetype close = -1; // index of the closing mark
        qsizetype paren = -1; // index of the ")" after it
    };

    // At white space after a destination: a title and the ")" after it, or only a ")". Returns
    // the index of that ")", or -1 when neither follows.
    std::optional<Title> titleThenParen(qsizetype pos) const
    {
        pos = m_t.nextNonSpace(pos);
        if (pos >= m_t.n)
            return std::nullopt;
        // Any character other than a title mark or ")" after the white space makes the whole
        // attempt fail, so a bare destination cannot contain a plain space followed by more text.
        const QChar open = m_s.at(pos);
        if (open != QLatin1Char('"') && open != QLatin1Char('\'') && open != QLatin1Char('(')) {
            if (m_s.at(pos) != QLatin1Char(')'))
                return std::nullopt;
            return Title{-1, -1, pos};
        }
        // A title in parentheses does not nest: its first unescaped ")" closes it.
        const char16_t close = open == QLatin1Char('(') ? u')' : open.unicode();
        const qsizetype end = m_t.nextUnescaped(close, pos + 1);
        if (end < 0)
            return std::nullopt;
        // The mark that closes the title is not enough; apart from white space the ")" of the link
        // has to come next.
        const qsizetype after = m_t.nextNonSpace(end + 1);
        if (after >= m_t.n || m_s.at(after) != QLatin1Char(')'))
            return std::nullopt;
        return Title{pos, end, after};
    }

    QString titleText(const Title& title) const
    {
        QString out;
        if (title.open < 0)
            return out;
        const QChar close = m_s.at(title.close);
        // The array ends in 0 because QLatin1String measures the text up to it. Only a backslash
        // and the closing mark lose the backslash before them, so "\(" inside a title in
        // parentheses keeps it.
        const char keptChars[3] = {'\\', char(close.unicode()), 0};
        appendUnescaped(out, m_s, title.open + 1, title.close, QLatin1String(keptChars), false);
        return out;
    }

    std::optional<InlineLink> parseBracketed(qsizetype pos) const
    {
        // If a line end comes before the ">", its index is returned and the check below rejects
        // the link.
        const qsizetype close = m_t.nextAngleEnd(pos + 1);
        if (close < 0 || m_s.at(close) != QLatin1Char('>'))
            return std::nullopt;
        // Built only once the link is found: a failing attempt costs no time of its length.
        auto destination = [&] {
            QString out;
            appendUnescaped(out, m_s, pos + 1, close, QLatin1String("\\>"), true);
            return out;
        };
        const qsizetype after = close + 1;
        if (after >= m_t.n)
            return std::nullopt;
        const char16_t c = m_s.at(after).unicode();
        // Directly after ">" come either white space, with or without a title, or the ")".
        // Anything else, as in "<a>b)", is no link.
        if (isDestinationStop(c)) {
            const auto title = titleThenParen(after);
            if (!title)
                return std::nullopt;
            return InlineLink{destination(), titleText(*title), title->paren + 1};
        }
        if (c == ')')
            return InlineLink{destination(), QString(), after + 1};
        return std::nullopt;
    }

    // A bare destination: parentheses counted from one, up to the ")" that closes the first or
    // to white space and a title. White space with a title (or only a ")") that leaves some
    // parenthesis open goes on after that ")" (its title is dropped).
    std::optional<InlineLink> parseBare(qsizetype pos) const
    {
        // The stretches of the source that make up the destination. There is more than one when a
        // title was met while a parenthesis was still open.
        std::vector<std::pair<qsizetype, qsizetype>> segments;
        qint32 depth = 1;
        qsizetype from = pos;
        while (true) {
            const qsizetype stop = m_t.nextStop(from);
            const qsizetype zero = m_t.depthZeroAfter(from, depth);
            // "zero" lies just past the closing ")", hence the -1. The link ends here if that
            // parenthesis comes before the next white space; otherwise a title has to be tried
            // first.
            if (zero >= 0 && (stop < 0 || zero - 1 < stop)) {
                segments.push_back({from, zero - 1});
                return InlineLink{destinationText(segments), QString(), zero};
            }
            if (stop < 0)
                return std::nullopt;
            segments.push_back({from, stop});
            const auto title = titleThenParen(stop);
            if (!title)
                return std::nullopt;
            // Adds what the stretch opened or closed and takes off the ")" that titleThenParen
            // found. In "a(b "t")c)" the stretch "a(b" raises the depth to 2 and that ")" lowers
            // it to 1, so reading goes on at "c" and the destination becomes "a(bc" without a
            // title.
            depth = depth + (m_t.balance[size_t(stop)] - m_t.balance[size_t(from)]) - 1;
            // The depth cannot fall below 0: at the stop it was still at least 1, as the earlier
            // test would otherwise have returned.
            if (depth == 0)
                return InlineLink{destinationText(segments), titleText(*title), title->paren + 1};
            from = title->paren + 1;
            if (from >= m_t.n)
                return std::nullopt;
        }
    }

    QString destinationText(const std::vector<std::pair<qsizetype, qsizetype>>& segments) const
    {
        QString out;
        for (const auto& [from, to] : segments)
            appendUnescaped(out, m_s, from, to, QLatin1String("\\()"), false);
        return out;
    }

    // Both members are references, so the source and its tables must outlive the scanner, and the
    // tables must have been built from this very source.
    const QString& m_s;
    const InlineScanTables& m_t;
};

// The same grammar read directly, character by character, within a budget of characters: the
// usual link is read this way without building the tables. Gives up (`exhausted`) once the
// budget is spent, and the tables then answer.
class DirectLinkScanner {
public:
    // "pos" is the index just after the "(". The limit is the nearer of the source's end and the
    // end of the budget; done() tells the two apart.
    DirectLinkScanner(const QString& s, qsizetype pos, qsizetype budget)
        : m_s(s), m_pos(pos), m_limit(std::min<qsizetype>(s.size(), pos + budget))
    {
    }

    bool exhausted() const { return m_exhausted; }

    // An empty result is final only while exhausted() is false. The position never moves back, so
    // once the budget has run out every path ends without a link and a returned link is complete.
    std::optional<InlineLink> parseInlineLink()
    {
        skipWhitespace();
        if (done())
            return std::nullopt;
        if (ch() == QLatin1Char('<'))
            return parseBracketed();
        return parseBare();
    }

private:
    // The end of the source, or the end of the budget (then `exhausted`).
    bool done()
    {
        if (m_pos < m_limit)
            return false;
        if (m_pos < m_s.size())
            m_exhausted = true;
        return true;
    }
    QChar ch() const { return m_s.at(m_pos); }
    void skipWhitespace()
    {
        while (!done() && isLinkSpace(ch()))
            ++m_pos;
    }

    // The texts are built only once a link is found: an attempt that fails allocates nothing.
    std::optional<InlineLink> parseBracketed()
    {
        ++m_pos; // '<'
        if (done())
            return std::nullopt;
        const qsizetype start = m_pos;
        while (true) {
            const QChar c = ch();
            // Steps onto the escaped character, and the common step below moves past it. An
            // escaped ">" or line end is thus never tested.
            if (c == QLatin1Char('\\')) {
                ++m_pos;
                if (done())
                    return std::nullopt;
            } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0c)) {
                return std::nullopt;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
        const qsizetype close = m_pos;
        ++m_pos; // '>'
        if (done())
            return std::nullopt;
        auto destination = [&] {
            QString out;
            appendUnescaped(out, m_s, start, close, QLatin1String("\\>"), true);
            return out;
        };
        const char16_t c = ch().unicode();
        if (isDestinationStop(c)) {
            // parseTitle leaves the position on the ")" when it succeeds. When there is no title,
            // the position is on the first character that is not white space, and the link is
            // still good if that is the ")".
            const auto title = parseTitle();
            if (!title && (done() || ch() != QLatin1Char(')')))
                return std::nullopt;
            return InlineLink{destination(), titleText(title), m_pos + 1};
        }
        if (c == ')')
            return InlineLink{destination(), QString(), m_pos + 1};
        return std::nullopt;
    }

    std::optional<InlineLink> parseBare()
    {
        // Starts at 1 for the "(" of the link itself, which has already been read.
        int parenCount = 1;
        // The destination's stretches: a title met on the way is left out of it.
        std::vector<std::pair<qsizetype, qsizetype>> segments;
        qsizetype segmentStart = m_pos;
        // Adds the last stretch and joins them all, so it may be called only once, on the way out.
        auto destination = [&](qsizetype end) {
            segments.push_back({segmentStart, end});
            QString out;
            for (const auto& [from, to] : segments)
                appendUnescaped(out, m_s, from, to, QLatin1String("\\()"), false);
            return out;
        };
        while (true) {
            const char16_t u = ch().unicode();
            if (u == '\\') {
                ++m_pos;
                if (done())
                    return std::nullopt;
            } else if (isDestinationStop(u)) {
                const qsizetype stop = m_pos;
                const auto title = parseTitle();
                if (!title && (done() || ch() != QLatin1Char(')')))
                    return std::nullopt;
                // The position is now on a ")", which closes one level just as one met in the
                // destination does.
                --parenCount;
                if (parenCount == 0)
                    return InlineLink{destination(stop), titleText(title), m_pos + 1};
                segments.push_back({segmentStart, stop});
                // The next stretch starts after that ")"; the common step at the end of the loop
                // moves the position there too.
                segmentStart = m_pos + 1;
            } else if (u == '(') {
                ++parenCount;
            } else if (u == ')') {
                --parenCount;
                if (parenCount == 0)
                    return InlineLink{destination(m_pos), QString(), m_pos + 1};
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
    }

    // The title's opening and closing marks.
    using TitleSpan = std::pair<qsizetype, qsizetype>;

    QString titleText(const std::optional<TitleSpan>& title) const
    {
        QString out;
        if (!title)
            return out;
        // The character at the closing index is a quote, an apostrophe or ")", so the conversion
        // to char loses nothing.
        const char keptChars[3] = {'\\', char(m_s.at(title->second).unicode()), 0};
        appendUnescaped(out, m_s, title->first + 1, title->second, QLatin1String(keptChars), false);
        return out;
    }

    // On success the position is on the ")" after the title. On failure it is at the limit or on
    // the character that did not fit, which the callers then compare with ")".
    std::optional<TitleSpan> parseTitle()
    {
        skipWhitespace();
        if (done())
            return std::nullopt;
        const QChar open = ch();
        if (open != QLatin1Char('\'') && open != QLatin1Char('"') && open != QLatin1Char('('))
            return std::nullopt;
        const qsizetype openAt = m_pos;
        const QChar close = open == QLatin1Char('(') ? QChar(u')') : open;
        ++m_pos;
        if (done())
            return std::nullopt;
        while (true) {
            const QChar c = ch();
            if (c == QLatin1Char('\\')) {
                ++m_pos;
                if (done())
                    return std::nullopt;
            } else if (c == close) {
                break;
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
        const qsizetype closeAt = m_pos;
        ++m_pos;
        if (done())
            return std::nullopt;
        skipWhitespace();
        if (done() || ch() != QLatin1Char(')'))
            return std::nullopt;
        return TitleSpan{openAt, closeAt};
    }

    const QString& m_s;
    qsizetype m_pos;
    qsizetype m_limit;
    bool m_exhausted = false;
};

// At "[": reads the reference label up to the next unescaped "]".
std::optional<QString> parseReferenceLabel(const QString& s, qsizetype pos)
{
    // Expects "[" at "pos". An unescaped "[" inside, a missing "]" and a label of nothing but
    // white space all give no label.
    ++pos;
    if (pos >= s.size())
        return std::nullopt;
    QString buffer;
    while (true) {
        const QChar c = s.at(pos);
        if (c == QLatin1Char('\\')) {
            ++pos;
            if (pos >= s.size())
                return std::nullopt;
            const QChar next = s.at(pos);
            // Only "\\" and "\]" lose their backslash: "a\]b" reads as "a]b", while "a\*b" stays
            // as written.
            if (next != QLatin1Char('\\') && next != QLatin1Char(']'))
                buffer += c;
            buffer += next;
        } else if (c == QLatin1Char('[')) {
            return std::nullopt;
        } else if (c == QLatin1Char(']')) {
            break;
        } else {
            buffer += c;
        }
        ++pos;
        if (pos >= s.size())
            return std::nullopt;
    }
    if (trimJs(buffer).isEmpty())
        return std::nullopt;
    return buffer;
}

// The multiple-of-three rule of CommonMark, which applies once either run can both open and close.
// Lengths 1 and 2 add up to 3 and do not pair; 3 and 3 do, since each is a multiple itself; 2 and
// 2 give 4 and pair. The lengths are those still unused, as processEmphasis shortens them.
bool canFormEmphasis(const Delimiter& opener, const Delimiter& closer)
{
    const bool openerBoth = opener.canOpen && opener.canClose;
    const bool closerBoth = closer.canOpen && closer.canClose;
    if (!openerBoth && !closerBoth)
        return true;
    const qsizetype a = opener.length;
    const qsizetype b = closer.length;
    return (a + b) % 3 != 0 || (a % 3 == 0 && b % 3 == 0);
}

QString tagName(InlineTag tag)
{
    switch (tag) {
    case InlineTag::strong: return QStringLiteral("strong");
    case InlineTag::em: return QStringLiteral("em");
    case InlineTag::u: return QStringLiteral("u");
    case InlineTag::del: return QStringLiteral("del");
    case InlineTag::label: return QStringLiteral("label");
    case InlineTag::tt: return QStringLiteral("tt");
    case InlineTag::code: return QStringLiteral("code");
    case InlineTag::a: return QStringLiteral("a");
    }
    return QString();
}

} // namespace

QString Delimiter::toString() const
{
    // The character is printed as its code, so a pair of asterisks that can only open reads
    // "<char: 42, length: 2, canOpen: true, canClose: false>".
    return QStringLiteral("<char: %1, length: %2, canOpen: %3, canClose: %4>")
        .arg(int(character))
        .arg(length)
        .arg(canOpen ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(canClose ? QStringLiteral("true") : QStringLiteral("false"));
}

// Percent-encodes the UTF-8 bytes of everything outside the table below. "%" is not in that table,
// so an address that already holds "%20" comes out with "%2520".
QString encodeFullUri(QStringView uri)
{
    static constexpr auto keep = [] {
        std::array<bool, 128> table{};
        for (char c = 'a'; c <= 'z'; ++c)
            table[size_t(c)] = true;
        for (char c = 'A'; c <= 'Z'; ++c)
            table[size_t(c)] = true;
        for (char c = '0'; c <= '9'; ++c)
            table[size_t(c)] = true;
        for (char c : {'!', '#', '$', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', ':', ';', '=', '?',
                       '@', '_', '~'})
            table[size_t(c)] = true;
        return table;
    }();
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(uri.size());
    auto percent = [&out](unsigned byte) {
        out += QLatin1Char('%');
        out += QLatin1Char(hex[byte >> 4]);
        out += QLatin1Char(hex[byte & 15]);
    };
    for (qsizetype i = 0; i < uri.size(); ++i) {
        const char16_t u = uri.at(i).unicode();
        if (u < 128 && keep[u]) {
            out += QChar(u);
            continue;
        }
        char32_t code = u;
        // Both halves of a surrogate pair form one code point and have to be encoded together; the
        // extra increment skips the second half.
        if (QChar::isHighSurrogate(u) && i + 1 < uri.size() && QChar::isLowSurrogate(uri.at(i + 1).unicode())) {
            code = QChar::surrogateToUcs4(u, uri.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out += QChar(u); // a lone surrogate is one ordinary character: kept as it is
            continue;
        }
        if (code < 0x80) {
            percent(unsigned(code));
        } else if (code < 0x800) {
            // Two bytes: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, written as "%C3%A9".
            percent(0xc0 | (code >> 6));
            percent(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            percent(0xe0 | (code >> 12));
            percent(0x80 | ((code >> 6) & 0x3f));
            percent(0x80 | (code & 0x3f));
        } else {
            // Four bytes: U+1F600 comes out as "%F0%9F%98%80".
            percent(0xf0 | (code >> 18));
            percent(0x80 | ((code >> 12) & 0x3f));
            percent(0x80 | ((code >> 6) & 0x3f));
            percent(0x80 | (code & 0x3f));
        }
    }
    return out;
}

QString escapeAttribute(const QString& value)
{
    // Most values hold neither a quote nor a backslash and stay as they are.
    qsizetype i = 0;
    while (i < value.size() && value.at(i) != QLatin1Char('"') && value.at(i) != QLatin1Char('\\'))
        ++i;
    if (i == value.size())
        return value;
    QString out;
    out.reserve(value.size() + 8);
    out += QStringView(value).left(i);
    // Everything before "i" has been copied already, so the loop starts at the first quote or
    // backslash.
    for (; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"')) {
            out += QLatin1String("%22");
        } else if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // Backslash pairs that the link scanners left in place are resolved here: before a
            // quote the pair becomes "&quot;", before other ASCII punctuation the backslash goes,
            // and before anything else it becomes "%5C", so "\a" gives "%5Ca". A backslash at the
            // very end is copied as it is.
            const QChar next = value.at(i + 1);
            if (next == QLatin1Char('"'))
                out += QLatin1String("&quot;");
            else if (isAsciiPunctuation(next))
                out += next;
            else
                out += QLatin1String("%5C") + next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

InlineParser::InlineParser(QString source, Document& document)
    : m_source(std::move(source)), m_document(document)
{
    // Room for the pieces and delimiters of a short text without growing; the scan itself starts
    // in run().
    m_pieces.reserve(16);
    m_stack.reserve(16);
}

// Defined here because destroying m_tables needs the complete InlineScanTables type, which this
// source defines.
InlineParser::~InlineParser() = default;

// The pieces live in a vector in the order they were made, and "prev" and "next" give the reading
// order as indices. Indices stay valid when the vector grows; references into it do not. Returns
// the index by which a delimiter can find its piece later.
qint32 InlineParser::appendPiece(InlinePiece piece)
{
    const qint32 index = qint32(m_pieces.size());
    piece.prev = m_tail;
    piece.next = -1;
    m_pieces.push_back(piece);
    if (m_tail >= 0)
        m_pieces[size_t(m_tail)].next = index;
    else
        m_head = index;
    m_tail = index;
    return index;
}

// Takes the piece out of the reading order only. Its slot stays in the vector, since erasing it
// would shift the indices that other pieces and the delimiters hold.
void InlineParser::unlinkPiece(qint32 index)
{
    InlinePiece& piece = m_pieces[size_t(index)];
    if (piece.prev >= 0)
        m_pieces[size_t(piece.prev)].next = piece.next;
    else
        m_head = piece.next;
    if (piece.next >= 0)
        m_pieces[size_t(piece.next)].prev = piece.prev;
    else
        m_tail = piece.prev;
    piece.kind = InlinePiece::removed;
}

// The new piece goes to the end of the vector and is placed only through its links. The successor
// is read from "at" before that link is overwritten.
void InlineParser::insertAfter(qint32 at, InlinePiece piece)
{
    const qint32 index = qint32(m_pieces.size());
    piece.prev = at;
    piece.next = m_pieces[size_t(at)].next;
    m_pieces.push_back(piece);
    if (piece.next >= 0)
        m_pieces[size_t(piece.next)].prev = index;
    else
        m_tail = index;
    m_pieces[size_t(at)].next = index;
}

void InlineParser::insertBefore(qint32 at, InlinePiece piece)
{
    const qint32 index = qint32(m_pieces.size());
    piece.next = at;
    piece.prev = m_pieces[size_t(at)].prev;
    m_pieces.push_back(piece);
    if (piece.prev >= 0)
        m_pieces[size_t(piece.prev)].next = index;
    else
        m_head = index;
    m_pieces[size_t(at)].prev = index;
}

void InlineParser::addText(qsizetype start, qsizetype length)
{
    // Text is kept as an offset and a length into the source, so nothing is copied here.
    InlinePiece piece;
    piece.kind = InlinePiece::text;
    piece.start = qint32(start);
    piece.length = qint32(length);
    appendPiece(piece);
}

// Flushes the pending text between m_start and m_pos. It has to run before another piece is
// appended, or the text would end up behind that piece. Code that consumes characters afterwards
// moves m_start itself; where it does not, the characters become pending text.
void InlineParser::writeText()
{
    if (m_start < m_pos) {
        addText(m_start, m_pos - m_start);
        m_start = m_pos;
    }
}

void InlineParser::pushDelimiter(Delimiter delimiter)
{
    // The numbers grow from the bottom of the stack upwards and are not reused when the stack is
    // cut, so they can be compared where stack positions could not.
    delimiter.seq = m_nextSeq++;
    // m_brackets holds the stack positions of the open "[" and "![" entries, so linkOrImage finds
    // the latest one without searching past style runs.
    if (!delimiter.isRun)
        m_brackets.push_back(qsizetype(m_stack.size()));
    m_stack.push_back(delimiter);
}

bool InlineParser::bracketActive(const Delimiter& bracket) const
{
    // A "[" that was opened before the start of the last finished link can no longer become a
    // link. An image bracket stays usable, so an image may contain a link.
    return bracket.character != u'[' || bracket.seq >= m_inactiveBelow;
}

// Takes the whole run of "c" at once. Whether it can open depends only on the character after it,
// whether it can close only on the one before it; the start and the end of the source count as a
// line end. The result is always true and the position always moves past the run.
bool InlineParser::tryDelimiterRun(QChar c)
{
    const QString& s = m_source;
    const qsizetype pos = m_pos;
    qsizetype end = pos;
    while (end < s.size() && s.at(end) == c)
        ++end;
    const qsizetype length = end - pos;
    // The text before the run must enter the list ahead of the run's own piece. It also sets
    // m_start to the run, which the early return below relies on to leave the run pending.
    writeText();
    const QChar before = pos == 0 ? QChar(u'\n') : s.at(pos - 1);
    const QChar after = end >= s.size() ? QChar(u'\n') : s.at(end);
    const bool leftFlanking = !isFlankSpace(after);
    const bool rightFlanking = !isFlankSpace(before);
    if (!leftFlanking && !rightFlanking) {
        m_pos = end; // the run stays pending text
        return true;
    }
    Delimiter run;
    run.character = c.unicode();
    run.canOpen = leftFlanking;
    run.canClose = rightFlanking;
    run.isRun = true;
    run.length = qint32(length);
    InlinePiece piece;
    piece.start = qint32(pos);
    piece.length = qint32(length);
    // Ties the delimiter to its piece, so that processEmphasis can shorten the visible marks as it
    // uses them and leave the rest as text.
    run.item = appendPiece(piece);
    pushDelimiter(run);
    m_pos = end;
    m_start = end;
    return true;
}

// Expects "<" at the position. When it returns false, neither the position nor the pieces have
// changed, and the caller treats the "<" as text.
bool InlineParser::tryAutolinks()
{
    const QString& s = m_source;
    const qsizetype pos = m_pos;
    const qsizetype n = s.size();
    // The e-mail form, then the URI form.
    qsizetype length = matchEmailAutolink(s, pos);
    bool mail = length > 0;
    if (!mail) {
        qsizetype i = pos + 1;
        if (i >= n || !isAsciiLetter(s.at(i)))
            return false;
        ++i;
        // The scheme needs a letter and at least one more character from letters, "-", "+" and
        // "."; "<ab:x>" is accepted, "<a:x>" is not.
        const qsizetype schemeRest = i;
        while (i < n
               && (isAsciiLetter(s.at(i)) || s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')
                   || s.at(i) == QLatin1Char('.')))
            ++i;
        if (i == schemeRest || i >= n || s.at(i) != QLatin1Char(':'))
            return false;
        // The cached search keeps many "<" in a row from scanning the same tail again. White space
        // before the ">" rejects the address.
        const qsizetype end = m_spaceOrGreaterThan.find(s, i + 1, &isSpaceOrGreaterThan);
        if (end < 0 || s.at(end) != QLatin1Char('>'))
            return false;
        length = end + 1 - pos;
    }
    writeText();
    // Leaves out both angle brackets: "<ab:x>" has length 6 and the address takes 4 characters
    // from the second on.
    const QStringView address = QStringView(s).mid(pos + 1, length - 2);
    InlineLinkInfo link;
    link.href = mail ? QStringLiteral("mailto:") + encodeFullUri(address) : encodeFullUri(address);
    m_links.push_back(std::move(link));
    InlinePiece open;
    open.kind = InlinePiece::open;
    open.tag = InlineTag::a;
    open.extra = qint32(m_links.size() - 1);
    appendPiece(open);
    // The visible text is the address as written; only the link target is encoded.
    addText(pos + 1, length - 2);
    InlinePiece close;
    close.kind = InlinePiece::close;
    close.tag = InlineTag::a;
    appendPiece(close);
    m_pos = pos + length;
    m_start = m_pos;
    return true;
}

void InlineParser::run()
{
    if (m_done)
        return;
    // Set before the scan, so a second call does nothing until reset() clears it.
    m_done = true;
    const QString& s = m_source;
    const char16_t* data = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    // Tags are recognised only for a document that has inline syntaxes; otherwise "<" can start
    // nothing but an autolink.
    const bool inlineHtml = !m_document.inlineSyntaxes().empty();
    // The characters at which some syntax may start (1). Every other character stays pending
    // text: letters, digits and tabs only ever do (a run of them is plain text whatever follows).
    // A space (2) only matters before another space (a hard line break) or before a marker
    // (a lone marker between spaces).
    static constexpr auto special = [] {
        std::array<quint8, 128> table{};
        for (char c : {']', '\\', '<', '[', '!', '@', '%', '*', '_', '~', '`', '&'})
            table[size_t(c)] = 1;
        table[size_t(' ')] = 2;
        return table;
    }();
    auto passes = [&](qsizetype i) {
        const char16_t c = data[i];
        if (c >= 128 || special[c] == 0)
            return true;
        // A space at the very end is reported as special, and the space case below then simply
        // steps over it.
        if (special[c] == 1 || i + 1 >= n)
            return false;
        const char16_t next = data[i + 1];
        return next != ' ' && next != '*' && next != '_' && next != '~';
    };
    while (m_pos < n) {
        while (m_pos < n && passes(m_pos))
            ++m_pos;
        if (m_pos >= n)
            break;
        const char16_t u = data[m_pos];
        const QChar c(u);
        if (u == ']') {
            // linkOrImage expects the pending text to be flushed, so that m_start is the position
            // of the "]".
            writeText();
            linkOrImage();
            continue;
        }
        switch (u) {
        case ' ': {
            // A hard line break (two or more spaces before a line end), a lone marker between
            // spaces.
            if (m_pos >= m_lineBreakFailUntil) {
                // In "a  \nb" the run starts at 1 and ends at 3, so the break covers three
                // characters, both spaces and the line end. The piece keeps that range because
                // parse() stores it as the "raw" attribute.
                qsizetype end = m_pos + 1;
                while (end < n && data[end] == ' ')
                    ++end;
                if (end - m_pos >= 2 && end < n && data[end] == '\n') {
                    writeText();
                    InlinePiece br;
                    br.kind = InlinePiece::lineBreak;
                    br.start = qint32(m_pos);
                    br.length = qint32(end + 1 - m_pos);
                    appendPiece(br);
                    m_pos = end + 1;
                    m_start = m_pos;
                    continue;
                }
                // A run that fails here fails at each of its later spaces too.
                m_lineBreakFailUntil = end;
            }
            if (isSpacedMarker(s, m_pos)) {
                writeText();
                // Also steps over the marker, which therefore never reaches the delimiter stack.
                m_pos += 3; // stays pending text
                continue;
            }
            ++m_pos;
            continue;
        }
        case '\\':
            if (m_pos + 1 < n && s.at(m_pos + 1) == QLatin1Char('\n')) {
                writeText();
                InlinePiece br;
                br.kind = InlinePiece::lineBreak;
                br.start = qint32(m_pos);
                br.length = 2;
                appendPiece(br);
                m_pos += 2;
                m_start = m_pos;
                continue;
            }
            // The backslash is dropped by leaving it out of every text range: the escaped
            // character gets a piece of its own and cannot start a syntax any more.
            if (m_pos + 1 < n && isAsciiPunctuation(s.at(m_pos + 1))) {
                writeText();
                addText(m_pos + 1, 1);
                m_pos += 2;
                m_start = m_pos;
                continue;
            }
            // The backslash stays as text and the next character is read as usual.
            ++m_pos;
            continue;
        case '<': {
            if (inlineHtml) {
                // "<[/!?]?[A-Za-z][A-Za-z0-9-]*(?:\s[^>]*)?>": passed over as plain text.
                qsizetype i = m_pos + 1;
                if (i < n && (s.at(i) == QLatin1Char('/') || s.at(i) == QLatin1Char('!') || s.at(i) == QLatin1Char('?')))
                    ++i;
                if (i < n && isAsciiLetter(s.at(i))) {
                    ++i;
                    while (i < n && (isAsciiAlnum(s.at(i)) || s.at(i) == QLatin1Char('-')))
                        ++i;
                    // The tag is tried before the autolink but does not hide it: in "<ab:x>" the
                    // name ends at ":", no end is found, and tryAutolinks gets its turn.
                    qsizetype end = -1;
                    if (i < n && s.at(i) == QLatin1Char('>'))
                        end = i;
                    else if (i < n && isJsSpace(s.at(i)))
                        end = m_greaterThan.find(s, i + 1, &isGreaterThan);
                    if (end >= 0) {
                        // m_start now stands at the "<", so the whole tag becomes pending text and
                        // markers inside its attributes are not read.
                        writeText();
                        m_pos = end + 1;
                        continue;
                    }
                }
            }
            if (tryAutolinks())
                continue;
            ++m_pos;
            continue;
        }
        case '[':
        case '!': {
            const qsizetype length = u == '[' ? 1 : 2;
            // An exclamation mark without "[" right after it is plain text.
            if (u == '!' && (m_pos + 1 >= n || s.at(m_pos + 1) != QLatin1Char('['))) {
                ++m_pos;
                continue;
            }
            writeText();
            Delimiter bracket;
            bracket.character = u;
            bracket.canOpen = true;
            bracket.length = qint32(length);
            // Where the label begins; linkOrImage cuts the reference label out of the source from
            // here.
            bracket.endIndex = m_pos + length;
            InlinePiece piece;
            piece.start = qint32(m_pos);
            piece.length = qint32(length);
            bracket.item = appendPiece(piece);
            pushDelimiter(bracket);
            m_pos += length;
            m_start = m_pos;
            continue;
        }
        case '@':
        case '%':
        case '*':
        case '_':
        case '~':
        case '`':
            tryDelimiterRun(c);
            continue;
        case '&': {
            const qsizetype length = matchEntity(s, m_pos);
            // The entity stays in the text as written; passing it as a whole keeps a "#" or
            // letters in it together with the "&".
            if (length > 0) {
                writeText();
                m_pos += length;
                continue;
            }
            ++m_pos;
            continue;
        }
        default:
            ++m_pos;
            continue;
        }
    }
    // Whatever is still pending goes out first, then all style runs left on the stack are paired.
    writeText();
    processEmphasis(-1);
}

// Pairs the style runs above stack position "bottom", nearest opener first, and then removes
// everything above it; -1 means the whole stack. The entry at "bottom" and those below it are not
// touched, which keeps pairs from crossing the start of a link.
void InlineParser::processEmphasis(qsizetype bottom)
{
    // Opener floors per style character and closer length modulo 3, as sequence numbers.
    const qint64 bottomSeq = bottom >= 0 ? m_stack[size_t(bottom)].seq : -1;
    std::array<std::array<qint64, 3>, kStyles.size()> floors;
    for (auto& perCharacter : floors)
        perCharacter.fill(bottomSeq);
    // Every entry above `bottom` leaves the stack at the end. Until then a used-up delimiter is
    // only unlinked from its neighbours, so no removal shifts the rest of the stack.
    const qsizetype size = qsizetype(m_stack.size());
    m_prev.resize(size_t(std::max<qsizetype>(size, 0)));
    m_next.resize(size_t(std::max<qsizetype>(size, 0)));
    qsizetype last = bottom;
    qsizetype first = size;
    // Links the live entries to each other, with "bottom" and "size" as the two ends. Brackets
    // marked as removed are left out.
    for (qsizetype k = bottom + 1; k < size; ++k) {
        if (m_stack[size_t(k)].removed)
            continue;
        if (first == size)
            first = k;
        m_prev[size_t(k)] = last;
        if (last > bottom)
            m_next[size_t(last)] = k;
        last = k;
    }
    if (last > bottom)
        m_next[size_t(last)] = size;
    auto unlink = [&](qsizetype k) {
        const qsizetype before = m_prev[size_t(k)];
        const qsizetype after = m_next[size_t(k)];
        if (after < size)
            m_prev[size_t(after)] = before;
        if (before > bottom)
            m_next[size_t(before)] = after;
    };
    qsizetype i = first;
    while (i < size) {
        Delimiter& closer = m_stack[size_t(i)];
        // Brackets and runs that can only open are passed over here; the latter are found later
        // when a closer looks back.
        if (!closer.canClose || !closer.isRun) {
            i = m_next[size_t(i)];
            continue;
        }
        const int style = styleIndex(closer.character);
        // A floor remembers how far down a search for this character and this length modulo 3 has
        // already failed, so later closers of that sort do not search the same entries again.
        // Without it a long row of unmatched marks would take quadratic time.
        qint64& floor = floors[size_t(style)][size_t(closer.length % 3)];
        qsizetype openerIndex = -1;
        for (qsizetype j = m_prev[size_t(i)]; j > bottom && m_stack[size_t(j)].seq > floor; j = m_prev[size_t(j)]) {
            const Delimiter& candidate = m_stack[size_t(j)];
            if (candidate.isRun && candidate.character == closer.character && candidate.canOpen
                && canFormEmphasis(candidate, closer)) {
                openerIndex = j;
                break;
            }
        }
        if (openerIndex < 0) {
            const qsizetype before = m_prev[size_t(i)];
            // Everything up to the entry before this closer has been ruled out. The closer itself
            // lies above the floor, as it may still open a later pair.
            floor = before > bottom ? m_stack[size_t(before)].seq : bottomSeq;
            const qsizetype after = m_next[size_t(i)];
            // A run that can neither pair here nor open leaves the list of candidates; its piece
            // stays and shows the marks as text.
            if (!closer.canOpen)
                unlink(i);
            i = after;
            continue;
        }
        Delimiter& opener = m_stack[size_t(openerIndex)];
        const StyleTags& tags = kStyles[size_t(style)];
        int used = 0;
        InlineTag tag = InlineTag::strong;
        // The entries go from short to long, so the last one that fits both runs wins. For
        // "~~~a~~" the lengths 3 and 2 allow both 1 and 2; two are used for "del" and one "~" of
        // the opener is left over.
        for (int t = 0; t < tags.count; ++t) {
            if (tags.tags[size_t(t)].first <= opener.length && tags.tags[size_t(t)].first <= closer.length) {
                used = tags.tags[size_t(t)].first;
                tag = tags.tags[size_t(t)].second;
            }
        }
        // Both runs are too short for the style, as with "*a*". The closer stays in the list and
        // may open a later pair.
        if (used == 0) {
            i = m_next[size_t(i)];
            continue;
        }
        // The pieces between the opener's and the closer's characters become the element's
        // content: the list then reads opener, start, content, end, closer.
        InlinePiece open;
        open.kind = InlinePiece::open;
        open.tag = tag;
        insertAfter(opener.item, open);
        InlinePiece close;
        close.kind = InlinePiece::close;
        close.tag = tag;
        insertBefore(closer.item, close);

        // The delimiters between the two are used up.
        m_next[size_t(openerIndex)] = i;
        m_prev[size_t(i)] = openerIndex;

        // The range shrinks from its front; the characters are all the same, so it does not matter
        // which are used. An opener with marks left stays available, and a further pair is
        // inserted right beside its piece, outside the earlier one: "****a****" gives two nested
        // "strong".
        opener.length -= used;
        m_pieces[size_t(opener.item)].start += used;
        m_pieces[size_t(opener.item)].length -= used;
        if (opener.length == 0) {
            unlinkPiece(opener.item);
            unlink(openerIndex);
        }
        closer.length -= used;
        m_pieces[size_t(closer.item)].start += used;
        m_pieces[size_t(closer.item)].length -= used;
        // While the closer has marks left, the loop goes round again with the same closer and
        // looks for another opener.
        if (closer.length == 0) {
            unlinkPiece(closer.item);
            const qsizetype after = m_next[size_t(i)];
            unlink(i);
            i = after;
        }
    }
    // Marks that found no partner need no further handling, because their pieces are still in the
    // list as text.
    if (qsizetype(m_stack.size()) > bottom + 1)
        m_stack.resize(size_t(bottom + 1));
    // The bracket positions point into the stack and must be cut back with it.
    while (!m_brackets.empty() && m_brackets.back() > bottom)
        m_brackets.pop_back();
}

// Called at a "]" with the pending text flushed. The latest open bracket becomes a link or an
// image if a destination follows or its label is a known reference; otherwise both brackets remain
// text. In each case the bracket is used up and the position moves on.
void InlineParser::linkOrImage()
{
    auto literalBracket = [this] {
        addText(m_pos, 1);
        ++m_pos;
        m_start = m_pos;
    };
    if (m_brackets.empty()) {
        literalBracket();
        return;
    }
    const qsizetype index = m_brackets.back();
    Delimiter& top = m_stack[size_t(index)];
    if (!bracketActive(top)) {
        // Marked instead of erased, since entries above it may still be in use and their positions
        // must not shift. Its "[" stays in the list as text.
        top.removed = true;
        m_brackets.pop_back();
        literalBracket();
        return;
    }
    // A copy, because the stack entry is gone by the time its piece index and sequence number are
    // needed below.
    const Delimiter bracket = top;
    const bool isImage = bracket.character == u'!';
    const QString& s = m_source;

    std::optional<InlineLink> link;
    const auto& references = m_document.linkReferences();
    auto lookup = [&](const QString& label, qsizetype end) -> std::optional<InlineLink> {
        if (references.isEmpty())
            return std::nullopt;
        // Labels are compared in normalised form, so the key has to go through the same function
        // as the label here.
        const auto it = references.constFind(normalizeLinkLabel(label));
        if (it == references.constEnd())
            return std::nullopt;
        return InlineLink{it->destination, it->title, end};
    };
    // The raw source between the opening bracket and this "]", with its markers and backslashes
    // still in it.
    auto labelText = [&] { return s.mid(bracket.endIndex, m_pos - bracket.endIndex); };
    const qsizetype after = m_pos + 1;
    if (after < s.size() && s.at(after) == QLatin1Char('(')) {
        // Read directly while that stays short; past that, through the tables (built once).
        DirectLinkScanner direct(s, after + 1, kDirectLinkBudget);
        link = direct.parseInlineLink();
        if (direct.exhausted()) {
            if (!m_tables)
                m_tables = std::make_unique<InlineScanTables>(s);
            link = LinkScanner(s, *m_tables).parseInlineLink(after + 1);
        }
        // An inline form that does not parse may still be a reference by its own label. The link
        // then ends right after the "]", and the "(" is read again as ordinary input.
        if (!link && !references.isEmpty())
            link = lookup(labelText(), after);
    } else if (after < s.size() && s.at(after) == QLatin1Char('[')) {
        if (!references.isEmpty()) {
            // An empty second pair of brackets means that the first one holds the label; the link
            // ends after both.
            if (after + 1 < s.size() && s.at(after + 1) == QLatin1Char(']')) {
                link = lookup(labelText(), after + 2);
            } else if (const auto label = parseReferenceLabel(s, after)) {
                const qsizetype close = s.indexOf(QLatin1Char(']'), after + 1);
                link = lookup(*label, close + 1);
            }
        }
    } else if (!references.isEmpty()) {
        link = lookup(labelText(), after);
    }

    if (!link) {
        top.removed = true;
        m_brackets.pop_back();
        // m_start is at the "]", so this leaves the "]" pending as text and goes on behind it.
        m_pos = m_start + 1;
        return;
    }

    // The styles inside the brackets are settled before the link takes its place, so a marker
    // inside cannot pair with one outside.
    processEmphasis(index);
    // processEmphasis cut the stack back to the bracket, which now leaves it.
    m_stack.resize(size_t(index));
    m_brackets.pop_back();
    // The piece of the opening bracket is reused as the start of the link or as the image, which
    // puts it in the right place without an insertion.
    InlinePiece& piece = m_pieces[size_t(bracket.item)];
    if (isImage) {
        // The pieces after the bracket are the alternative text; they leave the list.
        InlineImageInfo image;
        image.src = link->destination;
        // Only text pieces add to the alternative text; starts, ends and line breaks add nothing,
        // so "![a **b**]" followed by a destination gives "a b".
        for (qint32 k = piece.next; k >= 0;) {
            const qint32 next = m_pieces[size_t(k)].next;
            if (m_pieces[size_t(k)].kind == InlinePiece::text)
                image.alt += QStringView(s).mid(m_pieces[size_t(k)].start, m_pieces[size_t(k)].length);
            unlinkPiece(k);
            k = next;
        }
        if (!link->title.isEmpty()) {
            QString title = link->title;
            // Has to come before escapeAttribute, which may add "&quot;"; afterwards the "&" of
            // that entity would be replaced too.
            title.replace(QLatin1Char('&'), QLatin1String("&amp;"));
            image.title = escapeAttribute(title);
        }
        m_images.push_back(std::move(image));
        piece.kind = InlinePiece::image;
        piece.extra = qint32(m_images.size() - 1);
    } else {
        InlineLinkInfo info;
        info.href = escapeAttribute(link->destination);
        if (!link->title.isEmpty())
            info.title = escapeAttribute(link->title);
        m_links.push_back(std::move(info));
        piece.kind = InlinePiece::open;
        piece.tag = InlineTag::a;
        piece.extra = qint32(m_links.size() - 1);
        InlinePiece close;
        close.kind = InlinePiece::close;
        close.tag = InlineTag::a;
        // Appending can move the vector, so "piece" must not be used after this.
        appendPiece(close);
        // Links never nest: every earlier "[" is inactive from now on.
        m_inactiveBelow = bracket.seq;
    }
    m_pos = link->end;
    m_start = m_pos;
}

// Moves the pieces out together with the source their offsets refer to. The parser counts as done
// afterwards, so another call gives an empty list until reset().
InlineResult InlineParser::parseFlat()
{
    run();
    InlineResult result;
    result.source = m_source;
    result.pieces = std::move(m_pieces);
    result.links = std::move(m_links);
    result.images = std::move(m_images);
    result.head = m_head;
    // A moved-from vector has no guaranteed content, so it is emptied explicitly, and the list
    // ends are set to match.
    m_pieces.clear();
    m_head = m_tail = -1;
    return result;
}

// Swaps instead of moving, so the buffers of the old result come back to the parser and their
// capacity serves the next text. They still hold the old content, which is why reset() must be
// called before the parser is used again.
void InlineParser::parseInto(InlineResult& result)
{
    run();
    result.source = m_source;
    std::swap(result.pieces, m_pieces);
    std::swap(result.links, m_links);
    std::swap(result.images, m_images);
    result.head = m_head;
}

// Clears everything that refers to the old source while the vectors keep their capacity. The scan
// tables and both caches hold positions in that source and would give wrong answers for a new one.
void InlineParser::reset(QString source)
{
    m_source = std::move(source);
    m_pieces.clear();
    m_head = m_tail = -1;
    m_links.clear();
    m_images.clear();
    m_stack.clear();
    m_brackets.clear();
    // Sequence numbers start at 0, so -1 leaves every bracket active.
    m_inactiveBelow = -1;
    m_tables.reset();
    m_greaterThan = ForwardCache();
    m_spaceOrGreaterThan = ForwardCache();
    m_pos = 0;
    m_start = 0;
    m_lineBreakFailUntil = -1;
    m_nextSeq = 0;
    m_done = false;
}

NodeList InlineParser::parse()
{
    const InlineResult result = parseFlat();
    // Builds the tree with a stack of open elements; adjacent text becomes one node.
    NodeList top;
    std::vector<std::pair<std::shared_ptr<Element>, NodeList>> open;
    // The list that receives the next node: the children of the innermost open element, or the top
    // level when none is open.
    auto children = [&]() -> NodeList& { return open.empty() ? top : open.back().second; };
    auto appendText = [&](QStringView text) {
        NodeList& list = children();
        if (!list.empty()) {
            // run() cuts text at escapes, entities and unused markers; joining it here makes
            // "a\*b" one node instead of three.
            if (auto* previous = dynamic_cast<Text*>(list.back().get())) {
                previous->setText(previous->text() + text.toString());
                return;
            }
        }
        list.push_back(std::make_shared<Text>(text.toString()));
    };
    // Follows the links, not the order in the vector, because starts and ends inserted by
    // processEmphasis sit behind later text there.
    for (qint32 k = result.head; k >= 0; k = result.pieces[size_t(k)].next) {
        const InlinePiece& piece = result.pieces[size_t(k)];
        switch (piece.kind) {
        case InlinePiece::text:
            appendText(QStringView(result.source).mid(piece.start, piece.length));
            break;
        case InlinePiece::open: {
            auto element = std::make_shared<Element>(tagName(piece.tag), NodeList{});
            if (piece.tag == InlineTag::a) {
                const InlineLinkInfo& link = result.links[size_t(piece.extra)];
                element->setAttribute(QStringLiteral("href"), link.href);
                if (!link.title.isEmpty())
                    element->setAttribute(QStringLiteral("title"), link.title);
            }
            // The children are collected beside the element and handed over in one go when it
            // closes.
            open.push_back({element, NodeList{}});
            break;
        }
        case InlinePiece::close: {
            // Relies on each end having its start open. This holds because both are made in pairs,
            // and a pair is placed either around or inside another, never across it.
            auto [element, nodes] = std::move(open.back());
            open.pop_back();
            element->setChildren(std::move(nodes));
            children().push_back(element);
            break;
        }
        case InlinePiece::image: {
            const InlineImageInfo& info = result.images[size_t(piece.extra)];
            auto image = Element::empty(QStringLiteral("img"));
            image->setAttribute(QStringLiteral("src"), info.src);
            image->setAttribute(QStringLiteral("alt"), info.alt);
            if (!info.title.isEmpty())
                image->setAttribute(QStringLiteral("title"), info.title);
            children().push_back(image);
            break;
        }
        case InlinePiece::lineBreak: {
            auto br = Element::empty(QStringLiteral("br"));
            // Keeps the characters that made the break, either the spaces or the backslash
            // together with the line end, so the source can be told from the node.
            br->setAttribute(QStringLiteral("raw"), result.source.mid(piece.start, piece.length));
            children().push_back(br);
            break;
        }
        // Unlinked pieces cannot be reached through "next"; the case is here to complete the
        // switch.
        case InlinePiece::removed:
            break;
        }
    }
    return top;
}

} // namespace markdown
