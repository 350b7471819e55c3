#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes the inside of a JSON string given in pieces (after its opening quote), up to its closing
// quote: escapes become the characters they stand for (\u escapes as UTF-8, surrogate pairs joined)
// and every other byte is kept. A piece may end anywhere, even inside an escape. A control
// character, an unknown escape or a lone surrogate makes the string invalid; UTF-8 is not checked.
class JsonStringDecoder
{
public:
    enum class Result { needMore, closed, invalid };

    // Decodes `in` from `at`, appending to `out`, and moves `at` past what it read: to the end of
    // `in` (needMore), or just past the closing quote (closed).
    Result decode(std::string_view in, std::size_t &at, std::string &out);
    void reset() { *this = JsonStringDecoder(); }
    // Whether what was decoded so far ends between characters (not inside an escape).
    [[nodiscard]] bool isBetweenCharacters() const { return m_step == Step::text && m_high == 0; }

private:
    enum class Step { text, escape, hex, lowBackslash, lowU, lowHex };
    bool putUnit(unsigned unit, std::string &out);

    Step m_step = Step::text;
    int m_digits = 0;
    unsigned m_unit = 0;
    unsigned m_high = 0; // a high surrogate waiting for its low one
};

// Decodes `escaped`, the whole inside of a JSON string escaped `times` times over (1: the inside of
// one string), into `out`; false when it is not (a closing quote, a control character, a bad or
// unfinished escape on the way).
[[nodiscard]] bool decodeJsonStringInside(std::string_view escaped, int times, std::string &out);

// The number of bytes at the start of `text` (up to `length`) that a JSON string keeps as they are:
// none of '"', '\\' or a control character.
[[nodiscard]] std::size_t plainJsonRun(const char *text, std::size_t length);
