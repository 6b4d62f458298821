// The parts of an import both stores share: how rows are compared and what each one does.
#include "store/store.h"

#include <cwctype>
#include <locale.h>
#include <string_view>
#include <unordered_map>

namespace domivo::server {
namespace {

// Lower case by the C library's Unicode tables (C.UTF-8 ships with glibc), so "ÖZIL" matches
// "özil" as the program's reader compares them; ASCII only if that locale is missing.
locale_t unicodeLocale()
{
    // Created once, on the first call, and kept for the life of the process; the initialisation of
    // a local static is thread-safe.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

// Decodes one UTF-8 sequence at `i` (the JSON parser has checked the encoding).
char32_t decode(std::string_view s, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i++]);
    // The lead byte tells how many bytes follow. "Ö" is C3 96: one more byte, 0xC3 & 0x1F is 3,
    // and (3 << 6) | 0x16 gives 0xD6.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? c & 0x07u : more == 2 ? c & 0x0Fu : more == 1 ? c & 0x1Fu : c;
    while (more-- > 0 && i < s.size()) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    }
    return cp;
}

// The reverse of decode(): 0xF6 ("ö") becomes C3 B6.
void encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Includes the no-break, ideographic and typographic spaces, so that text differing only in the
// kind of space compares equal.
bool isBlank(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 ||
           c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

} // namespace

// Folds case and blanks for comparison: leading and trailing blanks go, and a run inside becomes
// one space, so "  ÖZIL   Can " gives "özil can". Text of blanks alone gives an empty key.
std::string importKey(std::string_view text)
{
    const locale_t locale = unicodeLocale();
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = decode(text, i);
        if (isBlank(c)) {
            // The space is only remembered here and written when another character follows, which
            // is what drops trailing blanks.
            blank = !out.empty();
            continue;
        }
        if (blank) {
            out += ' ';
            blank = false;
        }
        if (c < 0x80) {
            c = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        } else if (locale != locale_t(nullptr)) {
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
        }
        encode(c, out);
    }
    return out;
}

// Keeps the digits and a leading plus: "+49 (30) 12-3" gives "+4930123". Without any digit the key
// is empty, even for "+".
std::string importPhoneKey(std::string_view phone)
{
    std::string out;
    for (const char c : phone) {
        if (c >= '0' && c <= '9') {
            out += c;
        }
    }
    const auto first = phone.find_first_not_of(" \t");
    if (!out.empty() && first != std::string_view::npos && phone[first] == '+') {
        out.insert(out.begin(), '+');
    }
    return out;
}

// Writes one PlannedRow per row, in the same order, so out[i] belongs to rows[i]. Returns false
// when two rows would update one lessee, with both row numbers in result; out is then incomplete.
bool planImport(std::span<const ExistingLessee> existing, std::span<const ImportLessee> rows,
                bool update, std::vector<PlannedRow>& out, ImportResult& result)
{
    // Name and phone, name and unit: a NUL between them cannot occur in either (control
    // characters are refused).
    const auto pair = [](const std::string& name, const std::string& other) {
        // An empty phone or unit gives an empty key. Such keys are not put into the maps, so
        // looking one up finds nothing and two blank phones do not match.
        return other.empty() ? std::string() : name + '\0' + other;
    };
    std::unordered_map<std::string, std::int64_t> byPhone;
    std::unordered_map<std::string, std::int64_t> byUnit;
    byPhone.reserve(existing.size());
    byUnit.reserve(existing.size());
    for (const ExistingLessee& l : existing) {
        const std::string name = importKey(l.name);
        if (name.empty()) {
            continue;
        }
        if (auto k = pair(name, importPhoneKey(l.phone)); !k.empty()) {
            byPhone.emplace(std::move(k), l.id); // the lowest id wins: the list is in id order
        }
        if (auto k = pair(name, importKey(l.unitInfo)); !k.empty()) {
            byUnit.emplace(std::move(k), l.id);
        }
    }
    std::unordered_map<std::int64_t, std::int64_t> updatedBy; // lessee -> row
    out.clear();
    out.reserve(rows.size());
    for (const ImportLessee& row : rows) {
        const std::string name = importKey(row.fields.name);
        std::int64_t match = 0;
        if (!name.empty()) {
            const auto a = byPhone.find(pair(name, importPhoneKey(row.fields.phone)));
            const auto b = byUnit.find(pair(name, importKey(row.fields.unitInfo)));
            const std::int64_t first = a != byPhone.end() ? a->second : 0;
            const std::int64_t second = b != byUnit.end() ? b->second : 0;
            // A missing match is 0, so the sum is whichever was found: phone 7 alone gives 7. With
            // phone 7 and unit 4 the lower id, 4, wins.
            match = first != 0 && second != 0 ? std::min(first, second) : first + second;
        }
        if (match == 0) {
            out.push_back({PlannedRow::Kind::Add, 0});
            continue;
        }
        if (!update) {
            out.push_back({PlannedRow::Kind::Skip, match});
            continue;
        }
        // Checked for updates only: without update, several rows may be skipped for the same
        // lessee.
        const auto [it, fresh] = updatedBy.emplace(match, row.row);
        if (!fresh) {
            result.outcome = ImportResult::Outcome::SameLessee;
            result.row = row.row;
            result.otherRow = it->second;
            return false;
        }
        out.push_back({PlannedRow::Kind::Update, match});
    }
    return true;
}

} // namespace domivo::server
