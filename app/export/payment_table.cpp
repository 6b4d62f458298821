/*
 * Filters, sorts and lays out payments as rows for the CSV writer. presetRange() turns a named
 * span into two dates, and rows() keeps the payments inside a range, orders them and writes one
 * cell per heading of headers(). user() and ours() mark whether the writer guards a cell against
 * formulas, while day() and amount() turn dates and money into text.
 */
#include "payment_table.h"

#include "ledger/ledger.h"
#include "lessee_table.h"

#include <algorithm>

namespace paymenttable {
namespace {

csv::Cell user(const QString& text)
{
    return {text, true};
}

csv::Cell ours(const QString& text)
{
    return {text, false};
}

QString day(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QString amount(qint64 minor)
{
    return QString::fromStdString(ledger::minorToText(minor));
}

} // namespace

// The order has to match Preset; a new span needs a name here and a case in presetRange().
QStringList presetNames()
{
    return {QStringLiteral("All dates"), QStringLiteral("This month"), QStringLiteral("Last month"),
            QStringLiteral("This year"), QStringLiteral("Last year")};
}

// Month ends are found by stepping back a day from the first of the next month, so month lengths
// and leap years need no table. For 2026-01-15, LastMonth is 2025-12-01 to 2025-12-31 and LastYear
// 2025-01-01 to 2025-12-31.
Range presetRange(Preset preset, const QDate& today)
{
    const QDate month(today.year(), today.month(), 1);
    const QDate year(today.year(), 1, 1);
    switch (preset) {
    case Preset::All:
        return {};
    case Preset::ThisMonth:
        return {month, month.addMonths(1).addDays(-1)};
    case Preset::LastMonth:
        return {month.addMonths(-1), month.addDays(-1)};
    case Preset::ThisYear:
        return {year, QDate(today.year(), 12, 31)};
    case Preset::LastYear:
        return {year.addYears(-1), year.addDays(-1)};
    }
    // Reached only by a value outside the enum; the open range then keeps all payments.
    return {};
}

QStringList headers()
{
    return {QStringLiteral("Receipt number"), QStringLiteral("Date paid"),
            QStringLiteral("Property"),       QStringLiteral("Address"),
            QStringLiteral("Lessee"),         QStringLiteral("Unit"),
            QStringLiteral("Amount"),         QStringLiteral("Currency"),
            QStringLiteral("Method"),         QStringLiteral("Reference"),
            QStringLiteral("Note"),           QStringLiteral("Renewal before"),
            QStringLiteral("Renewal after"),  QStringLiteral("Credit after"),
            QStringLiteral("Voided"),         QStringLiteral("Void reason")};
}

// Takes the list by value, so that removing and sorting leave the caller's list alone.
QList<csv::Row> rows(QList<Payment> payments, const Range& range)
{
    payments.removeIf([&](const Payment& p) { return !range.contains(p.paidOn); });
    // The server's order within one list; a portfolio's lists are merged here.
    std::stable_sort(payments.begin(), payments.end(), [](const Payment& a, const Payment& b) {
        // Two payments of one day go by id, so 4 comes before 7 whichever list they came from.
        return a.paidOn != b.paidOn ? a.paidOn < b.paidOn : a.id < b.id;
    });
    QList<csv::Row> out;
    out.reserve(1 + payments.size());
    csv::Row header;
    for (const QString& h : headers())
        header << ours(h);
    out << header;
    for (const Payment& p : std::as_const(payments)) {
        // Must follow headers() cell for cell, sixteen in all. A voided payment keeps its amount;
        // the Voided cell marks it.
        out << csv::Row{ours(p.receiptNumber),
                        ours(day(p.paidOn)),
                        user(p.propertyName),
                        user(p.propertyAddress),
                        user(p.lesseeName),
                        user(p.unitInfo),
                        ours(amount(p.amountMinor)),
                        user(p.currency),
                        ours(p.method),
                        user(p.reference),
                        user(p.note),
                        ours(day(p.renewalBefore)),
                        ours(day(p.renewalAfter)),
                        ours(amount(p.creditAfter)),
                        ours(p.voided ? QStringLiteral("yes") : QStringLiteral("no")),
                        user(p.voidReason)};
    }
    return out;
}

QString suggestedFileName(const QDate& day, const QString& propertyName)
{
    return lesseetable::suggestedFileName(day, propertyName, QStringLiteral("domivo-payments"));
}

} // namespace paymenttable
