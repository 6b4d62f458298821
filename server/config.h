#pragma once

#include <cstdint>
#include <functional>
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
    std::string tlsCert;
    std::string tlsKey;
    bool help = false;
};

using Env = std::function<const char*(const char*)>;

// Returns the configuration or a one-line reason why it is unusable. Does not touch the disk
// beyond what the default database location needs.
std::variant<Config, std::string> parseArgs(const std::vector<std::string>& args, const Env& env);

std::string usage();

} // namespace domivo::server
