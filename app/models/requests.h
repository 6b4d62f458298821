#pragma once

#include "json.h"

#include <QString>
#include <optional>

// The bodies of the requests several callers send, built in one place.
namespace requests {

// The landlord's property list. Without an address the server answers its own error (the
// caller's signed-out case stays the server's to word).
[[nodiscard]] Json getProperties(const std::optional<QString>& userEmail);
// The lessees of one property.
[[nodiscard]] Json getLessees(const QString& propertyId);

} // namespace requests
