/*
 * Turns the command line and a few environment variables into a Config, or into a one-line reason
 * for refusing it. parseArgs walks the arguments once and checks each value by itself. After the
 * loop it settles what depends on the whole set: the listen address, the TLS pair, the loopback
 * rule and the defaults for workers and database. The environment is reached through the env
 * callback handed in.
 */
#include "config.h"

#include "port_file.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <filesystem>
#include <sched.h>
#include <system_error>
#include <thread>

namespace domivo::server {
namespace {

// The whole text has to be the number: from_chars skips no spaces and takes no plus sign, and end
// must reach the end of the text, so "8x", " 8", "+8" and "" all fail. A number too large for long
// long is reported through ec. On failure out keeps its old value.
bool parseNumber(const std::string& text, long long min, long long max, long long& out)
{
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max) {
        return false;
    }
    out = v;
    return true;
}

// Both alternatives are strings, so only the index tells them apart: 0 holds the database URL, 1
// the reason for failing. That is why each return names its index.
std::variant<std::string, std::string> defaultDb(const Env& env)
{
    std::filesystem::path base;
    // An empty or relative path is passed over as if unset. With XDG_DATA_HOME=data and
    // HOME=/home/u the result is sqlite:/home/u/.local/share/domivo-server/domivo.db.
    if (const char* xdg = env("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = env("HOME"); home != nullptr && *home == '/') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return std::variant<std::string, std::string>(
            std::in_place_index<1>, "neither XDG_DATA_HOME nor HOME is set: give --db");
    }
    const auto dir = base / "domivo-server";
    std::error_code ec;
    // A folder that already exists is no error here, and the ec overload reports failure without
    // throwing.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return std::variant<std::string, std::string>(
            std::in_place_index<1>, "cannot create " + dir.string() + ": " + ec.message());
    }
    return std::variant<std::string, std::string>(std::in_place_index<0>,
                                                  "sqlite:" + (dir / "domivo.db").string());
}

} // namespace

int usableCores()
{
    // Not hardware_concurrency(): a server started with taskset or in a container limited to two
    // cores would otherwise run a thread pair per core of the whole machine on those two.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // Reached when the affinity mask cannot be read. hardware_concurrency may return 0 when it
    // does not know, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The defaults quoted in this text are typed out by hand. They repeat the initial values in
// Config, so the two have to be changed together.
std::string usage()
{
    return "Usage: domivo-server [options]\n"
           "  --listen HOST:PORT    address to serve on (default 127.0.0.1:8787; port 0 picks a "
           "free port)\n"
           "  --db URL              sqlite:PATH or postgresql://... (default "
           "sqlite:$XDG_DATA_HOME/domivo-server/domivo.db)\n"
           "  --workers N           request threads (default: the cores this process may run "
           "on)\n"
           "  --db-connect-timeout SECONDS\n"
           "                        PostgreSQL: longest wait to open a connection (default 5)\n"
           "  --db-query-timeout SECONDS\n"
           "                        PostgreSQL: longest wait for one statement (default 10)\n"
           "  --reply-cache-mib N   memory for replies to reads kept while the book is unchanged\n"
           "                        (default 64; 0: none kept)\n"
           "  --tls-cert FILE       PEM certificate chain; with --tls-key serves HTTPS\n"
           "  --tls-key FILE        PEM private key\n"
           "  --allow-host NAME     also answer plain HTTP requests whose Host is NAME (any "
           "port),\n"
           "                        for a reverse proxy on this host; repeatable\n"
           "  --signups-per-hour N  accounts one client address may create per hour "
           "(default 10;\n"
           "                        0: no limit)\n"
           "  --client-ip-header NAME\n"
           "                        the header in which a reverse proxy on this host names the "
           "client\n"
           "                        (X-Real-IP); for the sign-up limit\n"
           "  --publish-port        write the port listened on to "
           "$XDG_RUNTIME_DIR/domivo/server-port\n"
           "                        (for this user's desktop program; use with port 0)\n"
           "  --help                show this text\n"
           "Without TLS the server only listens on loopback addresses.\n";
}

// make_address parses literal addresses and looks up no names, so any host name except "localhost"
// gives nullopt.
std::optional<boost::asio::ip::address> listenAddress(const std::string& host)
{
    boost::system::error_code ec;
    const auto address =
        boost::asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) {
        return std::nullopt;
    }
    return address;
}

// When an option is repeated the last value wins, except for --allow-host, which adds to a list.
std::variant<Config, std::string> parseArgs(const std::vector<std::string>& args, const Env& env)
{
    Config c;
    std::string listen = "127.0.0.1:8787";
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Split at the first '=', so the value may contain more of them, as in a database URL with
        // parameters. hasValue, not an empty value, records that one was given: "--db=" does not
        // take the next argument.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Returns before the later arguments and the checks after the loop, so help is shown
        // without a usable configuration.
        if (name == "--help" || name == "-h") {
            c.help = true;
            return c;
        }
        // Handled ahead of the options below because it must not use up the argument that follows
        // it.
        if (name == "--publish-port") {
            if (hasValue) {
                return "--publish-port takes no value";
            }
            const char* runtime = env("XDG_RUNTIME_DIR");
            if (runtime == nullptr || *runtime != '/') {
                return "--publish-port needs XDG_RUNTIME_DIR (the user's runtime folder)";
            }
            c.portFile = (std::filesystem::path(runtime) / kPortFolder / kPortFileName).string();
            continue;
        }
        // Each name here needs its own branch below: the last else takes whatever is left as
        // --tls-key, so a name added only here would overwrite c.tlsKey.
        const bool known = name == "--listen" || name == "--db" || name == "--workers" ||
                           name == "--tls-cert" || name == "--tls-key" || name == "--allow-host" ||
                           name == "--signups-per-hour" || name == "--client-ip-header" ||
                           name == "--db-connect-timeout" || name == "--db-query-timeout" ||
                           name == "--reply-cache-mib";
        if (!known) {
            return "unknown option " + name + " (see --help)";
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                return name + " needs a value";
            }
            value = args[++i];
        }
        if (name == "--listen") {
            listen = value;
        } else if (name == "--db") {
            c.db = value;
        } else if (name == "--workers") {
            long long n = 0;
            // 0 is refused because Config uses it for "not given", which the end of this function
            // replaces with the core count.
            if (!parseNumber(value, 1, 256, n)) {
                return "--workers must be a whole number from 1 to 256";
            }
            c.workers = static_cast<int>(n);
        } else if (name == "--allow-host") {
            const bool plain =
                !value.empty() && std::all_of(value.begin(), value.end(), [](char ch) {
                    // The colon is left out, so "proxy:8080" is refused.
                    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                           (ch >= '0' && ch <= '9') || ch == '.' || ch == '-';
                });
            if (!plain) {
                return "--allow-host takes a host name without port (letters, digits, dots, "
                       "hyphens)";
            }
            c.allowHosts.push_back(value);
        } else if (name == "--db-connect-timeout" || name == "--db-query-timeout") {
            // One branch serves both timeouts: name goes into the message and then picks the field
            // to assign.
            long long n = 0;
            if (!parseNumber(value, 1, 3600, n)) {
                return name + " must be a whole number of seconds from 1 to 3600";
            }
            (name == "--db-connect-timeout" ? c.dbConnectTimeout : c.dbQueryTimeout) =
                std::chrono::seconds(n);
        } else if (name == "--reply-cache-mib") {
            long long n = 0;
            if (!parseNumber(value, 0, 65536, n)) {
                return "--reply-cache-mib must be a whole number from 0 to 65536";
            }
            c.replyCacheMiB = static_cast<std::size_t>(n);
        } else if (name == "--signups-per-hour") {
            long long n = 0;
            if (!parseNumber(value, 0, 1'000'000, n)) {
                return "--signups-per-hour must be a whole number from 0 to 1000000";
            }
            c.signupsPerHour = static_cast<int>(n);
        } else if (name == "--client-ip-header") {
            const bool token =
                !value.empty() && std::all_of(value.begin(), value.end(), [](char ch) {
                    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                           (ch >= '0' && ch <= '9') || ch == '-';
                });
            if (!token) {
                return "--client-ip-header takes a header name (letters, digits, hyphens)";
            }
            c.clientIpHeader = value;
        } else if (name == "--tls-cert") {
            c.tlsCert = value;
        } else {
            c.tlsKey = value;
        }
    }

    // Split at the last colon because IPv6 hosts contain colons themselves: "[::1]:8787" gives
    // "[::1]" and "8787". A bare "::1" gives host ":" and port "1", and is refused below as no
    // address.
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return "--listen must be HOST:PORT, for example 127.0.0.1:8787";
    }
    std::string host = listen.substr(0, colon);
    // Brackets only set an IPv6 host apart from its port, and make_address expects the address
    // without them. "[]" stays as it is and fails there.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    long long port = 0;
    if (!parseNumber(listen.substr(colon + 1), 0, 65535, port)) {
        return "--listen: the port must be a number from 0 to 65535";
    }
    const auto address = listenAddress(host);
    if (!address) {
        return "--listen: " + host + " is not an IP address (or localhost)";
    }
    // Kept as typed apart from the brackets: "localhost" stays a word, and listenAddress turns it
    // into an address.
    c.host = host;
    c.port = static_cast<std::uint16_t>(port);

    // True when exactly one of the two is empty. Past this check, an empty tlsCert alone means
    // there is no TLS.
    if (c.tlsCert.empty() != c.tlsKey.empty()) {
        return "--tls-cert and --tls-key must be given together";
    }
    if (c.tlsCert.empty() && !address->is_loopback()) {
        return "refusing to serve plain HTTP on " + host +
               ": give --tls-cert and --tls-key, or listen on loopback behind a TLS proxy";
    }
    if (c.workers == 0) {
        c.workers = usableCores();
    }
    // Left until last because defaultDb creates a folder: a command line refused above leaves
    // nothing on disk. An empty "--db=" gets the default too.
    if (c.db.empty()) {
        auto db = defaultDb(env);
        if (db.index() == 1) {
            return std::get<1>(db);
        }
        c.db = std::get<0>(db);
    }
    return c;
}

} // namespace domivo::server
