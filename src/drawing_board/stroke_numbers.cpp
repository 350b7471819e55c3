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
    return compactBytes(OrderedJson(value));
}

namespace {

// The general reading, for what the hand-written reader leaves alone (exponents,
// long digit strings).
std::optional<double> readNumberPrefixSlow(std::string_view text, size_t *used)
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

// Powers of ten that a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t(1) << 53;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<StoredNumber> readStoredNumber(std::string_view text)
{
    const size_t n = text.size();
    size_t i = 0;
    const bool negative = i < n && text[i] == '-';
    if (negative)
        ++i;
    std::uint64_t mantissa = 0;
    bool tooLong = false;
    const auto take = [&](char c) {
        if (mantissa >= kExactMantissa)
            tooLong = true;
        else
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
    };
    const size_t digitsStart = i;
    while (i < n && isDigit(text[i]))
        take(text[i++]);
    size_t digits = i - digitsStart;
    size_t fractionDigits = 0;
    if (i < n && text[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < n && isDigit(text[i]))
            take(text[i++]);
        fractionDigits = i - fractionStart;
        digits += fractionDigits;
    }
    if (digits == 0)
        return std::nullopt;
    const bool exponent = i < n && (text[i] == 'e' || text[i] == 'E') && i + 1 < n
        && (isDigit(text[i + 1]) || ((text[i + 1] == '+' || text[i + 1] == '-') && i + 2 < n && isDigit(text[i + 2])));
    StoredNumber number;
    if (exponent || tooLong || mantissa > kExactMantissa || fractionDigits >= std::size(kPowersOfTen)) {
        const std::optional<double> value = readNumberPrefixSlow(text, &number.used);
        if (!value)
            return std::nullopt;
        number.value = *value;
        if (const std::optional<std::int64_t> hundredths = exactHundredths(*value)) {
            number.hundredths = *hundredths;
            number.hasHundredths = true;
        }
        return number;
    }
    // A mantissa of at most 2^53 over an exact power of ten: one correctly rounded
    // division gives the double nearest to the decimal, as from_chars would.
    const double magnitude = double(mantissa) / kPowersOfTen[fractionDigits];
    number.value = negative ? -magnitude : magnitude;
    number.used = i;
    if (fractionDigits <= 2 && !(negative && mantissa == 0)) {
        const std::int64_t hundredths = std::int64_t(mantissa) * (fractionDigits == 0 ? 100 : fractionDigits == 1 ? 10 : 1);
        if (std::uint64_t(hundredths) <= kExactMantissa) {
            number.hundredths = negative ? -hundredths : hundredths;
            number.hasHundredths = true;
        }
    }
    return number;
}

std::optional<double> readNumberPrefix(std::string_view text, size_t *used)
{
    const std::optional<StoredNumber> number = readStoredNumber(text);
    if (!number)
        return std::nullopt;
    if (used)
        *used = number->used;
    return number->value;
}

std::optional<std::int64_t> exactHundredths(double value)
{
    if (!std::isfinite(value) || std::abs(value) >= double(kExactMantissa) / 100.0)
        return std::nullopt;
    if (value == 0)
        return std::signbit(value) ? std::nullopt : std::optional<std::int64_t>(0);
    const std::int64_t hundredths = std::llround(value * 100.0);
    if (double(hundredths) / 100.0 != value)
        return std::nullopt;
    return hundredths;
}
