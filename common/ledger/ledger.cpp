/*
 * Computes rent periods and balances from calendar dates and integer minor units. Text and doubles
 * are converted at the edges by the parse and format functions; the arithmetic behind them uses
 * integers alone. applyPayment divides the money into whole periods and lets periodStart move the
 * date, while balanceOn counts the starts already reached. Both rely on month numbers and
 * anchoredIn for month-based periods and on plain day counts for daily ones, so no loop runs over
 * periods. No state is kept between calls.
 */
#include "ledger/ledger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace ledger {
namespace {

using namespace std::chrono;

// Exact products of a period count and an amount before they are saturated.
__extension__ using Wide = __int128;

// The result fits Minor up to exponent 18; the callers here stay at 15 or below.
constexpr Minor pow10(int exponent)
{
    Minor result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

// Without this, converting 2026-02-30 to sys_days would quietly roll it over to 2 March. The
// ledger's year range is a separate test, inRange.
void requireDate(Date date)
{
    if (!date.ok())
        throw std::invalid_argument("ledger: not a calendar date");
}

void requireAnchor(unsigned anchorDay)
{
    if (anchorDay < 1 || anchorDay > 31)
        throw std::invalid_argument("ledger: anchor day outside 1..31");
}

bool inRange(sys_days day)
{
    return day >= sys_days{kFirstDate} && day <= sys_days{kLastDate};
}

// Months per period; 0 for Daily.
std::int64_t monthsIn(Period period)
{
    switch (period) {
    case Period::Daily:
        return 0;
    case Period::Monthly:
        return 1;
    case Period::Quarterly:
        return 3;
    case Period::Yearly:
        return 12;
    }
    // Reached only by a value cast from outside the enumeration.
    throw std::invalid_argument("ledger: unknown period");
}

// Months since January of year 0 (negative before it).
std::int64_t monthNumber(Date date)
{
    return std::int64_t{int(date.year())} * 12 + unsigned(date.month()) - 1;
}

// The anchor day of month `number`, or that month's last day when it is shorter. The month must
// lie within std::chrono::year's range.
Date anchoredIn(std::int64_t number, unsigned anchorDay)
{
    std::int64_t y = number / 12;
    std::int64_t m = number % 12;
    // Division truncates toward zero, so months before year 0 need a step back: number -1 gives y
    // = 0, m = -1, corrected to December of year -1.
    if (m < 0) {
        m += 12;
        --y;
    }
    const year_month ym{year{int(y)}, month{unsigned(m) + 1}};
    // With anchor 31, February 2026 yields the 28th and March the 31st again, because the anchor
    // is passed in anew and not taken from the shortened date.
    const unsigned last = unsigned((ym / std::chrono::last).day());
    return ym / day{std::min(anchorDay, last)};
}

// Beyond these, a result cannot lie in [kFirstDate, kLastDate] from any real start date (whose
// years span -32767..32767), and below them nothing overflows.
constexpr std::int64_t kDayIndexLimit = 30'000'000;
constexpr std::int64_t kMonthIndexLimit = 2'000'000;

[[noreturn]] void outOfRange()
{
    throw std::out_of_range("ledger: date outside 0000-01-01..9999-12-31");
}

} // namespace

// Compares with periodName's own spellings, so the two functions can't drift apart; "monthly" in
// lower case finds nothing.
std::optional<Period> periodFromName(std::string_view name)
{
    for (const Period p : {Period::Daily, Period::Monthly, Period::Quarterly, Period::Yearly}) {
        if (name == periodName(p))
            return p;
    }
    return std::nullopt;
}

std::string_view periodName(Period period)
{
    switch (period) {
    case Period::Daily:
        return "Daily";
    case Period::Monthly:
        return "Monthly";
    case Period::Quarterly:
        return "Quarterly";
    case Period::Yearly:
        return "Yearly";
    }
    return {};
}

std::optional<Date> parseDate(std::string_view text)
{
    // The length is tested first, which keeps the fixed positions below inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto y = number(0, 4);
    const auto m = number(5, 2);
    const auto d = number(8, 2);
    if (!y || !m || !d)
        return std::nullopt;
    // Digits alone don't make a date: "2026-02-30" gets this far and is refused by ok().
    const Date date{year{*y}, month{unsigned(*m)}, day{unsigned(*d)}};
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::string formatDate(Date date)
{
    const int y = int(date.year());
    char text[48];
    // The sign is printed apart from the digits so that the padding still gives four of them: year
    // -5 becomes "-0005".
    std::snprintf(text, sizeof text, "%s%04d-%02u-%02u", y < 0 ? "-" : "", y < 0 ? -y : y,
                  unsigned(date.month()), unsigned(date.day()));
    return text;
}

std::optional<Minor> minorFromText(std::string_view text)
{
    Minor value = 0;
    bool anyDigit = false;
    int decimals = -1; // -1 until the point
    for (const char c : text) {
        if (c == '.') {
            if (decimals >= 0)
                return std::nullopt;
            decimals = 0;
        } else if (c >= '0' && c <= '9') {
            // Refuses a third decimal, even a zero, rather than rounding it.
            if (decimals == kMinorDigits)
                return std::nullopt;
            if (decimals >= 0)
                ++decimals;
            anyDigit = true;
            value = value * 10 + (c - '0');
            // Appending digits or scaling only makes a nonzero value larger.
            if (value > kMaxPaymentMinor)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // Supplies the decimals not typed: "1500.5" has value 15005 and one decimal, so it is
    // multiplied by 10 to 150050. The limit checked in the loop keeps this product within Minor.
    value *= pow10(kMinorDigits - std::max(decimals, 0));
    if (value > kMaxPaymentMinor)
        return std::nullopt;
    return value;
}

std::optional<Minor> minorFromAmount(double amount)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    // The shortest digits that read back to `amount`, as d.ddde±x.
    char text[64];
    const auto written =
        std::to_chars(text, text + sizeof text, amount, std::chars_format::scientific);
    if (written.ec != std::errc{})
        return std::nullopt;
    const std::string_view form(text, std::size_t(written.ptr - text));
    const bool negative = form.front() == '-';
    const std::size_t e = form.find('e');
    std::string digits;
    for (const char c : form.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.')
            digits += c;
    }
    int exponent = 0;
    const auto exponentText = form.substr(e + 1);
    // from_chars accepts a minus sign but not a plus, so the plus is skipped.
    const char* from = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(from, exponentText.data() + exponentText.size(), exponent);
    // Ten trillion units and more is above kMaxAmountMinor; stops before anything overflows.
    if (exponent >= 14)
        return std::nullopt;

    // amount * 10^kMinorDigits = digits * 10^shift.
    const int length = int(digits.size());
    // 1500 is written 1.5e+03: digits "15", shift 3 + 2 - 1 = 4, giving 150000. 100.105 has digits
    // "100105" and shift 2 + 2 - 5 = -1, so one digit is dropped.
    const int shift = exponent + kMinorDigits - (length - 1);
    Minor magnitude = 0;
    if (shift >= 0) {
        for (const char c : digits)
            magnitude = magnitude * 10 + (c - '0');
        magnitude *= pow10(shift);
    } else {
        // Keep the digits before the minor unit's place; the first one dropped decides, since a
        // decimal tail starting with 5 is at least half (ties go away from zero).
        const int kept = length + shift;
        for (int i = 0; i < kept; ++i)
            magnitude = magnitude * 10 + (digits[std::size_t(i)] - '0');
        // For 0.005 kept is 0 and the first digit, 5, rounds up to 1. For 0.0005 kept is -1: the
        // place after the minor unit is a zero, so the result stays 0.
        if (kept >= 0 && digits[std::size_t(kept)] >= '5')
            ++magnitude;
    }
    if (magnitude > kMaxAmountMinor)
        return std::nullopt;
    return negative ? -magnitude : magnitude;
}

std::string minorToText(Minor minor)
{
    // Unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        minor < 0 ? std::uint64_t{0} - std::uint64_t(minor) : std::uint64_t(minor);
    const auto perUnit = std::uint64_t(kMinorPerUnit);
    std::string fraction = std::to_string(magnitude % perUnit);
    // Pads on the left, so 5 minor units read "0.05" and not "0.5".
    fraction.insert(0, std::size_t(kMinorDigits) - fraction.size(), '0');
    return (minor < 0 ? "-" : "") + std::to_string(magnitude / perUnit) + "." + fraction;
}

unsigned anchorDayOf(Date renewal)
{
    return unsigned(renewal.day());
}

Date periodStart(Date start, Period period, std::int64_t index, unsigned anchorDay)
{
    requireDate(start);
    requireAnchor(anchorDay);
    const std::int64_t months = monthsIn(period);
    // Index 0 keeps the start as given, even off its anchor: 2026-02-28 with anchor 31 stays
    // there, and index 1 is 2026-03-31.
    Date result = start;
    if (months == 0) {
        if (index < -kDayIndexLimit || index > kDayIndexLimit)
            outOfRange();
        const sys_days day = sys_days{start} + days{index};
        if (!inRange(day))
            outOfRange();
        result = Date{day};
    } else if (index != 0) {
        if (index < -kMonthIndexLimit || index > kMonthIndexLimit)
            outOfRange();
        const std::int64_t number = monthNumber(start) + index * months;
        // Must come before anchoredIn, whose conversion to a year can't hold the years a large
        // index reaches.
        if (number < monthNumber(kFirstDate) || number > monthNumber(kLastDate))
            outOfRange();
        result = anchoredIn(number, anchorDay);
    }
    // Needed for index 0 with months, where the start itself has not been checked yet.
    if (!inRange(sys_days{result}))
        outOfRange();
    return result;
}

PaymentEffect applyPayment(Date renewal, Minor credit, Minor amount, Minor periodAmount,
                           Period period, unsigned anchorDay)
{
    requireDate(renewal);
    requireAnchor(anchorDay);
    if (amount <= 0 || amount > kMaxPaymentMinor)
        throw std::invalid_argument("ledger: payment outside 0 < amount <= kMaxPaymentMinor");
    if (periodAmount <= 0)
        throw std::invalid_argument("ledger: period amount not above zero");
    if (credit < 0)
        throw std::invalid_argument("ledger: negative credit");
    // Widened before adding, since a credit near Minor's largest value plus the payment would
    // overflow.
    const Wide total = Wide{credit} + amount;
    const Wide periods = total / periodAmount;
    if (periods > kDayIndexLimit)
        outOfRange();
    PaymentEffect effect;
    effect.periodsCovered = std::int64_t(periods);
    // Credit 5000 and payment 20000 at 10000 a period cover two periods and leave 5000; a monthly
    // renewal on 2026-01-31 with anchor 31 moves to 2026-03-31. A payment too small for one period
    // leaves the date alone and only adds to the credit.
    effect.renewalAfter = periodStart(renewal, period, effect.periodsCovered, anchorDay);
    effect.creditAfter = Minor(total % periodAmount);
    return effect;
}

Balance balanceOn(Date today, Date renewal, Minor credit, Minor periodAmount, Period period,
                  unsigned anchorDay)
{
    requireDate(today);
    requireDate(renewal);
    requireAnchor(anchorDay);
    const std::int64_t months = monthsIn(period);
    std::int64_t starts = 0;
    if (sys_days{renewal} <= sys_days{today}) {
        if (months == 0) {
            // Both ends count: a renewal falling today already owes one day.
            starts = (sys_days{today} - sys_days{renewal}).count() + 1;
        } else {
            // The last start on or before today is the one in today's month or the one before it.
            const std::int64_t apart = monthNumber(today) - monthNumber(renewal);
            std::int64_t last = apart / months;
            // Monthly from 2026-01-31 with anchor 31: on 2026-02-27 last is 1, but that start is
            // the 28th, so it drops to 0 and one period is owed; on the 28th two are. A last of 0
            // is the renewal itself, already known to be reached.
            if (last > 0 && apart % months == 0 &&
                anchoredIn(monthNumber(today), anchorDay) > today)
                --last;
            starts = last + 1;
        }
    }
    Balance balance;
    balance.periodsOwed = starts;
    const Wide owed = Wide{starts} * periodAmount - credit;
    // Clamped while still wide; narrowing first could wrap a huge debt into a wrong figure.
    balance.arrears = Minor(std::clamp<Wide>(owed, 0, std::numeric_limits<Minor>::max()));
    balance.inCredit = balance.arrears == 0 && credit > 0;
    return balance;
}

} // namespace ledger
