/*
 * Turns the distance between today and a renewal date into days left and a status, and gives the
 * latest renewal dates that still fall under two of the statuses.
 */
#include "ledger/rent_status.h"

#include <algorithm>

namespace ledger {
namespace {

Date plusDays(Date day, std::int64_t n)
{
    const auto moved = std::chrono::sys_days(day) + std::chrono::days(n);
    return std::min(moved, std::chrono::sys_days(kLastDate));
}

} // namespace

std::int64_t daysLeftOn(Date today, Date renewal)
{
    const std::int64_t d = (std::chrono::sys_days(renewal) - std::chrono::sys_days(today)).count();
    // Renewal today and tomorrow both give 0, yesterday gives -1.
    return d >= 1 ? d - 1 : d;
}

RentStatus statusFor(std::int64_t daysLeft)
{
    if (daysLeft <= 0) {
        return RentStatus::Overdue;
    }
    return daysLeft <= kDueSoonDays ? RentStatus::DueSoon : RentStatus::Current;
}

Date lastOverdueRenewal(Date today)
{
    return plusDays(today, 1);
}

Date lastDueSoonRenewal(Date today)
{
    // One day more than the limit, because daysLeftOn subtracts one from future dates.
    return plusDays(today, kDueSoonDays + 1);
}

} // namespace ledger
