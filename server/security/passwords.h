#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace domivo::server {

class PasswordHasher
{
public:
    virtual ~PasswordHasher() = default;
    // Returns a self-describing hash string (algorithm, parameters, salt, digest).
    [[nodiscard]] virtual std::string hash(std::string_view password) const = 0;
    [[nodiscard]] virtual bool verify(std::string_view hash, std::string_view password) const = 0;
    // Spends the time of one verification, so that a login for an unknown address takes as
    // long as one with a wrong password.
    virtual void verifyNothing(std::string_view password) const = 0;
    // Whether a stored hash was made with other parameters than hash() uses today: it still
    // verifies with its own, and is replaced after the next successful login.
    [[nodiscard]] virtual bool needsRehash(std::string_view hash) const = 0;
};

// Argon2id (libsodium) at one of the parameter sets OWASP's password storage guidance lists:
// 19 MiB, 2 passes, 1 lane. libsodium's INTERACTIVE set (64 MiB) costs about three times as long
// per login, and the refresh login at every start waits for it.
class Argon2idHasher final : public PasswordHasher
{
public:
    static constexpr unsigned long long kPasses = 2;
    static constexpr std::size_t kMemoryBytes = std::size_t{19} * 1024 * 1024;

    Argon2idHasher();
    [[nodiscard]] std::string hash(std::string_view password) const override;
    [[nodiscard]] bool verify(std::string_view hash, std::string_view password) const override;
    void verifyNothing(std::string_view password) const override;
    [[nodiscard]] bool needsRehash(std::string_view hash) const override;

private:
    // A hash of a random password nobody knows, made with today's parameters, so that a login
    // for an unknown address costs what a real one does.
    std::string m_decoy;
};

// Must run before any other libsodium call; safe to call more than once.
void initSodium();

} // namespace domivo::server
