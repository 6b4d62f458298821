#include "actions/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace domivo::server {

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_needComma) {
        m_out += ',';
    }
}

void JsonWriter::beginObject()
{
    separate();
    m_out += '{';
    m_needComma = false;
}

void JsonWriter::endObject()
{
    m_out += '}';
    m_needComma = true;
}

void JsonWriter::beginArray()
{
    separate();
    m_out += '[';
    m_needComma = false;
}

void JsonWriter::endArray()
{
    m_out += ']';
    m_needComma = true;
}

void JsonWriter::key(std::string_view name)
{
    // Member names are fixed ASCII identifiers of this program: nothing to escape.
    separate();
    const std::size_t at = m_out.size();
    m_out.resize(at + name.size() + 3);
    char* p = m_out.data() + at;
    *p = '"';
    std::memcpy(p + 1, name.data(), name.size());
    p[name.size() + 1] = '"';
    p[name.size() + 2] = ':';
    m_afterKey = true;
}

namespace {
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Room one number may take, whatever its form.
constexpr std::size_t kMaxNumberChars = 64;
constexpr std::size_t kMaxIntegerChars = 24; // "-9223372036854775808" is 20
// A string byte takes at most six bytes written ("\u001f").
constexpr std::size_t kMaxStringBytesPerByte = 6;

char* writeInteger(char* p, std::int64_t n)
{
    return std::to_chars(p, p + kMaxIntegerChars, n).ptr;
}

// Plain decimals in the range money lives in (as the client's own JSON library writes them), the
// shortest exponent form outside it; every form reads back to the same double.
char* writeNumber(char* p, double number)
{
    if (!std::isfinite(number)) {
        std::memcpy(p, "null", 4); // JSON has no infinities; stored amounts are finite anyway
        return p + 4;
    }
    const double magnitude = std::fabs(number);
    if (magnitude < 1e15 && number == std::trunc(number)) {
        p = writeInteger(p, static_cast<std::int64_t>(number));
        std::memcpy(p, ".0", 2);
        return p + 2;
    }
    if (magnitude < 1e13) {
        // Whole cents: at most 15 significant digits, so this decimal is the unique shortest
        // one that reads back to the same double.
        const auto cents = std::llround(number * 100);
        if (static_cast<double>(cents) / 100.0 == number) {
            if (cents < 0) {
                *p++ = '-';
            }
            const auto absCents = cents < 0 ? -cents : cents;
            p = writeInteger(p, absCents / 100);
            *p++ = '.';
            const auto fraction = absCents % 100;
            *p++ = static_cast<char>('0' + fraction / 10);
            if (fraction % 10 != 0) {
                *p++ = static_cast<char>('0' + fraction % 10);
            }
            return p;
        }
    }
    char* end = std::to_chars(p, p + kMaxNumberChars, number).ptr;
    if (magnitude >= 1e-4 && magnitude < 1e15 &&
        std::string_view(p, static_cast<std::size_t>(end - p)).find('e') !=
            std::string_view::npos) {
        end = std::to_chars(p, p + kMaxNumberChars, number, std::chars_format::fixed).ptr;
    }
    if (std::string_view(p, static_cast<std::size_t>(end - p)).find_first_of(".e") ==
        std::string_view::npos) {
        std::memcpy(end, ".0", 2);
        end += 2;
    }
    return end;
}

// True when any of the 8 bytes in x needs escaping (below 0x20, '"' or backslash). Exact: the
// classic "has a zero byte" and "has a byte less than n" word tricks.
constexpr bool anyNeedsEscape(std::uint64_t x)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below = (x - kOnes * 0x20) & ~x & kHighs;
    return (below | hasZero(x ^ (kOnes * '"')) | hasZero(x ^ (kOnes * '\\'))) != 0;
}

char* writeEscapedChar(char* p, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    if (!kNeedsEscape[c]) {
        *p++ = static_cast<char>(c);
        return p;
    }
    *p++ = '\\';
    switch (c) {
    case '"':
        *p++ = '"';
        break;
    case '\\':
        *p++ = '\\';
        break;
    case '\n':
        *p++ = 'n';
        break;
    case '\r':
        *p++ = 'r';
        break;
    case '\t':
        *p++ = 't';
        break;
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 0xF];
    }
    return p;
}

// Writes text as a quoted JSON string; needs room for 6 bytes per input byte plus 2. Copies
// eight bytes at a time while none of them needs escaping, which is nearly always.
char* writeString(char* p, std::string_view text)
{
    *p++ = '"';
    const char* s = text.data();
    const char* const end = s + text.size();
    while (end - s >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, s, 8);
        if (!anyNeedsEscape(word)) {
            std::memcpy(p, s, 8);
            p += 8;
            s += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            p = writeEscapedChar(p, static_cast<unsigned char>(*s++));
        }
    }
    while (s != end) {
        p = writeEscapedChar(p, static_cast<unsigned char>(*s++));
    }
    *p++ = '"';
    return p;
}
} // namespace

void JsonWriter::value(std::string_view text)
{
    separate();
    const std::size_t at = m_out.size();
    m_out.resize(at + kMaxStringBytesPerByte * text.size() + 2);
    char* const end = writeString(m_out.data() + at, text);
    m_out.resize(static_cast<std::size_t>(end - m_out.data()));
    m_needComma = true;
}

void JsonWriter::value(std::int64_t number)
{
    separate();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
    m_out.append(buf, end);
    m_needComma = true;
}

void JsonWriter::value(double number)
{
    separate();
    char buf[kMaxNumberChars];
    m_out.append(buf, static_cast<std::size_t>(writeNumber(buf, number) - buf));
    m_needComma = true;
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
    m_needComma = true;
}

std::string& JsonWriter::element()
{
    separate();
    m_needComma = true;
    return m_out;
}

void writeRow(JsonWriter& list, std::span<const RowMember> members)
{
    // Braces, and per member a comma, the name in quotes, a colon and the most its value takes.
    std::size_t room = 2;
    for (const auto& m : members) {
        room += m.name.size() + 4;
        switch (m.kind) {
        case RowMember::Kind::Text:
            room += kMaxStringBytesPerByte * m.text.size() + 2;
            break;
        case RowMember::Kind::Integer:
            room += kMaxIntegerChars;
            break;
        case RowMember::Kind::Real:
            room += kMaxNumberChars;
            break;
        case RowMember::Kind::Flag:
        case RowMember::Kind::Null:
            room += 5;
            break;
        }
    }
    std::string& out = list.element();
    const std::size_t at = out.size();
    out.resize(at + room);
    char* p = out.data() + at;
    *p++ = '{';
    bool first = true;
    for (const auto& m : members) {
        if (!first) {
            *p++ = ',';
        }
        first = false;
        *p++ = '"';
        std::memcpy(p, m.name.data(), m.name.size());
        p += m.name.size();
        *p++ = '"';
        *p++ = ':';
        switch (m.kind) {
        case RowMember::Kind::Text:
            p = writeString(p, m.text);
            break;
        case RowMember::Kind::Integer:
            p = writeInteger(p, m.integer);
            break;
        case RowMember::Kind::Real:
            p = writeNumber(p, m.real);
            break;
        case RowMember::Kind::Flag:
            if (m.integer != 0) {
                std::memcpy(p, "true", 4);
                p += 4;
            } else {
                std::memcpy(p, "false", 5);
                p += 5;
            }
            break;
        case RowMember::Kind::Null:
            std::memcpy(p, "null", 4);
            p += 4;
            break;
        }
    }
    *p++ = '}';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string failureBody(std::string_view message)
{
    std::string out;
    out.reserve(40 + message.size());
    JsonWriter w(out);
    w.beginObject();
    w.member("success", false);
    w.member("message", message);
    w.endObject();
    return out;
}

} // namespace domivo::server
