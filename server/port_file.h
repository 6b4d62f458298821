#pragma once

#include <cstdint>
#include <filesystem>

namespace domivo::server {

// Where a per-user local server tells its user's desktop program which port it took:
// $XDG_RUNTIME_DIR/domivo/server-port, one line with the port. The runtime folder belongs to the
// user alone, so on a shared computer each landlord's program finds its own landlord's server and
// no other. The program reads the same path (app/services/app_settings.cpp).
inline constexpr const char* kPortFolder = "domivo";
inline constexpr const char* kPortFileName = "server-port";

// Writes `port` to `file` atomically (a temporary file renamed over it), creating its folder with
// mode 0700 when missing. Refuses a folder that is not a directory of this user's, and makes one
// of this user's 0700. Throws std::runtime_error with a one-line reason.
void publishPort(const std::filesystem::path& file, std::uint16_t port);

// Removes `file` if it still names `port` (a newer server of the same user may have replaced it).
void withdrawPort(const std::filesystem::path& file, std::uint16_t port);

} // namespace domivo::server
