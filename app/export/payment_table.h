#pragma once

#include "csv_writer.h"
#include "models/payment.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <optional>

// Recorded payments as a table for the accountant: one row per payment, voided ones included and
// marked, so that the file adds up with the receipts that were handed out.
namespace paymenttable {

[[nodiscard]] QStringList headers();

struct Range
{
    std::optional<QDate> from; // inclusive; none: from the first payment
    std::optional<QDate> to;   // inclusive; none: up to the last
    [[nodiscard]] bool contains(const QDate& day) const
    {
        return (!from || day >= *from) && (!to || day <= *to);
    }
};

// The spans the export offers, in the order the range dialog lists them.
enum class Preset { All, ThisMonth, LastMonth, ThisYear, LastYear };
[[nodiscard]] QStringList presetNames(); // "All dates", "This month", ...
// The days of a span as seen on `today` (calendar months and years, both ends inclusive).
[[nodiscard]] Range presetRange(Preset preset, const QDate& today);

// Header row first, then the payments in the range by date paid and receipt order. Amounts as
// plain decimal text from minor units (1500.00), never through a floating number; text the
// landlord typed (names, reference, note, reason) is guarded against formulas.
[[nodiscard]] QList<csv::Row> rows(QList<Payment> payments, const Range& range);

// "domivo-payments-2026-12-16.csv", or "domivo-payments-Harbour-View-2026-12-16.csv".
[[nodiscard]] QString suggestedFileName(const QDate& day, const QString& propertyName = {});

} // namespace paymenttable
