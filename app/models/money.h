#pragma once

#include "json.h"

#include <QString>
#include <optional>

// Money amounts as the screens show and read them. Pure functions of their inputs; the pages
// look up the signed-in user's currency code and pass it in.
namespace money {

// "USD" when there is no user record, or its "currency" is absent or not text.
[[nodiscard]] QString currencyCodeOf(const Json& userRecord);

// "₦" for exactly "NGN" (case matters), "$" for every other code.
[[nodiscard]] QString currencySymbol(const QString& currencyCode);

// Inserts "," into every maximal run of ASCII digits, wherever it is (a fraction too:
// 1234.5678 gives 1,234.5,678). Other characters stay in place.
[[nodiscard]] QString groupThousands(const QString& text);

// The shortest round-trip digits: 1500.0, 0.1, 1e+21, 1e-7, -0.0.
[[nodiscard]] QString shortestDecimal(double amount);

// Property cards: symbol, then the grouped shortest digits ($1,500.0, $1,234.5,678).
[[nodiscard]] QString formatCardAmount(double amount, const QString& currencyCode);

// Lessee screens: symbol, then the grouped amount with two decimals, rounded from the exact
// binary value with ties away from zero ($1,500.00, $-1,234.50). 1e21 and above use the card
// digits.
[[nodiscard]] QString formatTwoDecimals(double amount, const QString& currencyCode);

// The same two-decimal digits alone, for files other programs read: no symbol, no grouping
// (1500.00, -1234.50).
[[nodiscard]] QString plainTwoDecimals(double amount);

// Ledger money, from its whole minor units (never through a double): symbol, then the grouped
// amount with two decimals (₦3,000.00, $0.05, $-1,234.50).
[[nodiscard]] QString formatMinor(qint64 minor, const QString& currencyCode);

// The amount in English words for a receipt, units then hundredths: "Three thousand five hundred
// and 00/100", "Zero and 05/100". Negative amounts start with "Minus".
[[nodiscard]] QString amountInWords(qint64 minor);

struct FieldText
{
    QString text;
    bool changed = false;
};

// The amount field's text after an edit: digits of the integer part grouped, one point kept with
// the fraction after it as typed, everything else dropped. `changed` is false when the text is
// to stay as it is (also when it holds no digit and no point). When changed, the caller replaces
// the text and puts the caret at the end.
[[nodiscard]] FieldText reformatAmountField(const QString& fieldText);

// The amount field's allow-list: keeps only 0-9, "," and ".", applied to every edit.
[[nodiscard]] QString filterAmountInput(const QString& text);

struct FieldEdit
{
    QString text;
    qsizetype caret = 0;
};

// The amount field after an edit, from its text and caret as the edit left them: the text
// through the allow-list, then the reformatter. A regrouped text puts the caret at its end;
// otherwise the caret stays on the same character, moved left by what the allow-list dropped
// before it. Applying it to its own result changes nothing.
[[nodiscard]] FieldEdit editAmountField(const QString& editedText, qsizetype caret);

// The amount in a typed text: every character other than 0-9 and "." dropped, then digits with
// at most one point and at least one digit, rounded to the nearest double. std::nullopt when
// that is not readable, and when it is too large for a double (it could not be sent).
[[nodiscard]] std::optional<double> readAmount(const QString& text);

// readAmount, with 0 when the text holds no readable amount.
[[nodiscard]] double parseFormattedAmount(const QString& text);

inline constexpr const char* amountRequired = "Amount is required";
inline constexpr const char* amountInvalid = "Enter a valid amount";
inline constexpr const char* amountNotPositive = "Amount must be greater than 0";

// A ledger amount field's text in minor units: the grouping commas dropped, then digits with at
// most one point and at most two decimals, read exactly (never through a double). std::nullopt
// for anything else and above the largest payment.
[[nodiscard]] std::optional<qint64> readMinorField(const QString& fieldText);

// The add-property form's amount check on submit; the message to show, or std::nullopt.
[[nodiscard]] std::optional<QString> amountFieldError(const QString& fieldText);

} // namespace money
