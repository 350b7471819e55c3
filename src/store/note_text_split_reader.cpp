#include "store/note_text_split_reader.h"

#include "store/file_functions.h"
#include "store/note_save_queue.h"
#include "store/stored_json.h"
#include "store/json_string_decoder.h"
#include "store/large_pages.h"
#include "store/stroke_list.h"

#include <QFile>
#include <QMutex>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes read from the file at a time.
constexpr qint64 kSplitChunkBytes = 1024 * 1024;

// Whether any of the eight bytes at `p` is '"', '\\', a control character or above ASCII.
bool specialInEight(const char *p)
{
    quint64 x;
    std::memcpy(&x, p, 8);
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const quint64 quote = x ^ (ones * quint64('"'));
    const quint64 backslash = x ^ (ones * quint64('\\'));
    // A byte below 0x20, a zero byte after the xor (that byte was '"' or '\\'), or a high bit.
    return ((((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | x) & highs) != 0;
}

// The file read byte by byte through a buffer of one chunk.
class SplitChunkSource
{
public:
    explicit SplitChunkSource(QFile &file)
        : m_file(file)
    {
    }

    bool seek(qint64 offset)
    {
        m_buffer.resize(0);
        m_at = 0;
        m_base = offset;
        return m_file.seek(offset);
    }

    // The next byte, -1 at the end of the file or on a read error.
    int next()
    {
        if (m_at == m_buffer.size() && !refill())
            return -1;
        return static_cast<unsigned char>(m_buffer.at(m_at++));
    }

    // The file offset of the byte next() gives next.
    [[nodiscard]] qint64 offset() const { return m_base + m_at; }

    // The plain bytes (not '"', '\\', a control character or above ASCII) from here on, at most
    // `limit` of them, in the buffer: a pointer to them and their count (zero when the next byte
    // is not plain or the file has ended).
    qsizetype plainRun(const char **start, qsizetype limit)
    {
        if (m_at == m_buffer.size() && !refill())
            return 0;
        const char *p = m_buffer.constData() + m_at;
        const qsizetype available = std::min<qsizetype>(limit, m_buffer.size() - m_at);
        qsizetype n = 0;
        // Eight bytes at a time while none of them ends the run.
        while (available - n >= 8 && !specialInEight(p + n))
            n += 8;
        while (n < available) {
            const auto c = static_cast<unsigned char>(p[n]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            ++n;
        }
        *start = p;
        m_at += n;
        return n;
    }

    // The bytes read ahead and not given yet (a chunk is read when there are none): empty at the
    // end of the file. skip() gives them.
    std::string_view buffered()
    {
        if (m_at == m_buffer.size() && !refill())
            return {};
        return {m_buffer.constData() + m_at, size_t(m_buffer.size() - m_at)};
    }
    void skip(qsizetype count) { m_at += count; }
    // The file read (reading it directly leaves this source to be seek()ed before its next use).
    [[nodiscard]] QFile &file() const { return m_file; }

    [[nodiscard]] bool failed() const { return m_failed; }

private:
    bool refill()
    {
        m_base += m_buffer.size();
        // Read into the same memory every time: a fresh buffer a chunk would cost a page fault for
        // every 4 KB of the file.
        m_buffer.resize(kSplitChunkBytes);
        const qint64 read = m_file.read(m_buffer.data(), kSplitChunkBytes);
        m_buffer.resize(std::max<qint64>(read, 0));
        m_at = 0;
        if (m_buffer.isEmpty()) {
            m_failed = m_file.error() != QFileDevice::NoError;
            return false;
        }
        return true;
    }

    QFile &m_file;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_base = 0;
    bool m_failed = false;
};

bool isJsonSpace(int c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int skipJsonSpace(SplitChunkSource &in)
{
    int c = in.next();
    while (isJsonSpace(c))
        c = in.next();
    return c;
}

// Reads past the rest of a string whose opening quote was read; keeps its first bytes in `head`
// (up to `keep`) and tells whether it held an escape. False when the file ends first.
bool skipJsonString(SplitChunkSource &in, QByteArray *head, qsizetype keep, bool *escaped)
{
    for (;;) {
        const char *run = nullptr;
        const qsizetype n = in.plainRun(&run, std::numeric_limits<qsizetype>::max());
        if (head && head->size() < keep)
            head->append(run, std::min(n, keep - head->size()));
        const int c = in.next();
        if (c < 0)
            return false;
        if (c == '"')
            return true;
        if (c == '\\') {
            if (escaped)
                *escaped = true;
            if (in.next() < 0)
                return false;
        } else if (head && head->size() < keep) {
            head->append(char(c));
        }
    }
}

// Reads from the start of the file past a byte-order mark (skipped, as the parser skips it), white
// space and the brace that opens the top-level object; false when the file does not start so.
bool enterTopLevelObject(SplitChunkSource &in)
{
    if (!in.seek(0))
        return false;
    int c = in.next();
    if (c == 0xEF) {
        if (in.next() != 0xBB || in.next() != 0xBF)
            return false;
        c = in.next();
    }
    while (isJsonSpace(c))
        c = in.next();
    return c == '{';
}

// Where the top-level "content" string lies: from its opening quote to just after its closing one.
struct SplitContentRange
{
    qint64 begin = -1;
    qint64 end = -1;
};

// Reads past the rest of a string whose opening quote was read, handing what it holds to the
// stroke list reader as it goes; false when the file ends first or the string is not valid JSON.
bool decodeStrokeListString(SplitChunkSource &in, StrokeListReader &strokes)
{
    JsonStringDecoder decoder;
    std::string decoded;
    for (;;) {
        const std::string_view piece = in.buffered();
        if (piece.empty())
            return false;
        std::size_t at = 0;
        const JsonStringDecoder::Result result = decoder.decode(piece, at, decoded);
        in.skip(qsizetype(at));
        if (!decoded.empty()) {
            if (!strokes.feed(decoded)) {
                // Not a list of texts: the rest of the string is only skipped (it is kept as stored).
                return result == JsonStringDecoder::Result::closed
                    || (result == JsonStringDecoder::Result::needMore && skipJsonString(in, nullptr, 0, nullptr));
            }
            decoded.clear();
        }
        if (result != JsonStringDecoder::Result::needMore)
            return result == JsonStringDecoder::Result::closed;
    }
}

enum class FastStrokes { read, notSure };

// Blocks of the file handed to the builder's threads, used again once they let go of them. A block
// is scanned right after it is read, while its bytes are still in the processor's nearest caches:
// blocks of a quarter megabyte read a big whiteboard a fifth faster than blocks of one.
class BlockPool : public std::enable_shared_from_this<BlockPool>
{
public:
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    std::shared_ptr<char> take()
    {
        std::unique_ptr<char[]> block;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                block = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!block)
            block.reset(new char[kBlockBytes]); // filled by the read, not zeroed first
        std::weak_ptr<BlockPool> pool = weak_from_this();
        return std::shared_ptr<char>(block.release(), [pool](char *bytes) {
            std::unique_ptr<char[]> back(bytes);
            if (const std::shared_ptr<BlockPool> alive = pool.lock()) {
                std::lock_guard lock(alive->m_mutex);
                alive->m_free.push_back(std::move(back));
            }
        });
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<char[]>> m_free;
};

// The first quote in p[at, n) that ends a text of the list: one behind a run of backslashes whose
// length is not 4n+3 (such a quote lies inside the text). `run` is the run of backslashes just
// before p[at] (the text's own, from earlier blocks too) and becomes the run before the quote
// found, or before p[n] when there is none (then n is given).
std::size_t findTextEnd(const char *p, std::size_t n, std::size_t at, std::size_t &run)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: where the quotes and the backslashes are, as bits.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; at + 16 <= n; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        unsigned quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        const unsigned backslashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
        while (quotes) {
            const int bit = qCountTrailingZeroBits(quotes);
            quotes &= quotes - 1;
            // The backslashes right before the quote in these bytes, and before them when all are.
            const std::size_t inside =
                bit == 0 ? 0 : std::size_t(qCountLeadingZeroBits(quint16(~(backslashes << (16 - bit)))));
            const std::size_t before = inside == std::size_t(bit) ? run + inside : inside;
            if (before % 4 != 3) {
                run = before;
                return at + std::size_t(bit);
            }
        }
        run = backslashes == 0xFFFF ? run + 16 : std::size_t(qCountLeadingZeroBits(quint16(~backslashes)));
    }
#endif
    for (; at < n; ++at) {
        if (p[at] == '\\') {
            ++run;
        } else if (p[at] == '"') {
            if (run % 4 != 3)
                return at;
            run = 0;
        } else {
            run = 0;
        }
    }
    return n;
}

// Reads the rest of a "paint" string (from `from`, just after its opening quote) as the board
// writes it: a list of texts, each escaped twice, one after another with nothing between them but
// the separators. Its items are found by their quotes alone (a quote behind 4n+1 backslashes is a
// quote of the list, one behind 4n+3 a quote inside a text) and handed to the builder still
// escaped, where they lie in the file's blocks, so that they are decoded and read on the builder's
// threads while the file is read on. Every item is checked as it is decoded: the list read is the
// one the general way reads, or notSure, and the string is read the general way. An empty list is
// left to the general way as well. `end`: the file offset just past the closing quote.
FastStrokes readStrokeListFast(QFile &file, qint64 from, StrokeListBuilder &builder, qint64 *end)
{
    enum class Step { open, afterOpen, itemQuote, item, afterItem, nextBackslash, closeQuote };
    const auto pool = std::make_shared<BlockPool>();
    Step step = Step::open;
    // An item that began in an earlier block: what it holds so far.
    std::string carry;
    bool carrying = false;
    // The backslashes just before the next byte of the item being read.
    std::size_t run = 0;
    qint64 offset = from;
    if (!file.seek(from))
        return FastStrokes::notSure;
    for (;;) {
        std::shared_ptr<char> block = pool->take();
        const qint64 read = file.read(block.get(), qint64(BlockPool::kBlockBytes));
        if (read <= 0)
            return FastStrokes::notSure;
        const char *p = block.get();
        const std::size_t n = std::size_t(read);
        std::size_t at = 0;
        std::size_t itemStart = 0; // where the item's bytes in this block begin
        while (at < n) {
            if (step == Step::item) {
                // Quotes behind 4n+3 backslashes lie inside the text and are passed over.
                const std::size_t quote = findTextEnd(p, n, at, run);
                if (quote == n) {
                    at = n;
                    break;
                }
                at = quote + 1;
                const std::size_t backslashes = std::exchange(run, 0);
                if (backslashes % 4 != 1)
                    return FastStrokes::notSure; // the string ends inside a text
                if (carrying) {
                    carry.append(p + itemStart, quote - itemStart);
                    carry.pop_back();
                    builder.addEscaped(std::move(carry), 2);
                    carry = std::string();
                    carrying = false;
                } else {
                    builder.addEscaped(block, std::string_view(p + itemStart, quote - 1 - itemStart), 2);
                }
                step = Step::afterItem;
                continue;
            }
            const char c = p[at++];
            switch (step) {
            case Step::open:
                if (c != '[')
                    return FastStrokes::notSure;
                step = Step::afterOpen;
                break;
            case Step::afterOpen:
            case Step::nextBackslash:
                if (c != '\\')
                    return FastStrokes::notSure;
                step = Step::itemQuote;
                break;
            case Step::itemQuote:
                if (c != '"')
                    return FastStrokes::notSure;
                step = Step::item;
                itemStart = at;
                run = 0;
                break;
            case Step::afterItem:
                if (c == ',')
                    step = Step::nextBackslash;
                else if (c == ']')
                    step = Step::closeQuote;
                else
                    return FastStrokes::notSure;
                break;
            case Step::closeQuote:
                if (c != '"')
                    return FastStrokes::notSure;
                *end = offset + qint64(at);
                return FastStrokes::read;
            case Step::item:
                break;
            }
        }
        // An item goes on into the next block: its bytes in this one are kept.
        if (step == Step::item) {
            carry.append(p + itemStart, n - itemStart);
            carrying = true;
        }
        offset += read;
    }
}

// A top-level "paint" string met on the way through the file: where it lies and its strokes.
struct SplitPaint
{
    SplitContentRange range;
    std::optional<StrokeList> list;          // read whole the fast way
    std::optional<StrokeListReader> reader; // or read the general way (possibly not a list)
};

// Reads the "paint" string whose opening quote was just read; false when the file ends first or
// the string is not valid JSON.
bool readPaintString(SplitChunkSource &in, SplitPaint &paint)
{
    paint.range.begin = in.offset() - 1;
    {
        std::unique_ptr<StrokeListBuilder> builder = makeStrokeListBuilder();
        qint64 end = -1;
        const FastStrokes fast = readStrokeListFast(in.file(), paint.range.begin + 1, *builder, &end);
        if (fast == FastStrokes::read) {
            StrokeList list = builder->finish();
            if (!builder->decodeFailed() && in.seek(end)) {
                paint.list = std::move(list);
                paint.range.end = end;
                return true;
            }
        }
    }
    if (!in.seek(paint.range.begin + 1))
        return false;
    paint.reader.emplace();
    if (!decodeStrokeListString(in, *paint.reader))
        return false;
    paint.range.end = in.offset();
    return true;
}

// Finds the top-level "content" string; with `paint`, a top-level "paint" string is read into it
// on the way.
std::optional<SplitContentRange> findTopLevelContent(SplitChunkSource &in, SplitPaint *paint = nullptr)
{
    static const QByteArray contentKey = QByteArrayLiteral("content");
    static const QByteArray paintKey = QByteArrayLiteral("paint");
    if (!enterTopLevelObject(in))
        return std::nullopt;
    int c = '{';
    SplitContentRange range;
    int depth = 1;
    bool expectKey = true;
    while (depth > 0) {
        c = in.next();
        if (c < 0)
            return std::nullopt;
        if (c == '"') {
            if (depth != 1 || !expectKey) {
                if (!skipJsonString(in, nullptr, 0, nullptr))
                    return std::nullopt;
                continue;
            }
            QByteArray key;
            bool escaped = false;
            if (!skipJsonString(in, &key, contentKey.size() + 1, &escaped) || escaped)
                return std::nullopt; // an escaped top-level key might spell "content"
            expectKey = false;
            if (skipJsonSpace(in) != ':')
                return std::nullopt;
            if (key == paintKey && paint) {
                if (paint->range.begin >= 0)
                    return std::nullopt; // given twice
                c = skipJsonSpace(in);
                if (c == '"') {
                    if (!readPaintString(in, *paint))
                        return std::nullopt;
                } else if (c == '{' || c == '[') {
                    ++depth; // another type: the parser reads it with the rest
                } else if (c < 0 || c == '}' || c == ']' || c == ',') {
                    return std::nullopt;
                }
                continue;
            }
            if (key != contentKey)
                continue;
            if (range.begin >= 0)
                return std::nullopt; // given twice
            c = skipJsonSpace(in);
            if (c != '"')
                return std::nullopt;
            range.begin = in.offset() - 1;
            if (!skipJsonString(in, nullptr, 0, nullptr))
                return std::nullopt;
            range.end = in.offset();
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    // Nothing but white space may follow the object (anything else is left to the parser).
    c = skipJsonSpace(in);
    if (c >= 0 || in.failed() || range.begin < 0)
        return std::nullopt;
    return range;
}

int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits of a \u escape; -1 when they are not.
int readEscapeUnit(SplitChunkSource &in)
{
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(in.next());
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// A continuation byte within [low, high]: its six bits, or -1.
int continuationBits(SplitChunkSource &in, int low = 0x80, int high = 0xBF)
{
    const int c = in.next();
    if (c < low || c > high)
        return -1;
    return c & 0x3F;
}

// Decodes `length` bytes of string text (without its quotes) into UTF-16 at `out` (with `Write`;
// else only checks it); the number of units, or -1 when the text is not what the parser accepts.
template<bool Write>
qsizetype decodeJsonStringText(SplitChunkSource &in, qint64 length, char16_t *out)
{
    const qint64 end = in.offset() + length;
    qsizetype units = 0;
    const auto put = [&](char16_t unit) {
        if constexpr (Write)
            out[units] = unit;
        ++units;
    };
    while (in.offset() < end) {
        const char *run = nullptr;
        const qsizetype n = in.plainRun(&run, qsizetype(end - in.offset()));
        if constexpr (Write) {
            for (qsizetype i = 0; i < n; ++i)
                out[units + i] = char16_t(static_cast<unsigned char>(run[i]));
        }
        units += n;
        if (in.offset() >= end)
            break;
        const int c = in.next();
        if (c < 0x20 || c == '"')
            return -1; // a control character, the end of the file or an unescaped quote
        if (c == '\\') {
            const int e = in.next();
            switch (e) {
            case '"': put(u'"'); break;
            case '\\': put(u'\\'); break;
            case '/': put(u'/'); break;
            case 'b': put(u'\b'); break;
            case 'f': put(u'\f'); break;
            case 'n': put(u'\n'); break;
            case 'r': put(u'\r'); break;
            case 't': put(u'\t'); break;
            case 'u': {
                const int unit = readEscapeUnit(in);
                if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                    return -1; // a low surrogate on its own
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (in.next() != '\\' || in.next() != 'u')
                        return -1; // a high surrogate on its own
                    const int low = readEscapeUnit(in);
                    if (low < 0xDC00 || low > 0xDFFF)
                        return -1;
                    put(char16_t(unit));
                    put(char16_t(low));
                } else {
                    put(char16_t(unit));
                }
                break;
            }
            default: return -1;
            }
            continue;
        }
        // A plain byte the run stopped before at the end of a chunk.
        if (c < 0x80) {
            put(char16_t(c));
            continue;
        }
        // UTF-8 of two to four bytes, with the ranges RFC 3629 allows.
        char32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            const int b1 = continuationBits(in);
            if (b1 < 0)
                return -1;
            code = char32_t(((c & 0x1F) << 6) | b1);
        } else if (c >= 0xE0 && c <= 0xEF) {
            const int b1 = c == 0xE0 ? continuationBits(in, 0xA0, 0xBF)
                         : c == 0xED ? continuationBits(in, 0x80, 0x9F)
                                     : continuationBits(in);
            const int b2 = b1 < 0 ? -1 : continuationBits(in);
            if (b2 < 0)
                return -1;
            code = char32_t(((c & 0x0F) << 12) | (b1 << 6) | b2);
        } else if (c >= 0xF0 && c <= 0xF4) {
            const int b1 = c == 0xF0 ? continuationBits(in, 0x90, 0xBF)
                         : c == 0xF4 ? continuationBits(in, 0x80, 0x8F)
                                     : continuationBits(in);
            const int b2 = b1 < 0 ? -1 : continuationBits(in);
            const int b3 = b2 < 0 ? -1 : continuationBits(in);
            if (b3 < 0)
                return -1;
            code = char32_t(((c & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3);
        } else {
            return -1;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            put(char16_t(0xD800 + (code >> 10)));
            put(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            put(char16_t(code));
        }
    }
    // A sequence or escape that ran past the end of the string is not the string's.
    if (in.offset() != end)
        return -1;
    return units;
}

// One top-level member of a note file: its key and where its value lies (from its first byte to
// just after its last).
struct TopLevelMember
{
    QByteArray key;
    qint64 valueBegin = -1;
    qint64 valueEnd = -1;
};

// The top-level members of a note file and where its object closes.
struct TopLevelLayout
{
    std::vector<TopLevelMember> members;
    qint64 closingBrace = -1;
};

// Reads past a value whose first byte `c` was read; false when the file ends first. Containers
// are only matched by depth: the parser checks them.
bool skipJsonValue(SplitChunkSource &in, int c)
{
    if (c == '"')
        return skipJsonString(in, nullptr, 0, nullptr);
    if (c == '{' || c == '[') {
        int depth = 1;
        while (depth > 0) {
            c = in.next();
            if (c < 0)
                return false;
            if (c == '"') {
                if (!skipJsonString(in, nullptr, 0, nullptr))
                    return false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                --depth;
            }
        }
        return true;
    }
    return c >= 0;
}

// Where every top-level member of the file lies; none when the file is not one object whose keys
// are written without escapes, followed by white space only.
std::optional<TopLevelLayout> findTopLevelMembers(SplitChunkSource &in)
{
    // Keys longer than this are none of the fields a save changes.
    constexpr qsizetype kKeyKept = 32;
    if (!enterTopLevelObject(in))
        return std::nullopt;
    TopLevelLayout layout;
    int c = skipJsonSpace(in);
    while (c != '}') {
        if (c != '"')
            return std::nullopt;
        TopLevelMember member;
        bool escaped = false;
        if (!skipJsonString(in, &member.key, kKeyKept, &escaped) || escaped)
            return std::nullopt;
        if (skipJsonSpace(in) != ':')
            return std::nullopt;
        c = skipJsonSpace(in);
        member.valueBegin = in.offset() - 1;
        if (c == '"' || c == '{' || c == '[') {
            if (!skipJsonValue(in, c))
                return std::nullopt;
            member.valueEnd = in.offset();
            c = skipJsonSpace(in);
        } else {
            // A number or a literal: up to the next separator.
            while (c >= 0 && c != ',' && c != '}' && !isJsonSpace(c))
                c = in.next();
            if (c < 0)
                return std::nullopt;
            member.valueEnd = in.offset() - 1;
            if (isJsonSpace(c))
                c = skipJsonSpace(in);
        }
        if (member.valueEnd <= member.valueBegin)
            return std::nullopt;
        layout.members.push_back(std::move(member));
        if (c == ',')
            c = skipJsonSpace(in);
        else if (c != '}')
            return std::nullopt;
    }
    layout.closingBrace = in.offset() - 1;
    c = skipJsonSpace(in);
    if (c >= 0 || in.failed())
        return std::nullopt;
    return layout;
}

// Copies the bytes [from, to) of `source` to `out` a chunk at a time.
bool copyFileBytes(QFile &source, qint64 from, qint64 to, QIODevice &out)
{
    if (!source.seek(from))
        return false;
    while (from < to) {
        const QByteArray chunk = source.read(std::min<qint64>(kSplitChunkBytes, to - from));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        from += chunk.size();
    }
    return true;
}

// The text kept by keepTextForNextRead().
struct KeptText
{
    QMutex lock;
    QString text;
};

KeptText &keptText()
{
    static KeptText kept;
    return kept;
}

// The kept text's memory, when it holds `units` UTF-16 units without leaving much of it unused
// (the reader would give that back, which costs a new allocation); otherwise an empty string.
QString takeKeptText(qsizetype units)
{
    KeptText &kept = keptText();
    const QMutexLocker locker(&kept.lock);
    const qsizetype capacity = kept.text.capacity();
    if (capacity < units || capacity - units > units / 8 || !kept.text.isDetached())
        return QString();
    QString text = std::exchange(kept.text, QString());
    text.resize(0); // keeps the memory
    return text;
}

} // namespace

void keepTextForNextRead(QString &text)
{
    QString taken = std::exchange(text, QString());
    // Worth keeping only where a big note's text goes, and only when no one else holds it: a
    // shared text would be copied at the reader's first write, and its other holder's next change
    // copied too while it is kept.
    if (taken.size() < kSplitNoteFileBytes / 2 || !taken.isDetached())
        return;
    KeptText &kept = keptText();
    const QMutexLocker locker(&kept.lock);
    // The one let go last is kept; the one kept before goes (outside the lock, with `taken`).
    std::swap(kept.text, taken);
}

std::optional<SplitNoteJson> readNoteJsonSplit(const QString &absolutePath)
{
    NoteSaveQueue::waitFor(absolutePath);
    if (!QFileInfo(absolutePath).isFile())
        return std::nullopt;
    // One open file for every pass: a save meanwhile replaces the file by a rename, which leaves
    // the file read here as it was.
    QFile file(absolutePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SplitChunkSource in(file);
    // The whiteboard is read into its strokes on the way, never held as text.
    SplitPaint paint;
    const std::optional<SplitContentRange> range = findTopLevelContent(in, &paint);
    const SplitContentRange &paintRange = paint.range;
    if (!range)
        return std::nullopt;

    // The object without its text and its strokes, parsed by the store's own parser.
    const qint64 size = in.offset();
    struct Cut
    {
        SplitContentRange range;
        QByteArray standIn;
    };
    std::vector<Cut> cuts{{*range, QByteArrayLiteral("\"\"")}};
    if (paintRange.begin >= 0)
        cuts.push_back({paintRange, QByteArrayLiteral("\"[]\"")});
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) { return a.range.begin < b.range.begin; });
    qint64 kept = size;
    for (const Cut &cut : cuts)
        kept -= cut.range.end - cut.range.begin - cut.standIn.size();
    if (kept < 0 || kept > std::numeric_limits<qsizetype>::max())
        return std::nullopt;
    // Read straight into its place: a diagram in the rest can make it megabytes long, and a
    // buffer of each read copied over would be that much more memory touched for the first time.
    QByteArray rest(qsizetype(kept), Qt::Uninitialized);
    askForLargePages(rest.data(), std::size_t(rest.size()));
    qsizetype filled = 0;
    const auto readInto = [&](qint64 from, qint64 to) {
        const qint64 n = to - from;
        if (n < 0 || n > rest.size() - filled || !file.seek(from) || file.read(rest.data() + filled, n) != n)
            return false;
        filled += qsizetype(n);
        return true;
    };
    qint64 at = 0;
    for (const Cut &cut : cuts) {
        if (!readInto(at, cut.range.begin) || cut.standIn.size() > rest.size() - filled)
            return std::nullopt;
        std::memcpy(rest.data() + filled, cut.standIn.constData(), size_t(cut.standIn.size()));
        filled += cut.standIn.size();
        at = cut.range.end;
    }
    // The file ends where the first pass found its end.
    char beyond = 0;
    if (!readInto(at, size) || filled != rest.size() || file.read(&beyond, 1) != 0)
        return std::nullopt;
    std::optional<OrderedJson> object
        = parseStoredJson<OrderedJson>(std::string_view(rest.constData(), size_t(rest.size())));
    rest = QByteArray();
    if (!object || !object->is_object())
        return std::nullopt;

    // The text: never more UTF-16 units than it has bytes.
    const qint64 length = range->end - range->begin - 2;
    if (length > std::numeric_limits<qsizetype>::max() / 4)
        return std::nullopt;
    SplitNoteJson split;
    // Room for as many units as the string has bytes, no more (a text kept from an earlier read
    // when it has that room).
    split.content = takeKeptText(qsizetype(length));
    if (split.content.capacity() >= length)
        split.content.resize(qsizetype(length));
    else
        split.content = QString(qsizetype(length), Qt::Uninitialized);
    askForLargePages(split.content.data(), std::size_t(split.content.size()) * sizeof(QChar));
    if (!in.seek(range->begin + 1))
        return std::nullopt;
    const qsizetype units = decodeJsonStringText<true>(in, length, reinterpret_cast<char16_t *>(split.content.data()));
    if (units < 0)
        return std::nullopt;
    split.content.truncate(units);
    // Text of many multi-byte characters leaves much of the room unused: given back.
    if (split.content.capacity() - units > units / 4)
        split.content.squeeze();
    split.rest = std::move(*object);
    if (paint.list) {
        split.paint = std::move(paint.list);
    } else if (paint.reader) {
        if (paint.reader->isComplete()) {
            split.paint = paint.reader->finish();
        } else {
            // Kept as stored, byte for byte, with the strokes that could be read.
            if (!file.seek(paintRange.begin))
                return std::nullopt;
            const QByteArray stored = file.read(paintRange.end - paintRange.begin);
            split.paint = StrokeList::damaged(stored.toStdString(), paint.reader->finish());
        }
    }
    return split;
}

std::optional<std::string> topLevelMemberText(const QString &absolutePath, const QByteArray &key)
{
    NoteSaveQueue::waitFor(absolutePath);
    QFile file(absolutePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SplitChunkSource in(file);
    const std::optional<TopLevelLayout> layout = findTopLevelMembers(in);
    if (!layout)
        return std::nullopt;
    const TopLevelMember *found = nullptr;
    for (const TopLevelMember &member : layout->members) {
        if (member.key == key) {
            if (found)
                return std::nullopt; // given twice: which one counts is the parser's
            found = &member;
        }
    }
    if (!found || !file.seek(found->valueBegin))
        return std::nullopt;
    const QByteArray bytes = file.read(found->valueEnd - found->valueBegin);
    if (bytes.size() != found->valueEnd - found->valueBegin)
        return std::nullopt;
    return bytes.toStdString();
}

NotePatchOutcome patchNoteFile(const QString &absolutePath, const OrderedJson &fields, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return NotePatchOutcome::Failed;
    };
    if (!fields.is_object())
        return NotePatchOutcome::NotSure;
    NoteSaveQueue::waitFor(absolutePath);
    if (!QFileInfo(absolutePath).isFile())
        return NotePatchOutcome::NotSure;
    // One open file for every pass and for the copy: the file read is the file replaced.
    QFile file(absolutePath);
    if (!file.open(QIODevice::ReadOnly))
        return NotePatchOutcome::NotSure;
    SplitChunkSource in(file);
    const std::optional<TopLevelLayout> layout = findTopLevelMembers(in);
    if (!layout)
        return NotePatchOutcome::NotSure;
    const TopLevelMember *content = nullptr;
    for (const TopLevelMember &member : layout->members) {
        if (member.key == "content") {
            if (content)
                return NotePatchOutcome::NotSure;
            content = &member;
        }
    }
    if (!content || content->valueEnd - content->valueBegin < 2)
        return NotePatchOutcome::NotSure;
    const qint64 size = file.size();

    // The whole file checked as the reader checks it: the object without its text by the
    // store's parser, the text by the decoder, without keeping it.
    {
        QByteArray rest;
        if (!file.seek(0))
            return NotePatchOutcome::NotSure;
        rest += file.read(content->valueBegin);
        rest += "\"\"";
        if (!file.seek(content->valueEnd))
            return NotePatchOutcome::NotSure;
        rest += file.readAll();
        if (rest.size() != size - (content->valueEnd - content->valueBegin) + 2)
            return NotePatchOutcome::NotSure;
        const std::optional<OrderedJson> object
            = parseStoredJson<OrderedJson>(std::string_view(rest.constData(), size_t(rest.size())));
        if (!object || !object->is_object())
            return NotePatchOutcome::NotSure;
        if (!in.seek(content->valueBegin + 1)
            || decodeJsonStringText<false>(in, content->valueEnd - content->valueBegin - 2, nullptr) < 0)
            return NotePatchOutcome::NotSure;
    }

    // The new values, written as the store writes them.
    std::vector<std::pair<QByteArray, QByteArray>> values;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const std::string dumped = compactBytes(it.value());
        values.emplace_back(QByteArray::fromStdString(it.key()), QByteArray::fromStdString(dumped));
    }
    const auto valueOf = [&values](const QByteArray &key) -> const QByteArray * {
        for (const auto &[name, value] : values) {
            if (name == key)
                return &value;
        }
        return nullptr;
    };

    QString why;
    const bool written = writeAbsoluteFileInPieces(
        absolutePath,
        [&](QIODevice &out) {
            qint64 at = 0;
            QList<QByteArray> present;
            for (const TopLevelMember &member : layout->members) {
                const QByteArray *value = valueOf(member.key);
                if (!value)
                    continue;
                present.append(member.key);
                if (!copyFileBytes(file, at, member.valueBegin, out) || out.write(*value) != value->size())
                    return false;
                at = member.valueEnd;
            }
            if (!copyFileBytes(file, at, layout->closingBrace, out))
                return false;
            bool first = layout->members.empty();
            for (const auto &[name, value] : values) {
                if (present.contains(name))
                    continue;
                QByteArray member = first ? QByteArray() : QByteArrayLiteral(",");
                member += '"' + name + "\":" + value;
                first = false;
                if (out.write(member) != member.size())
                    return false;
            }
            return copyFileBytes(file, layout->closingBrace, size, out);
        },
        &why);
    if (!written)
        return fail(why);
    return NotePatchOutcome::Written;
}
