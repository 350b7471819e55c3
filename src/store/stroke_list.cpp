/*
 * Holds stroke texts behind a shared source that does not change, and turns them into and out of
 * the stored form, a JSON list inside a JSON string. Reading runs the list text through a state
 * machine that hands each closed item to a builder, whose finish() gives the list. A text that is
 * not a whole list gives a damaged StrokeList, which carries the stored value beside the strokes
 * that were read. Writing escapes each text twice, or hands back the damaged value as it is. The
 * function that makes builders is shared between threads and guarded by a mutex.
 */
#include "store/stroke_list.h"

#include "store/json_string_decoder.h"

#include <cstdint>
#include <cstring>
#include <mutex>

StrokeTextSource::~StrokeTextSource() = default;

bool StrokeTextSource::sameStrokes(const StrokeTextSource &) const
{
    return false;
}

StrokeListBuilder::~StrokeListBuilder() = default;

namespace {

// The store's own source: the texts themselves.
class PlainStrokeTexts final : public StrokeTextSource
{
public:
    explicit PlainStrokeTexts(std::vector<std::string> texts)
        : m_texts(std::move(texts))
    {
    }
    [[nodiscard]] std::size_t size() const override { return m_texts.size(); }
    void appendText(std::size_t index, std::string &out) const override { out += m_texts[index]; }

private:
    std::vector<std::string> m_texts;
};

class PlainStrokeListBuilder final : public StrokeListBuilder
{
public:
    void add(std::string text) override { m_texts.push_back(std::move(text)); }
    // Moves the texts out, so the builder is spent after this call.
    [[nodiscard]] StrokeList finish() override { return StrokeList(std::move(m_texts)); }

private:
    std::vector<std::string> m_texts;
};

std::mutex &builderMutex()
{
    // Made on first use, so it is ready even for a call that runs while other statics are being
    // initialised.
    static std::mutex mutex;
    return mutex;
}

std::function<std::unique_ptr<StrokeListBuilder>()> &builderMaker()
{
    static std::function<std::unique_ptr<StrokeListBuilder>()> make;
    return make;
}

// Whether `text` is valid UTF-8 (RFC 3629: no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    // ASCII eight bytes at a time.
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        // A set top bit in one of the eight bytes means non-ASCII. p stays at the start of this
        // block and the loop below goes through it byte by byte, so the machine's byte order does
        // not matter.
        if (x & 0x8080808080808080ULL)
            break;
        p += 8;
    }
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        // The range of the second byte, narrowed after four lead bytes: below A0 after E0 and
        // below 90 after F0 would be overlong, above 9F after ED a surrogate, above 8F after F4
        // beyond U+10FFFF. Later bytes have the full range 80 to BF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The sequence takes extra + 1 bytes. A text cut inside one ends here, before p[1] is
        // read.
        if (end - p <= extra)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

} // namespace

bool decodeStoredStrokeText(std::string_view escaped, int times, std::string &text)
{
    // When the UTF-8 check is what fails, `text` already holds the decoded bytes, so callers use
    // it only after true.
    return decodeJsonStringInside(escaped, times, text) && isValidUtf8(text);
}

// Decodes during the call, so the owner need not be held any longer and its parameter stays
// unnamed.
void StrokeListBuilder::addEscaped(std::shared_ptr<const void>, std::string_view escaped, int times)
{
    std::string text;
    if (decodeStoredStrokeText(escaped, times, text))
        add(std::move(text));
    else
        m_decodeFailed = true;
}

void StrokeListBuilder::addEscaped(std::string escaped, int times)
{
    std::string text;
    if (decodeStoredStrokeText(escaped, times, text))
        add(std::move(text));
    else
        m_decodeFailed = true;
}

// Appends a text of printable ASCII as an item of a list printed inside a string: its quotes and
// backslashes escaped twice, between quotes escaped once. False, appending nothing, for any other
// text (the printer's general way writes it).
bool appendTwiceEscaped(std::string &out, std::string_view text)
{
    std::size_t specials = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E)
            return false;
        specials += c == '"' || c == '\\';
    }
    const std::size_t at = out.size();
    // A special character grows from one byte to four, and the quotes around the text take two
    // bytes each. The three characters a"b need 3 + 3 + 4 = 10 bytes. The loop below fills exactly
    // this room through a raw pointer, so both must change together.
    out.resize(at + text.size() + 3 * specials + 4);
    char *to = out.data() + at;
    *to++ = '\\';
    *to++ = '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            // '"' is \" once and \\\" twice; '\\' is \\\\ twice.
            *to++ = '\\';
            *to++ = '\\';
            *to++ = '\\';
        }
        *to++ = c;
    }
    *to++ = '\\';
    *to++ = '"';
    return true;
}

// ---- StrokeList

StrokeList::StrokeList(std::vector<std::string> texts)
{
    // An empty list has no source. Other methods count on this: a size above 0 means that m_source
    // can be used, and two empty lists are equal by pointer.
    if (!texts.empty())
        m_source = std::make_shared<PlainStrokeTexts>(std::move(texts));
}

// A source without strokes is dropped, which keeps the rule that an empty list has a null source.
StrokeList::StrokeList(std::shared_ptr<const StrokeTextSource> source)
    : m_source(source && source->size() > 0 ? std::move(source) : nullptr)
{
}

StrokeList StrokeList::fromJsonList(const OrderedJson &list)
{
    if (!list.is_array())
        return strokeListOfValue(list);
    std::vector<std::string> texts;
    texts.reserve(list.size());
    bool allTexts = true;
    for (const OrderedJson &item : list) {
        if (item.is_string())
            texts.push_back(item.get<std::string>());
        else
            allTexts = false;
    }
    StrokeList strokes(std::move(texts));
    if (allTexts)
        return strokes;
    // Printed twice: the inner call gives the text of the list, the outer one that text as a JSON
    // string, the form the member is stored in. The list [1] is kept as "[1]" with its quotes.
    return damaged(compactBytes(OrderedJson(compactBytes(list))), std::move(strokes));
}

StrokeList StrokeList::damaged(std::string storedValue, StrokeList readable)
{
    StrokeList list;
    // Only the strokes of `readable` are taken over. A stored value that it carries itself is
    // dropped in favour of `storedValue`.
    list.m_source = std::move(readable.m_source);
    list.m_damaged = std::make_shared<const std::string>(std::move(storedValue));
    return list;
}

std::string StrokeList::text(std::size_t index) const
{
    std::string out;
    // An index past the end gives an empty text. The check also keeps an empty list from reaching
    // its null source.
    if (index < size())
        m_source->appendText(index, out);
    return out;
}

std::vector<std::string> StrokeList::texts() const
{
    std::vector<std::string> out(size());
    for (std::size_t i = 0; i < out.size(); ++i)
        m_source->appendText(i, out[i]);
    return out;
}

OrderedJson StrokeList::toJsonList() const
{
    OrderedJson list = OrderedJson::array();
    // texts() returns fresh strings that live until the loop ends, so they can be moved from
    // without touching the source.
    for (std::string &text : texts())
        list.push_back(std::move(text));
    return list;
}

bool StrokeList::writeStoredValue(const std::function<bool(std::string_view)> &write) const
{
    if (m_damaged)
        return write(*m_damaged);
    // The member is a string holding the list, so each text is escaped twice: once as an item of
    // the list, once more as part of the member's string. Pieces of about this size are handed on.
    constexpr std::size_t kPiece = 256 * 1024;
    std::string piece;
    // A piece is handed on after a whole item, so it can pass kPiece by the length of the last
    // one. The extra half leaves room for that before the buffer has to grow.
    piece.reserve(kPiece + kPiece / 2);
    std::string text;
    std::string item;
    piece += "\"[";
    const std::size_t count = size();
    for (std::size_t i = 0; i < count; ++i) {
        text.clear();
        m_source->appendText(i, text);
        if (i > 0)
            piece += ',';
        // The general way builds the quoted item first and then escapes all of it again, quotes
        // included. A newline becomes \n in `item` and \\n in `piece`, and the form matches what
        // appendTwiceEscaped() writes.
        if (!appendTwiceEscaped(piece, text)) {
            item.clear();
            item += '"';
            appendJsonStringText(item, text);
            item += '"';
            appendJsonStringText(piece, item);
        }
        if (piece.size() >= kPiece) {
            if (!write(piece))
                return false;
            piece.clear();
        }
    }
    piece += "]\"";
    // There is always something left to write, at least the closing bracket and quote. An empty
    // list is one call with "[]" in its quotes.
    return write(piece);
}

std::string StrokeList::storedValueText() const
{
    std::string out;
    writeStoredValue([&out](std::string_view piece) {
        out += piece;
        return true;
    });
    return out;
}

bool StrokeList::operator==(const StrokeList &other) const
{
    // Damage is compared first: a damaged list differs from an undamaged one even when their
    // strokes are the same.
    if ((m_damaged == nullptr) != (other.m_damaged == nullptr))
        return false;
    if (m_damaged && *m_damaged != *other.m_damaged)
        return false;
    if (m_source == other.m_source)
        return true;
    if (size() != other.size())
        return false;
    // Both sources exist here: if just one were null, the sizes would have differed. Each is asked
    // about the other, since one may be able to tell when the other cannot.
    if (m_source->sameStrokes(*other.m_source) || other.m_source->sameStrokes(*m_source))
        return true;
    std::string a;
    std::string b;
    for (std::size_t i = 0; i < size(); ++i) {
        a.clear();
        b.clear();
        m_source->appendText(i, a);
        other.m_source->appendText(i, b);
        if (a != b)
            return false;
    }
    return true;
}

bool StrokeList::sharesStrokesWith(const StrokeList &other) const
{
    if ((m_damaged == nullptr) != (other.m_damaged == nullptr) || (m_damaged && *m_damaged != *other.m_damaged))
        return false;
    if (m_source == other.m_source)
        return true;
    return m_source && other.m_source && size() == other.size()
        && (m_source->sameStrokes(*other.m_source) || other.m_source->sameStrokes(*m_source));
}

// ---- Builders

void setStrokeListBuilder(std::function<std::unique_ptr<StrokeListBuilder>()> make)
{
    const std::lock_guard lock(builderMutex());
    builderMaker() = std::move(make);
}

std::unique_ptr<StrokeListBuilder> makeStrokeListBuilder()
{
    // The function is copied under the lock and called after it is released, so a slow maker holds
    // up nobody and one that calls setStrokeListBuilder() does not deadlock.
    std::function<std::unique_ptr<StrokeListBuilder>()> make;
    {
        const std::lock_guard lock(builderMutex());
        make = builderMaker();
    }
    // With no maker installed, or one that returns null, the plain builder is used, so callers
    // always get a builder.
    if (make) {
        if (std::unique_ptr<StrokeListBuilder> builder = make())
            return builder;
    }
    return std::make_unique<PlainStrokeListBuilder>();
}

// ---- Reading

struct StrokeListReader::State
{
    // beforeItemOrEnd comes only after '[' and beforeItem only after a comma. So [] is complete,
    // while ["a",] fails at the bracket. After done only white space is accepted, and failed is
    // final.
    enum class Step { beforeList, beforeItemOrEnd, beforeItem, inItem, afterItem, done, failed };
    Step step = Step::beforeList;
    JsonStringDecoder decoder;
    // What is decoded so far of the current item. It lives here with the decoder because an item
    // may run over several calls of feed().
    std::string item;
    std::unique_ptr<StrokeListBuilder> builder = makeStrokeListBuilder();
};

StrokeListReader::StrokeListReader()
    : m_state(std::make_unique<State>())
{
}

StrokeListReader::~StrokeListReader() = default;

bool StrokeListReader::feed(std::string_view piece)
{
    using Step = State::Step;
    State &s = *m_state;
    std::size_t at = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (at < piece.size()) {
        switch (s.step) {
        case Step::inItem:
            switch (s.decoder.decode(piece, at, s.item)) {
            case JsonStringDecoder::Result::needMore:
                break;
            case JsonStringDecoder::Result::closed:
                // Checked once the item is closed, since a piece may end in the middle of a UTF-8
                // sequence.
                if (!isValidUtf8(s.item)) {
                    s.step = Step::failed;
                    return false;
                }
                s.builder->add(std::move(s.item));
                // A moved-from string has no certain content, and the decoder appends the next
                // item to this one.
                s.item = std::string();
                s.step = Step::afterItem;
                break;
            case JsonStringDecoder::Result::invalid:
                s.step = Step::failed;
                return false;
            }
            break;
        case Step::failed:
            return false;
        default: {
            const char c = piece[at++];
            if (isSpace(c))
                break;
            if (s.step == Step::beforeList && c == '[') {
                s.step = Step::beforeItemOrEnd;
            } else if ((s.step == Step::beforeItemOrEnd || s.step == Step::beforeItem) && c == '"') {
                // The opening quote is already consumed, so the decoder starts on the first
                // character inside the string.
                s.decoder.reset();
                s.step = Step::inItem;
            } else if ((s.step == Step::beforeItemOrEnd || s.step == Step::afterItem) && c == ']') {
                s.step = Step::done;
            } else if (s.step == Step::afterItem && c == ',') {
                s.step = Step::beforeItem;
            } else {
                s.step = Step::failed;
                return false;
            }
        }
        }
    }
    return true;
}

bool StrokeListReader::isComplete() const
{
    return m_state->step == State::Step::done;
}

StrokeList StrokeListReader::finish()
{
    return m_state->builder->finish();
}

StrokeList readStoredStrokeList(std::string_view listText)
{
    if (listText == "[]")
        return {};
    StrokeListReader reader;
    // The result can be ignored: isComplete() is false both for a text that broke the rules and
    // for one that merely ended too early.
    reader.feed(listText);
    if (reader.isComplete())
        return reader.finish();
    return StrokeList::damaged(compactBytes(OrderedJson(std::string(listText))), reader.finish());
}

StrokeList strokeListOfValue(const OrderedJson &value)
{
    if (value.is_string())
        return readStoredStrokeList(value.get_ref<const std::string &>());
    // An array is damaged here even if it holds nothing but texts, because the member should be a
    // string. fromJsonList() accepts such an array as a sound list.
    std::vector<std::string> texts;
    if (value.is_array()) {
        for (const OrderedJson &item : value) {
            if (item.is_string())
                texts.push_back(item.get<std::string>());
        }
    }
    return StrokeList::damaged(compactBytes(value), StrokeList(std::move(texts)));
}

// ---- Escaping

void appendJsonStringText(std::string &out, std::string_view text)
{
    // Pure ASCII is valid UTF-8, so the full check is needed only after a byte of 0x80 or above.
    bool plain = true;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            plain = false;
            break;
        }
    }
    if (!plain && !isValidUtf8(text)) {
        // Invalid UTF-8 is replaced as the store's printer replaces it.
        const std::string dumped = compactBytes(OrderedJson(std::string(text)));
        // The printed string comes with its quotes. Starting at 1 and taking two fewer characters
        // leaves both out.
        out.append(dumped, 1, dumped.size() - 2);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // Start of the stretch not yet copied. For a"b the quote at 1 copies the a and moves `run` to
    // 2, and the last flush copies the b.
    std::size_t run = 0;
    const auto flush = [&](std::size_t at) {
        if (at > run)
            out.append(text.data() + run, at - run);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a UTF-8 byte in a signed char is negative and would pass for a control
        // character.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        flush(i);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    flush(text.size());
}
