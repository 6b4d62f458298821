#pragma once

#include <boost/asio/ip/address.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace domivo::server {

enum class Target { Auth, Properties, Lessees, Payments, Contact, Unknown };

// Maps a request target (path with an optional query) to what serves it. Paths match exactly:
// no decoding, no dot segments, no trailing slash variants.
Target resolveTarget(std::string_view target);

// Which Host headers a plain-HTTP listener on loopback answers. A web page in the user's browser
// can point a name of its own at 127.0.0.1 (DNS rebinding) and then reach the local server as
// "same origin"; its requests still carry that name in Host, so only the loopback names with the
// listening port pass (without a port only on port 80, where clients leave it out), and the names
// an operator adds for a reverse proxy on the same host (any port).
class HostCheck
{
public:
    // `boundAddress`: the listening address as a Host header writes it ("127.0.0.2", "[::1]").
    HostCheck(std::string boundAddress, std::uint16_t port, std::vector<std::string> extraNames);
    [[nodiscard]] bool allows(std::string_view host) const;

private:
    std::vector<std::string> m_names; // lower case
    std::uint16_t m_port;
    std::vector<std::string> m_extraNames;
};

// The key the sign-up limit counts a client under: its IPv4 address, or the /64 network of an
// IPv6 address (one host commonly holds a whole /64). Behind a reverse proxy on this host every
// connection comes from loopback; then `forwarded`, the value of the header the operator named
// for it (X-Real-IP as nginx sets it), names the client. It is believed only from a loopback
// peer, so a client elsewhere cannot choose its own key.
std::string clientAddressKey(const boost::asio::ip::address& peer, std::string_view forwarded);

// The support page, compiled into the binary.
std::string_view contactPage();

} // namespace domivo::server
