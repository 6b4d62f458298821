#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace domivo::server {

// One line per request: time, method, path, action, status, duration. Never a body, header
// value, password or token; the path is cut short and stripped of anything unprintable.
class RequestLog
{
public:
    using Sink = std::function<void(std::string_view line)>;

    // Writes to standard error, each line with one write() so lines from threads never mix.
    RequestLog();
    explicit RequestLog(Sink sink);

    void request(std::string_view method, std::string_view target, std::string_view action,
                 unsigned status, std::chrono::steady_clock::duration duration) const;
    void message(std::string_view text) const;

private:
    Sink m_sink;
};

} // namespace domivo::server
