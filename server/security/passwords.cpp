/*
 * Hashes and checks passwords with libsodium's Argon2id. The constructor initialises the library
 * and prepares a decoy hash, which verifyNothing() checks against when there is no stored hash.
 * The other methods work on real hashes, and needsRehash() compares a hash's parameters with the
 * current constants.
 */
#include "security/passwords.h"

#include <array>
#include <cstdlib>
#include <sodium.h>
#include <stdexcept>

namespace domivo::server {

void initSodium()
{
    // A function-local static is initialised once even when threads race here; later calls just
    // read the result.
    static const int result = sodium_init();
    if (result < 0) {
        std::abort();
    }
}

Argon2idHasher::Argon2idHasher()
{
    initSodium();
    std::array<unsigned char, 32> secret{};
    randombytes_buf(secret.data(), secret.size());
    // Two hex digits per byte and the closing NUL: 32 * 2 + 1 = 65.
    char text[sizeof secret * 2 + 1];
    sodium_bin2hex(text, sizeof text, secret.data(), secret.size());
    m_decoy = hash(text);
    sodium_memzero(text, sizeof text);
}

std::string Argon2idHasher::hash(std::string_view password) const
{
    char out[crypto_pwhash_STRBYTES];
    // The output string carries its salt and parameters, so verify() needs neither.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kPasses, kMemoryBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool Argon2idHasher::verify(std::string_view hash, std::string_view password) const
{
    // crypto_pwhash_str_verify wants a NUL-terminated string.
    const std::string stored(hash);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

void Argon2idHasher::verifyNothing(std::string_view password) const
{
    [[maybe_unused]] const int ignored =
        crypto_pwhash_str_verify(m_decoy.c_str(), password.data(), password.size());
}

bool Argon2idHasher::needsRehash(std::string_view hash) const
{
    const std::string stored(hash);
    // -1 (not an Argon2id hash this library reads) counts as needing one too; verify() has
    // already accepted it by then.
    return crypto_pwhash_str_needs_rehash(stored.c_str(), kPasses, kMemoryBytes) != 0;
}

} // namespace domivo::server
