#pragma once

#include "models/payment.h"
#include "models/property.h"

#include <QString>
#include <optional>

// A payment's receipt as a one-page PDF (QPdfWriter and QTextDocument: no printer, no window).
// Titled "Rent receipt" when the payment moved the renewal date, "Part-payment receipt" when it
// only added credit; a voided payment's receipt keeps its number with VOID across the page.
// Every text from the rent book is escaped: names and references are shown as typed, never read
// as markup.
namespace receipt {

struct Content
{
    Payment payment;
    QString landlordName; // the one who received it: the signed-in landlord
    QString lesseeName;
    QString propertyName;
    QString address;
    QString unit;
    QString currencyCode;
    // What the lessee owed on the day paid, after this payment; unknown without the rent terms.
    std::optional<qint64> arrearsAfter;
};

// A payment's receipt: the payment's own copies of the names where it carries them (they outlive
// a renamed or deleted lessee), else the records'.
[[nodiscard]] Content contentFor(const Payment& payment, const QString& lesseeName,
                                 const QString& unit, const Property& property,
                                 const QString& landlordName, const QString& currencyCode,
                                 std::optional<qint64> arrearsAfter);

// Where a receipt is saved unless the landlord says otherwise: the documents folder.
[[nodiscard]] QString suggestedPath(const Payment& payment);

[[nodiscard]] QString title(const Payment& payment);
// The receipt as rich text (what the PDF shows).
[[nodiscard]] QString html(const Content& content);
// "Receipt R-2026-000123.pdf": only letters, digits, "-" and "_" of the number are kept.
[[nodiscard]] QString suggestedFileName(const Payment& payment);
// Writes the PDF to `path` atomically (a failed write leaves what was there); false with the
// reason in *error.
[[nodiscard]] bool writePdf(const Content& content, const QString& path, QString* error);

} // namespace receipt
