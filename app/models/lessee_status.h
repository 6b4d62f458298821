#pragma once

#include <QDateTime>
#include <QString>

// How a rent status and a lease date read wherever a lessee is shown or exported (the list's
// cards, the details dialog, the CSV file, reminders): one place, so they always agree.
namespace lesseestatus {

// "OVERDUE", "DUE SOON", "CURRENT"; "UNKNOWN" for any other status text.
[[nodiscard]] QString text(const QString& status);

// Day/month/year without leading zeros (5/3/2025), from the date's own calendar fields.
[[nodiscard]] QString formatDate(const QDateTime& date);

// The card's extra chip shows from this many days left down (0 and negatives included).
inline constexpr qint64 daysLeftChipFrom = 7;

} // namespace lesseestatus
