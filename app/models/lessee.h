#pragma once

#include "json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

// A tenant of one property, as one "get_lessees" reply object describes it. Days left and rent
// status are worked out from the renewal date at each call, never stored. A gadget, so that it
// travels to the update page as it is.
struct Lessee
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString phone MEMBER phone)
    Q_PROPERTY(QString unitInfo MEMBER unitInfo)
    Q_PROPERTY(QString note MEMBER note)

public:
    QString propertyId; // the text null when the reply object had no "property_id"
    QString name;
    std::optional<QString> occupation;
    QString phone;
    std::optional<QString> email;
    QString unitInfo;
    QString note;
    QDateTime rentDueDate; // display only
    QDateTime renewalDate; // the day the lease expires; the status rules use only this date
    Json
        lesseeId; // exactly as received (number or text) and sent back the same way; null if absent

    // The rent ledger, from servers that keep one; older servers send none of these, and absent
    // means unknown (no balance shown), never zero. Money in minor units.
    std::optional<qint64> creditMinor;  // paid towards the next period, 0 or more
    std::optional<qint64> arrearsMinor; // owed on the day the list was asked for, 0 or more
    std::optional<QDate> lastPaidOn;    // null on the wire: nothing recorded yet
    std::optional<unsigned> anchorDay;  // 1 to 31: the day of month its periods return to

    // Failure is a value: std::nullopt, with the reason (naming the key) in *error when given.
    [[nodiscard]] static std::optional<Lessee> fromMap(const Json& map, QString* error = nullptr);

    // Whole days from now until renewalDate: the instant-to-instant span in 24-hour days,
    // truncated toward zero (23 hours ahead and 23 hours past both give 0). May be negative.
    // Over a list, pass one `now` in UTC: a Qt::LocalTime `now` is converted on every call.
    [[nodiscard]] qint64 getRenewalStatus() const; // reads the clock
    [[nodiscard]] qint64 getRenewalStatus(const QDateTime& now) const;

    // "due" at 0 days left or less, "near_due" from 1 to 7, "current" from 8.
    [[nodiscard]] QString getRentStatus() const; // reads the clock
    [[nodiscard]] QString getRentStatus(const QDateTime& now) const;

    friend bool operator==(const Lessee&, const Lessee&) = default;
};
Q_DECLARE_METATYPE(Lessee)

namespace rentstatus {
inline constexpr const char* due = "due";
inline constexpr const char* nearDue = "near_due";
inline constexpr const char* current = "current";

// The rent status for a days-left value.
[[nodiscard]] QString forDaysLeft(qint64 daysLeft);
} // namespace rentstatus

// Converts a reply's "lessees" value: it must be an array of objects that all convert.
[[nodiscard]] std::optional<QList<Lessee>> lesseesFromList(const Json& list,
                                                           QString* error = nullptr);
