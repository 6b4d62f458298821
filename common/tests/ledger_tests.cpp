/*
 * Table-driven tests pin the ledger's rules: dates as text, period starts, payments, arrears on a
 * day, and the conversion of money between doubles, typed text and integer minor units. Most dates
 * go in through on() and results come back through formatDate, so a mismatch shows as two readable
 * dates. The groups build on each other: a payment moves the renewal date to one of the period
 * starts tested before it, and the count of periods owed is compared with periodStart walked step
 * by step. The tests share no state and can run in any order.
 */
#include "ledger/ledger.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>

namespace ledger {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// The largest Minor, used where a plain signed sum or product would overflow, so that the cases
// need wider or checked arithmetic in the ledger.
constexpr Minor kMinorMax = std::numeric_limits<Minor>::max();

// Text that parseDate refuses makes value() throw, so a mistyped date in a table fails its test
// instead of feeding it a wrong day.
Date on(const char* text)
{
    return parseDate(text).value();
}

// Accepted text must come back from formatDate unchanged, which shows that no digit was dropped or
// normalised on the way in.
TEST(LedgerDates, ParsesRealCalendarDaysOnly)
{
    // The years pick out the century rule: 2000 is divisible by 400 and has a 29 February, while
    // 1900 in the refused list is divisible by 100 but not by 400 and has none.
    for (const char* text :
         {"2026-02-28", "2028-02-29", "2000-02-29", "2026-12-31", "0000-01-01", "9999-12-31"}) {
        SCOPED_TRACE(text);
        const auto date = parseDate(text);
        // ASSERT and not EXPECT, because the next lines dereference the optional.
        ASSERT_TRUE(date);
        EXPECT_TRUE(date->ok());
        EXPECT_EQ(formatDate(*date), text);
    }
    // Several of these have the right length of ten characters, such as "+026-01-05", "2026-01-0x"
    // and "2026/01/05", so a length check alone would let them through. Signs, separators and each
    // digit have to be looked at too.
    for (const char* text :
         {"2026-02-29", "1900-02-29", "2026-04-31", "2026-13-01", "2026-00-10", "2026-01-00",
          "2026-1-05", "2026-01-5", "26-01-05", "2026/01/05", "20260105", "2026-01-05T00:00",
          " 2026-01-05", "2026-01-05 ", "+026-01-05", "2026-01-0x", "2026_01-05", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDate(text));
    }
}

// Formatting has no range check of its own: year 7 is padded to four digits, year 10000 takes five
// and year -1 gets a sign before its padding. Text of such widths no longer sorts in date order,
// so callers that compare dates as text must stay within the ledger's range.
TEST(LedgerDates, FormatsYearsOutsideTheLedgerWithTheirOwnDigits)
{
    EXPECT_EQ(formatDate(Date{year{-1}, month{3}, day{4}}), "-0001-03-04");
    EXPECT_EQ(formatDate(Date{year{10000}, month{1}, day{1}}), "10000-01-01");
    EXPECT_EQ(formatDate(Date{year{7}, month{12}, day{9}}), "0007-12-09");
}

// Names must match to the letter, without trimming or case folding. The server offers the same
// four spellings in its kPeriods list, so a name changed here has to change there as well.
TEST(LedgerPeriods, NamesAreExact)
{
    for (const Period period : {Period::Daily, Period::Monthly, Period::Quarterly, Period::Yearly})
        EXPECT_EQ(periodFromName(periodName(period)), period);
    EXPECT_EQ(periodName(Period::Quarterly), "Quarterly");
    for (const char* name : {"monthly", "MONTHLY", "Monthly ", " Daily", "Weekly", "Annually", ""})
        EXPECT_FALSE(periodFromName(name)) << name;
}

// The index counts periods from the start date: 0 is the start's own period and negative values go
// back. For the month-based periods the month is found first and the anchor day is then cut to
// that month's length. From 2028-01-31, index 13 lands in February 2029, so 31 becomes 28.
TEST(LedgerPeriods, StartsAreAnchoredAndClampedToTheMonthEnd)
{
    struct Case
    {
        const char* start;
        Period period;
        std::int64_t index;
        // The day of the month aimed at. It can be later than the start's own day, when the start
        // was itself clamped: 2028-02-29 with anchor 31 moves on to 2028-03-31, not to 29 March.
        unsigned anchor;
        const char* expected;
    };
    // Some expected values by hand: index -23 from January 2028 is February 2026; a quarter is
    // three months, so November 2025 goes to February 2026; 12,000 months are 1,000 years; and
    // 7,305 days from 2006-01-01 are 20 years of 365 days plus the five leap days of 2008 to 2024.
    const Case cases[] = {
        // Monthly on the 31st: February clamps, March returns to the anchor.
        {"2028-01-31", Period::Monthly, 0, 31, "2028-01-31"},
        {"2028-01-31", Period::Monthly, 1, 31, "2028-02-29"},
        {"2028-01-31", Period::Monthly, 2, 31, "2028-03-31"},
        {"2028-01-31", Period::Monthly, 3, 31, "2028-04-30"},
        {"2028-01-31", Period::Monthly, 13, 31, "2029-02-28"},
        {"2028-01-31", Period::Monthly, -1, 31, "2027-12-31"},
        {"2028-01-31", Period::Monthly, -23, 31, "2026-02-28"},
        // Counted from a clamped renewal date, the anchor still wins.
        {"2028-02-29", Period::Monthly, 0, 31, "2028-02-29"},
        {"2028-02-29", Period::Monthly, 1, 31, "2028-03-31"},
        {"2026-02-28", Period::Monthly, 1, 30, "2026-03-30"},
        {"2026-01-15", Period::Monthly, 11, 15, "2026-12-15"},
        {"2026-01-15", Period::Monthly, 12, 15, "2027-01-15"},
        {"2000-01-31", Period::Monthly, 12'000, 31, "3000-01-31"},
        // Yearly from a leap day: back on the 29th when the year has one.
        {"2028-02-29", Period::Yearly, 1, 29, "2029-02-28"},
        {"2028-02-29", Period::Yearly, 2, 29, "2030-02-28"},
        {"2028-02-29", Period::Yearly, 3, 29, "2031-02-28"},
        {"2028-02-29", Period::Yearly, 4, 29, "2032-02-29"},
        {"2029-02-28", Period::Yearly, 3, 29, "2032-02-29"},
        {"2096-02-29", Period::Yearly, 4, 29, "2100-02-28"},
        {"1996-02-29", Period::Yearly, 4, 29, "2000-02-29"},
        // Quarterly.
        {"2025-11-30", Period::Quarterly, 1, 30, "2026-02-28"},
        {"2025-11-30", Period::Quarterly, 2, 30, "2026-05-30"},
        {"2025-11-30", Period::Quarterly, 3, 30, "2026-08-30"},
        {"2023-11-30", Period::Quarterly, 1, 30, "2024-02-29"},
        {"2026-12-15", Period::Quarterly, 1, 15, "2027-03-15"},
        {"2026-12-15", Period::Quarterly, -1, 15, "2026-09-15"},
        // Daily ignores the anchor.
        {"2028-02-28", Period::Daily, 1, 28, "2028-02-29"},
        {"2028-02-28", Period::Daily, 2, 28, "2028-03-01"},
        {"2026-02-28", Period::Daily, 1, 28, "2026-03-01"},
        {"2026-12-31", Period::Daily, 1, 31, "2027-01-01"},
        {"2006-01-01", Period::Daily, 7'305, 1, "2026-01-01"},
        {"2026-03-01", Period::Daily, -1, 1, "2026-02-28"},
        // The ends of the ledger's range.
        {"9999-12-01", Period::Monthly, 0, 1, "9999-12-01"},
        {"9998-12-31", Period::Yearly, 1, 31, "9999-12-31"},
        {"0000-03-31", Period::Monthly, -1, 31, "0000-02-29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::string(periodName(c.period)) + " #" +
                     std::to_string(c.index));
        EXPECT_EQ(formatDate(periodStart(on(c.start), c.period, c.index, c.anchor)), c.expected);
    }
}

// Two kinds of refusal are kept apart: out_of_range when the arguments are valid but the result
// leaves the calendar, and invalid_argument when the anchor or the start date is itself
// impossible. Callers may catch them separately, so the type is part of the rule.
TEST(LedgerPeriods, StartsOutsideTheLedgerOrFromBadArgumentsAreRefused)
{
    const auto jan31 = on("2026-01-31");
    // At these extremes even turning the index into months, times 3 or 12, would overflow 64 bits.
    // The index therefore has to be bounded before any arithmetic is done with it.
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    constexpr auto small = std::numeric_limits<std::int64_t>::min();
    // One step past each end of the calendar, the nearest cases that must fail; the table above
    // holds the last ones that succeed.
    EXPECT_THROW((void)periodStart(on("9999-12-31"), Period::Daily, 1, 31), std::out_of_range);
    EXPECT_THROW((void)periodStart(on("9999-12-01"), Period::Monthly, 1, 1), std::out_of_range);
    EXPECT_THROW((void)periodStart(on("0000-01-01"), Period::Daily, -1, 1), std::out_of_range);
    for (const Period period :
         {Period::Daily, Period::Monthly, Period::Quarterly, Period::Yearly}) {
        SCOPED_TRACE(std::string(periodName(period)));
        EXPECT_THROW((void)periodStart(jan31, period, 10'000'000'000'000, 31), std::out_of_range);
        EXPECT_THROW((void)periodStart(jan31, period, big, 31), std::out_of_range);
        EXPECT_THROW((void)periodStart(jan31, period, small, 31), std::out_of_range);
        // Index 1 from January 2026 stays well inside the calendar, so the anchor is the one thing
        // wrong here. It must be refused for Daily too, although daily starts do not use it.
        EXPECT_THROW((void)periodStart(jan31, period, 1, 0), std::invalid_argument);
        EXPECT_THROW((void)periodStart(jan31, period, 1, 32), std::invalid_argument);
        // Built from its parts, because on() cannot produce a day that does not exist.
        EXPECT_THROW((void)periodStart(Date{year{2026}, month{2}, day{30}}, period, 1, 30),
                     std::invalid_argument);
    }
}

// Credit and payment are added and divided by the rent of one period: the quotient is the number
// of periods the renewal moves, the remainder is the new credit. With 100000 held and 250000 paid
// against 300000, the sum of 350000 covers one period and leaves 50000.
TEST(LedgerPayments, WholePeriodsMoveTheRenewalAndTheRestStaysAsCredit)
{
    struct Case
    {
        const char* renewal;
        Minor credit;
        Minor amount;
        Minor periodAmount;
        Period period;
        unsigned anchor;
        // From here on the members are the expected results; those above are the arguments of
        // applyPayment.
        std::int64_t periods;
        const char* renewalAfter;
        Minor creditAfter;
    };
    // Worked from the table: 70000 against 30030 covers two periods, 60060, and leaves 9940. A
    // credit of 250000 with 50000 paid against a rent of 100000 covers three, so old credit counts
    // as fully as new money. With the largest rent, a credit one unit short of it takes one unit
    // of the payment and the rest stays as credit.
    const Case cases[] = {
        // Exact multiples.
        {"2026-12-01", 0, 300000, 300000, Period::Monthly, 1, 1, "2027-01-01", 0},
        {"2026-12-01", 0, 900000, 300000, Period::Monthly, 1, 3, "2027-03-01", 0},
        // Part of a period only adds credit.
        {"2026-12-01", 0, 100000, 300000, Period::Monthly, 1, 0, "2026-12-01", 100000},
        {"2026-12-01", 100000, 100000, 300000, Period::Monthly, 1, 0, "2026-12-01", 200000},
        // Credit carried over completes periods.
        {"2026-12-01", 100000, 250000, 300000, Period::Monthly, 1, 1, "2027-01-01", 50000},
        {"2026-12-01", 299999, 1, 300000, Period::Monthly, 1, 1, "2027-01-01", 0},
        {"2026-12-01", 0, 70000, 30030, Period::Monthly, 1, 2, "2027-02-01", 9940},
        // Credit above one period (the rent went down since) is spent too.
        {"2026-12-01", 250000, 50000, 100000, Period::Monthly, 1, 3, "2027-03-01", 0},
        // Anchored moves.
        {"2028-01-31", 0, 2000, 1000, Period::Monthly, 31, 2, "2028-03-31", 0},
        {"2028-02-29", 0, 1000, 1000, Period::Monthly, 31, 1, "2028-03-31", 0},
        {"2028-02-29", 0, 4000, 1000, Period::Yearly, 29, 4, "2032-02-29", 0},
        {"2029-02-28", 500, 2500, 1000, Period::Yearly, 29, 3, "2032-02-29", 0},
        {"2025-11-30", 0, 1500, 500, Period::Quarterly, 30, 3, "2026-08-30", 0},
        {"2026-02-27", 0, 350, 100, Period::Daily, 27, 3, "2026-03-02", 50},
        // The largest payment against the largest rent.
        {"2026-01-01", kMaxAmountMinor - 1, kMaxPaymentMinor, kMaxAmountMinor, Period::Yearly, 1, 1,
         "2027-01-01", kMaxPaymentMinor - 1},
        // Credit at Minor's limit: the sum is exact, not wrapped.
        {"2026-01-01", kMinorMax, kMaxPaymentMinor, kMinorMax, Period::Monthly, 1, 1, "2026-02-01",
         kMaxPaymentMinor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.renewal) + " credit " + std::to_string(c.credit) + " + " +
                     std::to_string(c.amount));
        const auto effect =
            applyPayment(on(c.renewal), c.credit, c.amount, c.periodAmount, c.period, c.anchor);
        EXPECT_EQ(effect.periodsCovered, c.periods);
        EXPECT_EQ(formatDate(effect.renewalAfter), c.renewalAfter);
        EXPECT_EQ(effect.creditAfter, c.creditAfter);
    }
}

// The second payment starts from the first one's renewalAfter and creditAfter, as a stored lessee
// would. In minor units 10010 + 20020 is exactly 30030, so nothing is lost between the two.
TEST(LedgerPayments, PartPaymentsThatAddUpCoverThePeriodExactly)
{
    // Summed as doubles, 100.10 + 200.20 falls short of 300.30 and the period looks part-paid.
    ASSERT_LT(100.10 + 200.20, 300.30);
    const auto period = minorFromAmount(300.30);
    // ASSERT, because `period` is dereferenced in the calls below.
    ASSERT_EQ(period, 30030);
    const auto renewal = on("2026-12-01");

    const auto first = applyPayment(renewal, 0, minorFromText("100.10").value(), *period,
                                    Period::Monthly, anchorDayOf(renewal));
    EXPECT_EQ(first.periodsCovered, 0);
    EXPECT_EQ(first.creditAfter, 10010);
    EXPECT_EQ(formatDate(first.renewalAfter), "2026-12-01");
    // On the renewal day itself the period has begun and is owed in full: 30030 less the credit of
    // 10010 leaves 20020.
    EXPECT_EQ(balanceOn(renewal, first.renewalAfter, first.creditAfter, *period, Period::Monthly,
                        anchorDayOf(renewal))
                  .arrears,
              20020);

    const auto second =
        applyPayment(first.renewalAfter, first.creditAfter, minorFromText("200.20").value(),
                     *period, Period::Monthly, anchorDayOf(renewal));
    EXPECT_EQ(second.periodsCovered, 1);
    EXPECT_EQ(second.creditAfter, 0);
    EXPECT_EQ(formatDate(second.renewalAfter), "2027-01-01");
    // The renewal has moved to 2027-01-01, so on 2026-12-01 no unpaid period has started. With no
    // credit left either, inCredit is false: owing nothing is not the same as being in credit.
    const auto balance = balanceOn(renewal, second.renewalAfter, second.creditAfter, *period,
                                   Period::Monthly, anchorDayOf(renewal));
    EXPECT_EQ(balance.arrears, 0);
    EXPECT_FALSE(balance.inCredit);
}

// A bad argument gives invalid_argument. A valid payment that would carry the renewal past the
// calendar gives out_of_range, so a caller can tell the two apart.
TEST(LedgerPayments, RefusesWhatCannotBeRecorded)
{
    const auto renewal = on("2026-12-01");
    struct Case
    {
        const char* what;
        Date renewal;
        Minor credit;
        Minor amount;
        Minor periodAmount;
        Period period;
        unsigned anchor;
    };
    // Each row spoils one argument of an otherwise valid payment, so a missing check shows up
    // under its own name. The cap itself is accepted in the table above; one minor unit more is
    // refused here.
    const Case invalid[] = {
        {"zero payment", renewal, 0, 0, 1000, Period::Monthly, 1},
        {"negative payment", renewal, 0, -500, 1000, Period::Monthly, 1},
        {"payment above the cap", renewal, 0, kMaxPaymentMinor + 1, 1000, Period::Monthly, 1},
        {"no rent", renewal, 0, 500, 0, Period::Monthly, 1},
        {"negative rent", renewal, 0, 500, -1000, Period::Monthly, 1},
        {"negative credit", renewal, -1, 500, 1000, Period::Monthly, 1},
        {"anchor 0", renewal, 0, 500, 1000, Period::Monthly, 0},
        {"anchor 32", renewal, 0, 500, 1000, Period::Monthly, 32},
        {"not a day", Date{year{2026}, month{2}, day{29}}, 0, 500, 1000, Period::Monthly, 29},
    };
    for (const auto& c : invalid) {
        EXPECT_THROW(
            (void)applyPayment(c.renewal, c.credit, c.amount, c.periodAmount, c.period, c.anchor),
            std::invalid_argument)
            << c.what;
    }
    // A rent of one minor unit turns the largest payment into 10^13 periods, far beyond the
    // roughly 3.65 million days of the calendar. In the huge-credit row even the sum of credit and
    // payment is above Minor, so it must not wrap to a small or negative count.
    const Case beyond[] = {
        {"cents of daily rent paid with a fortune", renewal, 0, kMaxPaymentMinor, 1, Period::Daily,
         1},
        {"a yearly rent of one cent", renewal, 0, kMaxPaymentMinor, 1, Period::Yearly, 1},
        {"huge credit", renewal, kMinorMax, 1, 1, Period::Monthly, 1},
        {"the last month", on("9999-12-01"), 0, 1000, 1000, Period::Monthly, 1},
    };
    for (const auto& c : beyond) {
        EXPECT_THROW(
            (void)applyPayment(c.renewal, c.credit, c.amount, c.periodAmount, c.period, c.anchor),
            std::out_of_range)
            << c.what;
    }
}

// Rent is due in advance: a period counts from the day it starts. Arrears are periods owed times
// the rent, less credit, and not below zero. On 2027-01-16 with a renewal of 2026-12-01, two
// periods have started, so 600000 less 50000 leaves 550000.
TEST(LedgerArrears, EveryPeriodStartedByTodayIsOwedLessCredit)
{
    struct Case
    {
        const char* today;
        const char* renewal;
        Minor credit;
        Minor periodAmount;
        Period period;
        unsigned anchor;
        // Counted before credit is taken off. It stays exact even where the arrears are cut to the
        // largest Minor.
        std::int64_t owed;
        Minor arrears;
        // True when there is credit and it covers what is owed, also when it covers it exactly:
        // 300000 held against one period of 300000 gives no arrears and inCredit.
        bool inCredit;
    };
    // The long spans can be checked by hand: 2000-01-15 to 2026-06-15 is 317 months, and the first
    // period makes 318; a day earlier the last has not begun. The whole calendar is 10,000 years
    // of 365.2425 days on average, 3,652,425 daily starts, which at the largest rent is more than
    // Minor can hold.
    const Case cases[] = {
        // The day before the renewal, the renewal day itself, later.
        {"2026-11-30", "2026-12-01", 0, 300000, Period::Monthly, 1, 0, 0, false},
        {"2026-11-30", "2026-12-01", 50000, 300000, Period::Monthly, 1, 0, 0, true},
        {"2026-12-01", "2026-12-01", 0, 300000, Period::Monthly, 1, 1, 300000, false},
        {"2026-12-01", "2026-12-01", 50000, 300000, Period::Monthly, 1, 1, 250000, false},
        {"2026-12-31", "2026-12-01", 50000, 300000, Period::Monthly, 1, 1, 250000, false},
        {"2027-01-16", "2026-12-01", 50000, 300000, Period::Monthly, 1, 2, 550000, false},
        // Credit covering what is owed.
        {"2026-12-01", "2026-12-01", 300000, 300000, Period::Monthly, 1, 1, 0, true},
        {"2027-01-01", "2026-12-01", 900000, 300000, Period::Monthly, 1, 2, 0, true},
        // Anchored starts, clamped and back.
        {"2028-02-28", "2028-01-31", 0, 1000, Period::Monthly, 31, 1, 1000, false},
        {"2028-02-29", "2028-01-31", 0, 1000, Period::Monthly, 31, 2, 2000, false},
        {"2028-03-30", "2028-01-31", 0, 1000, Period::Monthly, 31, 2, 2000, false},
        {"2028-03-31", "2028-01-31", 0, 1000, Period::Monthly, 31, 3, 3000, false},
        {"2028-03-31", "2028-02-29", 0, 1000, Period::Monthly, 31, 2, 2000, false},
        {"2029-02-27", "2028-02-29", 0, 1000, Period::Yearly, 29, 1, 1000, false},
        {"2029-02-28", "2028-02-29", 0, 1000, Period::Yearly, 29, 2, 2000, false},
        {"2032-02-28", "2028-02-29", 0, 1000, Period::Yearly, 29, 4, 4000, false},
        {"2032-02-29", "2028-02-29", 0, 1000, Period::Yearly, 29, 5, 5000, false},
        {"2026-02-27", "2025-11-30", 0, 1000, Period::Quarterly, 30, 1, 1000, false},
        {"2026-02-28", "2025-11-30", 0, 1000, Period::Quarterly, 30, 2, 2000, false},
        {"2026-05-29", "2025-11-30", 0, 1000, Period::Quarterly, 30, 2, 2000, false},
        {"2026-03-01", "2026-02-27", 150, 100, Period::Daily, 27, 3, 150, false},
        // Far behind.
        {"2025-12-31", "2006-01-01", 0, 1000, Period::Daily, 1, 7'305, 7'305'000, false},
        {"2026-06-15", "2000-01-15", 0, 1000, Period::Monthly, 15, 318, 318'000, false},
        {"2026-06-14", "2000-01-15", 0, 1000, Period::Monthly, 15, 317, 317'000, false},
        // Exact beyond Minor, then saturated.
        {"9999-12-31", "0000-01-01", 0, kMaxAmountMinor, Period::Daily, 1, 3'652'425, kMinorMax,
         false},
        {"9999-12-31", "0000-01-01", kMinorMax, kMinorMax, Period::Monthly, 1, 120'000, kMinorMax,
         false},
        {"2026-12-01", "2026-12-01", kMinorMax, kMinorMax, Period::Yearly, 1, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " renewal " + c.renewal + " " +
                     std::string(periodName(c.period)));
        const auto balance =
            balanceOn(on(c.today), on(c.renewal), c.credit, c.periodAmount, c.period, c.anchor);
        EXPECT_EQ(balance.periodsOwed, c.owed);
        EXPECT_EQ(balance.arrears, c.arrears);
        EXPECT_EQ(balance.inCredit, c.inCredit);
    }
}

// The count of period starts is computed without walking the periods; walking them must agree,
// across month ends, leap days and every anchor that clamps.
TEST(LedgerArrears, CountAgreesWithWalkingThePeriods)
{
    // Dates at month ends and around the leap day, where a count derived from month numbers is
    // most easily one off.
    const char* renewals[] = {"2027-12-31", "2028-01-29", "2028-01-30", "2028-01-31",
                              "2028-02-29", "2028-02-28", "2028-03-01", "2028-11-30"};
    for (const Period period :
         {Period::Daily, Period::Monthly, Period::Quarterly, Period::Yearly}) {
        for (const char* text : renewals) {
            const auto renewal = on(text);
            // The renewal's own day, and 31, which has to be clamped in every shorter month and
            // differs from the day of most of these renewals.
            for (const unsigned anchor : {anchorDayOf(renewal), 31u}) {
                const auto first = std::chrono::sys_days{renewal};
                // Past a leap-day return for Yearly; daily starts have no month ends to cross.
                const int days = period == Period::Daily ? 400 : 1600;
                // Starts three days before the renewal, so that the days on which nothing is owed
                // yet are walked too.
                for (int offset = -3; offset <= days; ++offset) {
                    const Date today{first + std::chrono::days{offset}};
                    std::int64_t walked = 0;
                    // Periods last at least a day, so offset days after the renewal at most offset
                    // + 1 can have started. This bound ends the walk, and for a negative offset it
                    // keeps `walked` at 0 without asking for a start.
                    while (walked <= offset &&
                           periodStart(renewal, period, walked, anchor) <= today)
                        ++walked;
                    // No credit and a rent of one unit, so the money plays no part and the count
                    // is what is compared.
                    const auto balance = balanceOn(today, renewal, 0, 1, period, anchor);
                    // ASSERT stops at the first day that differs; one wrong rule would otherwise
                    // report a failure for a great many days.
                    ASSERT_EQ(balance.periodsOwed, walked)
                        << periodName(period) << " from " << text << " anchor " << anchor << " on "
                        << formatDate(today);
                }
            }
        }
    }
}

// The impossible date is tried once as today and once as the renewal, since both need their own
// check.
TEST(LedgerArrears, RefusesBadArguments)
{
    const auto d = on("2026-12-01");
    const Date bad{year{2026}, month{2}, day{29}};
    EXPECT_THROW((void)balanceOn(bad, d, 0, 1000, Period::Monthly, 1), std::invalid_argument);
    EXPECT_THROW((void)balanceOn(d, bad, 0, 1000, Period::Monthly, 1), std::invalid_argument);
    EXPECT_THROW((void)balanceOn(d, d, 0, 1000, Period::Monthly, 0), std::invalid_argument);
}

// The amount is rounded from the shortest decimal text that reads back as the same double, not
// from its binary value. 2.675 is stored slightly below the half, so multiplying and rounding the
// exact value would give 267, where the digits give 268.
TEST(LedgerMoney, RenewalAmountsRoundFromTheirShortestDigits)
{
    struct Case
    {
        double amount;
        // Empty means refused: not finite, or beyond the limit. That is different from 0, which
        // tiny amounts such as 0.0049 round to.
        std::optional<Minor> minor;
    };
    // At the limit, 1e13 is exactly 10^15 minor units and accepted, while 10000000000000.01 is one
    // unit more and refused; doubles of that size still tell the two apart.
    const Case cases[] = {
        {300.30, 30030},
        {1500.0, 150000},
        {0.1, 10},
        {0.0, 0},
        {-0.0, 0},
        // Halves away from zero, also where the double lies below the half.
        {0.005, 1},
        {2.675, 268},
        {1.005, 101},
        {0.015, 2},
        {100.105, 10011},
        {0.125, 13},
        {-0.005, -1},
        {-2.675, -268},
        // Below the half.
        {0.0049, 0},
        {2.6749, 267},
        {1e-300, 0},
        {0.00999, 1},
        // The limit: 10^15 minor units.
        {9999999999999.99, 999999999999999},
        {1e13, kMaxAmountMinor},
        {-1e13, -kMaxAmountMinor},
        {10000000000000.01, std::nullopt},
        {1e14, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::max(), std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(minorFromAmount(c.amount), c.minor);
    }
}

// Typed text is not rounded as a stored amount is: a third decimal is refused, so the sum recorded
// is the one typed. Signs, spaces, grouping, exponents and digits outside ASCII are refused as
// well.
TEST(LedgerMoney, TypedAmountsAreReadExactly)
{
    struct Case
    {
        const char* text;
        std::optional<Minor> minor;
    };
    // Digits on one side of the point are enough, but a lone point is not a number. The limit
    // applies to the value and not to the length: thirty characters of leading zeros and a 1 are
    // read as 100, while a long run of nines must be refused without wrapping.
    const Case cases[] = {
        {"1500", 150000},
        {"1500.5", 150050},
        {"1500.50", 150050},
        {"1500.", 150000},
        {".5", 50},
        {"0.05", 5},
        {"0", 0},
        {"007.10", 710},
        {"000000000000000000000000000001", 100},
        {"100000000000", kMaxPaymentMinor},
        {"99999999999.99", kMaxPaymentMinor - 1},
        {"100000000000.01", std::nullopt},
        {"100000000001", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {"1,500", std::nullopt},
        {"1 500", std::nullopt},
        {" 15", std::nullopt},
        {"15 ", std::nullopt},
        {"1.234", std::nullopt},
        {"1..5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"NaN", std::nullopt},
        {"\xd9\xa1\xd9\xa2", std::nullopt}, // Arabic-Indic digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(minorFromText(c.text), c.minor);
    }
}

// The sign is written apart from the digits: -5 has a whole part of 0 and would lose its minus
// otherwise. The smallest Minor has no positive counterpart, so it cannot simply be negated before
// printing.
TEST(LedgerMoney, MinorUnitsAsText)
{
    struct Case
    {
        Minor minor;
        const char* text;
    };
    const Case cases[] = {
        {150000, "1500.00"},
        {150050, "1500.50"},
        {5, "0.05"},
        {0, "0.00"},
        {-5, "-0.05"},
        {-150050, "-1500.50"},
        {kMaxPaymentMinor, "100000000000.00"},
        {kMinorMax, "92233720368547758.07"},
        {std::numeric_limits<Minor>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(minorToText(c.minor), c.text);
        // Reading back is tried within the range minorFromText takes, which has no negative
        // amounts and ends at the payment cap.
        if (c.minor >= 0 && c.minor <= kMaxPaymentMinor) {
            EXPECT_EQ(minorFromText(c.text), c.minor);
        }
    }
}

} // namespace
} // namespace ledger
