/*
 * Turns members of a JSON object into typed values, or into an error text that starts with the
 * quoted key. The readers look their key up through member(), treat JSON null the same as an
 * absent key, check the JSON type and then convert. The required number and day readers run their
 * optional counterpart through required(), so both forms share one set of rules. A failed required
 * read leaves out as it was, and error is written only on failure, so a caller must go by the
 * returned bool.
 */
#include "record_fields.h"

#include "decimal_text.h"
#include "iso_date.h"
#include "ledger/ledger.h"
#include "rent_ledger.h"

#include <limits>

namespace recordfields {

// Quotes the key before the reason, so the key rent with "is missing" reads "rent" is missing. A
// null error means the caller wants no text.
void setError(QString* error, const char* key, const char* what)
{
    if (error)
        *error = u'"' + QLatin1String(key) + u'"' + u' ' + QLatin1String(what);
}

const Json* member(const Json& map, const char* key)
{
    // find() gives end() for a value that is not an object too, so such a map reads as one without
    // the key. The pointer returned points into map and is good only while map lives unchanged.
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

QString textForm(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    // The parser stores non-negative integers as unsigned and negative ones as signed, so both
    // cases are needed; reading 18446744073709551615 as signed would turn it into -1.
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return decimaltext::shortest(value.get<double>());
    default:
        // null, true, false, arrays and objects: their JSON text. Replacing bad UTF-8 keeps
        // dump() from throwing on a value built in code rather than parsed.
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

QString textFormOf(const Json& map, const char* key)
{
    const Json* v = member(map, key);
    return v ? textForm(*v) : QStringLiteral("null");
}

// An empty string passes, since only absence, null and the type are tested.
bool readText(const Json& map, const char* key, QString& out, QString* error)
{
    const Json* v = member(map, key);
    if (!v || v->is_null()) {
        setError(error, key, "is missing");
        return false;
    }
    if (!v->is_string()) {
        setError(error, key, "must be text");
        return false;
    }
    out = QString::fromStdString(v->get_ref<const std::string&>());
    return true;
}

bool readOptionalText(const Json& map, const char* key, std::optional<QString>& out, QString* error)
{
    const Json* v = member(map, key);
    if (!v || v->is_null()) {
        out.reset();
        return true;
    }
    if (!v->is_string()) {
        setError(error, key, "must be text");
        return false;
    }
    out = QString::fromStdString(v->get_ref<const std::string&>());
    return true;
}

bool readDate(const Json& map, const char* key, QDateTime& out, QString* error)
{
    // The text goes into a local first, so out changes only once the date has parsed.
    QString text;
    if (!readText(map, key, text, error))
        return false;
    auto parsed = isodate::parse(text);
    if (!parsed) {
        setError(error, key, "is not a valid date");
        return false;
    }
    out = std::move(*parsed);
    return true;
}

bool checkDate(const Json& map, const char* key, QString* error)
{
    QString text;
    if (!readText(map, key, text, error))
        return false;
    if (!isodate::isValid(text)) {
        setError(error, key, "is not a valid date");
        return false;
    }
    return true;
}

namespace {

// A JSON integer within 64 bits; false for floats (12.0 included), texts and larger numbers.
bool integerOf(const Json& v, qint64& out)
{
    // is_number_integer() is true for unsigned values as well, so this test must come first.
    // Otherwise 9223372036854775808, one above the largest qint64, would wrap to a negative number
    // instead of being refused.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return false;
        out = static_cast<qint64>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        return true;
    }
    return false;
}

// A member that must be there: its optional reader, then "is missing" when it was absent or null.
template <typename T>
bool required(bool (*readOptional)(const Json&, const char*, std::optional<T>&, QString*),
              const Json& map, const char* key, T& out, QString* error)
{
    std::optional<T> value;
    if (!readOptional(map, key, value, error))
        return false;
    // The read succeeded, so an empty value can only mean that the key was absent or null. Any
    // other problem has already returned false with the reader's own message.
    if (!value) {
        setError(error, key, "is missing");
        return false;
    }
    out = *value;
    return true;
}

} // namespace

bool readOptionalMinor(const Json& map, const char* key, std::optional<qint64>& out, QString* error)
{
    const Json* v = member(map, key);
    if (!v || v->is_null()) {
        out.reset();
        return true;
    }
    // Checked in a local, so a refused value leaves out alone: 1250 is stored, while 12.5, 12.0
    // and -1 fail.
    qint64 value = 0;
    if (!integerOf(*v, value)) {
        setError(error, key, "must be a whole number of minor units");
        return false;
    }
    if (value < 0) {
        setError(error, key, "must not be negative");
        return false;
    }
    out = value;
    return true;
}

bool readMinor(const Json& map, const char* key, qint64& out, QString* error)
{
    return required(readOptionalMinor, map, key, out, error);
}

bool readOptionalInteger(const Json& map, const char* key, std::optional<qint64>& out,
                         QString* error)
{
    const Json* v = member(map, key);
    if (!v || v->is_null()) {
        out.reset();
        return true;
    }
    qint64 value = 0;
    if (!integerOf(*v, value)) {
        setError(error, key, "must be a whole number");
        return false;
    }
    out = value;
    return true;
}

bool readInteger(const Json& map, const char* key, qint64& out, QString* error)
{
    return required(readOptionalInteger, map, key, out, error);
}

bool readOptionalCount(const Json& map, const char* key, std::optional<qint64>& out, QString* error)
{
    if (!readOptionalInteger(map, key, out, error))
        return false;
    // readOptionalInteger has already stored the number by now, so a negative one must be taken
    // out again: -3 leaves out empty.
    if (out && *out < 0) {
        setError(error, key, "must not be negative");
        out.reset();
        return false;
    }
    return true;
}

bool readCount(const Json& map, const char* key, qint64& out, QString* error)
{
    return required(readOptionalCount, map, key, out, error);
}

bool readOptionalDay(const Json& map, const char* key, std::optional<QDate>& out, QString* error)
{
    const Json* v = member(map, key);
    if (!v || v->is_null()) {
        out.reset();
        return true;
    }
    if (!v->is_string()) {
        setError(error, key, "must be text");
        return false;
    }
    const auto day = ledger::parseDate(v->get_ref<const std::string&>());
    if (!day) {
        setError(error, key, "is not a valid yyyy-MM-dd date");
        return false;
    }
    out = rentledger::toQDate(*day);
    return true;
}

bool readDay(const Json& map, const char* key, QDate& out, QString* error)
{
    return required(readOptionalDay, map, key, out, error);
}

bool readFlag(const Json& map, const char* key, bool& out, QString* error)
{
    const Json* v = member(map, key);
    if (!v || v->is_null()) {
        setError(error, key, "is missing");
        return false;
    }
    // Nothing is converted from other types: 0, 1 and the text "true" are refused.
    if (!v->is_boolean()) {
        setError(error, key, "must be true or false");
        return false;
    }
    out = v->get<bool>();
    return true;
}

} // namespace recordfields
