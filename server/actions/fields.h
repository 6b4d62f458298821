#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace domivo::server {

using Json = nlohmann::ordered_json;

// Limits on what a request may hold. Lengths count Unicode characters.
namespace limits {
inline constexpr std::size_t kEmail = 254;
inline constexpr std::size_t kPasswordMin = 6; // as the sign-up form counts: UTF-16 units
inline constexpr std::size_t kPasswordMax = 256;
inline constexpr std::size_t kAccountName = 100;
inline constexpr std::size_t kPropertyName = 200;
inline constexpr std::size_t kAddress = 500;
inline constexpr std::size_t kLesseeName = 200;
inline constexpr std::size_t kOccupation = 100;
inline constexpr std::size_t kPhone = 50;
inline constexpr std::size_t kUnitInfo = 200;
inline constexpr std::size_t kNote = 2000;
inline constexpr double kMaxAmount = 1e12;
inline constexpr std::int64_t kMaxPaymentMinor = 10'000'000'000'000;
inline constexpr std::size_t kReference = 100;
inline constexpr std::size_t kPaymentNote = 500;
inline constexpr std::size_t kVoidReason = 500;
inline constexpr int kMinYear = 1900;
inline constexpr int kMaxYear = 2100;
} // namespace limits

struct TextRule
{
    std::size_t maxChars = 0;
    bool multiline = false; // allows tab, CR and LF; other control characters never pass
    bool required = false;  // must hold something besides white space
};

// Reads members of a request object, checking type and form. The first failure is kept in
// error() as a message fit to show to the user; the views returned point into the object.
class RequestReader
{
public:
    explicit RequestReader(const Json& object)
        : m_object(object)
    {}

    // Any string, unchecked beyond its type.
    bool string(const char* key, std::string_view& out);
    bool text(const char* key, TextRule rule, std::string_view& out);
    bool email(const char* key, std::string_view& out);
    bool password(const char* key, std::string_view& out);
    bool choice(const char* key, std::initializer_list<std::string_view> allowed,
                std::string_view& out);
    bool id(const char* key, std::int64_t& out);
    bool amount(const char* key, double& out);
    bool date(const char* key, std::string_view& out);
    // Absent or null: leaves `out` as it is.
    bool optionalText(const char* key, TextRule rule, std::string_view& out);
    bool optionalDate(const char* key, std::string_view& out);
    // Absent or null: leaves `out` as it is; otherwise a JSON integer from min to max.
    bool optionalCount(const char* key, std::int64_t min, std::int64_t max, std::int64_t& out);
    // A JSON integer of minor units (cents): above 0, at most limits::kMaxPaymentMinor.
    bool minorAmount(const char* key, std::int64_t& out);
    // 8-4-4-4-12 hexadecimal digits, optionally in braces; `out` gets them without the braces.
    bool uuid(const char* key, std::string_view& out);
    [[nodiscard]] bool has(const char* key) const;

    [[nodiscard]] const std::string& error() const { return m_error; }
    // The member error() is about, or null: what a bulk request names with its row.
    [[nodiscard]] const char* failedKey() const { return m_failedKey; }

private:
    const Json* find(const char* key);
    bool fail(std::string message);

    const Json& m_object;
    std::string m_error;
    const char* m_lastKey = nullptr;
    const char* m_failedKey = nullptr;
};

std::string_view trim(std::string_view s);
// Trimmed, ASCII letters in lower case: the form in which e-mail addresses are compared.
std::string normaliseEmail(std::string_view email);
bool sameEmail(std::string_view a, std::string_view normalised);
// Characters of valid UTF-8 (the JSON parser has already rejected anything else).
std::size_t countChars(std::string_view utf8);
bool isValidDate(std::string_view date);

} // namespace domivo::server
