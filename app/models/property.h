#pragma once

#include "json.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

// A property of the signed-in landlord, as one "get_properties" reply object describes it.
// A read-only snapshot: the list is fetched again after every change. A gadget, so that a screen
// hands it to the next one as it is (a typed navigation argument) and views can read its fields.
struct Property
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString propertyType MEMBER propertyType)
    Q_PROPERTY(QString propertyName MEMBER propertyName)
    Q_PROPERTY(QString renewalPeriod MEMBER renewalPeriod)
    Q_PROPERTY(double renewalAmount MEMBER renewalAmount)
    Q_PROPERTY(QString address MEMBER address)

public:
    QString id; // the text null when the reply object had no "id"; later requests send it as is
    QString propertyType;
    QString propertyName;
    QString renewalPeriod;
    double renewalAmount = 0.0;
    QString address;
    // The rent ledger's figures, from servers that keep one (absent: unknown). Minor units.
    std::optional<qint64> collectedThisMonthMinor; // payments dated in the month of `today`
    std::optional<qint64> arrearsMinor;            // owed by all its lessees on `today`
    // Its lessees, and how many of them are overdue or due within 7 days of `today` (absent:
    // a server that does not count them).
    std::optional<qint64> lesseeCount;
    std::optional<qint64> overdueCount;
    std::optional<qint64> dueSoonCount;

    // Failure is a value: std::nullopt, with the reason (naming the key) in *error when given.
    // Never throws, never gives a partial record.
    [[nodiscard]] static std::optional<Property> fromMap(const Json& map, QString* error = nullptr);

    friend bool operator==(const Property&, const Property&) = default;
};
Q_DECLARE_METATYPE(Property)

// Converts a reply's "properties" value: it must be an array of objects that all convert.
// On failure *error names the element and the key.
[[nodiscard]] std::optional<QList<Property>> propertiesFromList(const Json& list,
                                                                QString* error = nullptr);
