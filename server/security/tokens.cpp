/*
 * Makes session tokens, turns them into digests for storage, and picks them out of an
 * Authorization header. The header check accepts just the length and alphabet that newToken()
 * produces.
 */
#include "security/tokens.h"

#include "security/passwords.h"

#include <algorithm>
#include <sodium.h>

namespace domivo::server {

std::string newToken()
{
    initSodium();
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 bytes become 43 characters, and the macro adds one for the NUL: 44.
    char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    return text;
}

std::string tokenDigest(std::string_view token)
{
    std::string digest(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    return digest;
}

// The result is a view into the argument and must not outlive it.
std::string_view bearerToken(std::string_view authorization)
{
    constexpr std::string_view kScheme = "bearer ";
    // The exact length, 7 + 43 = 50, also keeps the loop below inside the string.
    if (authorization.size() != kScheme.size() + kTokenLength) {
        return {};
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char c = authorization[i];
        // Adding 32 lowers an ASCII capital, so "Bearer" and "BEARER" both match.
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != kScheme[i]) {
            return {};
        }
    }
    auto token = authorization.substr(kScheme.size());
    const bool wellFormed = std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
    return wellFormed ? token : std::string_view{};
}

} // namespace domivo::server
