#pragma once

#include <QByteArray>

// Reply bodies for scripted servers.
namespace replies {
// A successful "get_properties" reply with `count` houses named "House 1", "House 2", ...
[[nodiscard]] QByteArray properties(int count);
} // namespace replies
