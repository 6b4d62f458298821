#pragma once

#include "ledger/ledger.h"
#include "lessee.h"
#include "property.h"

#include <QDate>
#include <QString>
#include <optional>

// The rent ledger's rules (common/ledger, docs/ledger.md) applied to the program's records: days
// as QDate, a property's terms, where a lessee stands today and the texts the screens show for it.
// Every figure comes from the shared rules, so the program shows what the server computes.
namespace rentledger {

// The same calendar day in both types (ledger years are astronomical: 0000 is QDate's -1).
[[nodiscard]] QDate toQDate(ledger::Date day);
[[nodiscard]] ledger::Date toLedgerDate(const QDate& day);
// Whether the day is one the ledger handles (a valid QDate in the years 0000 to 9999).
[[nodiscard]] bool isLedgerDay(const QDate& day);
// "yyyy-MM-dd", the wire form of a ledger day.
[[nodiscard]] std::string wireDay(const QDate& day);

// "1 Dec 2026": how the ledger's screens and receipts name a day, whatever the system locale.
[[nodiscard]] QString dayText(const QDate& day);

struct Terms
{
    ledger::Period period = ledger::Period::Monthly;
    ledger::Minor periodMinor = 0; // above 0
};

// A property's rent per period in the ledger's terms; nullopt when the period is not one of the
// four or the rent rounds to less than one minor unit (no period can be paid then).
[[nodiscard]] std::optional<Terms> termsOf(const Property& property);

// The day of month the lessee's periods return to: the server's when it sent one, else the day of
// the renewal date (the same unless a month-end clamp moved it).
[[nodiscard]] unsigned anchorDayOf(const Lessee& lessee);

// Whether the lessee came from a server that keeps a ledger (it sent the lessee's credit).
[[nodiscard]] inline bool hasLedger(const Lessee& lessee)
{
    return lessee.creditMinor.has_value();
}

struct Standing
{
    enum class Kind { Unknown, Owes, InCredit, PaidTo };
    Kind kind = Kind::Unknown;
    ledger::Minor amount = 0; // Owes: the arrears; InCredit: the credit
    QDate paidTo;             // PaidTo: the renewal date
};

// Where the lessee stands on `today`: owes the arrears, holds credit, or has paid up to the
// renewal date. Computed with the shared rules from the lessee's renewal date and credit; without
// terms, the server's arrears figure stands in. Unknown when the server keeps no ledger.
[[nodiscard]] Standing standingOn(const Lessee& lessee, const std::optional<Terms>& terms,
                                  const QDate& today);

// "owes", "credit", "paid", or empty for Unknown: the kind as views colour it.
[[nodiscard]] QString kindName(Standing::Kind kind);

// "Owes ₦3,000.00", "In credit ₦500.00", "Paid to 1 Jan 2027"; empty for Unknown.
[[nodiscard]] QString standingText(const Standing& standing, const QString& currencyCode);

// What a payment does, in words: "Renewal moves from 1 Dec 2026 to 1 Feb 2027; ₦500.00 stays as
// credit." or "Renewal stays on 1 Dec 2026; ₦500.00 is held as credit."
[[nodiscard]] QString paymentEffectText(const QDate& renewalBefore,
                                        const ledger::PaymentEffect& effect,
                                        const QString& currencyCode);

} // namespace rentledger
