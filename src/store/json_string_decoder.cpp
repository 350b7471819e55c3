#include "store/json_string_decoder.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

std::size_t plainJsonRun(const char *text, std::size_t length)
{
    std::size_t n = 0;
    // Eight bytes at a time while none of them is '"', '\\' or below 0x20.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (length - n >= 8) {
        std::uint64_t x;
        std::memcpy(&x, text + n, 8);
        const std::uint64_t quote = x ^ (ones * std::uint64_t('"'));
        const std::uint64_t backslash = x ^ (ones * std::uint64_t('\\'));
        // A byte below 0x20 (bytes above 0x7F are masked out of that test), or a zero byte after
        // the xor (that byte was '"' or '\\').
        const std::uint64_t low = (x - ones * 0x20) & ~x;
        const std::uint64_t hit = (low | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & highs;
        if (hit)
            break;
        n += 8;
    }
    while (n < length) {
        const auto c = static_cast<unsigned char>(text[n]);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++n;
    }
    return n;
}

bool JsonStringDecoder::putUnit(unsigned unit, std::string &out)
{
    if (m_high) {
        if (unit < 0xDC00 || unit > 0xDFFF)
            return false;
        appendUtf8(out, char32_t(0x10000 + ((m_high - 0xD800) << 10) + (unit - 0xDC00)));
        m_high = 0;
        return true;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return false; // a low surrogate on its own
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        m_high = unit;
        return true;
    }
    appendUtf8(out, char32_t(unit));
    return true;
}

JsonStringDecoder::Result JsonStringDecoder::decode(std::string_view in, std::size_t &at, std::string &out)
{
    while (at < in.size()) {
        switch (m_step) {
        case Step::text: {
            const std::size_t run = plainJsonRun(in.data() + at, in.size() - at);
            out.append(in.data() + at, run);
            at += run;
            if (at == in.size())
                return Result::needMore;
            const char c = in[at++];
            if (c == '"')
                return Result::closed;
            if (c != '\\')
                return Result::invalid; // a control character
            m_step = Step::escape;
            break;
        }
        case Step::escape: {
            const char c = in[at++];
            m_step = Step::text;
            switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
                m_step = Step::hex;
                m_digits = 0;
                m_unit = 0;
                break;
            default: return Result::invalid;
            }
            break;
        }
        case Step::hex:
        case Step::lowHex: {
            const int digit = hexValue(in[at++]);
            if (digit < 0)
                return Result::invalid;
            m_unit = m_unit * 16 + unsigned(digit);
            if (++m_digits < 4)
                break;
            if (!putUnit(m_unit, out))
                return Result::invalid;
            m_step = m_high ? Step::lowBackslash : Step::text;
            break;
        }
        case Step::lowBackslash:
            if (in[at++] != '\\')
                return Result::invalid; // a high surrogate on its own
            m_step = Step::lowU;
            break;
        case Step::lowU:
            if (in[at++] != 'u')
                return Result::invalid;
            m_step = Step::lowHex;
            m_digits = 0;
            m_unit = 0;
            break;
        }
    }
    return Result::needMore;
}

namespace {

// Decodes the whole inside of one JSON string into `out` the fast way: runs of plain bytes copied
// at once, the one-letter escapes written in place. None when it meets a \u escape (the decoder
// then reads it); false when the text is not such an inside.
std::optional<bool> decodeSimpleInside(std::string_view text, std::string &out)
{
    out.resize(text.size());
    char *to = out.data();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t run = plainJsonRun(text.data() + at, text.size() - at);
        std::memcpy(to, text.data() + at, run);
        to += run;
        at += run;
        if (at == text.size())
            break;
        if (text[at] != '\\' || at + 1 == text.size())
            return false; // a quote, a control character, or an escape cut off
        switch (text[at + 1]) {
        case '"': *to++ = '"'; break;
        case '\\': *to++ = '\\'; break;
        case '/': *to++ = '/'; break;
        case 'b': *to++ = '\b'; break;
        case 'f': *to++ = '\f'; break;
        case 'n': *to++ = '\n'; break;
        case 'r': *to++ = '\r'; break;
        case 't': *to++ = '\t'; break;
        case 'u': return std::nullopt;
        default: return false;
        }
        at += 2;
    }
    out.resize(std::size_t(to - out.data()));
    return true;
}

// The character a one-letter escape stands for (the letter after the backslash); 0 for a \u escape
// or a letter that is no escape.
char simpleEscape(char letter)
{
    switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
    }
}

// The next character of the inside of a string that `p` reads (a plain byte, or the one a
// one-letter escape stands for), moving `p` past it; -1 at the end, at a quote or a control
// character, or at any other escape.
int nextSimpleCharacter(const char *&p, const char *end)
{
    if (p == end)
        return -1;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\\') {
        if (end - p < 2)
            return -1;
        const char letter = simpleEscape(p[1]);
        if (letter == 0)
            return -1;
        p += 2;
        return static_cast<unsigned char>(letter);
    }
    if (c == '"' || c < 0x20)
        return -1;
    ++p;
    return c;
}

// Decodes the inside of a string escaped twice over in one pass, as decoding it once and then the
// result again would: the first decoding's characters go straight into the second. False when
// either decoding meets a \u escape or anything it refuses (the two decodings then decide).
bool decodeTwiceSimple(std::string_view text, std::string &out)
{
    out.resize(text.size());
    char *to = out.data();
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end) {
        // A byte both decodings keep as it is.
        const std::size_t run = plainJsonRun(p, std::size_t(end - p));
        std::memcpy(to, p, run);
        to += run;
        p += run;
        if (p == end)
            break;
        // Anything else must be an escape of the first decoding. The two a stroke text is full of
        // first: a quote of its own, and one inside a string it holds.
        if (end - p >= 4 && std::memcmp(p, R"(\\\")", 4) == 0) {
            *to++ = '"';
            p += 4;
            continue;
        }
        if (end - p >= 8 && std::memcmp(p, R"(\\\\\\\")", 8) == 0) {
            *to++ = '\\';
            *to++ = '"';
            p += 8;
            continue;
        }
        if (*p != '\\')
            return false;
        const int first = nextSimpleCharacter(p, end);
        if (first < 0 || first == '"' || first < 0x20)
            return false;
        if (first != '\\') {
            *to++ = char(first); // "\\/" is "/" to the second decoding
            continue;
        }
        // An escape of the second decoding: its letter is the next character of the first.
        const int letter = nextSimpleCharacter(p, end);
        const char decoded = letter < 0 ? 0 : simpleEscape(char(letter));
        if (decoded == 0)
            return false;
        *to++ = decoded;
    }
    out.resize(std::size_t(to - out.data()));
    return true;
}

} // namespace

bool decodeJsonStringInside(std::string_view escaped, int times, std::string &out)
{
    // A stroke text of a note file is escaped twice: read in one pass unless it needs the decoder.
    if (times == 2 && decodeTwiceSimple(escaped, out))
        return true;
    std::string inner;
    std::string_view text = escaped;
    for (int level = 0; level < times; ++level) {
        std::string &target = level + 1 == times ? out : inner;
        std::string decoded;
        const std::optional<bool> simple = decodeSimpleInside(text, decoded);
        if (simple && !*simple)
            return false;
        if (!simple) {
            decoded.clear();
            decoded.reserve(text.size());
            JsonStringDecoder decoder;
            std::size_t at = 0;
            if (decoder.decode(text, at, decoded) != JsonStringDecoder::Result::needMore
                || !decoder.isBetweenCharacters())
                return false;
        }
        target = std::move(decoded);
        text = target;
    }
    return true;
}
