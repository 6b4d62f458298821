/*
 * Applies the shared ledger arithmetic to lessees and properties and words the outcome for
 * display. Days cross between QDate and ledger::Date by their distance from 1970-01-01. termsOf
 * supplies the rent and period that standingOn needs to work out a day's balance, and kindName and
 * standingText turn the resulting Standing into text. Amounts stay in whole minor units until
 * money::formatMinor writes them.
 */
#include "rent_ledger.h"

#include "money.h"

#include <chrono>

namespace rentledger {
namespace {

// Julian day number of 1970-01-01, the epoch of std::chrono::sys_days.
constexpr qint64 kUnixEpochJulianDay = 2'440'588;

} // namespace

QDate toQDate(ledger::Date day)
{
    // Day 0 is 1970-01-01, so 1970-01-02 counts 1 and becomes Julian day 2440589.
    const auto days = std::chrono::sys_days(day).time_since_epoch().count();
    return QDate::fromJulianDay(kUnixEpochJulianDay + days);
}

// The reverse of toQDate. The day must be valid, as an invalid QDate has no Julian day to count
// from; isLedgerDay tests that before it calls this.
ledger::Date toLedgerDate(const QDate& day)
{
    const std::chrono::sys_days days{std::chrono::days(day.toJulianDay() - kUnixEpochJulianDay)};
    return ledger::Date{days};
}

bool isLedgerDay(const QDate& day)
{
    if (!day.isValid())
        return false;
    const ledger::Date d = toLedgerDate(day);
    return d >= ledger::kFirstDate && d <= ledger::kLastDate;
}

std::string wireDay(const QDate& day)
{
    return ledger::formatDate(toLedgerDate(day));
}

QString dayText(const QDate& day)
{
    // By hand: locales differ on short month names ("Sep", "Sept").
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!day.isValid())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(day.day())
        .arg(QLatin1String(kMonths[day.month() - 1]))
        .arg(day.year(), 4, 10, QLatin1Char('0'));
}

std::optional<Terms> termsOf(const Property& property)
{
    const auto period = ledger::periodFromName(property.renewalPeriod.toStdString());
    const auto minor = ledger::minorFromAmount(property.renewalAmount);
    if (!period || !minor || *minor <= 0)
        return std::nullopt;
    return Terms{*period, *minor};
}

unsigned anchorDayOf(const Lessee& lessee)
{
    // A renewal anchored on 31 may sit on 28 February after a clamp; taking 28 from the date would
    // keep later periods on 28 instead of returning to 31.
    if (lessee.anchorDay)
        return *lessee.anchorDay;
    return lessee.renewalDate.date().day();
}

Standing standingOn(const Lessee& lessee, const std::optional<Terms>& terms, const QDate& today)
{
    // Must come first: hasLedger guarantees the credit that is dereferenced below.
    if (!hasLedger(lessee))
        return {};
    const QDate renewal = lessee.renewalDate.date();
    const ledger::Minor credit = *lessee.creditMinor;
    ledger::Minor arrears = lessee.arrearsMinor.value_or(0);
    // A balance worked out for today replaces the server's arrears. Without terms, or with a day
    // outside the ledger's range, the server's figure stays, or 0 if it sent none.
    if (terms && isLedgerDay(renewal) && isLedgerDay(today)) {
        arrears = ledger::balanceOn(toLedgerDate(today), toLedgerDate(renewal), credit,
                                    terms->periodMinor, terms->period, anchorDayOf(lessee))
                      .arrears;
    }
    // Arrears win over credit: with arrears of 300000 and credit of 50000 the standing is Owes
    // 300000.
    if (arrears > 0)
        return {Standing::Kind::Owes, arrears, {}};
    if (credit > 0)
        return {Standing::Kind::InCredit, credit, {}};
    return {Standing::Kind::PaidTo, 0, renewal};
}

QString kindName(Standing::Kind kind)
{
    switch (kind) {
    case Standing::Kind::Owes:
        return QStringLiteral("owes");
    case Standing::Kind::InCredit:
        return QStringLiteral("credit");
    case Standing::Kind::PaidTo:
        return QStringLiteral("paid");
    case Standing::Kind::Unknown:
        break;
    }
    return {};
}

QString standingText(const Standing& standing, const QString& currencyCode)
{
    switch (standing.kind) {
    case Standing::Kind::Owes:
        return QStringLiteral("Owes ") + money::formatMinor(standing.amount, currencyCode);
    case Standing::Kind::InCredit:
        return QStringLiteral("In credit ") + money::formatMinor(standing.amount, currencyCode);
    case Standing::Kind::PaidTo:
        return QStringLiteral("Paid to ") + dayText(standing.paidTo);
    case Standing::Kind::Unknown:
        break;
    }
    return {};
}

QString paymentEffectText(const QDate& renewalBefore, const ledger::PaymentEffect& effect,
                          const QString& currencyCode)
{
    const QDate after = toQDate(effect.renewalAfter);
    // Two periods covered with 50000 left over gives the "moves" wording and "stays"; none covered
    // gives "Renewal stays on" and "is held". With no credit left the sentence ends after the
    // date.
    QString text = effect.periodsCovered > 0
                       ? QStringLiteral("Renewal moves from %1 to %2")
                             .arg(dayText(renewalBefore), dayText(after))
                       : QStringLiteral("Renewal stays on %1").arg(dayText(renewalBefore));
    if (effect.creditAfter > 0) {
        text += QStringLiteral("; %1 %2 as credit")
                    .arg(money::formatMinor(effect.creditAfter, currencyCode),
                         effect.periodsCovered > 0 ? u"stays" : u"is held");
    }
    return text + u'.';
}

} // namespace rentledger
