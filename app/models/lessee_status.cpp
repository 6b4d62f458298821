/*
 * Turns stored rent status texts into display labels by exact, case-sensitive match, and prints
 * dates as plain numbers that ignore the locale.
 */
#include "lessee_status.h"

#include "lessee.h"

namespace lesseestatus {

QString text(const QString& status)
{
    if (status == QLatin1String(rentstatus::due))
        return QStringLiteral("OVERDUE");
    if (status == QLatin1String(rentstatus::nearDue))
        return QStringLiteral("DUE SOON");
    if (status == QLatin1String(rentstatus::current))
        return QStringLiteral("CURRENT");
    return QStringLiteral("UNKNOWN");
}

QString formatDate(const QDateTime& date)
{
    // A null date has 0 in each field, so it prints as 0/0/0.
    const QDate d = date.date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

} // namespace lesseestatus
