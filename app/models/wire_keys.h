/*
 * Spells the protocol's strings once, as compile-time constants, so a mistyped constant fails to
 * compile where a mistyped literal would fail only at run time. The three namespaces let one name
 * serve twice: endpoints::payments is "payments.php", keys::payments is "payments". A constant can
 * be renamed within the program alone, but a changed value changes what goes over the wire and has
 * to match the other side.
 */
#pragma once

// Names on the wire: endpoints, actions and the members of requests and reply objects.
namespace endpoints {
// Bare script names without host or leading slash, so each has to be joined to a base address
// before it can be requested.
inline constexpr const char* auth = "auth.php";
inline constexpr const char* properties = "properties.php";
inline constexpr const char* lessees = "lessees.php";
inline constexpr const char* payments = "payments.php";
} // namespace endpoints

namespace actions {
// Each value is its constant's name in snake case: updateUser becomes "update_user". Nothing here
// ties an action to an endpoint, so the caller has to pair them.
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
inline constexpr const char* recordPayment = "record_payment";
inline constexpr const char* getPayments = "get_payments";
inline constexpr const char* voidPayment = "void_payment";
inline constexpr const char* getPortfolioSummary = "get_portfolio_summary";
inline constexpr const char* getAttentionList = "get_attention_list";
inline constexpr const char* importLessees = "import_lessees";
inline constexpr const char* importProperties = "import_properties";
inline constexpr const char* undoImport = "undo_import";
} // namespace actions

namespace keys {
// These are plain char pointers: == between two of them compares addresses, not text. Compare
// through a string type such as QLatin1String.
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
// The rent ledger: money in integer minor units, days as "yyyy-MM-dd".
inline constexpr const char* today = "today";
// An amount needs its currency to be read: 1,800.00 in a currency with two decimals travels as
// 180000, in one without decimals 1,800 stays 1800.
inline constexpr const char* creditMinor = "credit_minor";
inline constexpr const char* arrearsMinor = "arrears_minor";
inline constexpr const char* lastPaidOn = "last_paid_on";
inline constexpr const char* anchorDay = "anchor_day";
inline constexpr const char* collectedThisMonthMinor = "collected_this_month_minor";
inline constexpr const char* payments = "payments";
inline constexpr const char* payment = "payment";
inline constexpr const char* lessee = "lessee";
inline constexpr const char* paymentId = "payment_id";
inline constexpr const char* amountMinor = "amount_minor";
inline constexpr const char* paidOn = "paid_on";
inline constexpr const char* method = "method";
inline constexpr const char* reference = "reference";
inline constexpr const char* requestId = "request_id";
inline constexpr const char* receiptNumber = "receipt_number";
inline constexpr const char* renewalBefore = "renewal_before";
inline constexpr const char* renewalAfter = "renewal_after";
inline constexpr const char* creditBefore = "credit_before";
inline constexpr const char* creditAfter = "credit_after";
inline constexpr const char* voided = "voided";
// void_reason and reason are separate members; both are plain strings, so swapping them still
// compiles.
inline constexpr const char* voidReason = "void_reason";
inline constexpr const char* reason = "reason";
inline constexpr const char* from = "from";
inline constexpr const char* to = "to";
inline constexpr const char* lesseeName = "lessee_name";
inline constexpr const char* propertyAddress = "property_address";
// The portfolio: counts per property in "get_properties", the summary, the attention list.
inline constexpr const char* lesseeCount = "lessee_count";
inline constexpr const char* overdueCount = "overdue_count";
inline constexpr const char* dueSoonCount = "due_soon_count";
// The bare names and the _count names above are different members, so overdue cannot stand in for
// overdue_count when reading an object.
inline constexpr const char* overdue = "overdue";
inline constexpr const char* dueSoon = "due_soon";
inline constexpr const char* expectedThisMonthMinor = "expected_this_month_minor";
inline constexpr const char* arrearsByAgeMinor = "arrears_by_age_minor";
// Signed: -3 reads as "3 days overdue", 0 as "Due now" and 4 as "4 days left".
inline constexpr const char* daysLeft = "days_left";
inline constexpr const char* limit = "limit";
// Paging runs on a mark, not a page number: the next_after of one reply is sent as after to get
// the following page, and an empty mark ends the attention list.
inline constexpr const char* after = "after";
inline constexpr const char* nextAfter = "next_after";
// The CSV import (docs/import.md §5).
inline constexpr const char* row = "row";
inline constexpr const char* field = "field";
inline constexpr const char* onDuplicate = "on_duplicate";
inline constexpr const char* batchId = "batch_id";
inline constexpr const char* imported = "imported";
inline constexpr const char* updated = "updated";
inline constexpr const char* skipped = "skipped";
inline constexpr const char* propertiesCreated = "properties_created";
} // namespace keys
