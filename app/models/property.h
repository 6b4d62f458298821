#pragma once

#include "json.h"

#include <QList>
#include <QString>
#include <optional>

// A property of the signed-in landlord, as one "get_properties" reply object describes it.
// A read-only snapshot: the list is fetched again after every change.
struct Property
{
    QString id; // the text null when the reply object had no "id"; later requests send it as is
    QString propertyType;
    QString propertyName;
    QString renewalPeriod;
    double renewalAmount = 0.0;
    QString address;

    // Failure is a value: std::nullopt, with the reason (naming the key) in *error when given.
    // Never throws, never gives a partial record.
    [[nodiscard]] static std::optional<Property> fromMap(const Json& map, QString* error = nullptr);
};

// Converts a reply's "properties" value: it must be an array of objects that all convert.
// On failure *error names the element and the key.
[[nodiscard]] std::optional<QList<Property>> propertiesFromList(const Json& list,
                                                                QString* error = nullptr);
