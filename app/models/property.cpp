#include "property.h"

#include "decimal_text.h"
#include "record_fields.h"
#include "record_list.h"
#include "wire_keys.h"

using namespace recordfields;

std::optional<Property> Property::fromMap(const Json& map, QString* error)
{
    if (!map.is_object()) {
        if (error)
            *error = QStringLiteral("a property must be a JSON object");
        return std::nullopt;
    }
    // Keys are checked in the order below; the first failure stops the conversion.
    Property p;
    p.id = textFormOf(map, keys::id);

    QString userEmail;
    if (!readText(map, keys::userEmail, userEmail, error))
        return std::nullopt;
    if (!readText(map, keys::propertyType, p.propertyType, error) ||
        !readText(map, keys::propertyName, p.propertyName, error) ||
        !readText(map, keys::renewalPeriod, p.renewalPeriod, error))
        return std::nullopt;

    // The amount is read from its text form, so a JSON number and a text holding a decimal
    // number are both accepted; absent or null gives the text null, which does not parse.
    const Json* amount = member(map, keys::renewalAmount);
    std::optional<double> value;
    if (amount && amount->is_number())
        value = amount->get<double>(); // the same double its shortest text form reads back to
    else if (amount && amount->is_string())
        value = decimaltext::parseNumber(textForm(*amount));
    if (!value) {
        setError(error, keys::renewalAmount, "is not a decimal number");
        return std::nullopt;
    }
    p.renewalAmount = *value;

    std::optional<QString> address;
    if (!readOptionalText(map, keys::address, address, error))
        return std::nullopt;
    p.address = address.value_or(QString());

    // "property_id" is not read: the identifier is always "id".

    if (!checkDate(map, keys::createdAt, error))
        return std::nullopt;
    if (!readOptionalMinor(map, keys::collectedThisMonthMinor, p.collectedThisMonthMinor, error) ||
        !readOptionalMinor(map, keys::arrearsMinor, p.arrearsMinor, error))
        return std::nullopt;
    if (!readOptionalCount(map, keys::lesseeCount, p.lesseeCount, error) ||
        !readOptionalCount(map, keys::overdueCount, p.overdueCount, error) ||
        !readOptionalCount(map, keys::dueSoonCount, p.dueSoonCount, error))
        return std::nullopt;
    return p;
}

std::optional<QList<Property>> propertiesFromList(const Json& list, QString* error)
{
    return recordsFromList<Property>(list, error);
}
