#pragma once

// Member names of the property and lessee objects in server replies.
namespace keys {
inline constexpr const char* id = "id";
inline constexpr const char* userEmail = "user_email";
inline constexpr const char* propertyType = "property_type";
inline constexpr const char* propertyName = "property_name";
inline constexpr const char* renewalPeriod = "renewal_period";
inline constexpr const char* renewalAmount = "renewal_amount";
inline constexpr const char* address = "address";
inline constexpr const char* propertyId = "property_id";
inline constexpr const char* createdAt = "created_at";
inline constexpr const char* name = "name";
inline constexpr const char* occupation = "occupation";
inline constexpr const char* phone = "phone";
inline constexpr const char* email = "email";
inline constexpr const char* unitInfo = "unit_info";
inline constexpr const char* note = "note";
inline constexpr const char* lesseeId = "lessee_id";
inline constexpr const char* rentDueDate = "rent_due_date";
inline constexpr const char* renewalDate = "renewal_date";
} // namespace keys
