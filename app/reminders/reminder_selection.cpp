/*
 * Picks the leases worth announcing and words the notification. select() walks the lessees of each
 * property, drops those that are current or were announced lately, and sorts the rest; compose()
 * keeps that order, so the lines it shows are the most urgent ones. daysLeft drives both the
 * sorting and the wording: zero means due today and a negative value counts the days overdue. The
 * announced entries are only read here, so recording a new announcement is up to the caller.
 */
#include "reminder_selection.h"

#include "models/money.h"
#include "models/rent_ledger.h"

#include <algorithm>

namespace reminders {

namespace {

QString lesseeIdText(const Json& id)
{
    // dump() would put quotes round a string, so text is taken as it is: "42" and 42 both give 42
    // and thus the same key.
    if (id.is_string())
        return QString::fromStdString(id.get<std::string>());
    return QString::fromStdString(id.dump()); // a number as its digits; null as "null"
}

bool moreUrgent(const Reminder& a, const Reminder& b)
{
    // Overdue leases have negative days, so -16 sorts before -2, and both before 3.
    if (a.daysLeft != b.daysLeft)
        return a.daysLeft < b.daysLeft;
    if (const int c = a.property.propertyName.compare(b.property.propertyName, Qt::CaseInsensitive))
        return c < 0;
    if (const int c = a.lesseeName.compare(b.lesseeName, Qt::CaseInsensitive))
        return c < 0;
    if (a.key.propertyId != b.key.propertyId)
        return a.key.propertyId < b.key.propertyId;
    return a.key.lesseeId < b.key.lesseeId;
}

QString days(qint64 n)
{
    return n == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(n);
}

} // namespace

QList<Reminder> select(const QList<PropertyLeases>& book, const QDateTime& now,
                       const Announced& announced)
{
    const QDateTime at = now.toUTC();             // one conversion for the whole book
    // Near midnight the two dates differ: 23:30 UTC on 1 May is already 2 May for a user one hour
    // ahead.
    const QDate today = now.toLocalTime().date(); // the ledger's day is the user's own
    QList<Reminder> chosen;
    for (const PropertyLeases& entry : book) {
        const std::optional<rentledger::Terms> terms = rentledger::termsOf(entry.property);
        for (const Lessee& lessee : entry.lessees) {
            const qint64 daysLeft = lessee.getRenewalStatus(at);
            const QString status = rentstatus::forDaysLeft(daysLeft);
            if (status == QLatin1String(rentstatus::current))
                continue;
            Reminder r{{entry.property.id, lesseeIdText(lessee.lesseeId)},
                       entry.property,
                       lessee.name,
                       status,
                       daysLeft};
            // owedMinor stays empty for a near-due lease or a standing other than Owes; lineFor
            // then uses its wording without an amount.
            if (status == QLatin1String(rentstatus::due)) {
                const rentledger::Standing standing = rentledger::standingOn(lessee, terms, today);
                if (standing.kind == rentledger::Standing::Kind::Owes)
                    r.owedMinor = standing.amount;
            }
            // A change of status is announced at once, even an hour after the last notice. In the
            // same status, 86,399 seconds still keep the lease quiet and 86,400 do not.
            const auto before = announced.constFind(r.key.text());
            if (before != announced.cend() && before->status == status &&
                before->at.secsTo(at) < kQuietSeconds)
                continue;
            chosen.append(std::move(r));
        }
    }
    std::stable_sort(chosen.begin(), chosen.end(), moreUrgent);
    return chosen;
}

QString lineFor(const Reminder& r, const QString& currencyCode)
{
    if (r.owedMinor) {
        // "Ada Obi owes ₦3,000.00, 16 days overdue (Harbour View)"
        const QString when = r.daysLeft == 0 ? QStringLiteral("due today")
                                             : QStringLiteral("%1 overdue").arg(days(-r.daysLeft));
        // All texts go into one arg() call, so a "%1" inside a name is not taken for a
        // placeholder.
        return QStringLiteral("%1 owes %2, %3 (%4)")
            .arg(r.lesseeName, money::formatMinor(*r.owedMinor, currencyCode), when,
                 r.property.propertyName);
    }
    QString when;
    if (r.status == QLatin1String(rentstatus::due))
        when = r.daysLeft == 0 ? QStringLiteral("OVERDUE (due today)")
                               : QStringLiteral("OVERDUE (%1 ago)").arg(days(-r.daysLeft));
    else
        when = QStringLiteral("DUE SOON (%1 left)").arg(days(r.daysLeft));
    return QStringLiteral("%1 · %2 — %3").arg(r.lesseeName, r.property.propertyName, when);
}

Message compose(const QList<Reminder>& selection, const QString& currencyCode)
{
    Message m;
    const qsizetype n = selection.size();
    m.summary = n == 1 ? QStringLiteral("1 lease needs attention")
                       : QStringLiteral("%1 leases need attention").arg(n);
    for (qsizetype i = 0; i < n && i < kMaxLines; ++i)
        m.lines << lineFor(selection.at(i), currencyCode);
    // Seven leases give five lines and "and 2 more"; five give no extra line.
    if (n > kMaxLines)
        m.lines << QStringLiteral("and %1 more").arg(n - kMaxLines);
    // The test of n comes first because front() needs an element; an empty selection opens home.
    const bool oneProperty =
        n > 0 && std::all_of(selection.cbegin(), selection.cend(), [&](const Reminder& r) {
            return r.key.propertyId == selection.front().key.propertyId;
        });
    m.opens = oneProperty && OpenTarget::isValidPropertyId(selection.front().key.propertyId)
                  ? OpenTarget::property(selection.front().key.propertyId)
                  : OpenTarget::home();
    return m;
}

} // namespace reminders
