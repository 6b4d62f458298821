#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Locale-independent decimal number text in both directions, shared by the records and money.
namespace decimaltext {

// The shortest digit string that reads back to the same double, laid out as: plain decimal with
// at least one digit after the point for zero and magnitudes in [1e-6, 1e21) (1500.0, 0.1,
// -0.0), else d[.ddd]e±x (1e+21, 1.5e+21, 1e-7). Non-finite values give NaN, Infinity, -Infinity.
[[nodiscard]] QString shortest(double value);

// A decimal number: optional surrounding white space, optional sign, digits with an optional
// fraction (12, 12., .5) and an optional exponent. Thousands separators are not accepted.
// Rounded to the nearest double; a magnitude beyond the double range reads as ±infinity and
// one below it as ±0. std::nullopt when the text is not such a number.
[[nodiscard]] std::optional<double> parseNumber(QStringView text);

// Digits with at most one point and at least one digit, nothing else (no sign, no exponent).
// Same rounding as parseNumber.
[[nodiscard]] std::optional<double> parsePlainDecimal(QStringView text);

} // namespace decimaltext
