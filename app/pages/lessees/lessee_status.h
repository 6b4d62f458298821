#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

// How a rent status and a lease date look wherever a lessee is shown (the list's cards, the
// details dialog): one place, so the two always agree.
namespace lesseestatus {

// "OVERDUE", "DUE SOON", "CURRENT"; "UNKNOWN" for any other status text.
[[nodiscard]] QString text(const QString& status);
// The status's accent: red 0xFFFF5252, orange 0xFFFFAB40, green 0xFF69F0AE, grey 0xFF9E9E9E.
[[nodiscard]] QColor color(const QString& status);
// The accent at opacity 0.1, behind the status text.
[[nodiscard]] QColor backgroundColor(const QString& status);

// Day/month/year without leading zeros (5/3/2025), from the date's own calendar fields.
[[nodiscard]] QString formatDate(const QDateTime& date);

// The card's extra chip shows from this many days left down (0 and negatives included).
inline constexpr qint64 daysLeftChipFrom = 7;

} // namespace lesseestatus
