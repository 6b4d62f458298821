#include "actions/json_writer.h"

#include <charconv>
#include <cmath>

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
    value(name);
    m_out += ':';
    m_afterKey = true;
}

void JsonWriter::value(std::string_view text)
{
    separate();
    static constexpr char kHex[] = "0123456789abcdef";
    m_out += '"';
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        m_out.append(text.data() + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            m_out += "\\u00";
            m_out += kHex[c >> 4];
            m_out += kHex[c & 0xF];
        }
    }
    m_out.append(text.data() + plainStart, text.size() - plainStart);
    m_out += '"';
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
    char buf[400];
    const double magnitude = std::fabs(number);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15);
    auto [end, ec] = plain ? std::to_chars(buf, buf + sizeof buf, number, std::chars_format::fixed)
                           : std::to_chars(buf, buf + sizeof buf, number);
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
