/*
 * Turns the members of a parsed JSON request into checked C++ values, with free helpers for
 * trimming, e-mail comparison, character counting and calendar dates. Each reader method looks its
 * key up through find, applies its own rules and writes its out parameter only once they have all
 * passed, so a failed read leaves the caller's value as it was. Failures go through fail, which
 * keeps the first message and its key; a caller can chain reads with && or report after several.
 * Text results are views rather than copies, so those taken from the request must not outlive the
 * JSON object behind m_object.
 */
#include "actions/fields.h"

#include <cmath>
#include <limits>

namespace domivo::server {
namespace {

// Works on single bytes: UTF-8 lead and continuation bytes are 0x80 or above, so non-ASCII text
// passes. DEL is refused even in multiline text, where tab, line feed and carriage return are let
// through.
bool hasForbiddenControl(std::string_view s, bool multiline)
{
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x7F || (c < 0x20 && !(multiline && (c == '\t' || c == '\n' || c == '\r')))) {
            return true;
        }
    }
    return false;
}

std::size_t countUtf16Units(std::string_view utf8)
{
    std::size_t n = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // Continuation bytes have the form 10xxxxxx and are skipped, so a character is counted
        // once, at its lead byte. A four-byte emoji starting with 0xF0 gives 2, a two-byte "é"
        // gives 1.
        if ((c & 0xC0) != 0x80) {
            n += (c >= 0xF0) ? 2 : 1; // characters beyond the BMP take a surrogate pair
        }
    }
    return n;
}

std::string quoted(const char* key)
{
    return std::string("\"") + key + "\"";
}

} // namespace

// The result is a view into the same characters, empty when the input is all whitespace. Only
// ASCII whitespace is removed; a no-break space stays.
std::string_view trim(std::string_view s)
{
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string normaliseEmail(std::string_view email)
{
    std::string out(trim(email));
    for (auto& c : out) {
        // Folds ASCII letters only and without the locale, so the result is the same on every
        // machine; bytes of non-ASCII letters stay as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return out;
}

bool sameEmail(std::string_view a, std::string_view normalised)
{
    a = trim(a);
    if (a.size() != normalised.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
        if (c != normalised[i]) {
            return false;
        }
    }
    return true;
}

std::size_t countChars(std::string_view utf8)
{
    std::size_t n = 0;
    for (const char ch : utf8) {
        n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

bool isValidDate(std::string_view d)
{
    // The length is tested first, because the fixed positions read here and in the loop below
    // exist only in a ten-character string.
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') {
        return false;
    }
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = 0; i < lengths[p]; ++i) {
            const char c = d[starts[p] + i];
            if (c < '0' || c > '9') {
                return false;
            }
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    const int year = parts[0];
    const int month = parts[1];
    const int day = parts[2];
    // The month must be known to lie in 1 to 12 before it indexes kDays below.
    if (year < limits::kMinYear || year > limits::kMaxYear || month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // For 2024-02-30 the limit is 28 + 1 = 29, so the date is refused. 1900 is divisible by 100
    // but not by 400, so its February keeps 28 days.
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Returns null, with the error already recorded, when the key is absent or holds JSON null;
// callers then just return false. The key is remembered first so that any later fail for this
// field is attributed to it.
const Json* RequestReader::find(const char* key)
{
    m_lastKey = key;
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null()) {
        fail("Missing " + quoted(key));
        return nullptr;
    }
    return &*it;
}

// Always returns false, so a check can record its message and leave in one statement. A later
// failure does not replace the first one.
bool RequestReader::fail(std::string message)
{
    if (m_error.empty()) {
        m_error = std::move(message);
        m_failedKey = m_lastKey;
    }
    return false;
}

bool RequestReader::string(const char* key, std::string_view& out)
{
    const Json* v = find(key);
    if (v == nullptr) {
        return false;
    }
    if (!v->is_string()) {
        return fail(quoted(key) + " must be a string");
    }
    out = v->get_ref<const std::string&>();
    return true;
}

bool RequestReader::text(const char* key, TextRule rule, std::string_view& out)
{
    std::string_view s;
    if (!string(key, s)) {
        return false;
    }
    // The limit counts code points, not bytes, so accented text gets the same allowance as plain
    // ASCII.
    if (countChars(s) > rule.maxChars) {
        return fail(quoted(key) + " is too long (at most " + std::to_string(rule.maxChars) +
                    " characters)");
    }
    if (hasForbiddenControl(s, rule.multiline)) {
        return fail(quoted(key) + " must not contain control characters");
    }
    if (rule.required && trim(s).empty()) {
        return fail(quoted(key) + " must not be empty");
    }
    // The text is handed over untrimmed: trimming above only decides whether it is blank, and " a
    // " keeps its spaces.
    out = s;
    return true;
}

bool RequestReader::email(const char* key, std::string_view& out)
{
    std::string_view s;
    if (!text(key, {limits::kEmail, false, true}, s)) {
        return false;
    }
    s = trim(s);
    const auto at = s.find('@');
    // Requires exactly one @ with something on both sides and no inner whitespace. In "a@" the @
    // is at 1 and 1 + 1 equals the size, so it is refused; "a@b" passes, as no dot is demanded.
    const bool wellFormed = at != std::string_view::npos && at > 0 && at + 1 < s.size() &&
                            s.find('@', at + 1) == std::string_view::npos &&
                            s.find_first_of(" \t\r\n") == std::string_view::npos;
    if (!wellFormed) {
        return fail(quoted(key) + " must be an e-mail address");
    }
    out = s;
    return true;
}

bool RequestReader::password(const char* key, std::string_view& out)
{
    std::string_view s;
    if (!string(key, s)) {
        return false;
    }
    // The two limits use different units: the minimum counts UTF-16 units, the maximum code
    // points. An emoji therefore adds 2 towards the minimum but 1 towards the maximum. Spaces
    // count too, since the password is never trimmed.
    if (countUtf16Units(s) < limits::kPasswordMin) {
        return fail("The password must be at least " + std::to_string(limits::kPasswordMin) +
                    " characters long");
    }
    if (countChars(s) > limits::kPasswordMax) {
        return fail("The password is too long (at most " + std::to_string(limits::kPasswordMax) +
                    " characters)");
    }
    out = s;
    return true;
}

bool RequestReader::choice(const char* key, std::initializer_list<std::string_view> allowed,
                           std::string_view& out)
{
    std::string_view s;
    if (!string(key, s)) {
        return false;
    }
    for (const auto& a : allowed) {
        if (s == a) {
            // Hands back the caller's own view instead of the request's, so the result does not
            // depend on the lifetime of the JSON.
            out = a;
            return true;
        }
    }
    std::string list;
    for (const auto& a : allowed) {
        list += list.empty() ? "" : ", ";
        list += a;
    }
    return fail(quoted(key) + " must be one of " + list);
}

bool RequestReader::id(const char* key, std::int64_t& out)
{
    const Json* v = find(key);
    if (v == nullptr) {
        return false;
    }
    const std::string invalid = quoted(key) + " must be a positive whole number";
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        // The upper bound is checked while the value is still unsigned; a larger one would turn
        // negative in the cast below.
        if (n == 0 || n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return fail(invalid);
        }
        out = static_cast<std::int64_t>(n);
        return true;
    }
    if (v->is_number_integer()) {
        return fail(invalid); // signed and not unsigned: negative
    }
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        // Eighteen digits stay below the int64 maximum of about 9.22e18, so the loop below cannot
        // overflow. Leading zeros are accepted: "007" gives 7.
        if (s.empty() || s.size() > 18) {
            return fail(invalid);
        }
        std::int64_t n = 0;
        for (const char c : s) {
            if (c < '0' || c > '9') {
                return fail(invalid);
            }
            n = n * 10 + (c - '0');
        }
        if (n == 0) {
            return fail(invalid);
        }
        out = n;
        return true;
    }
    return fail(invalid);
}

bool RequestReader::amount(const char* key, double& out)
{
    const Json* v = find(key);
    if (v == nullptr) {
        return false;
    }
    if (!v->is_number()) {
        return fail(quoted(key) + " must be a number");
    }
    const double n = v->get<double>();
    if (!std::isfinite(n) || n <= 0) {
        return fail(quoted(key) + " must be greater than 0");
    }
    if (n > limits::kMaxAmount) {
        return fail(quoted(key) + " is too large");
    }
    out = n;
    return true;
}

bool RequestReader::date(const char* key, std::string_view& out)
{
    std::string_view s;
    if (!string(key, s)) {
        return false;
    }
    if (!isValidDate(s)) {
        return fail(quoted(key) + " must be a date written yyyy-MM-dd (years " +
                    std::to_string(limits::kMinYear) + " to " + std::to_string(limits::kMaxYear) +
                    ")");
    }
    out = s;
    return true;
}

// Treats null like an absent key, as find does, but records no error and leaves the remembered key
// alone.
bool RequestReader::has(const char* key) const
{
    auto it = m_object.find(key);
    return it != m_object.end() && !it->is_null();
}

bool RequestReader::optionalText(const char* key, TextRule rule, std::string_view& out)
{
    // An absent field succeeds and leaves out untouched, so the caller's initial value acts as the
    // default; a field that is present must pass the full check.
    return !has(key) || text(key, rule, out);
}

bool RequestReader::optionalDate(const char* key, std::string_view& out)
{
    return !has(key) || date(key, out);
}

bool RequestReader::optionalCount(const char* key, std::int64_t min, std::int64_t max,
                                  std::int64_t& out)
{
    if (!has(key)) {
        return true;
    }
    // Cannot be null here, since has has just applied the same test as find.
    const Json* v = find(key);
    // Whole numbers only: 2.5 or "50" are refused rather than rounded or read.
    bool inRange = false;
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        // The value is compared as unsigned so that one beyond int64 is refused instead of
        // wrapping. A min of zero or less is skipped, because casting a negative min would make it
        // huge and refuse everything; max must not be negative for the same reason.
        inRange = n <= static_cast<std::uint64_t>(max) &&
                  (min <= 0 || n >= static_cast<std::uint64_t>(min));
    } else if (v->is_number_integer()) {
        const auto n = v->get<std::int64_t>();
        inRange = n >= min && n <= max;
    }
    if (!inRange) {
        return fail(quoted(key) + " must be a whole number from " + std::to_string(min) + " to " +
                    std::to_string(max));
    }
    out = v->get<std::int64_t>();
    return true;
}

bool RequestReader::minorAmount(const char* key, std::int64_t& out)
{
    const Json* v = find(key);
    if (v == nullptr) {
        return false;
    }
    // Whole minor units only: 1.5 or "150" are refused rather than rounded or read.
    if (!v->is_number_integer()) {
        return fail(quoted(key) + " must be a whole number of minor units (cents)");
    }
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        // Compared before the cast to int64, so a huge value is reported as too large and cannot
        // wrap to a negative number.
        if (n > static_cast<std::uint64_t>(limits::kMaxPaymentMinor)) {
            return fail(quoted(key) + " is too large (at most " +
                        std::to_string(limits::kMaxPaymentMinor) + ")");
        }
        if (n == 0) {
            return fail(quoted(key) + " must be greater than 0");
        }
        out = static_cast<std::int64_t>(n);
        return true;
    }
    const auto n = v->get<std::int64_t>();
    if (n <= 0) {
        return fail(quoted(key) + " must be greater than 0");
    }
    out = n;
    return true;
}

bool RequestReader::uuid(const char* key, std::string_view& out)
{
    std::string_view s;
    if (!string(key, s)) {
        return false;
    }
    // Accepts the braced form too: 38 characters less the two braces leave 36, and the caller
    // receives the view without them.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') {
        s = s.substr(1, 36);
    }
    bool ok = s.size() == 36;
    for (std::size_t i = 0; ok && i < s.size(); ++i) {
        const char c = s[i];
        // These positions are the hyphens between groups of 8, 4, 4, 4 and 12 digits. Both letter
        // cases pass and are handed on unchanged, so two spellings of one UUID can differ as text.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            ok = c == '-';
        } else {
            ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }
    }
    if (!ok) {
        return fail(quoted(key) + " must be a UUID (8-4-4-4-12 hexadecimal digits)");
    }
    out = s;
    return true;
}

} // namespace domivo::server
