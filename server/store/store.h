#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace domivo::server {

// Thrown when the database cannot answer (connection lost, disk full, corrupt file...).
// The dispatcher turns it into a JSON failure reply; it never reaches the client as text.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct User
{
    std::int64_t id = 0;
    std::string email;     // as given at sign-up
    std::string emailNorm; // trimmed, ASCII lower case: the unique key
    std::string name;
    std::string currency;
    std::string passwordHash;
    std::string createdAt; // "YYYY-MM-DD HH:MM:SS", UTC
};

struct NewUser
{
    std::string_view email;
    std::string_view emailNorm;
    std::string_view name;
    std::string_view passwordHash;
    std::string_view createdAt;
};

// Who a session token belongs to, and when it stops being valid.
struct TokenOwner
{
    std::int64_t userId = 0;
    std::string emailNorm;
    std::string email;                  // as given at sign-up, for replies
    std::int64_t expiresAt = 0;         // idle expiry, pushed forward on use
    std::int64_t absoluteExpiresAt = 0; // never moves
};

struct NewToken
{
    std::string_view hash; // raw digest bytes; the token itself is never stored
    std::int64_t userId = 0;
    std::int64_t createdAt = 0;
    std::int64_t expiresAt = 0;
    std::int64_t absoluteExpiresAt = 0;
};

struct LoginFailures
{
    int failures = 0;
    std::int64_t windowStart = 0;
};

// Accounts created from one client address within the current window.
struct Signups
{
    int accounts = 0;
    std::int64_t windowStart = 0;
};

// What a periodic purge removed.
struct Purged
{
    std::int64_t tokens = 0;
    std::int64_t loginFailures = 0;
    std::int64_t signupCounts = 0;
};

struct PropertyFields
{
    std::string_view propertyType;
    std::string_view propertyName;
    std::string_view renewalPeriod;
    double renewalAmount = 0;
    std::string_view address;
};

// A row as the database hands it out. Views stay valid only during the callback that gets them,
// which lets list replies be written without copying every column. The owner is not repeated in
// each row: the caller knows whose list it asked for.
struct PropertyView
{
    std::int64_t id = 0;
    std::string_view propertyType;
    std::string_view propertyName;
    std::string_view renewalPeriod;
    double renewalAmount = 0;
    std::string_view address;
    std::string_view createdAt;
};

struct LesseeFields
{
    std::string_view name;
    std::string_view occupation;
    std::string_view phone;
    std::string_view email;
    std::string_view unitInfo;
    std::string_view note;
    std::string_view rentDueDate; // yyyy-MM-dd
    std::string_view renewalDate; // yyyy-MM-dd
};

struct LesseeView
{
    std::int64_t id = 0;
    std::int64_t propertyId = 0;
    std::string_view name;
    std::string_view occupation;
    std::string_view phone;
    std::string_view email;
    std::string_view unitInfo;
    std::string_view note;
    std::string_view rentDueDate;
    std::string_view renewalDate;
    std::string_view createdAt;
};

using PropertyVisitor = std::function<void(const PropertyView&)>;
using LesseeVisitor = std::function<void(const LesseeView&)>;

// One connection to the database. Not thread-safe: every thread holds its own.
// Every call that reads or changes a property or a lessee takes the id of the signed-in user and
// checks ownership inside the same SQL statement, so no caller can reach another user's rows.
class Store
{
public:
    virtual ~Store() = default;

    // Accounts. createUser returns nullopt when the e-mail address is taken.
    virtual std::optional<std::int64_t> createUser(const NewUser& user) = 0;
    virtual std::optional<User> findUserByEmail(std::string_view emailNorm) = 0;
    virtual std::optional<User> findUserById(std::int64_t id) = 0;
    virtual bool updateUser(std::int64_t id, std::string_view name, std::string_view currency) = 0;

    // Login throttle, kept per normalised e-mail whether or not an account exists.
    virtual LoginFailures loginFailures(std::string_view emailNorm) = 0;
    virtual void recordLoginFailure(std::string_view emailNorm, std::int64_t now,
                                    std::int64_t window) = 0;
    virtual void clearLoginFailures(std::string_view emailNorm) = 0;

    // Sign-up limit, kept per client address (see clientAddressKey) like the login throttle.
    virtual Signups signups(std::string_view address) = 0;
    virtual void recordSignup(std::string_view address, std::int64_t now, std::int64_t window) = 0;

    // Session tokens, by the hash of the token.
    virtual void insertToken(const NewToken& token) = 0;
    virtual std::optional<TokenOwner> findToken(std::string_view hash) = 0;
    virtual void touchToken(std::string_view hash, std::int64_t expiresAt) = 0;
    virtual void deleteToken(std::string_view hash) = 0;
    // Drops expired tokens everywhere and keeps only the newest `keep` of one user.
    virtual void pruneTokens(std::int64_t userId, std::int64_t now, int keep) = 0;
    // Deletes every token expired at `now` (idle or absolute), every login-failure count whose
    // window of `failureWindow` seconds has passed and every sign-up count whose window of
    // `signupWindow` seconds has passed: rows no request can use any more.
    virtual Purged purgeExpired(std::int64_t now, std::int64_t failureWindow,
                                std::int64_t signupWindow) = 0;

    // Properties, in insertion order. addProperty returns nullopt when the user already has
    // `maxProperties`.
    virtual std::optional<std::int64_t> addProperty(std::int64_t userId,
                                                    const PropertyFields& fields,
                                                    std::string_view createdAt,
                                                    std::int64_t maxProperties) = 0;
    virtual void listProperties(std::int64_t userId, const PropertyVisitor& visit) = 0;
    virtual std::optional<std::int64_t> findOwnedProperty(std::int64_t userId,
                                                          std::int64_t propertyId) = 0;

    // Lessees. Each returns nullopt or false when the property or lessee is not the user's;
    // addLessee also when the property already has `maxLessees`.
    virtual std::optional<std::int64_t> addLessee(std::int64_t userId, std::int64_t propertyId,
                                                  const LesseeFields& fields,
                                                  std::string_view createdAt,
                                                  std::int64_t maxLessees) = 0;
    virtual bool listLessees(std::int64_t userId, std::int64_t propertyId,
                             const LesseeVisitor& visit) = 0;
    virtual bool updateLessee(std::int64_t userId, std::int64_t propertyId, std::int64_t lesseeId,
                              const LesseeFields& fields) = 0;
    virtual bool deleteLessee(std::int64_t userId, std::int64_t lesseeId) = 0;

    // For tests and operators: the schema version the database is at.
    virtual int schemaVersion() = 0;
};

using StoreFactory = std::function<std::unique_ptr<Store>()>;

// How long a database server may keep a request waiting. SQLite is a file in this process and
// keeps its own busy timeout; these bound the waits on a PostgreSQL server, which may be slow,
// unreachable or stopped.
struct StoreOptions
{
    std::chrono::milliseconds connectTimeout{5000}; // to open a connection
    std::chrono::milliseconds queryTimeout{10000};  // for each statement
};

// Parses `sqlite:PATH` or `postgresql://...` / `postgres://...`, prepares the schema once, and
// returns a factory that opens one more connection per call. Throws StoreError with a one-line
// reason when the database cannot be opened or migrated.
StoreFactory openStore(const std::string& url, const StoreOptions& options = {});

// Brings the schema to the newest of `migrations`, running each statement through `exec` inside
// the caller's transaction; `readVersion` gives the stored version, -1 when there is none yet.
// Both stores share these rules.
void applyMigrations(std::span<const char* const> migrations,
                     const std::function<void(const std::string&)>& exec,
                     const std::function<int()>& readVersion);

} // namespace domivo::server
