#pragma once

#include "csv_writer.h"
#include "services/portfolio_loader.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The rent book as a table for the accountant: one row per lessee with its property's columns
// repeated, and a property without lessees as one row with the lessee columns empty.
namespace lesseetable {

[[nodiscard]] QStringList headers();

// Header row first. Days left and status all from one `now`; dates as yyyy-MM-dd of the day the
// lessee screens show; the status in the words of the lessee card.
[[nodiscard]] QList<csv::Row> rows(const QList<PortfolioLoader::Entry>& portfolio,
                                   const QString& currencyCode, const QDateTime& now);

[[nodiscard]] int lesseeCount(const QList<PortfolioLoader::Entry>& portfolio);

// "domivo-2026-12-16.csv", or with a property's name made safe for a file name:
// "domivo-Harbour-View-2026-12-16.csv". Other tables name their own stem ("domivo-payments").
[[nodiscard]] QString suggestedFileName(const QDate& day, const QString& propertyName = {},
                                        const QString& stem = QStringLiteral("domivo"));

} // namespace lesseetable
