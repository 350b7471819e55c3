/*
 * Reads a JSON note file in pieces of any size and tells whether one of three top-level fields
 * holds the query, without building the document. feed() hands bytes to the reader of the current
 * state: structure, string, number or literal. Each finished value ends in valueDone(), which
 * takes the next state from the stack of open containers. String values go into the matcher's
 * cursor while they are decoded; numbers and literals are turned into text first. finish() is to
 * be asked after the last piece, since a match counts only in a file that is well formed to its
 * end.
 */
#include "store/note_file_scanner.h"

#include <QByteArray>
#include <QChar>
#include <QJsonValue>
#include <QVariant>
#include <QtAlgorithms>

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// With 1024 containers open, opening another one fails the file.
constexpr size_t kMaxDepth = 1024;
// Bounds the memory one number can take: a token longer than 1,048,576 bytes fails the file.
constexpr size_t kMaxNumberLength = size_t(1) << 20;

constexpr bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

constexpr int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The index of a name here is the field number used by m_memberField, m_valueField and
// m_fieldMatches, so the order and the count must agree.
constexpr std::u16string_view kFieldNames[3] = {u"content", u"mindMapContent", u"flowChartContent"};

// The offset of the first byte of p[0, n) that is a quote, a backslash or above 0x7F, that
// equals `first` after ASCII lower-casing when `first` >= 0, or that is a capital letter when
// `capitals` is set; n when there is none.
qsizetype findSpecial(const unsigned char *p, qsizetype n, int first, bool capitals)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const bool letter = first >= 'a' && first <= 'z';
    // With no first character, 0x80 serves as a filler: such a byte is a hit anyway, through its
    // high bit.
    const __m128i wanted = _mm_set1_epi8(char(first >= 0 ? first : 0x80));
    // Folding is for letters only. With a wanted '1' (0x31), OR-ing 0x20 would make the control
    // byte 0x11 look like it.
    const __m128i fold = _mm_set1_epi8(letter ? 0x20 : 0);
    const __m128i belowA = _mm_set1_epi8('A' - 1);
    const __m128i aboveZ = _mm_set1_epi8('Z' + 1);
    const __m128i capitalMask = _mm_set1_epi8(capitals ? char(0xFF) : 0);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_or_si128(v, fold), wanted));
        // The comparison is signed, so bytes above 0x7F are negative and never pass for capitals.
        const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, belowA), _mm_cmplt_epi8(v, aboveZ));
        hit = _mm_or_si128(hit, _mm_and_si128(capital, capitalMask));
        // The mask of v itself has a bit for each byte above 0x7F.
        const unsigned bits = unsigned(_mm_movemask_epi8(hit)) | unsigned(_mm_movemask_epi8(v));
        if (bits)
            return i + qCountTrailingZeroBits(bits);
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\' || c >= 0x80 || (first >= 0 && SearchTextMatcher::asciiLower(c) == first)
            || (capitals && c >= 'A' && c <= 'Z'))
            return i;
    }
    return n;
}

} // namespace

NoteFileScanner::NoteFileScanner(const SearchTextMatcher &matcher) : m_matcher(matcher) {}

// Runs the state machine over one piece; all state lives in members, so a piece may end inside any
// token. Returns false once the file has turned out malformed.
bool NoteFileScanner::feed(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        switch (m_state) {
        case State::Failed:
            return false;
        case State::String:
            i += scanString(p + i, size - i);
            break;
        case State::Number:
            // A number has no end mark, so the byte after it ends it and is not used up. In
            // {"content":12} the brace closes the number first, and the next turn reads it again
            // as the end of the object.
            if (numberByte(p[i]))
                ++i;
            break;
        case State::Literal:
            // beginValue() took the first letter; the rest must follow byte by byte, and the
            // terminating zero of m_literalRest marks the end.
            if (p[i] != static_cast<unsigned char>(*m_literalRest)) {
                fail();
                break;
            }
            ++i;
            if (*++m_literalRest == 0) {
                if (m_valueField >= 0)
                    setField(QString::fromLatin1(m_literalText));
                valueDone();
            }
            break;
        default:
            if (structural(p[i]))
                ++i;
            break;
        }
    }
    return m_state != State::Failed;
}

NoteFileScanner::Result NoteFileScanner::finish() const
{
    // Covers a file that stops early as well as one that failed, even if a field had matched by
    // then.
    if (m_state != State::End)
        return Result::Malformed;
    // A field that never appeared has no value here and counts as no match.
    for (const std::optional<bool> &match : m_fieldMatches) {
        if (match.value_or(false))
            return Result::Match;
    }
    return Result::NoMatch;
}

// Handles one byte between tokens. Returns whether the byte is used up; false leaves it for feed()
// to offer again in the new state.
bool NoteFileScanner::structural(unsigned char byte)
{
    static constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
    if (m_state == State::Bom) {
        // The mark is optional, but once its first byte is there the other two must follow.
        if (m_bomSeen == 0 && byte != kBom[0]) {
            m_state = State::TopValue;
            return false;
        }
        if (byte != kBom[m_bomSeen])
            fail();
        else if (++m_bomSeen == 3)
            m_state = State::TopValue;
        return true;
    }
    if (isSpace(byte))
        return true;
    switch (m_state) {
    case State::TopValue:
        if (byte == '{')
            openContainer('{');
        else
            fail(); // an array is no note, anything else no JSON
        return true;
    // An object just opened may close at once, whereas ObjectKey, entered after a comma, demands a
    // key: {} passes and {"a":1,} fails.
    case State::ObjectOpen:
        if (byte == '"')
            beginString(true);
        else if (byte == '}')
            closeContainer();
        else
            fail();
        return true;
    case State::Colon:
        if (byte == ':')
            m_state = State::MemberValue;
        else
            fail();
        return true;
    case State::ObjectNext:
        if (byte == ',')
            m_state = State::ObjectKey;
        else if (byte == '}')
            closeContainer();
        else
            fail();
        return true;
    case State::ObjectKey:
        if (byte == '"')
            beginString(true);
        else
            fail();
        return true;
    case State::ArrayOpen:
        if (byte == ']') {
            closeContainer();
            return true;
        }
        beginValue(byte);
        // A number's first byte is part of its token, so it is left for numberByte().
        return m_state != State::Number;
    case State::ArrayNext:
        if (byte == ',')
            m_state = State::ArrayValue;
        else if (byte == ']')
            closeContainer();
        else
            fail();
        return true;
    case State::MemberValue:
    // A closing bracket after a comma comes here and fails in beginValue(), so [1,] is malformed
    // while [] is not.
    case State::ArrayValue:
        beginValue(byte);
        return m_state != State::Number;
    // After the top object only white space may follow.
    case State::End:
    default:
        fail();
        return true;
    }
}

void NoteFileScanner::beginValue(unsigned char byte)
{
    // Must be worked out before m_state changes. The depth test is needed because m_memberField
    // keeps the last top-level key: in {"content":{"a":"x"}} it still names content while "x" is
    // read.
    m_valueField = m_state == State::MemberValue && m_stack.size() == 1 ? m_memberField : -1;
    switch (byte) {
    case '"':
        beginString(false);
        return;
    case '{':
    case '[':
        // Done on opening, since the values inside the container overwrite m_valueField.
        if (m_valueField >= 0)
            setField(QString()); // a list or a map counts as empty text
        openContainer(char(byte));
        return;
    case 't':
        m_literalRest = "rue";
        m_literalText = "true";
        m_state = State::Literal;
        return;
    case 'f':
        m_literalRest = "alse";
        m_literalText = "false";
        m_state = State::Literal;
        return;
    case 'n':
        m_literalRest = "ull";
        m_literalText = "";
        m_state = State::Literal;
        return;
    case ',':
    case ']':
    case '}':
        fail();
        return;
    // A stray letter such as x takes no step of the number, leaves an empty token and fails in
    // endNumber().
    default:
        // Anything else is read as a number, as the reference parser does; the byte is looked at
        // again in that state.
        m_state = State::Number;
        m_numberStep = NumberStep::IntStart;
        m_numberIsInt = true;
        m_number.clear();
        return;
    }
}

void NoteFileScanner::openContainer(char kind)
{
    if (m_stack.size() >= kMaxDepth) {
        fail();
        return;
    }
    m_stack.push_back(kind);
    m_state = kind == '{' ? State::ObjectOpen : State::ArrayOpen;
}

void NoteFileScanner::closeContainer()
{
    // The container goes off the stack first, so that valueDone() sees the one around it.
    m_stack.pop_back();
    valueDone();
}

// Every value ends here, containers included. The enclosing container decides whether a member or
// an element may follow; an empty stack means the top object has closed.
void NoteFileScanner::valueDone()
{
    m_valueField = -1;
    if (m_stack.empty())
        m_state = State::End;
    else
        m_state = m_stack.back() == '{' ? State::ObjectNext : State::ArrayNext;
}

void NoteFileScanner::setField(const QString &text)
{
    // Overwrites an earlier result, so when a key is repeated its last value counts.
    m_fieldMatches[size_t(m_valueField)] = m_matcher.matches(text);
}

void NoteFileScanner::beginString(bool isKey)
{
    m_state = State::String;
    m_stringMode = StringMode::Plain;
    m_stringIsKey = isKey;
    // Only keys of the top object can name a field; deeper ones are checked for form but not
    // stored.
    m_decodeKey = isKey && m_stack.size() == 1;
    m_keyLength = 0;
    if (isKey)
        m_valueField = -1;
    else if (m_valueField >= 0)
        m_cursor = m_matcher.start();
}

void NoteFileScanner::endString()
{
    if (m_stringIsKey) {
        if (m_decodeKey) {
            // Cleared for each top-level key, or the value of an unknown key would be taken for
            // the previous field.
            m_memberField = -1;
            const std::u16string_view key(m_key.data(), size_t(qMin<int>(m_keyLength, int(m_key.size()))));
            for (int f = 0; f < 3; ++f) {
                // m_keyLength keeps counting past the buffer, so a long key whose stored beginning
                // equals a name is still refused.
                if (m_keyLength <= int(m_key.size()) && key == kFieldNames[f])
                    m_memberField = f;
            }
        }
        m_state = State::Colon;
        return;
    }
    if (m_valueField >= 0) {
        // The cursor has to be finished before `found` is read.
        m_matcher.finish(m_cursor, true);
        m_fieldMatches[size_t(m_valueField)] = m_cursor.found;
    }
    valueDone();
}

void NoteFileScanner::stringUnit(char16_t unit)
{
    if (m_stringIsKey) {
        if (m_decodeKey) {
            if (m_keyLength < int(m_key.size()))
                m_key[size_t(m_keyLength)] = unit;
            ++m_keyLength;
        }
        return;
    }
    if (m_valueField >= 0 && !SearchTextMatcher::settled(m_cursor))
        m_matcher.feedUnit(m_cursor, unit);
}

void NoteFileScanner::stringCodePoint(char32_t codePoint)
{
    if (m_stringIsKey) {
        // Keys are compared as UTF-16, so a code point above 0xFFFF is stored as two units; for
        // values the matcher takes the code point whole.
        if (QChar::requiresSurrogates(codePoint)) {
            stringUnit(QChar::highSurrogate(codePoint));
            stringUnit(QChar::lowSurrogate(codePoint));
        } else {
            stringUnit(char16_t(codePoint));
        }
        return;
    }
    if (m_valueField >= 0 && !SearchTextMatcher::settled(m_cursor))
        m_matcher.feedCodePoint(m_cursor, codePoint);
}

// Reads string bytes outside escapes, moving `i` along. True means the string ended or the file
// failed; false means the piece is used up or m_stringMode has changed, and scanString() goes on
// from there. Control characters stored raw pass as text.
bool NoteFileScanner::scanPlain(const unsigned char *p, qsizetype size, qsizetype &i)
{
    while (i < size) {
        // Worked out anew on each turn, because the cursor may settle in the middle of the string
        // and the rest can then be skipped.
        const bool feeding =
            m_stringIsKey ? m_decodeKey : (m_valueField >= 0 && !SearchTextMatcher::settled(m_cursor));
        unsigned char c = p[i];
        if (c < 0x80 && c != '"' && c != '\\') {
            // Skip what needs no look: a run of plain ASCII, or up to a possible start of a match.
            if (!feeding) {
                i += findSpecial(p + i, size - i, -1, false);
                if (i >= size)
                    return false;
                c = p[i];
            } else if (!m_stringIsKey && SearchTextMatcher::idle(m_cursor)) {
                // With no match under way, only a byte that could begin one needs a look; capitals
                // stop the skip too while m_cursor.changed is unset.
                i += findSpecial(p + i, size - i, m_matcher.firstAscii(), !m_cursor.changed);
                if (i >= size)
                    return false;
                c = p[i];
            }
            // Only a key being decoded or an unsettled cursor gets here: without feeding, the skip
            // above stopped at a quote, a backslash or a byte above 0x7F.
            if (c < 0x80 && c != '"' && c != '\\') {
                ++i;
                if (m_stringIsKey)
                    stringUnit(c);
                else
                    m_matcher.feedAscii(m_cursor, c);
                continue;
            }
        }
        ++i;
        if (c == '"') {
            endString();
            return true;
        }
        if (c == '\\') {
            m_stringMode = StringMode::Escape;
            return false;
        }
        // A byte above 0x7F: strict UTF-8, as the reference parser reads it.
        int pending;
        char32_t cp;
        char32_t minimum;
        // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 would spell ASCII in two bytes, and
        // 0xF5 and up lie beyond U+10FFFF.
        if (c <= 0xC1 || c >= 0xF5) {
            fail();
            return true;
        }
        if (c < 0xE0) {
            pending = 1;
            cp = c & 0x1F;
            // The smallest code point that needs this many bytes; less is an overlong form. E0 80
            // AF decodes to 0x2F, below 0x800, and fails.
            minimum = 0x80;
        } else if (c < 0xF0) {
            pending = 2;
            cp = c & 0x0F;
            minimum = 0x800;
        } else {
            pending = 3;
            cp = c & 0x07;
            minimum = 0x10000;
        }
        // `i` is already past the lead byte. Any continuation bytes still in this piece are read
        // one at a time by the Utf8 mode.
        if (i + pending > size) {
            // The rest comes with the next piece.
            m_pending = pending;
            m_codePoint = cp;
            m_minimum = minimum;
            m_stringMode = StringMode::Utf8;
            return false;
        }
        for (; pending > 0; --pending) {
            const unsigned char b = p[i++];
            if ((b & 0xC0) != 0x80) {
                fail();
                return true;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < minimum || QChar::isSurrogate(cp) || cp > 0x10FFFF) {
            fail();
            return true;
        }
        // The checks above run for skipped text too, so bad UTF-8 in any string fails the file;
        // only the feeding is optional.
        if (feeding && (m_stringIsKey || !m_matcher.inert(m_cursor, cp)))
            stringCodePoint(cp);
    }
    return false;
}

// Returns how many bytes it used. m_stringMode outlives the call, so an escape or a character cut
// by the end of a piece goes on in the next one.
qsizetype NoteFileScanner::scanString(const unsigned char *p, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        switch (m_stringMode) {
        case StringMode::Plain:
            if (scanPlain(p, size, i))
                return i; // the string ended, or the file turned out malformed
            break;
        case StringMode::Escape: {
            const char escaped = char(p[i++]);
            m_stringMode = StringMode::Plain;
            switch (escaped) {
            case '"': stringUnit(u'"'); break;
            case '\\': stringUnit(u'\\'); break;
            case '/': stringUnit(u'/'); break;
            case 'b': stringUnit(u'\b'); break;
            case 'f': stringUnit(u'\f'); break;
            case 'n': stringUnit(u'\n'); break;
            case 'r': stringUnit(u'\r'); break;
            case 't': stringUnit(u'\t'); break;
            case 'u':
                m_stringMode = StringMode::Hex;
                m_pending = 4;
                m_codePoint = 0;
                break;
            default: {
                // Any other escaped byte stands for itself, converted the way the reference
                // parser converts it (a byte above 0x7F through a signed char on most platforms).
                const char32_t ch = static_cast<char32_t>(escaped);
                if (QChar::requiresSurrogates(ch)) {
                    stringUnit(QChar::highSurrogate(ch));
                    stringUnit(QChar::lowSurrogate(ch));
                } else {
                    stringUnit(char16_t(ch));
                }
                break;
            }
            }
            break;
        }
        case StringMode::Hex: {
            const int h = hexValue(p[i++]);
            if (h < 0) {
                fail();
                return i;
            }
            // Four digits build one unit: 00e9 goes 0, 0, 0xE, 0xE9. Halves of pairs are passed on
            // without a check that they belong together.
            m_codePoint = (m_codePoint << 4) | char32_t(h);
            if (--m_pending == 0) {
                m_stringMode = StringMode::Plain;
                stringUnit(char16_t(m_codePoint));
            }
            break;
        }
        case StringMode::Utf8: {
            const unsigned char c = p[i++];
            if ((c & 0xC0) != 0x80) {
                fail();
                return i;
            }
            // Continues what scanPlain() stored: for C3 A9 cut in the middle, C3 left 3, and A9
            // makes (3 << 6) | 0x29 = 0xE9.
            m_codePoint = (m_codePoint << 6) | (c & 0x3F);
            if (--m_pending == 0) {
                if (m_codePoint < m_minimum || QChar::isSurrogate(m_codePoint) || m_codePoint > 0x10FFFF) {
                    fail();
                    return i;
                }
                m_stringMode = StringMode::Plain;
                stringCodePoint(m_codePoint);
            }
            break;
        }
        }
    }
    return size;
}

// Returns whether the byte belongs to the number. A step that cannot use it moves on and looks at
// the same byte again, until one takes it or the number ends.
bool NoteFileScanner::numberByte(unsigned char byte)
{
    auto take = [this, byte] {
        // Returns true on failure as well; feed() notices the Failed state on its next turn.
        if (m_number.size() >= kMaxNumberLength)
            fail();
        else
            m_number.push_back(char(byte));
        return true;
    };
    for (;;) {
        switch (m_numberStep) {
        case NumberStep::IntStart:
            if (m_number.empty() && byte == '-')
                return take(); // the sign; the digits follow
            if (byte == '0') {
                // No digit may follow a leading zero: 01 ends as the number 0, and the 1 then
                // fails as structure.
                m_numberStep = NumberStep::FracCheck;
                return take();
            }
            m_numberStep = NumberStep::IntDigits;
            continue;
        case NumberStep::IntDigits:
            if (isDigit(byte))
                return take();
            m_numberStep = NumberStep::FracCheck;
            continue;
        case NumberStep::FracCheck:
            if (byte == '.') {
                m_numberStep = NumberStep::FracDigits;
                return take();
            }
            m_numberStep = NumberStep::ExpCheck;
            continue;
        case NumberStep::FracDigits:
            if (isDigit(byte)) {
                // A fraction of zeros keeps the flag, as in 12.00; 12.50 clears it.
                m_numberIsInt = m_numberIsInt && byte == '0';
                return take();
            }
            m_numberStep = NumberStep::ExpCheck;
            continue;
        case NumberStep::ExpCheck:
            if (byte == 'e' || byte == 'E') {
                m_numberIsInt = false;
                m_numberStep = NumberStep::ExpSign;
                return take();
            }
            endNumber();
            return false;
        case NumberStep::ExpSign:
            m_numberStep = NumberStep::ExpDigits;
            if (byte == '+' || byte == '-')
                return take();
            continue;
        case NumberStep::ExpDigits:
            if (isDigit(byte))
                return take();
            endNumber();
            return false;
        }
    }
}

void NoteFileScanner::endNumber()
{
    // Shares the bytes of m_number without a copy, so m_number must not change while `token` is in
    // use.
    const QByteArray token = QByteArray::fromRawData(m_number.data(), qsizetype(m_number.size()));
    QJsonValue value;
    bool ok = false;
    if (m_numberIsInt) {
        const qlonglong n = token.toLongLong(&ok);
        if (ok)
            value = QJsonValue(qint64(n));
    }
    // Also reached when the flag was set but the token is no 64-bit integer, such as 12.00 or a
    // longer row of digits.
    if (!ok) {
        const double d = token.toDouble(&ok);
        // The steps accept incomplete forms such as "-" or "1e"; this conversion refuses them.
        if (!ok) {
            fail();
            return;
        }
        value = QJsonValue(d);
    }
    // The query is compared with the number as printed, not as spelled in the file: 1e2 is
    // searched as "100".
    if (m_valueField >= 0)
        setField(value.toVariant().toString());
    valueDone();
}
