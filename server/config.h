#pragma once

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace domivo::server {

struct Config
{
    std::string host = "127.0.0.1";
    std::uint16_t port = 8787;
    std::string db; // sqlite:PATH or postgresql://...
    int workers = 0;
    std::chrono::seconds dbConnectTimeout{5}; // PostgreSQL: to open a connection
    std::chrono::seconds dbQueryTimeout{10};  // PostgreSQL: for each statement
    std::string tlsCert;
    std::string tlsKey;
    std::vector<std::string> allowHosts; // --allow-host, repeatable
    int signupsPerHour = 10;             // per client address; 0: no limit
    std::size_t replyCacheMiB = 64;      // replies kept by book version; 0: none
    std::string clientIpHeader;          // the header a local reverse proxy names the client in
    std::string portFile; // --publish-port: $XDG_RUNTIME_DIR/domivo/server-port, else empty
    bool help = false;
};

using Env = std::function<const char*(const char*)>;

// Returns the configuration or a one-line reason why it is unusable. Does not touch the disk
// beyond what the default database location needs.
std::variant<Config, std::string> parseArgs(const std::vector<std::string>& args, const Env& env);

std::string usage();

// The cores this process may run on (its affinity mask), at least 1.
int usableCores();

// The address a --listen host stands for: an IP address as written, or 127.0.0.1 for "localhost".
std::optional<boost::asio::ip::address> listenAddress(const std::string& host);

} // namespace domivo::server
