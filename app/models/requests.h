#pragma once

#include "json.h"

#include <QDate>
#include <QString>
#include <optional>

// The bodies of the requests several callers send, built in one place.
namespace requests {

// The landlord's property list. Without an address the server answers its own error (the
// caller's signed-out case stays the server's to word). `today` is the program's local date, so
// that the ledger's figures ("this month", arrears) are the landlord's day; a null date leaves it
// out (the server then uses its own).
[[nodiscard]] Json getProperties(const std::optional<QString>& userEmail, const QDate& today);
// The lessees of one property, with their balances on `today` (as for getProperties).
[[nodiscard]] Json getLessees(const QString& propertyId, const QDate& today);

// The whole portfolio's figures on `today` (the home page's band).
[[nodiscard]] Json getPortfolioSummary(const QDate& today);
// One page of the lessees overdue or due soon, most urgent first: up to `limit` of them, after
// the point the previous page's "next_after" names (empty: the first page). The mark is the
// server's own and is sent back as it came.
[[nodiscard]] Json getAttentionList(const QDate& today, int limit, const QString& after);

struct NewPayment
{
    Json lesseeId; // as the lessee record holds it
    qint64 amountMinor = 0;
    QDate paidOn;
    QString method;
    QString reference; // empty: not sent
    QString note;      // empty: not sent
    // Made once per dialog: a Save sent again (a retry after a network failure) is recognised by
    // the server and recorded once.
    QString requestId;
    QDate today;
};
[[nodiscard]] Json recordPayment(const NewPayment& payment);

// One lessee's payments, voided ones included.
[[nodiscard]] Json getLesseePayments(const Json& lesseeId);
// Every payment of one property's lessees, optionally between two days (inclusive).
[[nodiscard]] Json getPropertyPayments(const QString& propertyId, const QDate& from = {},
                                       const QDate& to = {});

// Every payment of the landlord's whole book, optionally between two days (inclusive).
[[nodiscard]] Json getBookPayments(const QDate& from = {}, const QDate& to = {});

[[nodiscard]] Json voidPayment(qint64 paymentId, const QString& reason, const QDate& today);

// The CSV import (docs/import.md §5). The server takes an import body of at most this many bytes;
// the program checks what it will send against it rather than have the server refuse it.
inline constexpr qint64 kMaxImportBodyBytes = 48LL * 1024 * 1024;

// What the landlord chose for the rows that are existing lessees, for the whole import.
enum class OnDuplicate { Skip, Update };

struct Import
{
    // import_lessees: the property's lessees (a JSON array of add_lessee's members and "row").
    // import_properties: the properties, each with its "lessees".
    Json rows;
    // Made once per confirmed import: the same request sent again imports once.
    QString requestId;
    OnDuplicate onDuplicate = OnDuplicate::Skip;
};
[[nodiscard]] Json importLessees(const QString& propertyId, Import import);
[[nodiscard]] Json importProperties(const QString& userEmail, Import import);
// Takes a whole import back.
[[nodiscard]] Json undoImport(qint64 batchId);

} // namespace requests
