#pragma once

#include "actions/reply_cache.h"
#include "security/passwords.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace domivo::server {

enum class Endpoint { Auth, Properties, Lessees, Payments };

// Seconds since the Unix epoch; injected so that expiry can be tested.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClock();

struct Policy
{
    std::int64_t tokenIdleSeconds = 7 * 24 * 3600;
    std::int64_t tokenAbsoluteSeconds = 30 * 24 * 3600;
    // A token's idle expiry is pushed forward at most this often, so that reads stay reads.
    std::int64_t tokenTouchInterval = 300;
    int maxTokensPerUser = 20;
    int maxLoginFailures = 5;
    std::int64_t loginFailureWindow = 15 * 60;
    // Accounts one client address may create per window; 0: no limit.
    int maxSignupsPerAddress = 10;
    std::int64_t signupWindow = 3600;
    // What one account may hold: beyond these an add is refused with a message saying so.
    std::int64_t maxPropertiesPerUser = 10'000;
    std::int64_t maxLesseesPerProperty = 10'000;
    // Bodies: every action but an import takes up to smallBodyBytes (the server sets it to its
    // ServerOptions::maxBodyBytes); an import holds at most importRows lessees (docs/import.md).
    std::size_t smallBodyBytes = 64 * 1024;
    std::int64_t importRows = 50'000;
};

struct Reply
{
    unsigned status = 200;
    std::string body;              // always a JSON object with "success"
    std::string_view action = "-"; // the action's name for the log, never request text
};

// A count as messages write it: 10000 -> "10,000".
std::string withThousands(std::int64_t n);

// The reply to any request while the database cannot be reached (503).
Reply databaseUnavailable();

// Runs one request body against one endpoint. Synchronous and self-contained: every failure,
// including a database failure or an exception, becomes a JSON reply.
class Dispatcher
{
public:
    // `replies`, when given, keeps the replies of the reads that are a function of the caller's
    // book, the request and the day, and answers a repeated read from it while the book is
    // unchanged (see ReplyCache).
    Dispatcher(Store& store, const PasswordHasher& hasher, Clock clock, Policy policy = {},
               ReplyCache* replies = nullptr);

    // `client` names who sent the request for the sign-up limit (see clientAddressKey).
    Reply handle(Endpoint endpoint, std::string_view body, std::string_view authorization,
                 std::string_view client = {});
    // The same, answering through `done`, called exactly once: before this returns, except for
    // a record_payment, which is answered once its payment is committed or refused, possibly
    // from another thread (see Store::recordPaymentLater). This thread is then free meanwhile.
    using ReplySink = std::function<void(Reply)>;
    void handle(Endpoint endpoint, std::string_view body, std::string_view authorization,
                std::string_view client, const ReplySink& done);
    // Deletes expired sessions and login-failure counts whose window has passed. Run now and
    // then (the server does it hourly); requests never need these rows.
    Purged purge();
    // Whether a bearer token is valid now: the server reads a body larger than
    // Policy::smallBodyBytes (an import's) only for a signed-in user.
    bool validToken(std::string_view authorization);
    // The actions whose bodies may be that large.
    static bool isImportAction(std::string_view action);

private:
    // The signed-in user a valid token names.
    struct Caller
    {
        std::int64_t userId = 0;
        std::string emailNorm;
        std::string email;
        std::string tokenHash; // the session the request came with
        std::int64_t bookVersion = kNoBookVersion;
    };
    struct Request;

    // Nothing when a handler took `later` to answer through it.
    std::optional<Reply> dispatch(Endpoint endpoint, std::string_view body,
                                  std::string_view authorization, std::string_view client,
                                  const ReplySink* later);
    bool authenticate(std::string_view authorization, Caller& caller, Reply& reply);
    [[nodiscard]] std::string replyKey(Endpoint endpoint, std::string_view body) const;

    Reply login(Request& r);
    Reply signup(Request& r, std::string_view client);
    Reply logout(Request& r, const Caller& s);
    Reply updateUser(Request& r, const Caller& s);
    Reply getProperties(Request& r, const Caller& s);
    Reply addProperty(Request& r, const Caller& s);
    Reply getLessees(Request& r, const Caller& s);
    Reply addLessee(Request& r, const Caller& s);
    Reply updateLessee(Request& r, const Caller& s);
    Reply deleteLessee(Request& r, const Caller& s);
    Reply recordPayment(Request& r, const Caller& s);
    Reply getPayments(Request& r, const Caller& s);
    Reply voidPayment(Request& r, const Caller& s);
    Reply getPortfolioSummary(Request& r, const Caller& s);
    Reply getAttentionList(Request& r, const Caller& s);
    // actions/import_actions.cpp
    Reply importLessees(Request& r, const Caller& s);
    Reply importProperties(Request& r, const Caller& s);
    Reply undoImport(Request& r, const Caller& s);

    // The day the request asks about: its "today", else the server's date (UTC). False, with the
    // reader's message, when "today" is given but is not a date.
    bool today(Request& r, std::string& out) const;

    std::string timestamp() const;

    Store& m_store;
    const PasswordHasher& m_hasher;
    Clock m_clock;
    Policy m_policy;
    ReplyCache* m_replies = nullptr;
    std::size_t m_listSizeHint = 1024;
};

} // namespace domivo::server
