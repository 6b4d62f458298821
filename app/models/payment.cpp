/*
 * Builds Payment values from JSON replies, all or nothing. Payment::fromMap reads each key through
 * the recordfields helpers into a local record and returns it only when all checks pass.
 * paymentsFromList runs it on each element, and one bad element fails the whole list.
 */
#include "payment.h"

#include "record_fields.h"
#include "wire_keys.h"

using namespace recordfields;

const QStringList& Payment::methods()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QStringList kMethods{
        QStringLiteral("Cash"),   QStringLiteral("Bank transfer"), QStringLiteral("Card"),
        QStringLiteral("Cheque"), QStringLiteral("Mobile money"),  QStringLiteral("Other"),
    };
    return kMethods;
}

namespace {

// Optional text where null and absent both read as empty.
bool readTextOrEmpty(const Json& map, const char* key, QString& out, QString* error)
{
    std::optional<QString> text;
    if (!readOptionalText(map, key, text, error))
        return false;
    // Written only after a successful read, so a failure leaves the caller's value untouched.
    out = text.value_or(QString());
    return true;
}

} // namespace

std::optional<Payment> Payment::fromMap(const Json& map, QString* error)
{
    if (!map.is_object()) {
        if (error)
            *error = QStringLiteral("a payment must be a JSON object");
        return std::nullopt;
    }
    // Keys are checked in the order below; the first failure stops the conversion.
    Payment p;
    // The || chain stops at the first false, so later keys are not read and *error keeps the
    // reason for the first bad key. Reordering the calls changes which problem gets reported.
    if (!readInteger(map, keys::id, p.id, error) ||
        !readInteger(map, keys::lesseeId, p.lesseeId, error) ||
        !readInteger(map, keys::propertyId, p.propertyId, error) ||
        !readMinor(map, keys::amountMinor, p.amountMinor, error))
        return std::nullopt;
    // Only the amount gets this extra test; creditBefore and creditAfter go through the same
    // reader without it, as a credit of 0 is normal.
    if (p.amountMinor == 0) {
        setError(error, keys::amountMinor, "must be above 0");
        return std::nullopt;
    }
    if (!readText(map, keys::currency, p.currency, error) ||
        !readDay(map, keys::paidOn, p.paidOn, error) ||
        !readText(map, keys::method, p.method, error) ||
        !readTextOrEmpty(map, keys::reference, p.reference, error) ||
        !readTextOrEmpty(map, keys::note, p.note, error) ||
        !readText(map, keys::receiptNumber, p.receiptNumber, error) ||
        !readDay(map, keys::renewalBefore, p.renewalBefore, error) ||
        !readDay(map, keys::renewalAfter, p.renewalAfter, error) ||
        !readMinor(map, keys::creditBefore, p.creditBefore, error) ||
        !readMinor(map, keys::creditAfter, p.creditAfter, error) ||
        !readFlag(map, keys::voided, p.voided, error) ||
        !readTextOrEmpty(map, keys::voidReason, p.voidReason, error) ||
        !readText(map, keys::createdAt, p.createdAt, error) ||
        !readTextOrEmpty(map, keys::lesseeName, p.lesseeName, error) ||
        !readTextOrEmpty(map, keys::unitInfo, p.unitInfo, error) ||
        !readTextOrEmpty(map, keys::propertyName, p.propertyName, error) ||
        !readTextOrEmpty(map, keys::propertyAddress, p.propertyAddress, error))
        return std::nullopt;
    // A payment never moves the renewal date back.
    if (p.renewalAfter < p.renewalBefore) {
        // Equal days pass: such a payment only added credit, and movedRenewal() is false for it.
        setError(error, keys::renewalAfter, "is before \"renewal_before\"");
        return std::nullopt;
    }
    return p;
}

std::optional<QList<Payment>> paymentsFromList(const Json& list, QString* error)
{
    if (!list.is_array()) {
        if (error)
            *error = QStringLiteral("the payment list is not a JSON array");
        return std::nullopt;
    }
    QList<Payment> payments;
    // An empty array is valid and gives an empty list, which callers can tell from the
    // std::nullopt of a failure.
    payments.reserve(static_cast<qsizetype>(list.size()));
    // Kept apart from *error so that the element's position can be put in front, and so that
    // fromMap has a target even when the caller passed no error.
    QString reason;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto payment = Payment::fromMap(list[i], &reason);
        if (!payment) {
            // Positions count from 0, so a fault in the second element reads "payment 1: ...".
            if (error)
                *error = QStringLiteral("payment %1: %2").arg(i).arg(reason);
            return std::nullopt;
        }
        payments.push_back(std::move(*payment));
    }
    return payments;
}
