// The imports (docs/import.md §5): import_lessees, import_properties and undo_import. Every row
// is checked here, before the store opens its transaction, with the readers add_lessee and
// add_property use; the store then writes all of it or nothing.
#include "actions/dispatch_request.h"
#include "actions/dispatcher.h"
#include "actions/json_writer.h"
#include "actions/readers.h"

#include <limits>
#include <optional>
#include <sodium.h>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace domivo::server {
namespace {

// Refuses the request as a whole; a refusal that can be pinned to one row goes through rowFailure
// instead.
Reply failure(unsigned status, std::string_view message)
{
    return Reply{status, failureBody(message)};
}

// A refused row: the message, its row and the member at fault (null when it is the row as a
// whole, as for a limit).
Reply rowFailure(unsigned status, std::int64_t row, std::string_view message, const char* field)
{
    Reply reply{status, {}};
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", false);
    // The row number goes out twice, in the sentence for the user and as the number "row" for the
    // client: row 7 gives "Row 7: repeats row 2." and "row":7.
    w.member("message", "Row " + std::to_string(row) + ": " + std::string(message));
    w.member("row", row);
    w.key("field");
    if (field != nullptr) {
        w.value(std::string_view(field));
    } else {
        // JsonWriter has no value() for null. element() settles the separator after the key and
        // hands back the buffer, so the bare word can be appended.
        w.element() += "null";
    }
    w.endObject();
    return reply;
}

// A digest of what an import asks for, so that a repeat of its request id can be told from a
// reuse with other rows. Member by member, so neither the action's name nor "today" counts.
class ContentDigest
{
public:
    // No key is used, so equal content gives the same digest in any run of the server.
    ContentDigest() { crypto_generichash_init(&m_state, nullptr, 0, crypto_generichash_BYTES); }
    void add(std::string_view key, const Json& value)
    {
        feed(key);
        feed(value.dump());
    }
    // An array entry by entry: no copy of the whole of a large one.
    void addEach(std::string_view key, const Json& array)
    {
        // The entry count goes in before the entries, so where the array ends is part of what is
        // hashed.
        feed(key);
        feed(std::to_string(array.size()));
        for (const Json& item : array) {
            feed(item.dump());
        }
    }
    // Finishes the hash state: call it once, after the last add().
    std::string hex()
    {
        unsigned char raw[crypto_generichash_BYTES];
        crypto_generichash_final(&m_state, raw, sizeof raw);
        // Two hex digits per byte, and one more place for the NUL that sodium_bin2hex writes.
        char text[crypto_generichash_BYTES * 2 + 1];
        sodium_bin2hex(text, sizeof text, raw, sizeof raw);
        return text;
    }

private:
    // Each piece goes in behind its length, so neighbouring pieces cannot run together: "ab" then
    // "c" is hashed as "2:ab1:c", "a" then "bc" as "1:a2:bc".
    void feed(std::string_view s)
    {
        const std::string length = std::to_string(s.size()) + ':';
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(length.data()),
                                  length.size());
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(s.data()),
                                  s.size());
    }
    crypto_generichash_state m_state{};
};

// Checks one property's rows. A row that repeats an earlier one of the request (docs/import.md
// §4) is refused like a row that does not read: the file had two of one lessee.
class RowChecker
{
public:
    RowChecker(std::int64_t& rowsLeft, std::int64_t maxRows)
        : m_rowsLeft(rowsLeft)
        , m_maxRows(maxRows)
    {}

    // Reads `lessees` (an array) into `out`; nullopt when every row passed.
    std::optional<Reply> read(const Json& lessees, std::vector<ImportLessee>& out)
    {
        out.reserve(lessees.size());
        std::unordered_map<std::string, std::int64_t> byPhone;
        std::unordered_map<std::string, std::int64_t> byUnit;
        for (std::size_t i = 0; i < lessees.size(); ++i) {
            const Json& item = lessees[i];
            // The position counted from 1, kept when the entry brings no "row" of its own. A given
            // one replaces it, so that messages name the row the client knows.
            auto row = static_cast<std::int64_t>(i + 1);
            if (!item.is_object()) {
                return rowFailure(400, row, "each lessee must be a JSON object.", nullptr);
            }
            RequestReader f(item);
            if (!f.optionalCount("row", 1, std::numeric_limits<std::int32_t>::max(), row)) {
                return rowFailure(400, row, f.error() + ".", "row");
            }
            // Counted down before the fields are read, through a counter the caller may share
            // among checkers. With a maximum of 3 and two properties of 2 lessees each it goes 2,
            // 1, 0, -1, and the second property's second row is refused.
            if (--m_rowsLeft < 0) {
                return rowFailure(
                    400, row, "an import holds at most " + withThousands(m_maxRows) + " lessees.",
                    nullptr);
            }
            ImportLessee l;
            l.row = row;
            if (!readLessee(f, l.fields)) {
                return rowFailure(400, row, f.error() + ".", f.failedKey());
            }
            const std::string name = importKey(l.fields.name);
            // Gives the row that first had this name together with `other`, or nullopt after
            // noting the present row as the first.
            const auto repeat = [&](std::unordered_map<std::string, std::int64_t>& seen,
                                    std::string other) -> std::optional<std::int64_t> {
                // A missing value matches nothing: two rows of the same name with neither phone
                // nor unit both pass.
                if (name.empty() || other.empty()) {
                    return std::nullopt;
                }
                // The NUL keeps the two parts apart, so "ab" with "c" differs from "a" with "bc".
                // try_emplace leaves an existing entry alone: if rows 2 and 7 agree, the map still
                // says 2 and row 7 is the one refused.
                const auto [it, fresh] = seen.try_emplace(name + '\0' + other, row);
                return fresh ? std::nullopt : std::optional(it->second);
            };
            // Name with phone is tried before name with unit, so a row that repeats both is
            // reported for its phone. Either pair alone is enough to refuse it.
            if (const auto first = repeat(byPhone, importPhoneKey(l.fields.phone))) {
                return rowFailure(400, row, "repeats row " + std::to_string(*first) + ".", "phone");
            }
            if (const auto first = repeat(byUnit, importKey(l.fields.unitInfo))) {
                return rowFailure(400, row, "repeats row " + std::to_string(*first) + ".",
                                  "unit_info");
            }
            out.push_back(l);
        }
        return std::nullopt;
    }

private:
    // A reference, not a copy: importProperties makes one checker per property, and all of them
    // draw on the same allowance.
    std::int64_t& m_rowsLeft;
    std::int64_t m_maxRows;
};

} // namespace

bool Dispatcher::isImportAction(std::string_view action)
{
    return action == "import_lessees" || action == "import_properties";
}

namespace {

// The members every import shares; false with the reader's message.
struct ImportOptions
{
    std::string_view requestId;
    std::string_view onDuplicate;
};

bool readImportOptions(RequestReader& f, ImportOptions& out)
{
    // The && stops at the first member that fails, and the reader's error() is then about that
    // one.
    return f.uuid("request_id", out.requestId) &&
           f.choice("on_duplicate", {"skip", "update"}, out.onDuplicate);
}

// The array member `key`, with 1 to `max` entries; a reply when it is not.
std::optional<Reply> readArray(const Json& object, const char* key, std::int64_t max,
                               const Json*& out)
{
    // Absent, not an array, empty and too long all get the same message, which states the whole
    // rule. On success `out` points into `object`; nothing is copied.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->empty() ||
        static_cast<std::int64_t>(it->size()) > max) {
        return failure(400, "\"" + std::string(key) + "\" must be a list of 1 to " +
                                withThousands(max) + " entries.");
    }
    out = &*it;
    return std::nullopt;
}

} // namespace

namespace {

// Turns the store's outcome into the reply. The two successes leave the switch and share the body
// below; each refusal returns from inside it.
Reply importReply(const ImportResult& result, bool withProperties, const Policy& policy)
{
    using Outcome = ImportResult::Outcome;
    switch (result.outcome) {
    case Outcome::Imported:
    case Outcome::Repeated:
        break;
    case Outcome::OtherContent:
        return failure(409, "This import was already made with other rows.");
    case Outcome::PropertyNotFound:
        return failure(404, "Property not found.");
    case Outcome::TooManyLessees:
        return rowFailure(403, result.row,
                          "the property would pass the limit of " +
                              withThousands(policy.maxLesseesPerProperty) + " lessees.",
                          nullptr);
    case Outcome::TooManyProperties:
        return rowFailure(403, result.row,
                          "this would pass the limit of " +
                              withThousands(policy.maxPropertiesPerUser) + " properties.",
                          nullptr);
    // RowChecker compares rows only with one another. That two of them update one stored lessee
    // comes to light in the store, which names both rows.
    case Outcome::SameLessee:
        return rowFailure(400, result.row,
                          "updates the same lessee as row " + std::to_string(result.otherRow) + ".",
                          "name");
    }
    // One imported, two updated and none skipped reads "Imported 1 lessee; 2 updated, 0 skipped".
    // The full stop waits until the property count has had its chance to follow.
    std::string message = "Imported " + withThousands(result.imported) +
                          (result.imported == 1 ? " lessee" : " lessees") + "; " +
                          withThousands(result.updated) + " updated, " +
                          withThousands(result.skipped) + " skipped";
    if (withProperties) {
        message += ", " + withThousands(result.propertiesCreated) +
                   (result.propertiesCreated == 1 ? " property" : " properties") + " created";
    }
    message += ".";
    // A repeat answers as the first import did, word for word; only the status tells them apart.
    Reply reply;
    reply.status = result.outcome == Outcome::Imported ? 201 : 200;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", message);
    w.member("batch_id", result.batchId);
    w.member("imported", result.imported);
    w.member("updated", result.updated);
    w.member("skipped", result.skipped);
    if (withProperties) {
        w.member("properties_created", result.propertiesCreated);
    }
    w.endObject();
    return reply;
}

} // namespace

Reply Dispatcher::importLessees(Request& r, const Caller& s)
{
    auto& f = r.fields;
    ImportGroup group;
    ImportOptions options;
    if (!f.id("property_id", group.propertyId) || !readImportOptions(f, options)) {
        return failure(400, f.error());
    }
    const Json* lessees = nullptr;
    if (auto bad = readArray(r.object, "lessees", m_policy.importRows, lessees)) {
        return *bad;
    }
    // readArray has already held this single list to the same number, so the countdown cannot run
    // out here; it matters to importProperties, where several lists share it.
    std::int64_t rowsLeft = m_policy.importRows;
    if (auto bad = RowChecker(rowsLeft, m_policy.importRows).read(*lessees, group.lessees)) {
        return *bad;
    }
    // at() finds these members because the readers above have passed them. The property is part of
    // the digest, so a request id used again for another property counts as other content.
    ContentDigest digest;
    digest.add("property_id", r.object.at("property_id"));
    digest.add("on_duplicate", r.object.at("on_duplicate"));
    digest.addEach("lessees", *lessees);
    const std::string digestText = digest.hex();
    const std::string created = timestamp();
    // The single group goes in as a span of length 1, so one store method serves both imports. The
    // span only refers to `group`, which must outlive the call.
    const ImportResult result = m_store.importLessees(
        s.userId, ImportRequest{options.requestId, digestText, options.onDuplicate == "update",
                                std::span(&group, 1), created, m_policy.maxLesseesPerProperty,
                                m_policy.maxPropertiesPerUser});
    return importReply(result, false, m_policy);
}

Reply Dispatcher::importProperties(Request& r, const Caller& s)
{
    auto& f = r.fields;
    std::string_view email;
    ImportOptions options;
    if (!f.text("user_email", {limits::kEmail}, email) || !readImportOptions(f, options)) {
        return failure(400, f.error());
    }
    // Checked before any row is looked at: the address in the request has to be that of the
    // signed-in caller.
    if (!sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    const Json* properties = nullptr;
    if (auto bad = readArray(r.object, "properties", m_policy.importRows, properties)) {
        return *bad;
    }
    // Sized at once, one group per property, so the reference taken in the loop stays valid.
    std::vector<ImportGroup> groups(properties->size());
    std::unordered_map<std::string, std::int64_t> names; // property name -> its row
    std::int64_t rowsLeft = m_policy.importRows;
    for (std::size_t i = 0; i < properties->size(); ++i) {
        const Json& item = (*properties)[i];
        ImportGroup& group = groups[i];
        group.row = static_cast<std::int64_t>(i + 1);
        if (!item.is_object()) {
            return rowFailure(400, group.row, "each property must be a JSON object.", nullptr);
        }
        // A property's row: its own, else its first lessee's.
        const auto lessees = item.find("lessees");
        // An absent or null "lessees" means a property without any; an empty array is accepted as
        // well.
        const bool hasLessees = lessees != item.end() && !lessees->is_null();
        RequestReader p(item);
        if (!p.has("row") && hasLessees && lessees->is_array() && !lessees->empty() &&
            (*lessees)[0].is_object()) {
            RequestReader first((*lessees)[0]);
            // The result is ignored on purpose: RowChecker reads the same member again and refuses
            // a bad one. A third property without a "row", whose first lessee has row 12, is
            // reported as row 12.
            first.optionalCount("row", 1, std::numeric_limits<std::int32_t>::max(), group.row);
        }
        // Leaves the number found so far when the property has no "row" of its own.
        if (!p.optionalCount("row", 1, std::numeric_limits<std::int32_t>::max(), group.row)) {
            return rowFailure(400, group.row, p.error() + ".", "row");
        }
        if (!readProperty(p, group.property)) {
            return rowFailure(400, group.row, p.error() + ".", p.failedKey());
        }
        // Names are compared by importKey across the whole request, and the first row to use one
        // keeps it.
        const auto [seen, fresh] =
            names.try_emplace(importKey(group.property.propertyName), group.row);
        if (!fresh) {
            return rowFailure(400, group.row, "repeats row " + std::to_string(seen->second) + ".",
                              "property_name");
        }
        // Only after the property's own checks: it is still imported, with no lessees, and takes
        // nothing from rowsLeft.
        if (!hasLessees) {
            continue;
        }
        if (!lessees->is_array()) {
            return rowFailure(400, group.row, "\"lessees\" must be a list.", "lessees");
        }
        if (auto bad = RowChecker(rowsLeft, m_policy.importRows).read(*lessees, group.lessees)) {
            return *bad;
        }
    }
    // The e-mail address is left out of the digest, as it has only served to confirm the caller.
    ContentDigest digest;
    digest.add("on_duplicate", r.object.at("on_duplicate"));
    digest.addEach("properties", *properties);
    const std::string digestText = digest.hex();
    const std::string created = timestamp();
    const ImportResult result = m_store.importLessees(
        s.userId,
        ImportRequest{options.requestId, digestText, options.onDuplicate == "update", groups,
                      created, m_policy.maxLesseesPerProperty, m_policy.maxPropertiesPerUser});
    return importReply(result, true, m_policy);
}

Reply Dispatcher::undoImport(Request& r, const Caller& s)
{
    using Outcome = UndoResult::Outcome;
    std::int64_t batchId = 0;
    if (!r.fields.id("batch_id", batchId)) {
        return failure(400, r.fields.error());
    }
    const UndoResult result = m_store.undoImport(s.userId, batchId, timestamp());
    // Set by the cases that break out of the switch, all of them refusals; the other cases return.
    // A new case that breaks must set it too, since it is appended to the lessee's name below.
    const char* why = nullptr;
    switch (result.outcome) {
    case Outcome::NotFound:
        return failure(404, "No such import.");
    // Answered as a success, so a client may repeat an undo without getting an error.
    case Outcome::AlreadyUndone: {
        Reply reply;
        JsonWriter w(reply.body);
        w.beginObject();
        w.member("success", true);
        w.member("message", "This import was already undone.");
        w.endObject();
        return reply;
    }
    case Outcome::Paid:
        why = " was paid after the import";
        break;
    case Outcome::Changed:
        why = " was changed after the import";
        break;
    case Outcome::Added:
        why = " was added after the import to a property it created";
        break;
    case Outcome::Undone: {
        Reply reply;
        JsonWriter w(reply.body);
        w.beginObject();
        w.member("success", true);
        w.member("message", "Import undone: " + withThousands(result.removed) +
                                (result.removed == 1 ? " lessee" : " lessees") + " removed, " +
                                withThousands(result.restored) + " restored, " +
                                withThousands(result.propertiesRemoved) +
                                (result.propertiesRemoved == 1 ? " property" : " properties") +
                                " removed.");
        w.member("removed", result.removed);
        w.member("restored", result.restored);
        w.member("properties_removed", result.propertiesRemoved);
        w.endObject();
        return reply;
    }
    }
    // Shared by the three refusals. The message starts with the lessee who stands in the way, and
    // "lessee_id" lets the client find that lessee without reading the text.
    Reply reply{409, {}};
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", false);
    w.member("message", result.lesseeName + why + "; the import can no longer be undone.");
    w.member("lessee_id", result.lesseeId);
    w.endObject();
    return reply;
}

} // namespace domivo::server
