/*
 * Builds each log entry as one complete line and hands it to the sink in a single call, by default
 * a writer to standard error. Request fields pass through appendPrintable, which keeps them from
 * breaking the line or shifting its columns; the text given to message() is appended unchanged.
 */
#include "http/request_log.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace domivo::server {
namespace {

// write() may take only part of the line, so the loop goes on with the rest. On an error the
// remainder is dropped silently: logging never fails a request.
void writeStderr(std::string_view line)
{
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void appendTime(std::string& line)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    line.append(buf, std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ ", &tm));
}

// An empty field becomes '-' and a space becomes '?', so the number of space-separated columns
// stays fixed. `max` counts bytes of the input; "..." comes on top of it.
void appendPrintable(std::string& line, std::string_view text, std::size_t max)
{
    if (text.empty()) {
        line += '-';
        return;
    }
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        const char c = text[i];
        line += (c > 0x20 && c < 0x7F) ? c : '?';
    }
    if (text.size() > max) {
        line += "...";
    }
}

} // namespace

RequestLog::RequestLog()
    : m_sink(writeStderr)
{}

RequestLog::RequestLog(Sink sink)
    : m_sink(std::move(sink))
{}

void RequestLog::request(std::string_view method, std::string_view target, std::string_view action,
                         unsigned status, std::chrono::steady_clock::duration duration) const
{
    std::string line;
    line.reserve(160);
    appendTime(line);
    appendPrintable(line, method, 16);
    line += ' ';
    // The query string may carry anything; only the path is logged.
    appendPrintable(line, target.substr(0, target.find('?')), 120);
    line += ' ';
    appendPrintable(line, action, 32);
    char buf[48];
    const double ms = std::chrono::duration<double, std::milli>(duration).count();
    line.append(
        buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, " %u %.3fms\n", status, ms)));
    m_sink(line);
}

void RequestLog::message(std::string_view text) const
{
    std::string line;
    appendTime(line);
    line += text;
    line += '\n';
    m_sink(line);
}

} // namespace domivo::server
