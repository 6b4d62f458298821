#pragma once

// Names on the wire: endpoints, actions and the members of requests and reply objects.
namespace endpoints {
inline constexpr const char* auth = "auth.php";
inline constexpr const char* properties = "properties.php";
inline constexpr const char* lessees = "lessees.php";
} // namespace endpoints

namespace actions {
inline constexpr const char* login = "login";
inline constexpr const char* signup = "signup";
inline constexpr const char* updateUser = "update_user";
inline constexpr const char* logout = "logout";
inline constexpr const char* getProperties = "get_properties";
inline constexpr const char* addProperty = "add_property";
inline constexpr const char* getLessees = "get_lessees";
inline constexpr const char* addLessee = "add_lessee";
inline constexpr const char* updateLessee = "update_lessee";
inline constexpr const char* deleteLessee = "delete_lessee";
} // namespace actions

namespace keys {
inline constexpr const char* action = "action";
inline constexpr const char* success = "success";
inline constexpr const char* message = "message";
inline constexpr const char* password = "password";
inline constexpr const char* properties = "properties";
inline constexpr const char* lessees = "lessees";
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
inline constexpr const char* user = "user";
inline constexpr const char* token = "token";
inline constexpr const char* currency = "currency";
} // namespace keys
