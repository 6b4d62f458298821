/*
 * Builds a canned property-list reply as JSON text, with numbered entries that are otherwise
 * alike.
 */
#include "reply_fixtures.h"

#include "models/json.h"

#include <string>

QByteArray replies::properties(int count)
{
    // Starting from an explicit array keeps a count of zero as [] in the reply; a default Json
    // would be written as null.
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", std::to_string(i)},
                        {"user_email", "a@example.com"},
                        {"property_type", "House"},
                        {"property_name", "House " + std::to_string(i)},
                        {"renewal_period", "Monthly"},
                        {"renewal_amount", 100},
                        {"address", "Street"},
                        {"created_at", "2027-01-05 09:00:00"}});
    return QByteArray::fromStdString(Json{{"success", true}, {"properties", list}}.dump());
}
