#include "drawing_board/stroke_numbers.h"

#include "store/json_util.h"

#include <charconv>
#include <cmath>

double roundTo2(double value)
{
    if (!std::isfinite(value))
        return value;
    // A double lies exactly half-way between two hundredths only when it is an
    // odd number of eighths (x.125, x.375, x.625, x.875): 1/200 is not a binary
    // fraction otherwise. Those are rounded away from zero here; every other value
    // has one nearest hundredth, which the fixed-point conversion finds from the
    // exact binary value.
    const double eighths = value * 8.0;
    if (std::abs(eighths) < 9.0e15 && eighths == std::floor(eighths) && std::fmod(eighths, 2.0) != 0.0) {
        const double hundredths = value * 100.0; // exact: an odd multiple of 12.5
        return (value > 0 ? std::ceil(hundredths) : std::floor(hundredths)) / 100.0;
    }
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (written.ec != std::errc())
        return value;
    double result = value;
    std::from_chars(buffer, written.ptr, result);
    return result == 0.0 ? 0.0 : result; // no "-0.0"
}

std::string storedDoubleText(double value)
{
    // The record writer is nlohmann's: its shortest form with ".0" for whole numbers.
    return OrderedJson(value).dump();
}

std::optional<double> readNumberPrefix(std::string_view text, size_t *used)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && text[i] == '-')
        ++i;
    const size_t digitsStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9')
        ++i;
    size_t digits = i - digitsStart;
    if (i < n && text[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        digits += i - fractionStart;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        const size_t expStart = j;
        while (j < n && text[j] >= '0' && text[j] <= '9')
            ++j;
        if (j > expStart)
            i = j;
    }
    double value = 0;
    // from_chars takes no leading '+', and none is accepted above.
    const auto parsed = std::from_chars(text.data(), text.data() + i, value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + i)
        return std::nullopt;
    if (used)
        *used = i;
    return value;
}
