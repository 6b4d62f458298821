#pragma once

#include "models/lessee.h"
#include "models/property.h"
#include "services/open_target.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Which leases a renewal check tells the landlord about, and how: a pure function of the rent
// book, one `now` and what was already announced, so every rule is checked with a pinned clock.
namespace reminders {

// One lessee of one property; a stable key across checks.
struct LeaseKey
{
    QString propertyId;
    QString lesseeId; // the server's id as written on the wire (a number keeps its digits)
    [[nodiscard]] QString text() const { return propertyId + u'/' + lesseeId; }
};

// A lease that needs attention ("due" or "near_due").
struct Reminder
{
    LeaseKey key;
    Property property;
    QString lesseeName;
    QString status; // rentstatus::due or rentstatus::nearDue
    qint64 daysLeft = 0;
    // What an overdue lessee owes on the check's day, where the server keeps a ledger.
    std::optional<qint64> owedMinor;
};

// What was announced, by LeaseKey::text(): the status and when.
struct Announcement
{
    QString status;
    QDateTime at;
};
using Announced = QHash<QString, Announcement>;

// The same lessee in the same status is not announced again for this long.
inline constexpr qint64 kQuietSeconds = 24 * 60 * 60;
inline constexpr int kMaxLines = 5;

struct PropertyLeases
{
    Property property;
    QList<Lessee> lessees;
};

// The leases to announce now: every "due" or "near_due" lease not announced in the same status
// within the last 24 hours, most urgent first (fewest days left; ties by property name, lessee
// name, then property and lessee id, so the order never depends on the server's).
[[nodiscard]] QList<Reminder> select(const QList<PropertyLeases>& book, const QDateTime& now,
                                     const Announced& announced);

// The notification for a non-empty selection.
struct Message
{
    QString summary;   // "1 lease needs attention" / "3 leases need attention"
    QStringList lines; // at most five, then "and N more"
    OpenTarget opens;  // the property when every lease is of one property, else home
};
// Amounts owed are written in the signed-in user's currency.
[[nodiscard]] Message compose(const QList<Reminder>& selection, const QString& currencyCode);

// "Ada Obi owes ₦3,000.00, 16 days overdue (Harbour View)" where the ledger knows what is owed;
// else "Ada Obi · Harbour View — OVERDUE (2 days ago)", "… — DUE SOON (3 days left)".
[[nodiscard]] QString lineFor(const Reminder& reminder, const QString& currencyCode);

} // namespace reminders
