#pragma once

// The cards' day counting on a calendar day, for the server's lists. The program counts the days
// left from an instant: (renewal date at local midnight - now) in whole 24-hour days, truncated
// toward zero (app/models/lessee.h). The server knows only the landlord's date `today`, which
// the program sends at some time of day after midnight; then a renewal date D days ahead is
// D - 1 days left for D >= 1 (less than D whole days remain) and D for D <= 0 (truncating a
// negative span moves it up to D). docs/portfolio.md has the table.

#include "ledger/ledger.h"

#include <cstdint>

namespace ledger {

enum class RentStatus { Overdue, DueSoon, Current };

// Due soon is 1 to this many days left; overdue is 0 or fewer.
inline constexpr std::int64_t kDueSoonDays = 7;

// Days left on `today` until `renewal`, as the cards show them during that day.
[[nodiscard]] std::int64_t daysLeftOn(Date today, Date renewal);

[[nodiscard]] RentStatus statusFor(std::int64_t daysLeft);

// The latest renewal dates that are overdue (today + 1) and due soon (today + 8) on `today`, for
// range queries over stored dates; never after kLastDate, so that they compare as text.
[[nodiscard]] Date lastOverdueRenewal(Date today);
[[nodiscard]] Date lastDueSoonRenewal(Date today);

} // namespace ledger
