/*
 * Converts money amounts to display text and typed text back to amounts, without keeping any
 * state. Doubles become digits through the shortest form or twoDecimals, while minor units go
 * through the ledger's own text and never touch a double. The display formatters then group those
 * digits and put the currency symbol in front, ahead of any minus sign. For typing,
 * editAmountField filters first and regroups second; on submit, amountFieldError reads the text
 * with readAmount and picks a message.
 */
#include "money.h"

#include "decimal_text.h"
#include "ledger/ledger.h"

#include <QStringList>
#include <charconv>
#include <cmath>

namespace money {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString digitsAndPoints(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isDigit(c) || c == u'.')
            out.append(c);
    }
    return out;
}

// Two fraction digits rounded half away from zero on the exact binary value. printf and
// to_chars with a precision round exact ties to even (0.125 -> 0.12), so take the exact
// expansion instead and round by hand; the third fraction digit alone decides.
QString twoDecimals(double amount)
{
    // NaN fails every comparison, so it needs its own test; infinity is caught by the 1e21 limit.
    // What remains is finite and fits the buffer below.
    if (std::isnan(amount) || std::fabs(amount) >= 1e21)
        return decimaltext::shortest(amount);
    // Every double below 1e21 has a finite expansion: at most 21 integer digits and 1074
    // fraction digits.
    char buf[1200];
    // At most 21 + 1 + 1074 characters are written, so the result code needs no check. The fixed
    // precision pads with zeros, so a point and a third fraction digit are present for the reads
    // below. No terminator is written; the length comes from res.ptr.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(amount), std::chars_format::fixed, 1074);
    std::string_view exact(buf, std::size_t(res.ptr - buf));
    const auto point = exact.find('.');
    // The digits are kept without the point, so a carry can run from the fraction into the integer
    // part.
    std::string kept(exact.substr(0, point));
    kept += exact.substr(point + 1, 2);
    // 0.125 gives "012" with third digit 5, then "013", shown as 0.13. 9.999 gives "999", which
    // turns to "000" and gains a leading 1, shown as 10.00. 1.005 is stored slightly below its
    // decimal value, so its third digit is 4 and it shows as 1.00.
    if (exact[point + 3] >= '5') {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i >= 0)
            ++kept[std::size_t(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    kept.insert(kept.size() - 2, 1, '.');
    // The sign of the amount, not of the rounded text: -0.001 shows as -0.00, -0.0 as 0.00.
    if (amount < 0)
        kept.insert(kept.begin(), '-');
    return QString::fromLatin1(kept.data(), qsizetype(kept.size()));
}

// 0 to 999 in words, lower case ("five hundred twenty-one"); empty for 0.
QString wordsBelowThousand(int n)
{
    static constexpr const char* kOnes[] = {
        "",         "one",     "two",     "three",     "four",     "five",    "six",
        "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static constexpr const char* kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                            "fifty", "sixty", "seventy", "eighty", "ninety"};
    // n must be 0 to 999, or the table lookups run out of range. For 521 the hundreds give "five
    // hundred" and the remaining 21 gives "twenty-one"; 1 to 19 come straight from kOnes.
    QStringList parts;
    if (n >= 100) {
        parts << QLatin1String(kOnes[n / 100]) + QStringLiteral(" hundred");
        n %= 100;
    }
    if (n >= 20) {
        QString tens = QLatin1String(kTens[n / 10]);
        if (n % 10)
            tens += u'-' + QLatin1String(kOnes[n % 10]);
        parts << tens;
    } else if (n > 0) {
        parts << QLatin1String(kOnes[n]);
    }
    return parts.join(u' ');
}

} // namespace

QString currencyCodeOf(const Json& userRecord)
{
    if (userRecord.is_object()) {
        const auto it = userRecord.find("currency");
        // An empty text still counts as a code and is returned as it is.
        if (it != userRecord.end() && it->is_string())
            return QString::fromStdString(it->get_ref<const std::string&>());
    }
    return QStringLiteral("USD");
}

QString currencySymbol(const QString& currencyCode)
{
    return currencyCode == u"NGN" ? QStringLiteral("\u20A6") : QStringLiteral("$");
}

QString groupThousands(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 3);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (!isDigit(text[i])) {
            out.append(text[i++]);
            continue;
        }
        // In "1234567" the 1 has six digits after it and the 4 has three, giving 1,234,567. A
        // comma already in the text ends a run, so "12,3456" would become "12,3,456"; strip old
        // commas before regrouping.
        qsizetype end = i;
        while (end < size && isDigit(text[end]))
            ++end;
        // A comma after each digit followed, inside the run, by a positive multiple of three.
        for (qsizetype j = i; j < end; ++j) {
            out.append(text[j]);
            const qsizetype after = end - 1 - j;
            if (after > 0 && after % 3 == 0)
                out.append(u',');
        }
        i = end;
    }
    return out;
}

QString shortestDecimal(double amount)
{
    return decimaltext::shortest(amount);
}

QString formatCardAmount(double amount, const QString& currencyCode)
{
    return currencySymbol(currencyCode) + groupThousands(shortestDecimal(amount));
}

QString formatTwoDecimals(double amount, const QString& currencyCode)
{
    return currencySymbol(currencyCode) + groupThousands(twoDecimals(amount));
}

QString plainTwoDecimals(double amount)
{
    return twoDecimals(amount);
}

QString formatMinor(qint64 minor, const QString& currencyCode)
{
    return currencySymbol(currencyCode) +
           groupThousands(QString::fromStdString(ledger::minorToText(minor)));
}

QString amountInWords(qint64 minor)
{
    // Unsigned, so that the most negative amount has a magnitude too.
    const bool negative = minor < 0;
    // Unsigned subtraction wraps, so -5 gives 5 and the lowest qint64 gives 2^63, where a signed
    // negation would overflow.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(minor) : static_cast<quint64>(minor);
    quint64 units = magnitude / 100;
    const auto hundredths = static_cast<int>(magnitude % 100);

    static constexpr const char* kScales[] = {
        "", " thousand", " million", " billion", " trillion", " quadrillion", " quintillion"};
    QStringList groups;
    // Groups come out lowest first, hence the prepend, and a zero group adds no words: 1000005
    // units read "one million five". The largest possible magnitude is about 92 quadrillion units,
    // so the index stays inside kScales.
    for (int scale = 0; units > 0; ++scale, units /= 1000) {
        const auto group = static_cast<int>(units % 1000);
        if (group)
            groups.prepend(wordsBelowThousand(group) + QLatin1String(kScales[scale]));
    }
    QString words = groups.isEmpty() ? QStringLiteral("zero") : groups.join(u' ');
    if (negative)
        words.prepend(QStringLiteral("minus "));
    // The text is never empty here, because zero units give "zero"; -5 minor units read "Minus
    // zero and 05/100".
    words[0] = words[0].toUpper();
    return words + QStringLiteral(" and %1/100").arg(hundredths, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> readMinorField(const QString& fieldText)
{
    QString text = fieldText;
    // Only commas are removed, wherever they stand. Other characters reach the ledger's parser,
    // unlike in readAmount, which drops them.
    text.remove(u',');
    return ledger::minorFromText(text.toStdString());
}

FieldText reformatAmountField(const QString& fieldText)
{
    // Old commas go first so that each digit run is whole again: "12,3456" becomes "123456", then
    // "123,456".
    const QString s = digitsAndPoints(fieldText);
    if (s.isEmpty())
        return {fieldText, false};
    const qsizetype firstPoint = s.indexOf(u'.');
    QString text;
    if (firstPoint < 0) {
        text = groupThousands(s);
    } else {
        // Anything from a second point on is cut, so "1.2.3" becomes "1.2". Without a second
        // point, the length -1 takes the whole rest.
        const qsizetype secondPoint = s.indexOf(u'.', firstPoint + 1);
        text = groupThousands(s.left(firstPoint)) + u'.' +
               s.mid(firstPoint + 1, secondPoint < 0 ? -1 : secondPoint - firstPoint - 1);
    }
    if (text == fieldText)
        return {fieldText, false};
    return {text, true};
}

QString filterAmountInput(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isDigit(c) || c == u'.' || c == u',')
            out.append(c);
    }
    return out;
}

FieldEdit editAmountField(const QString& editedText, qsizetype caret)
{
    // The allow-list first, so a paste of "$1,500" arrives as "1,500".
    const QString allowed = filterAmountInput(editedText);
    caret = qBound(qsizetype(0), caret, editedText.size());
    // The filter only removes characters, so equal sizes mean equal texts. Otherwise the caret
    // becomes the count of allowed characters before it: in "$1,500" a caret at 3 moves to 2.
    if (allowed.size() != editedText.size())
        caret = filterAmountInput(editedText.left(caret)).size();
    const FieldText formatted = reformatAmountField(allowed);
    if (formatted.changed)
        return {formatted.text, formatted.text.size()};
    return {allowed, caret};
}

std::optional<double> readAmount(const QString& text)
{
    // All points are passed on, so "1.2.3" is refused here although reformatAmountField would
    // shorten it.
    const auto value = decimaltext::parsePlainDecimal(digitsAndPoints(text));
    if (!value || std::isinf(*value))
        return std::nullopt;
    return value;
}

double parseFormattedAmount(const QString& text)
{
    // A typed zero and an unreadable text look the same to the caller; use readAmount to tell them
    // apart.
    return readAmount(text).value_or(0.0);
}

std::optional<QString> amountFieldError(const QString& fieldText)
{
    // Checked before reading, so an empty field gets its own message rather than the one for
    // unreadable text.
    if (fieldText.isEmpty())
        return QString::fromLatin1(amountRequired);
    const auto value = readAmount(fieldText);
    if (!value)
        return QString::fromLatin1(amountInvalid);
    if (*value <= 0)
        return QString::fromLatin1(amountNotPositive);
    return std::nullopt;
}

} // namespace money
