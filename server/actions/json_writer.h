#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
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

// Row values that are neither text nor numbers, tagged so that a string literal never turns into
// a bool.
struct JsonFlag
{
    bool value = false;
};
struct JsonNull
{
};

// One member of a list row: a name (a fixed ASCII identifier of this program) and its value.
struct RowMember
{
    enum class Kind { Text, Integer, Real, Flag, Null };
    RowMember(std::string_view n, std::string_view v)
        : name(n)
        , kind(Kind::Text)
        , text(v)
    {}
    RowMember(std::string_view n, std::int64_t v)
        : name(n)
        , kind(Kind::Integer)
        , integer(v)
    {}
    RowMember(std::string_view n, double v)
        : name(n)
        , kind(Kind::Real)
        , real(v)
    {}
    RowMember(std::string_view n, JsonFlag v)
        : name(n)
        , kind(Kind::Flag)
        , integer(v.value ? 1 : 0)
    {}
    RowMember(std::string_view n, JsonNull)
        : name(n)
        , kind(Kind::Null)
    {}
    // Text, or null when empty.
    static RowMember textOrNull(std::string_view n, std::string_view v)
    {
        return v.empty() ? RowMember(n, JsonNull{}) : RowMember(n, v);
    }

    std::string_view name;
    Kind kind;
    std::string_view text;
    std::int64_t integer = 0;
    double real = 0;
};

// Writes one object of a list reply as the next element of `list`, in one pass through a raw
// cursor: list rows are the hot path, and per-member string bookkeeping would cost more than
// copying the data. The room is worked out here from the members themselves (the most each can
// take, every string byte as a 6-byte escape), so no caller counts bytes.
void writeRow(JsonWriter& list, std::span<const RowMember> members);
inline void writeRow(JsonWriter& list, std::initializer_list<RowMember> members)
{
    writeRow(list, std::span<const RowMember>(members.begin(), members.size()));
}

// The whole body of a failure reply: {"success":false,"message":"..."}.
std::string failureBody(std::string_view message);

} // namespace domivo::server
