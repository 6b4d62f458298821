#pragma once

#include "json.h"
#include "lessee.h"
#include "portfolio.h"
#include "property.h"
#include "wire_keys.h"

#include <QList>
#include <QString>
#include <optional>
#include <string_view>

// The list replies ("get_properties", "get_lessees", "get_attention_list") and their records, read
// two ways that give the same records and the same failures: from a parsed document
// (recordsFromList), or straight from the reply's text (readListReply), which never holds the whole
// list as a document. A 50 MB reply is a document of several times its size; read straight, one
// record at a time is.

// What a list reply calls its list, and how the messages name its records.
template <typename T> struct RecordList;

template <> struct RecordList<Property>
{
    static constexpr const char* key = keys::properties;
    static constexpr const char* noun = "property";
    static constexpr const char* notAnArray = "the property list is not a JSON array";
};

template <> struct RecordList<Lessee>
{
    static constexpr const char* key = keys::lessees;
    static constexpr const char* noun = "lessee";
    static constexpr const char* notAnArray = "the lessee list is not a JSON array";
};

// The list member's value as records: an array of objects that all convert. On failure *error
// names the element and the key ("lessee 3: ..."); the first failure stops the conversion.
template <typename T>
[[nodiscard]] std::optional<QList<T>> recordsFromList(const Json& list, QString* error = nullptr);

template <> struct RecordList<AttentionLessee>
{
    static constexpr const char* key = keys::lessees;
    static constexpr const char* noun = "lessee";
    static constexpr const char* notAnArray = "the lessee list is not a JSON array";
};

// "the reply has no \"lessees\"": a reply that names no list at all.
template <typename T> [[nodiscard]] QString missingListText()
{
    return QStringLiteral("the reply has no \"%1\"").arg(QLatin1String(RecordList<T>::key));
}

// One list reply read from its UTF-8 text in a single pass. Members other than the list are kept
// as a document (they are small); each element of the list is read as a document of its own,
// converted, and dropped. Everything reads as `Json::parse` and recordsFromList would read it: the
// same parse failures, a repeated member's last value, the first failing element.
template <typename T> struct ListReading
{
    enum class Shape { Object, NotJson, NotAnObject };
    Shape shape = Shape::NotJson;
    QString parseError; // NotJson: the parser's reason
    Json envelope;      // Object: the reply's members in their order, without the list

    std::optional<QList<T>> records; // the list is there, an array, and every element converts
    QString listError;               // why records is empty (Object only)
};

template <typename T> [[nodiscard]] ListReading<T> readListReply(std::string_view text);
