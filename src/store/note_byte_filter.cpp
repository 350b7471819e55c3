/*
 * Rules out notes from their raw bytes, before a parse is needed. The constructor turns the
 * lower-case query once into a byte pattern with a fold mask, and collects the other spellings a
 * plain search would miss. mayMatch() then tries the pattern, escapes, special characters, raw
 * controls and number fields in turn, and the first hit makes the file a candidate, so a yes is
 * only a maybe. The windows of one file go in order with one Progress, moved by advance() in
 * between.
 */
#include "store/note_byte_filter.h"

#include "store/search_text_matcher.h"

#include <QHash>
#include <QtAlgorithms>

#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One code point as a string (QString::fromUcs4 would drop U+FEFF as a byte-order mark).
QString stringOf(char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        const QChar pair[2] = {QChar(QChar::highSurrogate(cp)), QChar(QChar::lowSurrogate(cp))};
        return QString(pair, 2);
    }
    return QString(QChar(char16_t(cp)));
}

QByteArray utf8Of(char32_t cp)
{
    return stringOf(cp).toUtf8();
}

// Whether `pattern` occurs in data[0, size), each byte compared after OR-ing the matching byte of
// `fold` into the data (0x20 lets an ASCII letter match in either case).
bool containsFolded(const char *data, qsizetype size, const QByteArray &pattern, const QByteArray &fold)
{
    // The pattern must hold at least one byte, as its first and last are read below, and `fold` at
    // least as many bytes as the pattern.
    const qsizetype m = pattern.size();
    if (size < m)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *pat = reinterpret_cast<const unsigned char *>(pattern.constData());
    const auto *f = reinterpret_cast<const unsigned char *>(fold.constData());
    auto matchesAt = [&](qsizetype i) {
        for (qsizetype j = 0; j < m; ++j) {
            if ((p[i + j] | f[j]) != pat[j])
                return false;
        }
        return true;
    };
    // The last offset where the whole pattern still fits: 10 bytes and a pattern of 4 give 6.
    const qsizetype lastStart = size - m;
    qsizetype i = 0;
#if defined(__SSE2__)
    // 16 starts at a time: compare the first and the last byte of the pattern, then check the
    // candidates whole.
    const __m128i first = _mm_set1_epi8(char(pat[0]));
    const __m128i firstFold = _mm_set1_epi8(char(f[0]));
    const __m128i last = _mm_set1_epi8(char(pat[m - 1]));
    const __m128i lastFold = _mm_set1_epi8(char(f[m - 1]));
    // The second load reads up to i + m - 1 + 15, so this bound keeps it inside the data; the
    // starts left over go to the byte loop below.
    for (; i + 15 <= lastStart; i += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), firstFold);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + m - 1)), lastFold);
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        // Each set bit is a start whose first and last byte fit. Clearing the lowest one moves on
        // to the next candidate: 0110 becomes 0100.
        while (bits) {
            if (matchesAt(i + qCountTrailingZeroBits(bits)))
                return true;
            bits &= bits - 1;
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (matchesAt(i))
            return true;
    }
    return false;
}

// For every code point that occurs in the lower-case form of another code point above ASCII,
// the UTF-8 bytes of those others (the Kelvin sign for "k", "İ" for "i" and U+0307).
const QHash<char32_t, QList<QByteArray>> &lowerCaseSources()
{
    // Built on the first call and kept, as it walks the whole Unicode range. ASCII capitals are
    // left out because the fold mask covers them.
    static const QHash<char32_t, QList<QByteArray>> sources = [] {
        QHash<char32_t, QList<QByteArray>> out;
        for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
            if (QChar::isSurrogate(cp))
                continue;
            char16_t lower[3];
            const int n = SearchTextMatcher::lowerCodePoint(cp, lower);
            const bool same = cp < 0x10000 ? (n == 1 && lower[0] == cp)
                                           : (n == 2 && QChar::surrogateToUcs4(lower[0], lower[1]) == cp);
            if (same)
                continue;
            const QByteArray bytes = utf8Of(cp);
            for (int i = 0; i < n; ++i) {
                char32_t part = lower[i];
                if (QChar::isHighSurrogate(lower[i]) && i + 1 < n) {
                    part = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
                    ++i;
                }
                // U+212A lower-cases to "k", so its bytes E2 84 AA join the list under 'k'.
                QList<QByteArray> &list = out[part];
                if (part != cp && !list.contains(bytes))
                    list.append(bytes);
            }
        }
        return out;
    }();
    return sources;
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

NoteByteFilter::NoteByteFilter(const QString &lowerQuery)
{
    QList<char32_t> codePoints;
    for (qsizetype i = 0; i < lowerQuery.size(); ++i) {
        const char16_t u = lowerQuery.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < lowerQuery.size()
            && QChar::isLowSurrogate(lowerQuery.at(i + 1).unicode())) {
            codePoints.append(QChar::surrogateToUcs4(u, lowerQuery.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            m_always = true; // only a \u escape can store half a pair
        } else {
            codePoints.append(u);
        }
    }
    // An empty query has no first byte to scan for, so it too lets every file through, and the
    // pattern stays unbuilt.
    if (m_always || codePoints.isEmpty()) {
        m_always = true;
        return;
    }

    m_numberLike = true;
    // One character outside the number set turns the number check off: "1e+2" keeps it, "1 e" does
    // not.
    for (const char32_t cp : std::as_const(codePoints)) {
        if (!((cp >= '0' && cp <= '9') || cp == '.' || cp == 'e' || cp == '+' || cp == '-'))
            m_numberLike = false;
        // Grows both arrays together, so each pattern byte finds its fold byte at the same index.
        auto add = [this](const char *bytes, char fold) {
            for (const char *b = bytes; *b; ++b) {
                m_pattern.append(*b);
                m_fold.append(fold);
            }
        };
        // Relies on a lower-case query: a stored 'K' (0x4B) OR 0x20 gives 'k' (0x6B), while a
        // capital in the query would get no fold and match only itself.
        if (cp >= 'a' && cp <= 'z') {
            const char letter[2] = {char(cp), 0};
            add(letter, 0x20);
            continue;
        }
        // Cases that `continue` are done with this code point; those that `break` go on to the
        // raw-control step after the switch.
        switch (cp) {
        case '"': add("\\\"", 0); continue;
        case '\\': add("\\\\", 0); continue;
        case '\b': add("\\b", 0); break;
        case '\f': add("\\f", 0); break;
        case '\n': add("\\n", 0); break;
        case '\r': add("\\r", 0); break;
        case '\t': add("\\t", 0); break;
        default: {
            if (cp == 0) { // NUL cannot go through the zero-terminated add()
                m_pattern.append('\0');
                m_fold.append('\0');
            } else {
                const QByteArray bytes = utf8Of(cp);
                add(bytes.constData(), 0);
            }
            continue;
        }
        }
        // One of the five controls with a short escape: a file may also hold it raw.
        if (!m_rawControls.contains(char(cp)))
            m_rawControls.append(char(cp));
    }

    for (const char32_t cp : std::as_const(codePoints)) {
        for (const QByteArray &bytes : lowerCaseSources().value(cp)) {
            if (!m_exotic.contains(bytes))
                m_exotic.append(bytes);
        }
    }
    // One byte less than the pattern is enough for a match cut by a window's end to lie whole in
    // the next: 40 bytes need 39. The minimum of 32 covers the 4-byte characters and the longest
    // quoted field name, 18 bytes.
    m_overlap = qMax<qsizetype>(32, m_pattern.size() - 1);
}

bool NoteByteFilter::mayMatch(const char *data, qsizetype size, bool atEnd, Progress &progress) const
{
    // m_always has to be tested first: when it is set the pattern is empty, and the scan would
    // read its first byte.
    if (m_always || hasPattern(data, size) || hasOddEscape(data, size, atEnd, progress))
        return true;
    static const QByteArray exact(4, '\0'); // UTF-8 sequences are at most 4 bytes
    // One such character is enough, wherever it stands; the rest of the query is not compared. For
    // "kilo", a Kelvin sign anywhere makes the file a candidate.
    for (const QByteArray &bytes : m_exotic) {
        if (containsFolded(data, size, bytes, exact))
            return true;
    }
    // White space between members counts as well, so a query with a line break keeps any file that
    // has one.
    for (const char c : m_rawControls) {
        if (std::memchr(data, c, size_t(size)))
            return true;
    }
    return m_numberLike && hasNumberField(data, size, atEnd);
}

void NoteByteFilter::advance(Progress &progress, qsizetype size, qsizetype kept)
{
    // Offsets shift by the bytes dropped: with size 1000 and kept 32, an offset of 999 becomes 31,
    // the same byte in the next window. An offset before the kept part becomes 0.
    progress.escapeFrom = qMax<qsizetype>(0, progress.escapeFrom - (size - kept));
}

bool NoteByteFilter::hasPattern(const char *data, qsizetype size) const
{
    return containsFolded(data, size, m_pattern, m_fold);
}

// Walks the escapes from left to right and stops at the first that the pattern does not foresee.
// Starting at escapeFrom matters for more than speed: a window may begin in the middle of an
// escape, whose second byte must not be taken for a new one.
bool NoteByteFilter::hasOddEscape(const char *data, qsizetype size, bool atEnd, Progress &progress) const
{
    qsizetype i = progress.escapeFrom;
    for (;;) {
        // The next backslash at or after i.
        qsizetype j = -1;
#if defined(__SSE2__)
        const __m128i backslash = _mm_set1_epi8('\\');
        for (; i + 16 <= size; i += 16) {
            const unsigned bits = unsigned(_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), backslash)));
            if (bits) {
                j = i + qCountTrailingZeroBits(bits);
                break;
            }
        }
#endif
        if (j < 0) {
            const void *hit = i < size ? std::memchr(data + i, '\\', size_t(size - i)) : nullptr;
            if (!hit) {
                progress.escapeFrom = size;
                return false;
            }
            j = static_cast<const char *>(hit) - data;
        }
        // A backslash as the last byte is undecided. At the end of the file it is a cut-off
        // escape, and the file stays a candidate.
        if (j + 1 >= size) {
            progress.escapeFrom = j; // the next window tells what it escapes
            return atEnd;
        }
        switch (data[j + 1]) {
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            i = j + 2;
            continue;
        default:
            progress.escapeFrom = j;
            return true;
        }
    }
}

bool NoteByteFilter::hasNumberField(const char *data, qsizetype size, bool atEnd) const
{
    // Nesting depth is not looked at, so a field of the same name deeper down also counts, which
    // can only add candidates.
    static const char *const keys[] = {"\"content\"", "\"mindMapContent\"", "\"flowChartContent\""};
    for (const char *key : keys) {
        const size_t keyLength = std::strlen(key);
        qsizetype from = 0;
        while (from < size) {
            const void *hit = ::memmem(data + from, size_t(size - from), key, keyLength);
            if (!hit)
                break;
            const qsizetype keyStart = static_cast<const char *>(hit) - data;
            from = keyStart + 1;
            qsizetype i = keyStart + qsizetype(keyLength);
            while (i < size && isJsonSpace(data[i]))
                ++i;
            // The name stands there as a string value, as in ["content", 1].
            if (i < size && data[i] != ':')
                continue; // not a key
            if (i < size)
                ++i;
            while (i < size && isJsonSpace(data[i]))
                ++i;
            // The window ends before the value. Unless the next window repeats the whole key, the
            // answer has to be yes, as the value's first byte will not be seen along with it.
            if (i >= size) {
                if (!atEnd && keyStart >= size - m_overlap)
                    continue; // the next window holds this key again, with what follows
                return true;
            }
            switch (data[i]) {
            // Strings, true and false hold their text in the file as it is, where the pattern scan
            // sees it, and lists, maps and null count as empty text.
            case '"':
            case '{':
            case '[':
            case 't':
            case 'f':
            case 'n':
                continue;
            default:
                return true;
            }
        }
    }
    return false;
}
