/*
 * Rounds on the decimal text of the number instead of its binary value: the digits are cut after
 * two decimals, the third decides the rounding, and the carry is done on the characters.
 */
#include "store/stored_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

double roundTo2Decimals(double value)
{
    if (!std::isfinite(value))
        return value;
    // The shortest text that reads back as `value`, in plain fixed notation (never "1e-07").
    char buffer[1200];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    if (written.ec != std::errc())
        return value;
    std::string text(buffer, written.ptr);
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos || text.size() - dot - 1 <= 2)
        return value;

    const bool roundUp = text[dot + 3] >= '5';
    std::string kept = text.substr(0, dot) + text.substr(dot + 1, 2); // digits of value × 100
    // The carry runs left through nines. 9.995 keeps "999", which turns into "000" with i at -1,
    // so a 1 is put in front and "1000" is read back as 10.00.
    if (roundUp) {
        int i = int(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[std::size_t(i)] == '9') {
                kept[std::size_t(i)] = '0';
            } else {
                ++kept[std::size_t(i)];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    kept.insert(kept.size() - 2, ".");
    const double magnitude = std::strtod(kept.c_str(), nullptr);
    if (magnitude == 0.0)
        return 0.0; // never "-0.0"
    return value < 0 ? -magnitude : magnitude;
}
