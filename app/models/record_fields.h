#pragma once

#include "json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Field readers shared by the record conversions. Each returns false and sets *error (naming the
// key) when the member breaks its rule.
namespace recordfields {

// The member, or nullptr when the key is absent.
[[nodiscard]] const Json* member(const Json& map, const char* key);

// The text form of any JSON value: a string as it is, numbers as written (12, 12.5, 12.0),
// true/false, null as the text null, arrays and objects as compact JSON.
[[nodiscard]] QString textForm(const Json& value);

// The text form of the member; the text null when absent.
[[nodiscard]] QString textFormOf(const Json& map, const char* key);

// Required text: absent, null or another type fails.
[[nodiscard]] bool readText(const Json& map, const char* key, QString& out, QString* error);

// Optional text: absent or null gives std::nullopt; another type fails.
[[nodiscard]] bool readOptionalText(const Json& map, const char* key, std::optional<QString>& out,
                                    QString* error);

// Required text holding a date by the date rule.
[[nodiscard]] bool readDate(const Json& map, const char* key, QDateTime& out, QString* error);

// Required text holding a date by the date rule, checked but not kept.
[[nodiscard]] bool checkDate(const Json& map, const char* key, QString* error);

// Optional whole number of minor units, 0 or more: absent or null gives std::nullopt; a fraction,
// a text, a negative or an integer beyond 64 bits fails (money never passes through a double).
[[nodiscard]] bool readOptionalMinor(const Json& map, const char* key, std::optional<qint64>& out,
                                     QString* error);
// The same, required.
[[nodiscard]] bool readMinor(const Json& map, const char* key, qint64& out, QString* error);

// Optional whole number, any sign, within 64 bits: absent or null gives std::nullopt.
[[nodiscard]] bool readOptionalInteger(const Json& map, const char* key, std::optional<qint64>& out,
                                       QString* error);
// Required whole number (an identifier), any sign, within 64 bits.
[[nodiscard]] bool readInteger(const Json& map, const char* key, qint64& out, QString* error);

// A ledger day: text "yyyy-MM-dd" naming a real calendar day (nothing else, no time).
[[nodiscard]] bool readDay(const Json& map, const char* key, QDate& out, QString* error);
// The same; absent or null gives std::nullopt.
[[nodiscard]] bool readOptionalDay(const Json& map, const char* key, std::optional<QDate>& out,
                                   QString* error);

// Optional count, 0 or more, within 64 bits: absent or null gives std::nullopt.
[[nodiscard]] bool readOptionalCount(const Json& map, const char* key, std::optional<qint64>& out,
                                     QString* error);
// The same, required.
[[nodiscard]] bool readCount(const Json& map, const char* key, qint64& out, QString* error);

// Required true or false.
[[nodiscard]] bool readFlag(const Json& map, const char* key, bool& out, QString* error);

void setError(QString* error, const char* key, const char* what);

} // namespace recordfields
