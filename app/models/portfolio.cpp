/*
 * Converts the summary and attention list replies into typed values and derives two figures from
 * such data, the collection rate and the days left. Both converters fill a local record and stop
 * at the first key that fails, so a caller gets a complete record or std::nullopt.
 */
#include "portfolio.h"

#include "ledger/rent_status.h"
#include "record_fields.h"
#include "rent_ledger.h"
#include "wire_keys.h"

using namespace recordfields;

std::optional<PortfolioSummary> PortfolioSummary::fromReply(const Json& reply, QString* error)
{
    if (!reply.is_object()) {
        if (error)
            *error = QStringLiteral("the summary must be a JSON object");
        return std::nullopt;
    }
    PortfolioSummary s;
    if (!readCount(reply, keys::properties, s.properties, error) ||
        !readCount(reply, keys::lessees, s.lessees, error) ||
        !readCount(reply, keys::overdue, s.overdue, error) ||
        !readCount(reply, keys::dueSoon, s.dueSoon, error) ||
        !readMinor(reply, keys::collectedThisMonthMinor, s.collectedThisMonthMinor, error) ||
        !readMinor(reply, keys::expectedThisMonthMinor, s.expectedThisMonthMinor, error) ||
        !readMinor(reply, keys::arrearsMinor, s.arrearsMinor, error))
        return std::nullopt;

    const Json* ages = member(reply, keys::arrearsByAgeMinor);
    // The order matters: the pointer and the type are checked before the size is used. The size
    // must equal that of the fixed array, so the loop below fills each slot and stays in range.
    if (!ages || !ages->is_array() || ages->size() != s.arrearsByAgeMinor.size()) {
        setError(error, keys::arrearsByAgeMinor, "must be an array of three amounts");
        return std::nullopt;
    }
    for (size_t i = 0; i < s.arrearsByAgeMinor.size(); ++i) {
        // Read as a member of its own, so the element gets the same rule as every amount.
        const Json element{{keys::arrearsByAgeMinor, (*ages)[i]}};
        if (!readMinor(element, keys::arrearsByAgeMinor, s.arrearsByAgeMinor[i], error))
            return std::nullopt;
    }

    if (!readMinor(reply, keys::creditMinor, s.creditMinor, error))
        return std::nullopt;
    std::optional<QString> currency;
    if (!readOptionalText(reply, keys::currency, currency, error))
        return std::nullopt;
    // Absent or null currency is not an error; it becomes an empty text.
    s.currency = currency.value_or(QString());
    return s;
}

std::optional<qint64> PortfolioSummary::collectionRatePercent() const
{
    // Also keeps the division below from dividing by zero.
    if (expectedThisMonthMinor <= 0)
        return std::nullopt;
    // In 128 bits: a hundred times the largest amounts does not fit in 64.
    __extension__ using Wide = __int128;
    // Both sides are doubled so that adding `expected` adds one half before the division
    // truncates. Collected 1 of 8 is 12.5 percent: (200 + 8) / 16 gives 13.
    const Wide twice = static_cast<Wide>(collectedThisMonthMinor) * 200;
    const Wide expected = expectedThisMonthMinor;
    return static_cast<qint64>((twice + expected) / (2 * expected));
}

std::optional<AttentionLessee> AttentionLessee::fromMap(const Json& map, QString* error)
{
    // The lessee's keys sit in the same object as the extra ones, so the whole map is passed on,
    // and a failure there leaves its reason in *error.
    auto lessee = Lessee::fromMap(map, error);
    if (!lessee)
        return std::nullopt;
    AttentionLessee a;
    a.lessee = std::move(*lessee);
    if (!readText(map, keys::propertyName, a.propertyName, error) ||
        !readInteger(map, keys::daysLeft, a.daysLeft, error) ||
        !readMinor(map, keys::arrearsMinor, a.arrearsMinor, error))
        return std::nullopt;
    return a;
}

qint64 AttentionLessee::daysLeftOn(const QDate& today, const QDate& renewal)
{
    // The server's own rule, so a row updated here reads as the next page would; the same
    // arithmetic for days outside the ledger's calendar.
    if (rentledger::isLedgerDay(today) && rentledger::isLedgerDay(renewal))
        return ledger::daysLeftOn(rentledger::toLedgerDate(today),
                                  rentledger::toLedgerDate(renewal));
    // A renewal 7 days ahead gives 6, and one 3 days past gives -3. Tomorrow and today both give
    // 0.
    const qint64 days = today.daysTo(renewal);
    return days >= 1 ? days - 1 : days;
}
