#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace domivo::server {

// The parameters of one PostgreSQL statement, passed as text except blobs (binary), so nothing is
// ever spliced into SQL. Holds as many as the call adds: there is no fixed capacity to outgrow.
class PgParams
{
public:
    PgParams() { m_storage.reserve(12); }

    void text(std::string_view v) { add(v, 0); }
    void blob(std::string_view v) { add(v, 1); }
    void integer(std::int64_t v) { text(std::to_string(v)); }
    void real(double v)
    {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        text(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }

    [[nodiscard]] int count() const { return static_cast<int>(m_storage.size()); }
    // The arrays libpq reads; valid until the next parameter is added. Lengths and formats are
    // kept as parameters come, so the order in which a call's arguments are evaluated is free.
    const char* const* values()
    {
        m_values.clear();
        for (const auto& s : m_storage) {
            m_values.push_back(s.c_str());
        }
        return m_values.data();
    }
    [[nodiscard]] const int* lengths() const { return m_lengths.data(); }
    [[nodiscard]] const int* formats() const { return m_formats.data(); }

private:
    void add(std::string_view v, int format)
    {
        m_storage.emplace_back(v);
        m_lengths.push_back(static_cast<int>(v.size()));
        m_formats.push_back(format);
    }

    std::vector<std::string> m_storage;
    std::vector<const char*> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

} // namespace domivo::server
