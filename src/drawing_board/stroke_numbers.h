#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers of the whiteboard: pointer positions rounded to 2 decimals and the
// text form of stored doubles.

// `value` rounded to 2 decimals as its exact decimal value rounds, an exact half
// away from zero (0.125 gives 0.13, 2.675 gives 2.67 since its binary value lies
// below the half). The same as formatting with 2 digits after the point and
// reading the text back.
[[nodiscard]] double roundTo2(double value);

// The stored text of a double: the shortest decimal form that reads back to the
// same value, always with a fraction part ("80.0", "2.35", "-0.5"), exactly as
// the record writer prints numbers.
[[nodiscard]] std::string storedDoubleText(double value);

// Reads one decimal number (optional minus sign, digits, fraction, exponent) at
// the start of `text`; the number of characters read goes to `used`. None when
// no number starts there.
[[nodiscard]] std::optional<double> readNumberPrefix(std::string_view text, size_t *used);

// A number read by readStoredNumber(): its value and, when the text has at most
// 2 decimals and no exponent, the same value as an exact count of hundredths
// (value == hundredths / 100.0, and the value is not -0.0).
struct StoredNumber {
    double value = 0;
    size_t used = 0;
    std::int64_t hundredths = 0;
    bool hasHundredths = false;
};

// The same reading as readNumberPrefix(), with the hundredths. Plain decimals
// are read by hand (no locale, no allocation); the value is the correctly
// rounded one either way.
[[nodiscard]] std::optional<StoredNumber> readStoredNumber(std::string_view text);

// The count of hundredths of `value` when value == hundredths / 100.0 exactly
// (and it is not -0.0), else none.
[[nodiscard]] std::optional<std::int64_t> exactHundredths(double value);
