#pragma once

#include <QString>
#include <QStringList>

// The words of a property that every screen shares: the three types, the four renewal periods
// and the symbol that stands for a type on cards, tiles and headers.
namespace vocabulary {

inline constexpr const char* house = "House";
inline constexpr const char* apartment = "Apartment";
inline constexpr const char* vehicle = "Vehicle";

inline constexpr const char* daily = "Daily";
inline constexpr const char* monthly = "Monthly";
inline constexpr const char* quarterly = "Quarterly";
inline constexpr const char* yearly = "Yearly";

// In the order the forms offer them.
[[nodiscard]] QStringList propertyTypes();
[[nodiscard]] QStringList renewalPeriods();

// 🏢 for "Apartment", 🚗 for "Vehicle", 🏠 for "House" and for any type the program does not
// know (a record may carry one the server added later).
[[nodiscard]] QString typeSymbol(const QString& propertyType);

[[nodiscard]] bool isVehicle(const QString& propertyType);

} // namespace vocabulary
