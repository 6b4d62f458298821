#pragma once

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
};

// libsodium's Argon2id at its INTERACTIVE limits (64 MiB, 2 passes).
class Argon2idHasher final : public PasswordHasher
{
public:
    Argon2idHasher();
    [[nodiscard]] std::string hash(std::string_view password) const override;
    [[nodiscard]] bool verify(std::string_view hash, std::string_view password) const override;
    void verifyNothing(std::string_view password) const override;
};

// Must run before any other libsodium call; safe to call more than once.
void initSodium();

} // namespace domivo::server
