/*
 * Picks the database backend from a URL and holds the logic that does not depend on which one is
 * used. The openStore function returns a factory that yields connections. The base-class
 * recordPayments and recordPaymentLater are built on recordPayment, turning a StoreError into an
 * empty optional. Around them sit helpers for payment copies, receipt numbers and packed lists of
 * due lessees. The rent calculation in applyPaymentTo and the upgrade loop in applyMigrations
 * touch no database themselves: the first returns its result, the second works through the
 * callbacks it is given.
 */
#include "store/store.h"

#include "ledger/ledger.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"

#include <charconv>
#include <cstdio>

namespace domivo::server {

StoreFactory openStore(const std::string& url, const StoreOptions& options)
{
    constexpr std::string_view kSqlite = "sqlite:";
    if (url.starts_with(kSqlite)) {
        std::string path = url.substr(kSqlite.size());
        if (path.empty()) {
            throw StoreError("--db sqlite: needs a file path");
        }
        return openSqliteStores(path);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        // Opened once here and dropped, so that a StoreError from opening reaches the caller of
        // openStore and not the first user of the factory. The lambda keeps its own copies of url
        // and options because it outlives this call.
        openPostgresStore(url, true, options);
        return [url, options] { return openPostgresStore(url, false, options); };
    }
    throw StoreError("--db must be sqlite:PATH or postgresql://...");
}

// Results line up with the input: entry i belongs to payments[i], and an empty entry means that
// order threw StoreError. The orders after it are still tried. A refusal such as BeyondCalendar is
// a filled entry, not an empty one.
std::vector<std::optional<RecordResult>>
Store::recordPayments(std::span<const PaymentOrder> payments)
{
    std::vector<std::optional<RecordResult>> results;
    results.reserve(payments.size());
    for (const auto& order : payments) {
        try {
            results.emplace_back(recordPayment(order.userId, order.payment));
        } catch (const StoreError&) {
            results.emplace_back();
        }
    }
    return results;
}

// This base version is synchronous: done runs on the calling thread before the function returns.
void Store::recordPaymentLater(std::int64_t userId, const NewPayment& payment, RecordDone done)
{
    std::optional<RecordResult> result;
    try {
        result = recordPayment(userId, payment);
    } catch (const StoreError&) {
    }
    // Called outside the try block, so a StoreError thrown by done itself is not mistaken for a
    // failed payment and done is not called twice.
    done(std::move(result));
}

// Walks entries such as "2024-05-01 1500 31,2024-06-01 0 1" in order, calling visit once for each;
// the first gives credit 1500 and anchor day 31. An entry with fewer than two spaces is skipped,
// and an empty input visits nothing.
void forEachDueLessee(std::string_view packed, const std::function<void(const DueLessee&)>& visit)
{
    while (!packed.empty()) {
        const auto comma = packed.find(',');
        std::string_view item = packed.substr(0, comma);
        packed = comma == std::string_view::npos ? std::string_view{} : packed.substr(comma + 1);
        // "yyyy-MM-dd credit anchor"
        const auto first = item.find(' ');
        const auto second = item.find(' ', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) {
            continue;
        }
        DueLessee due;
        due.renewalDate = item.substr(0, first);
        std::from_chars(item.data() + first + 1, item.data() + second, due.creditMinor);
        std::from_chars(item.data() + second + 1, item.data() + item.size(), due.anchorDay);
        visit(due);
    }
}

Payment Payment::from(const PaymentView& v)
{
    // Initialised by position, so the order here must follow the member order of Payment. Two
    // neighbouring text fields swapped by mistake would still compile.
    return Payment{v.id,
                   v.lesseeId,
                   v.propertyId,
                   v.amountMinor,
                   std::string(v.currency),
                   std::string(v.paidOn),
                   std::string(v.method),
                   std::string(v.reference),
                   std::string(v.note),
                   std::string(v.receiptNumber),
                   std::string(v.renewalBefore),
                   std::string(v.renewalAfter),
                   v.creditBefore,
                   v.creditAfter,
                   v.voided,
                   std::string(v.voidReason),
                   std::string(v.createdAt),
                   std::string(v.lesseeName),
                   std::string(v.unitInfo),
                   std::string(v.propertyName),
                   std::string(v.propertyAddress)};
}

// The reverse of from(), also by position; a new field has to be added to both.
PaymentView Payment::view() const
{
    return PaymentView{
        id,           lesseeId,     propertyId,     amountMinor,   currency,      paidOn,
        method,       reference,    note,           receiptNumber, renewalBefore, renewalAfter,
        creditBefore, creditAfter,  voided,         voidReason,    createdAt,     lesseeName,
        unitInfo,     propertyName, propertyAddress};
}

// The year is the one the payment was made in; the number counts all the user's receipts from 1
// and never starts again, so it alone identifies a receipt.
std::string receiptNumber(std::string_view paidOn, std::int64_t sequence)
{
    char buf[48];
    // Payment date 2024-03-05 with sequence 42 gives "R-2024-000042". Six digits is a minimum
    // width, so sequence 1234567 is printed in full.
    std::snprintf(buf, sizeof buf, "R-%.4s-%06lld", paidOn.substr(0, 4).data(),
                  static_cast<long long>(sequence));
    return buf;
}

// Text that does not parse as a date yields day 1.
unsigned anchorDayOfText(std::string_view date)
{
    const auto parsed = ledger::parseDate(date);
    return parsed ? ledger::anchorDayOf(*parsed) : 1;
}

// Only computes the change; storing the new date and credit is left to the caller. The refusals
// carry just an outcome.
LedgerChange applyPaymentTo(const Lessee& lessee, std::int64_t amountMinor)
{
    using Outcome = RecordResult::Outcome;
    const auto renewal = ledger::parseDate(lessee.renewalDate);
    const auto period = ledger::periodFromName(lessee.renewalPeriod);
    const auto periodAmount = ledger::minorFromAmount(lessee.renewalAmount);
    // Requiring at least 1 also keeps the division below from dividing by zero.
    if (!renewal || !period || !periodAmount || *periodAmount < 1) {
        return {Outcome::RentNotPayable};
    }
    // Dates stay within the years every date field accepts; a payment that would cover more
    // periods than fit is refused before any date arithmetic.
    constexpr int kLastYear = 2100;
    const std::int64_t yearsLeft = kLastYear + 1 - static_cast<int>(renewal->year());
    const std::int64_t periodsPerYear = *period == ledger::Period::Daily       ? 366
                                        : *period == ledger::Period::Monthly   ? 12
                                        : *period == ledger::Period::Quarterly ? 4
                                                                               : 1;
    // A coarse upper bound. With a renewal in 2024 and monthly rent, 77 * 12 = 924 periods are
    // allowed; credit 500 plus payment 2500 at 1000 a period counts as 3 and passes.
    if ((lessee.creditMinor + amountMinor) / *periodAmount > yearsLeft * periodsPerYear) {
        return {Outcome::BeyondCalendar};
    }
    const unsigned anchor = lessee.anchorDay >= 1 && lessee.anchorDay <= 31
                                ? lessee.anchorDay
                                : ledger::anchorDayOf(*renewal);
    const auto effect = ledger::applyPayment(*renewal, lessee.creditMinor, amountMinor,
                                             *periodAmount, *period, anchor);
    // The bound above counts whole years whatever the renewal's month, so a payment can pass it
    // and still land in 2101; the exact date decides here.
    if (static_cast<int>(effect.renewalAfter.year()) > kLastYear) {
        return {Outcome::BeyondCalendar};
    }
    return {Outcome::Recorded, ledger::formatDate(effect.renewalAfter), effect.creditAfter};
}

// Version n means the first n migrations have run. Starting at version 2 with five entries runs
// indexes 2, 3 and 4 and stores 3, 4 and 5. Entries must therefore keep their positions, and new
// ones go at the end.
void applyMigrations(std::span<const char* const> migrations,
                     const std::function<void(const std::string&)>& exec,
                     const std::function<int()>& readVersion)
{
    exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
    int version = readVersion();
    // A negative version stands for a table with no row yet; the row is inserted because the
    // UPDATE below needs one to change.
    if (version < 0) {
        exec("INSERT INTO schema_version(version) VALUES(0)");
        version = 0;
    }
    if (version > static_cast<int>(migrations.size())) {
        throw StoreError("database schema version " + std::to_string(version) +
                         " is newer than this server understands (" +
                         std::to_string(migrations.size()) + ")");
    }
    for (auto i = static_cast<std::size_t>(version); i < migrations.size(); ++i) {
        exec(migrations[i]);
        // Written after each step, so if exec throws, the later steps do not run and the version
        // is not advanced past the failed one.
        exec("UPDATE schema_version SET version = " + std::to_string(i + 1));
    }
}

} // namespace domivo::server
