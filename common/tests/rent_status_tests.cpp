#include "ledger/rent_status.h"

#include <gtest/gtest.h>

namespace ledger {
namespace {

Date on(const char* text)
{
    return parseDate(text).value();
}

TEST(RentStatus, DaysLeftAndStatusOnACalendarDay)
{
    struct Case
    {
        const char* today;
        const char* renewal;
        std::int64_t daysLeft;
        RentStatus status;
    };
    // Renewal dates D days after today: D - 1 left for D >= 1, D for D <= 0.
    const Case cases[] = {
        {"2026-12-17", "2027-01-17", 30, RentStatus::Current},
        {"2026-12-17", "2026-12-26", 8, RentStatus::Current},  // D = 9: the last day current
        {"2026-12-17", "2026-12-25", 7, RentStatus::DueSoon},  // D = 8
        {"2026-12-17", "2026-12-19", 1, RentStatus::DueSoon},  // D = 2
        {"2026-12-17", "2026-12-18", 0, RentStatus::Overdue},  // tomorrow is less than a day away
        {"2026-12-17", "2026-12-17", 0, RentStatus::Overdue},  // today's midnight has passed
        {"2026-12-17", "2026-12-16", -1, RentStatus::Overdue}, // -1.5 days truncates to -1
        {"2026-12-17", "2026-09-17", -91, RentStatus::Overdue},
        {"2026-02-27", "2026-03-01", 1, RentStatus::DueSoon}, // across a short month end
        {"2028-02-28", "2028-03-01", 1, RentStatus::DueSoon}, // the leap day counts
        {"2026-12-31", "2027-01-01", 0, RentStatus::Overdue}, // across the year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " -> " + c.renewal);
        EXPECT_EQ(daysLeftOn(on(c.today), on(c.renewal)), c.daysLeft);
        EXPECT_EQ(statusFor(c.daysLeft), c.status);
    }
}

TEST(RentStatus, RangeBoundsAgreeWithTheStatusAndStayInTheCalendar)
{
    const Date today = on("2026-12-17");
    EXPECT_EQ(formatDate(lastOverdueRenewal(today)), "2026-12-18");
    EXPECT_EQ(formatDate(lastDueSoonRenewal(today)), "2026-12-25");
    // Each bound is the last date of its status: the next day has the next status.
    const auto next = [](Date d) { return Date{std::chrono::sys_days(d) + std::chrono::days(1)}; };
    EXPECT_EQ(statusFor(daysLeftOn(today, lastOverdueRenewal(today))), RentStatus::Overdue);
    EXPECT_EQ(statusFor(daysLeftOn(today, next(lastOverdueRenewal(today)))), RentStatus::DueSoon);
    EXPECT_EQ(statusFor(daysLeftOn(today, lastDueSoonRenewal(today))), RentStatus::DueSoon);
    EXPECT_EQ(statusFor(daysLeftOn(today, next(lastDueSoonRenewal(today)))), RentStatus::Current);

    // A later date would print as "10000-01-05" and sort before "9999-..." as text.
    EXPECT_EQ(formatDate(lastDueSoonRenewal(on("9999-12-28"))), "9999-12-31");
    EXPECT_EQ(formatDate(lastOverdueRenewal(on("9999-12-31"))), "9999-12-31");
}

} // namespace
} // namespace ledger
