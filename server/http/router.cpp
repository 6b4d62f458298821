/*
 * Decides three things about a request from its text and peer address alone: what serves its path,
 * whether its Host header is acceptable, and under which key its client is counted. Nothing here
 * does I/O, and a HostCheck does not change once built, so threads can share one.
 */
#include "http/router.h"

#include <algorithm>
#include <charconv>

namespace domivo::server {

Target resolveTarget(std::string_view target)
{
    // Without a '?' the position is npos, and substr then takes the whole target.
    const auto query = target.find('?');
    const auto path = target.substr(0, query);
    if (path == "/domivo/zelto/auth.php") {
        return Target::Auth;
    }
    if (path == "/domivo/zelto/properties.php") {
        return Target::Properties;
    }
    if (path == "/domivo/zelto/lessees.php") {
        return Target::Lessees;
    }
    if (path == "/domivo/zelto/payments.php") {
        return Target::Payments;
    }
    if (path == "/domivo/contact.html") {
        return Target::Contact;
    }
    return Target::Unknown;
}

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return out;
}

} // namespace

HostCheck::HostCheck(std::string boundAddress, std::uint16_t port,
                     std::vector<std::string> extraNames)
    : m_names{"127.0.0.1", "[::1]", "localhost", lower(boundAddress)}
    , m_port(port)
{
    for (const auto& name : extraNames) {
        m_extraNames.push_back(lower(name));
    }
}

bool HostCheck::allows(std::string_view host) const
{
    // host = name [ ":" port ], the name an IPv6 literal in brackets or a name without colons.
    std::string_view name = host;
    std::string_view port;
    bool hasPort = false;
    // In a bracketed name the search starts at the ']', past the address's own colons:
    // "[::1]:8787" gives "[::1]" and "8787". With no closing bracket no colon is found, and the
    // whole text is taken as the name.
    const auto colon = host.starts_with('[') ? host.find(':', host.find(']')) : host.find(':');
    if (colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        hasPort = true;
    }
    if (name.empty()) {
        return false;
    }
    const std::string key = lower(name);
    // Tested before the built-in names because these pass with any port, which is not even parsed.
    if (std::find(m_extraNames.begin(), m_extraNames.end(), key) != m_extraNames.end()) {
        return true;
    }
    if (std::find(m_names.begin(), m_names.end(), key) == m_names.end()) {
        return false;
    }
    if (!hasPort) {
        return m_port == 80;
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The port must be digits to its end, so "8787x" and a bare trailing colon fail; the length
    // limit also refuses zero-padded forms such as "008787".
    return ec == std::errc{} && end == port.data() + port.size() && !port.empty() &&
           port.size() <= 5 && value == m_port;
}

std::string clientAddressKey(const boost::asio::ip::address& peer, std::string_view forwarded)
{
    namespace ip = boost::asio::ip;
    ip::address client = peer;
    while (!forwarded.empty() && (forwarded.front() == ' ' || forwarded.front() == '\t')) {
        forwarded.remove_prefix(1);
    }
    while (!forwarded.empty() && (forwarded.back() == ' ' || forwarded.back() == '\t')) {
        forwarded.remove_suffix(1);
    }
    // A header that does not parse as an address is ignored, and the client is counted under the
    // loopback peer.
    if (peer.is_loopback() && !forwarded.empty()) {
        boost::system::error_code ec;
        const auto named = ip::make_address(std::string(forwarded), ec);
        if (!ec) {
            client = named;
        }
    }
    if (client.is_v4()) {
        return client.to_string();
    }
    const auto v6 = client.to_v6();
    if (v6.is_v4_mapped()) {
        return ip::make_address_v4(ip::v4_mapped, v6).to_string();
    }
    auto bytes = v6.to_bytes();
    // Clears the lower 64 bits: 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return ip::address_v6(bytes).to_string() + "/64";
}

} // namespace domivo::server
