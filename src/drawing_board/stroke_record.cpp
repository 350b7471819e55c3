/*
 * Converts strokes between their stored JSON text, StrokeRecord and the drawables the painter
 * uses. readStrokeRecord() first tries WrittenRecordReader, which accepts only the layout the
 * board writes, and falls back to a JSON document for the rest. appendRecordText() writes that
 * same layout by hand and hands unusual records to writeStrokeRecord(), so the member order and
 * number forms in these three places have to stay in step. Coordinates travel as whole hundredths
 * where they can, which keeps paths packed and lets the reader tell whether a text would be
 * written back unchanged. dataToPaintContent() shares packed paths with the drawable instead of
 * copying them.
 */
#include "drawing_board/stroke_record.h"

#include "drawing_board/draw_config.h"
#include "drawing_board/stroke_numbers.h"
#include "store/color_converter.h"
#include "store/json_util.h"
#include "store/stored_json.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Whole hundredths below this are written from their count (see formatHundredths()).
constexpr std::int64_t kPlainHundredths = 100'000'000'000'000; // 1e12 as a value

// A count of hundredths as a decimal with a fraction, the way the record writer prints such a
// double ("12.0", "12.5", "-0.05", "1234.56"), into `out` (at least 24 bytes); its length, or -1
// when |h| is too large to be written this way.
int formatHundredths(char *out, std::int64_t h)
{
    // The bound leaves at most 12 whole digits, so sign, digits, point and two decimals take 16
    // characters at most. It also keeps out the smallest 64-bit value, which could not be negated
    // below.
    if (h <= -kPlainHundredths || h >= kPlainHundredths)
        return -1;
    int n = 0;
    if (h < 0) {
        out[n++] = '-';
        h = -h;
    }
    char digits[24];
    int count = 0;
    // Digits come out last first and are copied back in reverse. The do-while gives a zero whole
    // part its one digit, so 5 becomes "0.05".
    std::uint64_t whole = std::uint64_t(h) / 100;
    do {
        digits[count++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0)
        out[n++] = digits[--count];
    out[n++] = '.';
    const int fraction = int(std::uint64_t(h) % 100);
    // The first decimal is written even when it is 0, the second only when it is not: 1200 gives
    // "12.0", 1250 gives "12.5" and -1234 gives "-12.34".
    out[n++] = char('0' + fraction / 10);
    if (fraction % 10 != 0)
        out[n++] = char('0' + fraction % 10);
    return n;
}

// A double as appendRecordText() writes it: whole hundredths from their count, anything else
// as the JSON writer prints it.
void appendStoredNumber(std::string &out, double value)
{
    // Both routes must print a value the same way, or equal records would get different texts. The
    // value 1e12 has a count of hundredths, but at 1e14 that count is at the limit of
    // formatHundredths(), so the JSON writer prints it.
    if (const std::optional<std::int64_t> h = exactHundredths(value)) {
        char text[32];
        if (const int n = formatHundredths(text, *h); n > 0) {
            out.append(text, size_t(n));
            return;
        }
    }
    out += storedDoubleText(value);
}

// Whether `token` is what appendStoredNumber() writes for `value`.
bool isStoredNumberText(std::string_view token, double value)
{
    // Takes the same branches as appendStoredNumber() and has to change with it. The token "2.50"
    // reads as 2.5, which is written "2.5", so the answer is false.
    if (const std::optional<std::int64_t> h = exactHundredths(value)) {
        char text[32];
        if (const int n = formatHundredths(text, *h); n > 0)
            return token == std::string_view(text, size_t(n));
    }
    return token == storedDoubleText(value);
}

// Guards appendPlainText(): a text that passes needs no JSON escapes, and each of its characters
// fits in one byte. An empty text passes.
bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// Needs a text that passed isPlainAscii(). It escapes nothing and narrows each character to one
// byte, so other texts would come out as broken JSON.
void appendPlainText(std::string &out, const QString &text)
{
    out += '"';
    for (const QChar c : text)
        out += char(c.unicode());
    out += '"';
}

// Inside an item a number has to end at the end of the text or at the dash before the next number;
// "1-2x" is therefore not readable.
bool isNumberEnd(std::string_view rest)
{
    return rest.empty() || rest.front() == '-';
}

// parsePathItem() with the item's numbers as hundredths when all of them have
// some (`exact`): x, y and, for an item with a width, w.
PathItem parsePathItemText(std::string_view text, std::int64_t (&hundredths)[3], bool &exact)
{
    PathItem item;
    // The flags stay 0 on every early return below, which marks the item as unreadable.
    item.flags = 0;
    exact = false;
    const std::optional<StoredNumber> x = readStoredNumber(text);
    if (!x)
        return item;
    std::string_view rest = text.substr(x->used);
    // The first dash after a number is the separator and a second one is a minus sign:
    // "-3.5--2.0-1.2" reads as x -3.5, y -2.0 and width 1.2.
    if (rest.empty() || rest.front() != '-')
        return item;
    rest.remove_prefix(1);
    const std::optional<StoredNumber> y = readStoredNumber(rest);
    if (!y)
        return item;
    rest.remove_prefix(y->used);
    if (!isNumberEnd(rest))
        return item;
    item.x = x->value;
    item.y = y->value;
    item.flags = PathItem::Readable;
    hundredths[0] = x->hundredths;
    hundredths[1] = y->hundredths;
    hundredths[2] = 0;
    exact = x->hasHundredths && y->hasHundredths;
    if (rest.empty())
        return item;
    rest.remove_prefix(1);
    const std::optional<StoredNumber> w = readStoredNumber(rest);
    // A bad third part costs only the width: "1-2-x" is still the point (1, 2). Text after a
    // further dash is ignored, so "1-2-3-4" has width 3.
    if (w && isNumberEnd(rest.substr(w->used))) {
        item.w = w->value;
        item.flags |= PathItem::HasWidth;
        hundredths[2] = w->hundredths;
        exact = exact && w->hasHundredths;
    }
    return item;
}

// A plain decimal (optional minus, up to 13 digits, up to 2 decimals, no
// exponent) at `p` as hundredths; false for anything else, which the general
// reading takes. "-0" is left to it too (it keeps the sign).
// `written` becomes false unless the text is exactly what formatHundredths() makes of the value
// (no leading zero, at most 12 whole digits, a point and one decimal, or two when the second is
// not 0), told in the same pass over the text.
inline bool plainHundredths(const char *&p, const char *end, std::int64_t &out, bool &written)
{
    const bool negative = p < end && *p == '-';
    const char *q = negative ? p + 1 : p;
    const char *start = q;
    std::uint64_t mantissa = 0;
    while (q < end && static_cast<unsigned char>(*q - '0') < 10)
        mantissa = mantissa * 10 + std::uint64_t(*q++ - '0');
    // A very long digit run may wrap the mantissa, but its length is rejected here before the
    // value is used. With 13 whole digits and 2 decimals the count stays below 10^15, well within
    // the integers a double holds exactly.
    const ptrdiff_t whole = q - start;
    if (whole == 0 || whole > 13)
        return false;
    bool asWritten = whole <= 12 && (whole == 1 || *start != '0');
    int fraction = 0;
    if (q < end && *q == '.') {
        ++q;
        while (q < end && static_cast<unsigned char>(*q - '0') < 10) {
            // A third decimal cannot be held in hundredths, so the whole number goes to the
            // general reading.
            if (fraction == 2)
                return false;
            mantissa = mantissa * 10 + std::uint64_t(*q++ - '0');
            ++fraction;
        }
        // "12.5" and "12.50" both give 1250 hundredths, but only the first is the written form.
        // The same goes for "12", which lacks the point, and "012.5" with its leading zero.
        asWritten = asWritten && (fraction == 1 || (fraction == 2 && q[-1] != '0'));
    } else {
        asWritten = false;
    }
    if (q < end && (*q == 'e' || *q == 'E'))
        return false;
    // Scales to hundredths by the decimals seen: "12" gives 12 * 100, "12.5" gives 125 * 10 and
    // "12.34" stays 1234.
    mantissa *= fraction == 0 ? 100 : fraction == 1 ? 10 : 1;
    if (negative && mantissa == 0)
        return false;
    // `out`, `p` and `written` change only on success, so after a failure the caller can read the
    // same text another way.
    out = negative ? -std::int64_t(mantissa) : std::int64_t(mantissa);
    p = q;
    written = written && asWritten;
    return true;
}

inline bool plainHundredths(const char *&p, const char *end, std::int64_t &out)
{
    // For callers that do not care how the number was spelled.
    bool written = true;
    return plainHundredths(p, end, out, written);
}

// The usual item, "x-y" or "x-y-w" of plain decimals, straight into the builder.
inline bool addPlainPathItem(PathItemsBuilder &builder, std::string_view text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    // "80.0-2.35-1.6" gives 8000, 235 and 160. The builder is touched only once the text has been
    // consumed to its end, so a false result leaves nothing behind and addPathItemText() can add
    // the item the general way without doubling it.
    if (!plainHundredths(p, end, x) || p == end || *p++ != '-' || !plainHundredths(p, end, y))
        return false;
    if (p == end) {
        builder.addHundredths(x, y, false, 0);
        return true;
    }
    if (*p++ != '-' || !plainHundredths(p, end, w) || p != end)
        return false;
    builder.addHundredths(x, y, true, w);
    return true;
}

void addPathItemText(PathItemsBuilder &builder, std::string_view text)
{
    if (addPlainPathItem(builder, text))
        return;
    std::int64_t hundredths[3];
    bool exact = false;
    // Takes what the quick way refuses: exponents, more than two decimals, "-0", and items that
    // cannot be read, which are passed to the builder with flags 0.
    const PathItem item = parsePathItemText(text, hundredths, exact);
    builder.add(item, exact, hundredths[0], hundredths[1], hundredths[2]);
}

double numberOf(const OrderedJson &object, const char *key, double fallback = 0)
{
    // A missing member and one of another type both give the fallback; a number stored as a string
    // is not converted.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    return it->get<double>();
}

QPointF pointOf(const OrderedJson &object, const char *key)
{
    // A missing or malformed point becomes (0, 0) rather than making the record unreadable.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return {};
    return {numberOf(*it, "x"), numberOf(*it, "y")};
}

// An item of a decoded "path" list into `record`; false for an item that is
// neither a text nor an object.
bool addItem(StrokeRecord &record, const OrderedJson &item)
{
    if (item.is_string()) {
        record.path.push_back(parsePathItem(item.get_ref<const std::string &>()));
        return true;
    }
    if (!item.is_object())
        return false;
    PathItem parsed;
    // An object item counts as readable even without "x" or "y", which then read as 0.
    parsed.flags = PathItem::Readable | PathItem::IsObject;
    parsed.x = numberOf(item, "x");
    parsed.y = numberOf(item, "y");
    const auto w = item.find("w");
    if (w != item.end() && w->is_number()) {
        parsed.w = w->get<double>();
        parsed.flags |= PathItem::HasWidth;
    }
    const auto x2 = item.find("x2");
    const auto y2 = item.find("y2");
    // Both halves are needed for a control end. `controlEnds` holds one entry per item flagged
    // HasControlEnd, in path order; pathListText(), movedRecord() and dataToPaintContent() match
    // them up by counting flagged items, so the flag and the entry must be added together.
    if (x2 != item.end() && x2->is_number() && y2 != item.end() && y2->is_number()) {
        parsed.flags |= PathItem::HasControlEnd;
        record.controlEnds.emplace_back(x2->get<double>(), y2->get<double>());
    }
    record.path.push_back(parsed);
    return true;
}

// The usual "path": a JSON list of plain texts, read without building a
// document. False when the text holds anything else (objects, escapes).
bool readSimplePathList(std::string_view text, StrokeRecord &record)
{
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
    };
    skipSpace();
    if (i >= text.size() || text[i] != '[')
        return false;
    ++i;
    skipSpace();
    if (i < text.size() && text[i] == ']')
        return true;
    // Items are gathered here and reach the record only when the whole list has been accepted, so
    // a false result leaves the record's path as it was.
    PathItemsBuilder builder;
    while (i < text.size()) {
        if (text[i] != '"')
            return false;
        const size_t start = ++i;
        while (i < text.size() && text[i] != '"') {
            // An escape or control character means that the content cannot be taken byte for byte.
            if (text[i] == '\\' || static_cast<unsigned char>(text[i]) < 0x20)
                return false;
            ++i;
        }
        if (i >= text.size())
            return false;
        addPathItemText(builder, text.substr(start, i - start));
        ++i;
        skipSpace();
        // After a comma the loop demands an opening quote again, so a trailing comma as in
        // ["1-2",] returns false and goes to the JSON parser.
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipSpace();
            continue;
        }
        if (i < text.size() && text[i] == ']') {
            ++i;
            skipSpace();
            if (i != text.size())
                return false;
            record.path = builder.finish();
            return true;
        }
        return false;
    }
    return false;
}

// The record texts the board writes itself, read without building a JSON
// document: the members in the writer's order, no white space, plain texts and
// numbers. Anything else (legacy records, pictures, escapes, other spacing)
// returns false and is read by the general reader, which gives the same record
// for these texts.
class WrittenRecordReader {
public:
    explicit WrittenRecordReader(std::string_view text)
        : m_text(text)
    {
    }

    // Whether the text read is exactly what appendRecordText() writes for its record.
    [[nodiscard]] bool givesTextBack() const { return m_canonical; }

    bool read(StrokeRecord &record)
    {
        // Everything is read into locals and the record is filled only after the last brace
        // matched. A failed read leaves the position in the middle of the text, so one reader
        // serves for one read. Pictures have other members and are refused at once.
        std::string_view type;
        if (!literal("{\"paintType\":") || !plainString(type) || type == "picture")
            return false;
        double sx = 0, sy = 0, ex = 0, ey = 0;
        // The conditions run from left to right, each moving the position past what it matched;
        // their order is the layout of the text.
        if (!literal(",\"startPoint\":{\"x\":") || !number(sx) || !literal(",\"y\":") || !number(sy)
            || !literal("},\"endPoint\":{\"x\":") || !number(ex) || !literal(",\"y\":") || !number(ey)
            || !literal("},\"path\":"))
            return false;
        PathItems path;
        bool hasPath = true;
        // The text "null" means that there is no path, while an empty list leaves hasPath true
        // with no items. The two are kept apart so that each is written back as it was.
        if (literal("\"null\"")) {
            hasPath = false;
        } else if (!pathList(path)) {
            return false;
        }
        std::string_view color;
        double thickness = 0;
        StrokeBox box;
        if (!literal(",\"color\":") || !plainString(color) || !literal(",\"thickness\":") || !number(thickness)
            || !literal(",\"xLeft\":") || !number(box.left) || !literal(",\"xRight\":") || !number(box.right)
            || !literal(",\"yTop\":") || !number(box.top) || !literal(",\"yBottom\":") || !number(box.bottom)
            || !literal(",\"widthType\":"))
            return false;
        std::optional<int> widthType;
        double widthValue = 0;
        // number() leaves the position alone when it fails, so "null" can be tried at the same
        // place.
        if (number(widthValue, true))
            widthType = int(widthValue);
        else if (!literal("null"))
            return false;
        // The closing brace must also be the end of the text; trailing characters, even a space,
        // send the record to the general reader.
        if (!literal("}") || m_at != m_text.size())
            return false;
        record.paintType = paintTypeText(type);
        record.startPoint = {sx, sy};
        record.endPoint = {ex, ey};
        record.path = std::move(path);
        record.hasPath = hasPath;
        record.color = stringToColor(QString::fromLatin1(color.data(), qsizetype(color.size())));
        record.thickness = thickness;
        record.bounds = box;
        record.widthType = widthType;
        if (m_canonical) {
            // The numbers were compared while reading; this covers the rest. The path has to be
            // packed for appendRecordText() to take its own route, and the colour must be spelled
            // as colorToString() spells it, since several spellings may give one colour.
            m_canonical = isPlainAscii(record.paintType) && (record.path.empty() || record.path.isPacked())
                && colorToString(record.color) == QLatin1String(color.data(), qsizetype(color.size()));
        }
        return true;
    }

private:
    // The names of the kinds are shared, not made again for every record.
    static QString paintTypeText(std::string_view name)
    {
        // Built once, on the first call. Returning a known name shares its string data among
        // records; a name not in the list is returned as read.
        static const std::vector<QString> names = [] {
            std::vector<QString> list;
            for (int i = 0; i <= int(PaintType::empty); ++i)
                list.push_back(paintTypeName(PaintType(i)));
            return list;
        }();
        const QString text = QString::fromLatin1(name.data(), qsizetype(name.size()));
        for (const QString &known : names) {
            if (known == text)
                return known;
        }
        return text;
    }

    bool escapedQuote()
    {
        // The path list sits inside a JSON string, so each of its quotes appears in the record
        // text as a backslash and a quote.
        if (m_at + 1 >= m_text.size() || m_text[m_at] != '\\' || m_text[m_at + 1] != '"')
            return false;
        m_at += 2;
        return true;
    }

    bool literal(std::string_view expected)
    {
        // Near the end substr() returns a shorter piece, which then differs from `expected`, so no
        // separate length check is needed. The position moves only on a match.
        if (m_text.substr(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    // A JSON string of printable ASCII without escapes; `out` is its content.
    bool plainString(std::string_view &out)
    {
        if (m_at >= m_text.size() || m_text[m_at] != '"')
            return false;
        const size_t start = ++m_at;
        while (m_at < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                out = m_text.substr(start, m_at - start);
                ++m_at;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
            ++m_at;
        }
        return false;
    }

    // A JSON number. Whole numbers of more than 15 digits and "-0" are left to the
    // general reader (it keeps whole numbers as integers).
    // With `integer`, the number is written back as a whole number ("1"), else as
    // appendStoredNumber() writes it; a text written otherwise is not given back.
    bool number(double &out, bool integer = false)
    {
        const size_t start = m_at;
        size_t i = m_at;
        const auto digitAt = [&](size_t k) { return k < m_text.size() && m_text[k] >= '0' && m_text[k] <= '9'; };
        if (i < m_text.size() && m_text[i] == '-')
            ++i;
        if (!digitAt(i))
            return false;
        // JSON allows no digits after a leading zero. For "012" only the "0" is taken, and the
        // next literal() then fails on the "1".
        if (m_text[i] == '0') {
            ++i;
        } else {
            while (digitAt(i))
                ++i;
        }
        bool whole = true;
        if (i < m_text.size() && m_text[i] == '.') {
            ++i;
            if (!digitAt(i))
                return false;
            while (digitAt(i))
                ++i;
            whole = false;
        }
        if (i < m_text.size() && (m_text[i] == 'e' || m_text[i] == 'E')) {
            ++i;
            if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-'))
                ++i;
            if (!digitAt(i))
                return false;
            while (digitAt(i))
                ++i;
            whole = false;
        }
        const std::string_view token = m_text.substr(start, i - start);
        // The length includes a minus sign. A number with a fraction or an exponent is not held to
        // this limit.
        if (whole && (token.size() > 15 || token == "-0"))
            return false;
        const std::optional<StoredNumber> value = readStoredNumber(token);
        // Requires the token to be consumed to its end and the value to be finite; an overflowing
        // number such as 1e999 is refused here.
        if (!value || value->used != token.size() || !std::isfinite(value->value))
            return false;
        out = value->value;
        m_at = i;
        // Once false this stays false, because a single odd spelling is enough to make the texts
        // differ. "1.50" is still read, but would be written "1.5". As an integer, "1" passes and
        // "1.0" does not.
        if (m_canonical) {
            if (integer)
                m_canonical = double(int(out)) == out && token == std::to_string(int(out));
            else
                m_canonical = isStoredNumberText(token, out);
        }
        return true;
    }

    // "path" as the writer writes it: a JSON string holding a list of plain texts,
    // each item between escaped quotes.
    bool pathList(PathItems &path)
    {
        if (!literal("\"["))
            return false;
        // An empty list returns with `path` untouched, and so empty.
        if (literal("]\""))
            return true;
        PathItemsBuilder builder;
        const char *text = m_text.data();
        const char *end = text + m_text.size();
        while (true) {
            if (!escapedQuote())
                return false;
            // Most items are plain decimals followed by the closing quote: read them in place.
            const char *p = text + m_at;
            std::int64_t x = 0;
            std::int64_t y = 0;
            std::int64_t w = 0;
            // Each number, noting whether it is written as formatHundredths() writes it.
            bool canonical = true;
            // The spelling is noted in the local `canonical` and merged into m_canonical only when
            // the whole item is accepted. A quick attempt that breaks off therefore leaves no
            // trace.
            const auto plainNumber = [&](const char *&q, std::int64_t &value) {
                return plainHundredths(q, end, value, canonical);
            };
            // Works on its own pointer while m_at stays at the start of the item, so that an item
            // refused halfway can be read again from there. The dash is stepped over by the
            // increment just before the next number.
            if (plainNumber(p, x) && p < end && *p == '-' && plainNumber(++p, y)) {
                bool hasWidth = false;
                bool plain = true;
                if (p < end && *p == '-') {
                    hasWidth = true;
                    plain = plainNumber(++p, w);
                }
                // The item counts only if the escaped closing quote follows directly; an extra
                // part or a third decimal ends up in the general reading below.
                if (plain && end - p >= 2 && p[0] == '\\' && p[1] == '"') {
                    m_canonical = m_canonical && canonical;
                    builder.addHundredths(x, y, hasWidth, w);
                    m_at = size_t(p + 2 - text);
                    if (m_at < m_text.size() && m_text[m_at] == ',') {
                        ++m_at;
                        continue;
                    }
                    if (!literal("]\""))
                        return false;
                    path = builder.finish();
                    return true;
                }
            }
            // Finds the end of the item without looking at its numbers. Any escape other than the
            // closing quote makes escapedQuote() fail, and with it the whole quick read.
            const size_t start = m_at;
            while (m_at < m_text.size()) {
                const auto c = static_cast<unsigned char>(m_text[m_at]);
                if (c == '\\' || c == '"' || c < 0x20 || c >= 0x80)
                    break;
                ++m_at;
            }
            const std::string_view item = m_text.substr(start, m_at - start);
            if (!escapedQuote())
                return false;
            m_canonical = false; // read the general way: written back otherwise
            addPathItemText(builder, item);
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (!literal("]\""))
                return false;
            path = builder.finish();
            return true;
        }
    }

    std::string_view m_text;
    size_t m_at = 0;
    bool m_canonical = true;
};

// Accepts the forms a path is stored in: null, a JSON list, a text holding such a list, or the
// text "null". The null forms succeed and add nothing. False means that the caller must treat the
// record as unreadable.
bool readPath(const OrderedJson &value, StrokeRecord &record)
{
    if (value.is_null())
        return true;
    if (value.is_array()) {
        for (const OrderedJson &item : value) {
            // One item of another type, such as a number or a nested list, fails the whole path
            // rather than leaving a gap in the stroke.
            if (!addItem(record, item))
                return false;
        }
        record.path.pack();
        return true;
    }
    if (!value.is_string())
        return false;
    const std::string &text = value.get_ref<const std::string &>();
    if (text == "null")
        return true;
    if (readSimplePathList(text, record))
        return true;
    record.path.clear();
    record.controlEnds.clear();
    const std::optional<OrderedJson> list = parseStoredJson<OrderedJson>(text);
    // A text that decodes to null counts as no path; text that does not parse, or holds some other
    // value, is a failure.
    if (!list || !list->is_array())
        return list && list->is_null();
    for (const OrderedJson &item : *list) {
        if (!addItem(record, item))
            return false;
    }
    record.path.pack();
    return true;
}

StrokeBox computedBounds(const StrokeRecord &record)
{
    // A circle is stored as centre and rim point, so its box is the centre plus and minus the
    // radius: (10, 10) and (13, 14) give radius 5 and a box from 5 to 15 both ways. For other
    // kinds the box grows around the start, the end and the path points.
    RangeBox range;
    if (record.paintType == QLatin1String("circle")) {
        const QPointF s = record.startPoint;
        const QPointF d = record.endPoint - s;
        const double r = std::sqrt(d.x() * d.x() + d.y() * d.y());
        range.grow(s.x() - r, s.y() - r);
        range.grow(s.x() + r, s.y() + r);
    } else {
        range.grow(record.startPoint);
        range.grow(record.endPoint);
        for (const PathItem &item : record.path)
            range.grow(item.point());
    }
    return range.box();
}

void putPoint(OrderedJson &object, const char *key, const QPointF &p)
{
    OrderedJson point = OrderedJson::object();
    // "x" goes in before "y", the order WrittenRecordReader expects.
    point["x"] = p.x();
    point["y"] = p.y();
    object[key] = std::move(point);
}

std::string pathListText(const StrokeRecord &record)
{
    std::string text = "[";
    size_t control = 0;
    // The comma depends on this flag and not on the index, since unreadable items are skipped and
    // the first one written need not be the first in the list.
    bool first = true;
    for (const PathItem &item : record.path) {
        if (!item.readable())
            continue;
        if (!first)
            text += ',';
        first = false;
        if (item.isObject()) {
            OrderedJson object = OrderedJson::object();
            object["x"] = item.x;
            object["y"] = item.y;
            // The counter advances only for items that carry an end point, which keeps it in step
            // with `controlEnds`.
            if (item.hasControlEnd() && control < record.controlEnds.size()) {
                object["x2"] = record.controlEnds[control].x();
                object["y2"] = record.controlEnds[control].y();
                ++control;
            }
            if (item.hasWidth())
                object["w"] = item.w;
            text += compactBytes(object);
        } else {
            text += '"';
            text += pathItemText(item.x, item.y, item.hasWidth() ? std::optional<double>(item.w) : std::nullopt);
            text += '"';
        }
    }
    // The result is unescaped JSON text. writeStrokeRecord() stores it as a string member, and the
    // JSON writer escapes its quotes then.
    text += ']';
    return text;
}

} // namespace

PathItem parsePathItem(std::string_view text)
{
    std::int64_t hundredths[3];
    bool exact = false;
    return parsePathItemText(text, hundredths, exact);
}

std::string pathItemText(double x, double y, std::optional<double> w)
{
    // (80, 2.35) with width 1.6 gives "80.0-2.35-1.6". A negative y gives two dashes in a row,
    // which parsePathItemText() reads as separator and minus sign.
    std::string text = storedDoubleText(x);
    text += '-';
    text += storedDoubleText(y);
    if (w) {
        text += '-';
        text += storedDoubleText(*w);
    }
    return text;
}

StrokeRecord readStrokeRecord(std::string_view text)
{
    bool givesTextBack = false;
    return readStrokeRecord(text, givesTextBack);
}

StrokeRecord readStrokeRecord(std::string_view text, bool &givesTextBack)
{
    // Only the quick reader can turn this to true; a record read through the JSON document is
    // reported as not giving its text back, even if it would.
    givesTextBack = false;
    StrokeRecord record;
    WrittenRecordReader quick(text);
    if (quick.read(record)) {
        givesTextBack = quick.givesTextBack();
        return record;
    }
    record = StrokeRecord();
    const std::optional<OrderedJson> parsed = parseStoredJson<OrderedJson>(text);
    if (!parsed || !parsed->is_object()) {
        // Text that is no JSON object, or has no "paintType" text, yields a record marked
        // unreadable rather than an error.
        record.readable = false;
        return record;
    }
    const OrderedJson &object = *parsed;
    const auto type = object.find("paintType");
    if (type == object.end() || !type->is_string()) {
        record.readable = false;
        return record;
    }
    record.paintType = fromStd(type->get_ref<const std::string &>());
    // Pictures end here; the points, path, colour and bounds of such a record keep their defaults.
    if (record.isPicture()) {
        const auto picture = object.find("picture");
        if (picture != object.end() && picture->is_string())
            record.picture = fromStd(picture->get_ref<const std::string &>());
        record.pictureWidth = numberOf(object, "width");
        record.pictureHeight = numberOf(object, "height");
        return record;
    }
    record.startPoint = pointOf(object, "startPoint");
    record.endPoint = pointOf(object, "endPoint");
    const auto path = object.find("path");
    if (path != object.end() && !readPath(*path, record)) {
        // A path that failed halfway may have left items behind. They are dropped so that an
        // unreadable record carries no partial stroke.
        record.path.clear();
        record.controlEnds.clear();
        record.readable = false;
        return record;
    }
    // Mirrors the quick reader: a missing path, null and the text "null" all mean no path, while
    // an empty list counts as one.
    record.hasPath = path != object.end() && !(path->is_null() || (path->is_string() && *path == "null"));
    const auto color = object.find("color");
    record.color = stringToColor(color == object.end() ? QString() : textForm(*color));
    record.thickness = numberOf(object, "thickness", 4.0);
    const auto widthType = object.find("widthType");
    if (widthType != object.end() && widthType->is_number())
        record.widthType = int(widthType->get<double>());
    // The presence of "xLeft" decides for all four sides. Computing them has to wait until the
    // points and the path have been read, since it uses both.
    if (object.contains("xLeft")) {
        record.bounds.left = numberOf(object, "xLeft");
        record.bounds.right = numberOf(object, "xRight");
        record.bounds.top = numberOf(object, "yTop");
        record.bounds.bottom = numberOf(object, "yBottom");
    } else {
        record.bounds = computedBounds(record);
    }
    return record;
}

std::string writeStrokeRecord(const StrokeRecord &record)
{
    // Members are added in the order the quick reader expects and appendRecordText() prints; a new
    // or moved member has to change in all three.
    OrderedJson object = OrderedJson::object();
    object["paintType"] = toStd(record.paintType);
    putPoint(object, "startPoint", record.startPoint);
    putPoint(object, "endPoint", record.endPoint);
    object["path"] = record.hasPath ? pathListText(record) : std::string("null");
    object["color"] = toStd(colorToString(record.color));
    object["thickness"] = record.thickness;
    object["xLeft"] = record.bounds.left;
    object["xRight"] = record.bounds.right;
    object["yTop"] = record.bounds.top;
    object["yBottom"] = record.bounds.bottom;
    // The member is written even when there is no width type, as null, because the quick reader
    // expects it at the end of each record.
    if (record.widthType)
        object["widthType"] = *record.widthType;
    else
        object["widthType"] = nullptr;
    return compactBytes(object);
}

void appendRecordText(std::string &out, const StrokeRecord &record)
{
    const QString color = colorToString(record.color);
    // The hand-written route needs a readable stroke whose path is packed or empty and whose texts
    // need no escapes. Everything else goes through the JSON document.
    if (!record.readable || record.isPicture() || (!record.path.empty() && !record.path.isPacked())
        || !isPlainAscii(record.paintType) || !isPlainAscii(color)) {
        out += writeStrokeRecord(record);
        return;
    }
    out += "{\"paintType\":";
    appendPlainText(out, record.paintType);
    out += ",\"startPoint\":{\"x\":";
    appendStoredNumber(out, record.startPoint.x());
    out += ",\"y\":";
    appendStoredNumber(out, record.startPoint.y());
    out += "},\"endPoint\":{\"x\":";
    appendStoredNumber(out, record.endPoint.x());
    out += ",\"y\":";
    appendStoredNumber(out, record.endPoint.y());
    out += "},\"path\":";
    if (!record.hasPath) {
        out += "\"null\"";
    } else {
        // The item list is itself JSON text inside a JSON string: its quotes are escaped.
        out += "\"[";
        // An empty path may have no packed items at all; the brackets around this block still give
        // an empty list.
        if (const std::shared_ptr<const PackedPathItems> &packed = record.path.packed()) {
            PackedPathItems::Position at = packed->positionOf(0);
            PathItem item;
            for (std::size_t i = 0; i < packed->size(); ++i) {
                // Each step moves the position on, fills `item` and leaves its hundredths in `at`,
                // so items are decoded one after another without looking any up by index.
                packed->next(at, item);
                if (i != 0)
                    out += ',';
                out += "\\\"";
                char x[32];
                char y[32];
                char w[32];
                const int nx = formatHundredths(x, at.x);
                const int ny = formatHundredths(y, at.y);
                // 0 stands for no width and -1 for a width too large for this form, hence the test
                // for at least 0 below, while x and y must give some text. If one number fails,
                // the whole item is printed from its doubles.
                const int nw = item.hasWidth() ? formatHundredths(w, at.w) : 0;
                if (nx > 0 && ny > 0 && nw >= 0) {
                    out.append(x, size_t(nx));
                    out += '-';
                    out.append(y, size_t(ny));
                    if (item.hasWidth()) {
                        out += '-';
                        out.append(w, size_t(nw));
                    }
                } else {
                    out += pathItemText(item.x, item.y, item.hasWidth() ? std::optional<double>(item.w) : std::nullopt);
                }
                out += "\\\"";
            }
        }
        out += "]\"";
    }
    out += ",\"color\":";
    appendPlainText(out, color);
    out += ",\"thickness\":";
    appendStoredNumber(out, record.thickness);
    out += ",\"xLeft\":";
    appendStoredNumber(out, record.bounds.left);
    out += ",\"xRight\":";
    appendStoredNumber(out, record.bounds.right);
    out += ",\"yTop\":";
    appendStoredNumber(out, record.bounds.top);
    out += ",\"yBottom\":";
    appendStoredNumber(out, record.bounds.bottom);
    out += ",\"widthType\":";
    out += record.widthType ? std::to_string(*record.widthType) : std::string("null");
    out += '}';
}

bool recordTextIs(const StrokeRecord &record, std::string_view text)
{
    // The buffer keeps its capacity between calls, so repeated comparisons seldom allocate, and
    // each thread has its own.
    thread_local std::string made;
    made.clear();
    appendRecordText(made, record);
    return made == text;
}

StrokeRecord movedRecord(const StrokeRecord &record, const QPointF &d)
{
    StrokeRecord moved = record;
    // Rounding after each shift keeps values at whole hundredths: 1.1 + 2.2 is 3.3000000000000003
    // as a double and becomes 3.3. Without it, repeated moves would pile up long decimals and the
    // numbers would lose their short form.
    const auto mx = [&](double x) { return roundTo2(x + d.x()); };
    const auto my = [&](double y) { return roundTo2(y + d.y()); };
    moved.bounds = {mx(record.bounds.left), mx(record.bounds.right), my(record.bounds.top), my(record.bounds.bottom)};
    moved.startPoint = {mx(record.startPoint.x()), my(record.startPoint.y())};
    moved.endPoint = {mx(record.endPoint.x()), my(record.endPoint.y())};
    // The copy above brought the old items along; they are dropped and rebuilt from `record`,
    // which is left unchanged.
    moved.path.clear();
    moved.controlEnds.clear();
    moved.path.reserve(record.path.size());
    size_t control = 0;
    for (const PathItem &item : record.path) {
        if (item.isObject()) {
            // Copying the whole item keeps its flags and width; only the position shifts.
            PathItem copy = item;
            copy.x = mx(item.x);
            copy.y = my(item.y);
            if (item.hasControlEnd() && control < record.controlEnds.size()) {
                // The end point moves with its item and is added in the same order, so the flagged
                // items of the copy still match its list.
                const QPointF end = record.controlEnds[control++];
                moved.controlEnds.emplace_back(mx(end.x()), my(end.y()));
            }
            moved.path.push_back(copy);
            continue;
        }
        if (!item.readable())
            continue; // an item that cannot be read cannot be moved
        PathItem copy = item;
        copy.x = mx(item.x);
        copy.y = my(item.y);
        moved.path.push_back(copy);
    }
    moved.path.pack();
    moved.hasPath = !record.path.empty();
    return moved;
}

PaintContentPtr dataToPaintContent(const StrokeRecord &record, std::optional<int> index, const QPointF &viewOffset,
                                   bool isDark)
{
    // A null result means that there is nothing to draw: an unreadable record, an unknown kind, a
    // pen stroke without items, or a kind without a drawable.
    if (!record.readable)
        return nullptr;
    const std::optional<PaintType> type = record.type();
    if (!type)
        return nullptr;
    // Turns board coordinates into view coordinates: a start of (120, 80) seen with offset (100,
    // 50) lands on (20, 30).
    const QPointF s = record.startPoint - viewOffset;
    const QPointF e = record.endPoint - viewOffset;
    StrokePaint paint = makeStrokePaint(displayColor(record.color, isDark), record.thickness);

    PaintContentPtr content;
    if (*type == PaintType::smoothLine) {
        if (record.path.empty())
            return nullptr;
        auto line = std::make_shared<SmoothLine>();
        if (record.path.isPacked()) {
            // Packed items are plain text items: no legacy objects, nothing to copy.
            line->points = StrokePointList::ofRecordItems(record.path.packed(), viewOffset);
            // Narrowed to 0 or 1; a missing type or any other number counts as 0.
            line->widthType = record.widthType.value_or(0) == 1 ? 1 : 0;
            line->isOld = false;
            line->startPoint = s;
            line->paint = paint;
            line->currentIndex = index;
            // This return skips the shared assignments at the end, so paint and index had to be
            // set above.
            return line;
        }
        std::vector<StrokePoint> points;
        points.reserve(record.path.size());
        bool anyObject = false;
        bool anyObjectWidth = false;
        size_t control = 0;
        for (const PathItem &item : record.path) {
            StrokePoint point;
            const QPointF p = item.point() - viewOffset;
            point.x = p.x();
            point.y = p.y();
            if (item.isObject()) {
                // A single object item makes the whole stroke a legacy one, which drawSmoothOld()
                // then draws.
                anyObject = true;
                if (item.hasWidth()) {
                    anyObjectWidth = true;
                    point.w = item.w;
                }
                if (item.hasControlEnd() && control < record.controlEnds.size()) {
                    const QPointF end = record.controlEnds[control++] - viewOffset;
                    point.x2 = end.x();
                    point.y2 = end.y();
                }
            } else if (item.hasWidth() && item.w != 0) {
                point.w = item.w;
            }
            points.push_back(point);
        }
        line->points = std::move(points);
        // The comparison and the flag are joined before the choice, so one object item with a
        // width is enough for drawing with widths, whatever the record's own type says.
        line->widthType = record.widthType.value_or(0) == 1 || anyObjectWidth ? 1 : 0;
        line->isOld = anyObject;
        line->startPoint = s;
        content = line;
    } else if (isShapeType(*type)) {
        auto shape = makeShapeContent(*type);
        shape->startPoint = s;
        shape->endPoint = e;
        content = shape;
    } else if (auto pathContent = makePathContent(*type)) {
        // eraser() sets the mode again for each layer, so this value does not decide how the
        // stroke is drawn there.
        if (*type == PaintType::eraser)
            paint.blendMode = QPainter::CompositionMode_Clear;
        // Lassos are left out because drawStroke() dashes them from `path`, which would be empty
        // if only the shared items were set.
        if (record.path.isPacked() && *type != PaintType::selectPen && *type != PaintType::selectPenNew) {
            // Plain text items, drawn as they are: the drawable shares them.
            pathContent->items = record.path.packed();
            pathContent->itemsOffset = viewOffset;
            pathContent->paint = paint;
            pathContent->currentIndex = index;
            return pathContent;
        }
        QPainterPath path;
        path.setFillRule(pathContent->path.fillRule());
        path.reserve(qsizetype(record.path.size()) + 1); // no spare room left over from growing
        bool first = true;
        for (const PathItem &item : record.path) {
            const QPointF p = item.point() - viewOffset;
            if (first)
                path.moveTo(p);
            else
                path.lineTo(p);
            first = false;
        }
        // Closes the lasso with a line back to the record's start point, which need not equal the
        // first path item. The one extra element reserved above has room for it.
        if (*type == PaintType::selectPenNew && !record.path.empty())
            path.lineTo(s);
        pathContent->path = std::move(path);
        content = pathContent;
    } else {
        return nullptr; // text, picture, or a kind that is never stored
    }
    content->paint = paint;
    // This lasso is left without an index; every other kind that gets here carries the one it was
    // given.
    if (*type != PaintType::selectPenNew)
        content->currentIndex = index;
    return content;
}
