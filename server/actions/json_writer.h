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

    // Opens room for one more element of the current array and hands out the string to fill.
    std::string& element();

private:
    void separate();

    std::string& m_out;
    bool m_needComma = false;
    bool m_afterKey = false;
};

// One object of a list reply, written through a raw cursor into room reserved once: list rows are
// the hot path, and per-member string bookkeeping would cost more than copying the data.
class RowWriter
{
public:
    // `valueBytes`: the total size of the string values to come; `members`: how many members.
    RowWriter(JsonWriter& list, std::size_t valueBytes, std::size_t members);
    void member(std::string_view name, std::string_view text);
    void member(std::string_view name, std::int64_t number);
    void member(std::string_view name, double number);
    // Closes the object and gives back the room not used.
    void finish();

private:
    void key(std::string_view name);

    std::string& m_out;
    char* m_p = nullptr;
    bool m_first = true;
};

// The whole body of a failure reply: {"success":false,"message":"..."}.
std::string failureBody(std::string_view message);

} // namespace domivo::server
