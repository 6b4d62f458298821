/*
 * Builds the JSON bodies of the program's requests; nothing here sends them or checks their
 * values. Each builder starts from an empty object, names its action and adds its arguments under
 * the shared wire keys. Text goes in as UTF-8 through toStdString, and every day goes through
 * putDay, so all builders treat a missing date alike. The two imports share putImport for the
 * fields they have in common.
 */
#include "requests.h"

#include "rent_ledger.h"
#include "wire_keys.h"

namespace requests {
namespace {

// Writes 1 December 2026 as "2026-12-01". For a null or invalid date the key is absent from the
// body, not present with a null value.
void putDay(Json& request, const char* key, const QDate& day)
{
    if (day.isValid())
        request[key] = rentledger::wireDay(day);
}

// Reads only the request id and the duplicate choice, never the rows, because both callers have
// already moved those out of `import`.
void putImport(Json& request, const Import& import)
{
    request[keys::requestId] = import.requestId.toStdString();
    request[keys::onDuplicate] = import.onDuplicate == OnDuplicate::Update ? "update" : "skip";
}

} // namespace

Json getProperties(const std::optional<QString>& userEmail, const QDate& today)
{
    Json request = Json::object();
    request[keys::action] = actions::getProperties;
    // The key is always sent: no value gives JSON null, while a present but empty text gives "".
    // Both branches are made Json so that the conditional has one type.
    request[keys::userEmail] = userEmail ? Json(userEmail->toStdString()) : Json(nullptr);
    putDay(request, keys::today, today);
    return request;
}

Json getLessees(const QString& propertyId, const QDate& today)
{
    Json request = Json::object();
    request[keys::action] = actions::getLessees;
    request[keys::propertyId] = propertyId.toStdString();
    putDay(request, keys::today, today);
    return request;
}

Json getPortfolioSummary(const QDate& today)
{
    Json request = Json::object();
    request[keys::action] = actions::getPortfolioSummary;
    putDay(request, keys::today, today);
    return request;
}

Json getAttentionList(const QDate& today, int limit, const QString& after)
{
    Json request = Json::object();
    request[keys::action] = actions::getAttentionList;
    putDay(request, keys::today, today);
    request[keys::limit] = limit;
    // An empty mark leaves the key out, so the first page's request has no "after" member at all.
    if (!after.isEmpty())
        request[keys::after] = after.toStdString();
    return request;
}

Json recordPayment(const NewPayment& payment)
{
    Json request = Json::object();
    request[keys::action] = actions::recordPayment;
    // Copied as Json, so a numeric id stays a number and a text id stays text.
    request[keys::lesseeId] = payment.lesseeId;
    // A 64-bit integer goes in as a JSON integer, so no minor unit is lost to rounding.
    request[keys::amountMinor] = payment.amountMinor;
    putDay(request, keys::paidOn, payment.paidOn);
    request[keys::method] = payment.method.toStdString();
    if (!payment.reference.isEmpty())
        request[keys::reference] = payment.reference.toStdString();
    if (!payment.note.isEmpty())
        request[keys::note] = payment.note.toStdString();
    request[keys::requestId] = payment.requestId.toStdString();
    putDay(request, keys::today, payment.today);
    return request;
}

// Shares its action with the next two builders; only the members present tell them apart: a lessee
// id here, a property id next, neither for the whole book.
Json getLesseePayments(const Json& lesseeId)
{
    Json request = Json::object();
    request[keys::action] = actions::getPayments;
    request[keys::lesseeId] = lesseeId;
    return request;
}

Json getPropertyPayments(const QString& propertyId, const QDate& from, const QDate& to)
{
    Json request = Json::object();
    request[keys::action] = actions::getPayments;
    request[keys::propertyId] = propertyId.toStdString();
    putDay(request, keys::from, from);
    putDay(request, keys::to, to);
    return request;
}

Json getBookPayments(const QDate& from, const QDate& to)
{
    Json request = Json::object();
    request[keys::action] = actions::getPayments;
    putDay(request, keys::from, from);
    putDay(request, keys::to, to);
    return request;
}

Json voidPayment(qint64 paymentId, const QString& reason, const QDate& today)
{
    Json request = Json::object();
    request[keys::action] = actions::voidPayment;
    request[keys::paymentId] = paymentId;
    request[keys::reason] = reason.toStdString();
    putDay(request, keys::today, today);
    return request;
}

Json importLessees(const QString& propertyId, Import import)
{
    Json request = Json::object();
    request[keys::action] = actions::importLessees;
    request[keys::propertyId] = propertyId.toStdString();
    // `import` is taken by value so that a large row array can be moved into the body instead of
    // copied.
    request[keys::lessees] = std::move(import.rows);
    putImport(request, import);
    return request;
}

Json importProperties(const QString& userEmail, Import import)
{
    Json request = Json::object();
    request[keys::action] = actions::importProperties;
    request[keys::userEmail] = userEmail.toStdString();
    request[keys::properties] = std::move(import.rows);
    putImport(request, import);
    return request;
}

Json undoImport(qint64 batchId)
{
    Json request = Json::object();
    request[keys::action] = actions::undoImport;
    request[keys::batchId] = batchId;
    return request;
}

} // namespace requests
