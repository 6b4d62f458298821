#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace domivo::server {

// Appends JSON straight into a string: replies are written in one pass with no document tree.
// Numbers follow what the client expects: integers as integers, doubles in their shortest
// round-trip form with ".0" on whole values (1500.0).
class JsonWriter
{
public:
    explicit JsonWriter(std::string& out)
        : m_out(out)
    {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(std::int64_t number);
    void value(double number);
    void value(bool flag);

    template <typename T> void member(std::string_view name, const T& v)
    {
        key(name);
        value(v);
    }

private:
    void separate();

    std::string& m_out;
    bool m_needComma = false;
    bool m_afterKey = false;
};

// The whole body of a failure reply: {"success":false,"message":"..."}.
std::string failureBody(std::string_view message);

} // namespace domivo::server
