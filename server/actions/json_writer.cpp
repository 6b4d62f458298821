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
} // namespace

void JsonWriter::value(std::string_view text)
{
    separate();
    const char* const end = text.data() + text.size();
    const char* p = text.data();
    while (p != end && !kNeedsEscape[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    if (p == end) {
        // Nothing to escape (nearly always): one copy between the quotes.
        const std::size_t at = m_out.size();
        m_out.resize(at + text.size() + 2);
        char* out = m_out.data() + at;
        *out = '"';
        std::memcpy(out + 1, text.data(), text.size());
        out[text.size() + 1] = '"';
        m_needComma = true;
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    m_out.push_back('"');
    const char* plainStart = text.data();
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (!kNeedsEscape[c]) {
            continue;
        }
        m_out.append(plainStart, static_cast<std::size_t>(p - plainStart));
        plainStart = p + 1;
        switch (c) {
        case '"':
            m_out.append("\\\"", 2);
            break;
        case '\\':
            m_out.append("\\\\", 2);
            break;
        case '\n':
            m_out.append("\\n", 2);
            break;
        case '\r':
            m_out.append("\\r", 2);
            break;
        case '\t':
            m_out.append("\\t", 2);
            break;
        default: {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            m_out.append(escaped, sizeof escaped);
        }
        }
    }
    m_out.append(plainStart, static_cast<std::size_t>(end - plainStart));
    m_out.push_back('"');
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
    if (!std::isfinite(number)) {
        m_out += "null"; // JSON has no infinities; stored amounts are always finite anyway
        m_needComma = true;
        return;
    }
    // Plain decimals in the range money lives in (as the client's own JSON library writes
    // them), the shortest exponent form outside it; both read back to the same double.
    const double magnitude = std::fabs(number);
    if (magnitude < 1e15 && number == std::trunc(number)) {
        // Whole amounts, the common case: integer digits and ".0", no float formatting.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(number));
        m_out.append(buf, static_cast<std::size_t>(end - buf));
        m_out.append(".0", 2);
        m_needComma = true;
        return;
    }
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
    if (magnitude >= 1e-4 && magnitude < 1e15 &&
        std::string_view(buf, static_cast<std::size_t>(end - buf)).find('e') !=
            std::string_view::npos) {
        end = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed).ptr;
    }
    std::string_view written(buf, static_cast<std::size_t>(end - buf));
    m_out += written;
    if (written.find_first_of(".e") == std::string_view::npos) {
        m_out += ".0";
    }
    m_needComma = true;
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
    m_needComma = true;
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
