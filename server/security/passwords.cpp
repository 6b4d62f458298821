#include "security/passwords.h"

#include <cstdlib>
#include <sodium.h>
#include <stdexcept>

namespace domivo::server {
namespace {
// A hash of a random password nobody knows, made with the same parameters as real ones.
constexpr const char* kDecoyHash = "$argon2id$v=19$m=65536,t=2,p=1$tKISfHl4i+T5kNIydLGnUg$JVGIm+"
                                   "AYfuXItNLp3xzGdWRCyGs7efQnZNl9vIKIqrQ";
} // namespace

void initSodium()
{
    static const int result = sodium_init();
    if (result < 0) {
        std::abort();
    }
}

Argon2idHasher::Argon2idHasher()
{
    initSodium();
}

std::string Argon2idHasher::hash(std::string_view password) const
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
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
        crypto_pwhash_str_verify(kDecoyHash, password.data(), password.size());
}

} // namespace domivo::server
