/*
 * Lists the property types and renewal periods in a fixed order, and picks a type's symbol by
 * exact, case-sensitive match.
 */
#include "property_vocabulary.h"

namespace vocabulary {

QStringList propertyTypes()
{
    return {QLatin1String(house), QLatin1String(apartment), QLatin1String(vehicle)};
}

QStringList renewalPeriods()
{
    return {QLatin1String(daily), QLatin1String(monthly), QLatin1String(quarterly),
            QLatin1String(yearly)};
}

QString typeSymbol(const QString& propertyType)
{
    if (propertyType == QLatin1String(apartment))
        return QStringLiteral("\U0001F3E2");
    if (propertyType == QLatin1String(vehicle))
        return QStringLiteral("\U0001F697");
    // A house and any unrecognised type share this symbol, so the result is never empty.
    return QStringLiteral("\U0001F3E0");
}

bool isVehicle(const QString& propertyType)
{
    return propertyType == QLatin1String(vehicle);
}

} // namespace vocabulary
