#pragma once

#include <string_view>

namespace domivo::server {

enum class Target { Auth, Properties, Lessees, Contact, Unknown };

// Maps a request target (path with an optional query) to what serves it. Paths match exactly:
// no decoding, no dot segments, no trailing slash variants.
Target resolveTarget(std::string_view target);

// The support page, compiled into the binary.
std::string_view contactPage();

} // namespace domivo::server
