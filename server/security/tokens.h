#pragma once

#include <string>
#include <string_view>

namespace domivo::server {

// Session tokens: 256 random bits, written as 43 characters of unpadded base64url.
inline constexpr std::size_t kTokenLength = 43;

[[nodiscard]] std::string newToken();
// The only form in which a token is stored: its BLAKE2b-256 digest (32 raw bytes). A plain
// hash suffices because the input already carries 256 bits of entropy.
[[nodiscard]] std::string tokenDigest(std::string_view token);
// Extracts the token from an Authorization header value ("Bearer <token>"); empty if malformed.
[[nodiscard]] std::string_view bearerToken(std::string_view authorization);

} // namespace domivo::server
