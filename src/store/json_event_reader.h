#pragma once

#include "store/large_pages.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The fast path of the stored-JSON parser (stored_json.h): reads JSON text held in memory and
// sends nlohmann's SAX events to a handler, without nlohmann's per-character token buffers.
//
// It accepts exactly what it is sure nlohmann accepts, with the same values: RFC 8259 text in
// UTF-8 (validated as nlohmann does), a leading byte-order mark skipped, integers that fit 64
// bits (negative ones as number_integer, the others as number_unsigned), other numbers as finite
// doubles rounded as strtod rounds them. On anything else (a syntax error, an integer beyond 64
// bits, a number out of range, a NUL byte, which nlohmann takes for the end of the text) it stops
// with Refused and the caller leaves the verdict to nlohmann's own parser. So the reader can only
// ever be stricter than nlohmann, never more lenient.
//
// Strings and keys come as std::string_view into the text when they hold no escape, else as a
// std::string& holding the decoded bytes (the handler may move from it). Number texts come as
// std::string_view. Containers report an unknown size (std::size_t(-1)), as nlohmann's do.
class JsonEventReader {
public:
    enum class Outcome {
        Done,    // the whole text was read and every event was taken
        Stopped, // the handler returned false
        Refused, // the text is not JSON, or not JSON this reader converts itself
    };

    explicit JsonEventReader(std::string_view text) : m_text(text) {}

    template <class Handler> Outcome run(Handler& handler);

    // How far the reader got (bytes from the start of the text).
    [[nodiscard]] std::size_t position() const { return m_position; }

    // For readers that walk a text of a known shape themselves, by the same rules.
    enum class Text {
        Refused, // not a string this reader takes (see above)
        View,    // view() holds it, a view into the text
        Decoded, // buffer() holds it, its escapes decoded
    };
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static const char* skipSpace(const char* p, const char* end) {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
        return p;
    }
    // Reads a string whose opening quote is before `p`; `p` ends after the closing quote.
    Text readString(const char*& p, const char* end);
    [[nodiscard]] std::string_view view() const { return m_view; }
    [[nodiscard]] std::string& buffer() { return m_buffer; }

private:
    enum Container : char { kObject = 'o', kArray = 'a' };
    // A decoded string this long is given its room at once (readString()).
    static constexpr std::size_t kLongText = 1024 * 1024;

    // The bytes among the eight at `p` that end a plain run of string text ('"', '\\', a control
    // character or a byte outside ASCII), each marked by its high bit; 0 when there is none.
    // The lowest mark is always exact (a borrow only runs up from a marked byte), so
    // countr_zero(mark) / 8 is the offset of the first such byte.
    static std::uint64_t specialEight(const char* p) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if constexpr (std::endian::native == std::endian::big) x = byteSwap(x);
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        const std::uint64_t quote = x ^ (ones * std::uint64_t('"'));
        const std::uint64_t backslash = x ^ (ones * std::uint64_t('\\'));
        return (((x - ones * 0x20) & ~x) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | x) &
               highs;
    }

    static std::uint64_t byteSwap(std::uint64_t x) {
        std::uint64_t r = 0;
        for (int i = 0; i < 8; ++i) r = (r << 8) | ((x >> (8 * i)) & 0xFF);
        return r;
    }

    // Moves `p` to the first byte at or after it that ends a plain run, or to `end`.
    static const char* skipPlain(const char* p, const char* end) {
        while (end - p >= 8) {
            if (const std::uint64_t mark = specialEight(p)) return p + std::countr_zero(mark) / 8;
            p += 8;
        }
        while (p != end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p;
        }
        return p;
    }

    // The length of the valid UTF-8 sequence at `p` (a byte 0x80 or above), 0 when invalid.
    static int utf8Sequence(const char* at, const char* end) {
        const auto* p = reinterpret_cast<const unsigned char*>(at);
        const auto left = end - at;
        const unsigned c = p[0];
        auto tail = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return left > i && p[i] >= lo && p[i] <= hi;
        };
        if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
        if (c == 0xE0) return tail(1, 0xA0) && tail(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return tail(1) && tail(2) ? 3 : 0;
        if (c == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
        if (c == 0xF0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return tail(1) && tail(2) && tail(3) ? 4 : 0;
        if (c == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
        return 0;
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The four hex digits of a \u escape at `p`; -1 when they are not there.
    static long codeUnit(const char* p, const char* end) {
        if (end - p < 4) return -1;
        long value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(p[i]);
            if (d < 0) return -1;
            value = value * 16 + d;
        }
        return value;
    }

    static void appendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    // Reads a number starting at `p` and sends it; false when refused or stopped (`outcome` says).
    template <class Handler> bool readNumber(const char*& p, const char* end, Handler& h, Outcome& outcome);

    template <class Handler> bool sendText(Text kind, Handler& h, bool isKey) {
        if (kind == Text::View) return isKey ? h.key(m_view) : h.string(m_view);
        return isKey ? h.key(m_buffer) : h.string(m_buffer);
    }

    std::string_view m_text;
    std::size_t m_position = 0;
    std::string_view m_view;
    std::string m_buffer;
    std::vector<char> m_open;
};

inline JsonEventReader::Text JsonEventReader::readString(const char*& p, const char* end) {
    const char* start = p;
    for (;;) {
        p = skipPlain(p, end);
        if (p == end) return Text::Refused;
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            m_view = std::string_view(start, std::size_t(p - start));
            ++p;
            return Text::View;
        }
        if (c == '\\') break;
        if (c < 0x20) return Text::Refused;
        const int n = utf8Sequence(p, end);
        if (n == 0) return Text::Refused;
        p += n;
    }
    // Escapes: decode into the buffer.
    m_buffer.assign(start, std::size_t(p - start));
    for (;;) {
        const char* run = p;
        for (;;) {
            p = skipPlain(p, end);
            if (p == end || static_cast<unsigned char>(*p) < 0x80) break;
            const int n = utf8Sequence(p, end);
            if (n == 0) return Text::Refused;
            p += n;
        }
        const std::size_t n = std::size_t(p - run);
        // A long text (a diagram inside a note file) gets room for what is left of the input at
        // once (decoded, the rest of it is never longer): grown by doubling it would be copied
        // over and over, each larger copy into memory fresh from the system.
        if (m_buffer.size() + n > m_buffer.capacity() && m_buffer.capacity() >= kLongText) {
            m_buffer.reserve(m_buffer.size() + n + std::size_t(end - p));
            askForLargePages(m_buffer.data() + m_buffer.size(), m_buffer.capacity() - m_buffer.size());
        }
        m_buffer.append(run, n);
        if (p == end) return Text::Refused;
        const char c = *p;
        if (c == '"') {
            ++p;
            return Text::Decoded;
        }
        if (c != '\\') return Text::Refused; // a control character
        if (end - p < 2) return Text::Refused;
        const char e = p[1];
        p += 2;
        switch (e) {
        case '"': m_buffer.push_back('"'); break;
        case '\\': m_buffer.push_back('\\'); break;
        case '/': m_buffer.push_back('/'); break;
        case 'b': m_buffer.push_back('\b'); break;
        case 'f': m_buffer.push_back('\f'); break;
        case 'n': m_buffer.push_back('\n'); break;
        case 'r': m_buffer.push_back('\r'); break;
        case 't': m_buffer.push_back('\t'); break;
        case 'u': {
            long unit = codeUnit(p, end);
            if (unit < 0) return Text::Refused;
            p += 4;
            unsigned long cp = static_cast<unsigned long>(unit);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A high surrogate must be followed by an escaped low one.
                if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return Text::Refused;
                const long low = codeUnit(p + 2, end);
                if (low < 0xDC00 || low > 0xDFFF) return Text::Refused;
                p += 6;
                cp = 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) +
                     (static_cast<unsigned long>(low) - 0xDC00);
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return Text::Refused;
            }
            appendUtf8(m_buffer, cp);
            break;
        }
        default: return Text::Refused;
        }
    }
}

template <class Handler>
bool JsonEventReader::readNumber(const char*& p, const char* end, Handler& h, Outcome& outcome) {
    outcome = Outcome::Refused;
    const char* start = p;
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end) return false;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p != end && isDigit(*p)) ++p;
    } else {
        return false;
    }
    bool isFloat = false;
    if (p != end && *p == '.') {
        ++p;
        isFloat = true;
        if (p == end || !isDigit(*p)) return false;
        while (p != end && isDigit(*p)) ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        isFloat = true;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !isDigit(*p)) return false;
        while (p != end && isDigit(*p)) ++p;
    }
    bool taken = false;
    if (!isFloat && negative) {
        std::int64_t v = 0;
        const auto r = std::from_chars(start, p, v);
        if (r.ec != std::errc() || r.ptr != p) return false;
        taken = h.number_integer(v);
    } else if (!isFloat) {
        std::uint64_t v = 0;
        const auto r = std::from_chars(start, p, v);
        if (r.ec != std::errc() || r.ptr != p) return false;
        taken = h.number_unsigned(v);
    } else {
        double v = 0;
        const auto r = std::from_chars(start, p, v);
        if (r.ec != std::errc() || r.ptr != p || !std::isfinite(v)) return false;
        taken = h.number_float(v, std::string_view(start, std::size_t(p - start)));
    }
    outcome = Outcome::Stopped;
    return taken;
}

template <class Handler> JsonEventReader::Outcome JsonEventReader::run(Handler& h) {
    const char* const begin = m_text.data();
    const char* const end = begin + m_text.size();
    const char* p = begin;
    m_open.clear();
    Outcome outcome = Outcome::Refused;
    auto stop = [&](Outcome o) {
        m_position = std::size_t(p - begin);
        return o;
    };
    // After a key's closing quote: white space and the colon.
    auto colon = [&]() {
        p = skipSpace(p, end);
        if (p == end || *p != ':') return false;
        ++p;
        return true;
    };
    // At a key's opening quote (after white space): the key and its colon.
    auto key = [&](Outcome& why) {
        why = Outcome::Refused;
        if (p == end || *p != '"') return false;
        ++p;
        const Text kind = readString(p, end);
        if (kind == Text::Refused) return false;
        if (!sendText(kind, h, true)) {
            why = Outcome::Stopped;
            return false;
        }
        return colon();
    };

    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    for (;;) {
        // At a value.
        p = skipSpace(p, end);
        if (p == end) return stop(Outcome::Refused);
        switch (*p) {
        case '{':
            ++p;
            if (!h.start_object(std::size_t(-1))) return stop(Outcome::Stopped);
            p = skipSpace(p, end);
            if (p != end && *p == '}') {
                ++p;
                if (!h.end_object()) return stop(Outcome::Stopped);
                break;
            }
            m_open.push_back(kObject);
            if (!key(outcome)) return stop(outcome);
            continue;
        case '[':
            ++p;
            if (!h.start_array(std::size_t(-1))) return stop(Outcome::Stopped);
            p = skipSpace(p, end);
            if (p != end && *p == ']') {
                ++p;
                if (!h.end_array()) return stop(Outcome::Stopped);
                break;
            }
            m_open.push_back(kArray);
            continue;
        case '"': {
            ++p;
            const Text kind = readString(p, end);
            if (kind == Text::Refused) return stop(Outcome::Refused);
            if (!sendText(kind, h, false)) return stop(Outcome::Stopped);
            break;
        }
        case 't':
            if (end - p < 4 || std::memcmp(p, "true", 4) != 0) return stop(Outcome::Refused);
            p += 4;
            if (!h.boolean(true)) return stop(Outcome::Stopped);
            break;
        case 'f':
            if (end - p < 5 || std::memcmp(p, "false", 5) != 0) return stop(Outcome::Refused);
            p += 5;
            if (!h.boolean(false)) return stop(Outcome::Stopped);
            break;
        case 'n':
            if (end - p < 4 || std::memcmp(p, "null", 4) != 0) return stop(Outcome::Refused);
            p += 4;
            if (!h.null()) return stop(Outcome::Stopped);
            break;
        default:
            if (*p != '-' && !isDigit(*p)) return stop(Outcome::Refused);
            if (!readNumber(p, end, h, outcome)) return stop(outcome);
            break;
        }
        // After a value: close containers until a comma leads to the next value.
        for (;;) {
            p = skipSpace(p, end);
            if (m_open.empty()) return stop(p == end ? Outcome::Done : Outcome::Refused);
            if (p == end) return stop(Outcome::Refused);
            const char c = *p++;
            const char open = m_open.back();
            if (c == ',') {
                if (open == kObject) {
                    p = skipSpace(p, end);
                    if (!key(outcome)) return stop(outcome);
                }
                break;
            }
            if (c != (open == kObject ? '}' : ']')) {
                --p;
                return stop(Outcome::Refused);
            }
            m_open.pop_back();
            if (!(open == kObject ? h.end_object() : h.end_array())) return stop(Outcome::Stopped);
        }
    }
}
