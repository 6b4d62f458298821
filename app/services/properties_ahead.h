#pragma once

#include "api_service.h"
#include "auth_service.h"
#include "models/json.h"
#include "models/property.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class Clock;

// The home page's first property list, asked for at start as soon as the stored login's refresh
// has its new session, while the window and the home page are still being built; the page takes
// it instead of sending the same request once it exists.
//
// A list is taken at most once, only by the same request (address and day) in the same session,
// and only while fresh. What cannot be taken (none asked for, failed, stale, taken already, a
// logout or another login or a write to the book in between) makes the page ask as it always did.
class PropertiesAhead : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kFresh{10};

    PropertiesAhead(ApiService* api, AuthService* auth, const Clock* clock,
                    QObject* parent = nullptr);

    // The stored login's refresh (AuthService::refreshAhead), and after a new session from it the
    // list request, on the connection the login came back on.
    void refreshThenLoad(std::function<void()> sent = {},
                         std::function<void(AuthService::Refresh)> done = {});

    // The list for exactly this request: false when there is none to take (send your own).
    // Otherwise `done` hears, while `context` lives, either the list (a success whose records
    // read) or nullopt, when the list asked ahead failed and the caller must ask itself. A list
    // that is here already is handed over from inside take(), so that no frame without it is
    // drawn in between; one under way, when it comes.
    using Taken = std::function<void(std::optional<ApiService::ListReply<Property>>&& list)>;
    [[nodiscard]] bool take(const Json& request, QObject* context, Taken done);

private:
    void send();
    void deliver();
    void drop();

    ApiService* m_api;
    AuthService* m_auth;
    const Clock* m_clock;
    struct Ahead
    {
        Session::Generation generation = 0;
        Json request;
        // The answer, once here; until then the request is under way.
        std::optional<std::optional<ApiService::ListReply<Property>>> answer;
        QDeadlineTimer freshUntil;
        // The caller that took it while it was under way.
        QPointer<QObject> context;
        bool hadContext = false;
        Taken waiting;
    };
    std::optional<Ahead> m_ahead;
    int m_number = 0; // answers of a dropped request are ignored
};
