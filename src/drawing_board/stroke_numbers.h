#pragma once

#include <QString>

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
