#include "lessee.h"

#include "record_fields.h"
#include "record_list.h"
#include "wire_keys.h"

using namespace recordfields;

namespace {
constexpr qint64 msecsPerDay = 86'400'000;
}

std::optional<Lessee> Lessee::fromMap(const Json& map, QString* error)
{
    if (!map.is_object()) {
        if (error)
            *error = QStringLiteral("a lessee must be a JSON object");
        return std::nullopt;
    }
    // Keys are checked in the order below; the first failure stops the conversion.
    // "id" is not read: towards the server a lessee is its "lessee_id" with its property.
    Lessee l;
    l.propertyId = textFormOf(map, keys::propertyId);
    if (!readText(map, keys::name, l.name, error) ||
        !readOptionalText(map, keys::occupation, l.occupation, error) ||
        !readText(map, keys::phone, l.phone, error) ||
        !readOptionalText(map, keys::email, l.email, error) ||
        !readText(map, keys::unitInfo, l.unitInfo, error) ||
        !readText(map, keys::note, l.note, error))
        return std::nullopt;
    if (const Json* id = member(map, keys::lesseeId))
        l.lesseeId = *id;
    if (!readDate(map, keys::rentDueDate, l.rentDueDate, error) ||
        !readDate(map, keys::renewalDate, l.renewalDate, error))
        return std::nullopt;
    if (!checkDate(map, keys::createdAt, error))
        return std::nullopt;
    if (!readOptionalMinor(map, keys::creditMinor, l.creditMinor, error) ||
        !readOptionalMinor(map, keys::arrearsMinor, l.arrearsMinor, error) ||
        !readOptionalDay(map, keys::lastPaidOn, l.lastPaidOn, error))
        return std::nullopt;
    std::optional<qint64> anchor;
    if (!readOptionalInteger(map, keys::anchorDay, anchor, error))
        return std::nullopt;
    if (anchor && (*anchor < 1 || *anchor > 31)) {
        setError(error, keys::anchorDay, "must be a day of the month");
        return std::nullopt;
    }
    if (anchor)
        l.anchorDay = static_cast<unsigned>(*anchor);
    return l;
}

// Now as an instant: the span is instant to instant, and a UTC value needs no zone lookup.
qint64 Lessee::getRenewalStatus() const
{
    return getRenewalStatus(QDateTime::currentDateTimeUtc());
}

qint64 Lessee::getRenewalStatus(const QDateTime& now) const
{
    // QDateTime keeps milliseconds, so the microsecond span is the millisecond span times 1000
    // and dividing milliseconds by a day's worth truncates the same way. Staying in
    // milliseconds also keeps spans of six-digit years inside 64 bits.
    return now.msecsTo(renewalDate) / msecsPerDay; // integer division truncates toward zero
}

QString Lessee::getRentStatus() const
{
    return getRentStatus(QDateTime::currentDateTimeUtc());
}

QString Lessee::getRentStatus(const QDateTime& now) const
{
    return rentstatus::forDaysLeft(getRenewalStatus(now));
}

QString rentstatus::forDaysLeft(qint64 daysLeft)
{
    if (daysLeft <= 0)
        return QLatin1String(due);
    if (daysLeft <= 7)
        return QLatin1String(nearDue);
    return QLatin1String(current);
}

std::optional<QList<Lessee>> lesseesFromList(const Json& list, QString* error)
{
    return recordsFromList<Lessee>(list, error);
}
