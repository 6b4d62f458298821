#pragma once

#include "json.h"
#include "lessee.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The whole portfolio on one day, as a "get_portfolio_summary" reply gives it: what the home
// page's band shows. Counts are lessees; money is in minor units of the landlord's currency.
struct PortfolioSummary
{
    qint64 properties = 0;
    qint64 lessees = 0;
    qint64 overdue = 0; // renewal on or before `today`
    qint64 dueSoon = 0; // renewal within the next 7 days
    qint64 collectedThisMonthMinor = 0;
    qint64 expectedThisMonthMinor = 0; // the period amounts of renewals in this month
    qint64 arrearsMinor = 0;
    // Arrears by how long they have been owed: 1-30, 31-60 and over 60 days.
    std::array<qint64, 3> arrearsByAgeMinor{};
    qint64 creditMinor = 0;
    QString currency; // empty when the reply names none: the caller's own currency then

    // The reply's members (besides "success"); std::nullopt with the reason (naming the key)
    // when one is missing or breaks its rule.
    [[nodiscard]] static std::optional<PortfolioSummary> fromReply(const Json& reply,
                                                                   QString* error = nullptr);

    // Collected against expected, in whole percent rounded half up; std::nullopt when nothing
    // is expected this month (a rate of nothing means nothing). May exceed 100 (rent paid early).
    [[nodiscard]] std::optional<qint64> collectionRatePercent() const;

    friend bool operator==(const PortfolioSummary&, const PortfolioSummary&) = default;
};

// One lessee of the attention list ("get_attention_list"): the lessee record as "get_lessees"
// gives it, with its property's name, the days left to its renewal (negative when overdue) and
// what it owes. The server orders the list, most urgent first.
struct AttentionLessee
{
    Lessee lessee;
    QString propertyName;
    qint64 daysLeft = 0;
    qint64 arrearsMinor = 0;

    [[nodiscard]] static std::optional<AttentionLessee> fromMap(const Json& map,
                                                                QString* error = nullptr);

    // Days left as the server counts them on the landlord's day, which is how the cards count
    // them during that day (whole days from now, truncated): a renewal D days ahead leaves D - 1
    // for D of 1 or more, and D otherwise.
    [[nodiscard]] static qint64 daysLeftOn(const QDate& today, const QDate& renewal);

    friend bool operator==(const AttentionLessee&, const AttentionLessee&) = default;
};
