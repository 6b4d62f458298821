#include "decimal_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace decimaltext {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// `text` is validated ASCII: digits, at most one point, optionally e[+-]digits; no sign.
double convertUnsigned(const std::string& text)
{
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc())
        return value;
    // Out of range leaves `value` untouched and does not say which way. Decide from the decimal
    // place of the first significant digit plus the exponent: at or above the units place the
    // number is >= 1, so it overflowed; below it, it underflowed and the nearest double is 0.
    const auto ePos = text.find_first_of("eE");
    const std::string mantissa = text.substr(0, ePos);
    long long exponent = 0;
    if (ePos != std::string::npos) {
        std::size_t i = ePos + 1;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        for (; i < text.size(); ++i) {
            // Saturate: the decision needs only the sign of the place, not the exact value.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    const auto point = mantissa.find('.');
    const long long intDigits =
        static_cast<long long>(point == std::string::npos ? mantissa.size() : point);
    long long place = 0;
    long long digitIndex = 0; // index among the mantissa's digits
    bool found = false;
    for (char c : mantissa) {
        if (c == '.')
            continue;
        if (c != '0') {
            place = intDigits - 1 - digitIndex;
            found = true;
            break;
        }
        ++digitIndex;
    }
    if (!found)
        return 0.0;
    return place + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// Appends the ASCII of `text` to `out` when every character is ASCII; false otherwise.
bool appendAscii(QStringView text, std::string& out)
{
    out.reserve(out.size() + std::size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
        out.push_back(char(c.unicode()));
    }
    return true;
}

} // namespace

QString shortest(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    const bool negative = std::signbit(value);
    if (value == 0.0)
        return negative ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, "d[.ddd]e±xx".
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view sci(buf, std::size_t(res.ptr - buf));
    const auto ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.')
            digits.push_back(c);
    }
    int exp10 = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+'), sci.data() + sci.size(), exp10);
    // The value is 0.DIGITS x 10^n.
    const int n = exp10 + 1;
    const int k = int(digits.size());

    std::string out;
    if (negative)
        out.push_back('-');
    if (n >= k && n <= 21) {
        out += digits;
        out.append(std::size_t(n - k), '0');
        out += ".0";
    } else if (n > 0 && n <= 21) {
        out += digits.substr(0, std::size_t(n));
        out.push_back('.');
        out += digits.substr(std::size_t(n));
    } else if (n > -6 && n <= 0) {
        out += "0.";
        out.append(std::size_t(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 >= 0 ? '+' : '-');
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

std::optional<double> parseNumber(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    // digits [. digits] | . digits, then [e|E [+|-] digits]
    qsizetype pos = 0;
    qsizetype mantissaDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
        ++mantissaDigits;
    }
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) {
            ++pos;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
            ++pos;
        const qsizetype start = pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        if (pos == start)
            return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    std::string ascii;
    appendAscii(text, ascii); // validated above: ASCII only
    const double value = convertUnsigned(ascii);
    return negative ? -value : value;
}

std::optional<double> parsePlainDecimal(QStringView text)
{
    qsizetype digits = 0;
    qsizetype points = 0;
    for (QChar c : text) {
        if (isDigit(c))
            ++digits;
        else if (c == u'.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    std::string ascii;
    appendAscii(text, ascii);
    return convertUnsigned(ascii);
}

} // namespace decimaltext
