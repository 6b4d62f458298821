/*
 * Flattens properties and their lessees into the rows that the CSV writer takes. rows() puts
 * headers() first, then sets a property's six cells before the nine of each lessee, so headings
 * and cells must keep the same order and total fifteen. Text from the records goes through user(),
 * headings and computed values through ours(), which decides whether the writer guards them
 * against formulas. suggestedFileName() also serves tables with another stem.
 */
#include "lessee_table.h"

#include "models/lessee_status.h"
#include "models/money.h"

#include <QFileInfo>

namespace lesseetable {
namespace {

// Fills up the row of a property without lessees; it must equal the number of cells that rows()
// adds per lessee, or that row falls short of the header.
constexpr int kLesseeColumns = 9; // name to status
// Long enough to tell properties apart, short of any file system's name limit.
constexpr qsizetype kMaxNamePart = 60;

csv::Cell user(const QString& text)
{
    return {text, true};
}

// Left unguarded, since a value such as -5 would otherwise be written as '-5 and read as text.
csv::Cell ours(const QString& text)
{
    return {text, false};
}

// The calendar day the lessee screens show for a stored date (its own date fields).
QString day(const QDateTime& date)
{
    return date.isValid() ? date.date().toString(Qt::ISODate) : QString();
}

// A run of other characters turns into one hyphen between words and vanishes at either end: `
// Harbour / View!` gives `Harbour-View`. The length is tested after each character, so a hyphen
// and a letter added at 59 give 61.
QString safeNamePart(const QString& name)
{
    QString out;
    bool gap = false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            if (gap && !out.isEmpty())
                out += u'-';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
        if (out.size() >= kMaxNamePart)
            break;
    }
    return out;
}

} // namespace

QStringList headers()
{
    return {QStringLiteral("Property"),       QStringLiteral("Type"),
            QStringLiteral("Address"),        QStringLiteral("Renewal period"),
            QStringLiteral("Renewal amount"), QStringLiteral("Currency"),
            QStringLiteral("Lessee"),         QStringLiteral("Occupation"),
            QStringLiteral("Phone"),          QStringLiteral("E-mail"),
            QStringLiteral("Unit"),           QStringLiteral("Rent start date"),
            QStringLiteral("Renewal date"),   QStringLiteral("Days left"),
            QStringLiteral("Status")};
}

QList<csv::Row> rows(const QList<PortfolioLoader::Entry>& portfolio, const QString& currencyCode,
                     const QDateTime& now)
{
    const QDateTime utcNow = now.toUTC(); // converted once, not per lessee
    QList<csv::Row> out;
    // Room for the header, each lessee and one row per property; properties with lessees need no
    // row of their own, so this is an upper bound.
    out.reserve(1 + lesseeCount(portfolio) + portfolio.size());
    csv::Row header;
    for (const QString& h : headers())
        header << ours(h);
    out << header;
    for (const auto& [property, lessees] : portfolio) {
        const csv::Row propertyCells{user(property.propertyName),
                                     user(property.propertyType),
                                     user(property.address),
                                     user(property.renewalPeriod),
                                     ours(money::plainTwoDecimals(property.renewalAmount)),
                                     user(currencyCode)};
        if (lessees.isEmpty()) {
            csv::Row row = propertyCells;
            for (int i = 0; i < kLesseeColumns; ++i)
                row << ours(QString());
            out << row;
            continue;
        }
        for (const Lessee& l : lessees) {
            csv::Row row = propertyCells;
            row << user(l.name) << user(l.occupation.value_or(QString())) << user(l.phone)
                << user(l.email.value_or(QString())) << user(l.unitInfo) << ours(day(l.rentDueDate))
                << ours(day(l.renewalDate)) << ours(QString::number(l.getRenewalStatus(utcNow)))
                << ours(lesseestatus::text(l.getRentStatus(utcNow)));
            out << row;
        }
    }
    return out;
}

int lesseeCount(const QList<PortfolioLoader::Entry>& portfolio)
{
    int count = 0;
    for (const auto& entry : portfolio)
        count += int(entry.lessees.size());
    return count;
}

QString suggestedFileName(const QDate& day, const QString& propertyName, const QString& stem)
{
    const QString part = safeNamePart(propertyName);
    const QString date = day.toString(Qt::ISODate);
    // A name without letters or digits leaves no part, and the shorter pattern then avoids a
    // double hyphen.
    return part.isEmpty() ? QStringLiteral("%1-%2.csv").arg(stem, date)
                          : QStringLiteral("%1-%2-%3.csv").arg(stem, part, date);
}

} // namespace lesseetable
