#pragma once

// The rent ledger's rules: money in minor units, anchored rent periods, what a payment covers and
// what is owed on a day. Plain C++ with no Qt and no I/O, linked by the server and the program so
// that both compute the same figures (docs/ledger.md states the rules this code implements).
//
// Refusals: applyPayment and periodStart throw std::invalid_argument for arguments outside their
// stated domain and std::out_of_range when a date would leave [kFirstDate, kLastDate]; a caller
// that validated its input (amounts, parsed dates, anchorDayOf) meets the latter only. balanceOn
// does not throw for real dates and anchor days: arrears beyond Minor's range saturate.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledger {

using Date = std::chrono::year_month_day;
using Minor = std::int64_t;

// Every currency the program offers (USD, NGN) has two decimal places.
inline constexpr int kMinorDigits = 2;
inline constexpr Minor kMinorPerUnit = 100;
// The largest single payment (10^13 minor units): far above any rent.
inline constexpr Minor kMaxPaymentMinor = 10'000'000'000'000;
// The largest renewal amount minorFromAmount converts (10^15 minor units): up to there a double
// holds every amount of at most 15 significant digits exactly, so the digits typed come back.
inline constexpr Minor kMaxAmountMinor = 1'000'000'000'000'000;

// The dates the ledger handles: the four-digit years of "yyyy-MM-dd".
inline constexpr Date kFirstDate{std::chrono::year{0}, std::chrono::January, std::chrono::day{1}};
inline constexpr Date kLastDate{std::chrono::year{9999}, std::chrono::December,
                                std::chrono::day{31}};

enum class Period { Daily, Monthly, Quarterly, Yearly };

// "Daily", "Monthly", "Quarterly", "Yearly" (exactly); nullopt otherwise.
[[nodiscard]] std::optional<Period> periodFromName(std::string_view name);
[[nodiscard]] std::string_view periodName(Period period);

// "yyyy-MM-dd" with a real calendar day; nullopt otherwise.
[[nodiscard]] std::optional<Date> parseDate(std::string_view text);
// "yyyy-MM-dd" for the ledger's dates (parseDate reads it back); other years get their sign and
// as many digits as they need.
[[nodiscard]] std::string formatDate(Date date);

// Text of digits with at most one point and at most kMinorDigits digits after it ("1500",
// "1500.5", "1500.", "0.05", ".5"), read exactly, never through a double. nullopt for anything
// else (signs, separators, blanks, a third decimal, no digit) and for amounts above
// kMaxPaymentMinor. Zero reads as 0: whether it may be paid is the caller's rule.
[[nodiscard]] std::optional<Minor> minorFromText(std::string_view text);

// A property's renewal amount (a double on the wire) in minor units: its shortest round-trip
// decimal digits rounded to kMinorDigits, halves away from zero (100.105 -> 10011, 2.675 -> 268
// although its double lies below the half). Negative amounts convert likewise (-0.005 -> -1).
// nullopt when it is not finite or its magnitude exceeds kMaxAmountMinor.
[[nodiscard]] std::optional<Minor> minorFromAmount(double amount);

// "1500.00", "-0.05": minor units as plain decimal text (files, wire texts).
[[nodiscard]] std::string minorToText(Minor minor);

// The day of month a lessee's periods return to: the day of the renewal date as last set by hand.
[[nodiscard]] unsigned anchorDayOf(Date renewal);

// The start of period `index` counted from `start` (index 0 is start itself; negative indices
// count back). Months are anchored: the month's day is anchorDay, clamped to the month's last
// day. Constant time whatever the index. anchorDay in 1..31 and a real start date, else
// std::invalid_argument; std::out_of_range when the result is outside [kFirstDate, kLastDate].
[[nodiscard]] Date periodStart(Date start, Period period, std::int64_t index, unsigned anchorDay);

struct PaymentEffect
{
    std::int64_t periodsCovered = 0;
    Date renewalAfter;
    Minor creditAfter = 0;
};

// Recording `amount` against a lessee renewing on `renewal` with `credit` held: credit + amount
// covers floor((credit + amount) / periodAmount) whole periods, the renewal date moves forward by
// that many, and the rest stays as credit. 0 < amount <= kMaxPaymentMinor, periodAmount > 0,
// 0 <= credit, else std::invalid_argument (as for periodStart's arguments); std::out_of_range
// when the renewal date would pass kLastDate. Nothing to record in either case.
[[nodiscard]] PaymentEffect applyPayment(Date renewal, Minor credit, Minor amount,
                                         Minor periodAmount, Period period, unsigned anchorDay);

struct Balance
{
    // Period starts in [renewal, today]; 0 when renewal is after today.
    std::int64_t periodsOwed = 0;
    // periodsOwed * periodAmount - credit, never below 0, computed exactly and saturated at
    // Minor's largest value.
    Minor arrears = 0;
    // No arrears and credit above 0.
    bool inCredit = false;
};

// What is owed on `today`, in constant time whatever the distance to the renewal date. A real
// today and renewal and anchorDay in 1..31, else std::invalid_argument.
[[nodiscard]] Balance balanceOn(Date today, Date renewal, Minor credit, Minor periodAmount,
                                Period period, unsigned anchorDay);

} // namespace ledger
