#include "properties_ahead.h"

#include "models/requests.h"
#include "platform/clock.h"

#include <QTimer>

PropertiesAhead::PropertiesAhead(ApiService* api, AuthService* auth, const Clock* clock,
                                 QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_auth(auth)
    , m_clock(clock)
{
    // A list from before a write may be out of date; a list from another session is not ours.
    connect(m_api, &ApiService::bookChanged, this, &PropertiesAhead::drop);
    connect(m_auth, &AuthService::userChanged, this, [this] {
        if (m_ahead && !m_auth->session().isCurrent(m_ahead->generation))
            drop();
    });
}

void PropertiesAhead::refreshThenLoad(std::function<void()> sent,
                                      std::function<void(AuthService::Refresh)> done)
{
    m_auth->refreshAhead(std::move(sent), [this, done](AuthService::Refresh outcome) {
        if (outcome == AuthService::Refresh::Refreshed)
            send();
        if (done)
            done(outcome);
    });
}

void PropertiesAhead::send()
{
    drop();
    const int number = ++m_number;
    Ahead ahead;
    ahead.generation = m_auth->session().generation();
    ahead.request = requests::getProperties(m_auth->currentEmail(), m_clock->now().date());
    m_ahead = std::move(ahead);
    m_api->postForProperties(
        m_ahead->request, this, [this, number](ApiService::ListReply<Property>&& reply) {
            if (number != m_number || !m_ahead)
                return; // dropped meanwhile
            if (!m_auth->session().isCurrent(m_ahead->generation)) {
                drop();
                return;
            }
            if (reply.isSuccess() && reply.records)
                m_ahead->answer.emplace(std::move(reply));
            else
                m_ahead->answer.emplace(std::nullopt); // the caller asks again itself
            m_ahead->freshUntil = QDeadlineTimer(kFresh);
            if (m_ahead->waiting) {
                deliver();
                return;
            }
            // Not held beyond its use: a long list is not kept for a page that never asks.
            QTimer::singleShot(kFresh, this, [this, number] {
                if (number == m_number)
                    drop();
            });
        });
}

bool PropertiesAhead::take(const Json& request, QObject* context, Taken done)
{
    if (!m_ahead || m_ahead->waiting)
        return false;
    const bool usable = m_auth->session().isCurrent(m_ahead->generation) &&
                        m_ahead->request == request &&
                        !(m_ahead->answer && m_ahead->freshUntil.hasExpired()) &&
                        !(m_ahead->answer && !*m_ahead->answer);
    if (!usable) {
        drop();
        return false;
    }
    m_ahead->context = context;
    m_ahead->hadContext = context != nullptr;
    m_ahead->waiting = std::move(done);
    if (m_ahead->answer)
        deliver(); // at once: a turn of the event loop would draw the page without its list first
    return true;
}

void PropertiesAhead::deliver()
{
    Ahead ahead = std::move(*m_ahead);
    m_ahead.reset();
    ++m_number;
    if (ahead.hadContext && !ahead.context)
        return;
    ahead.waiting(std::move(*ahead.answer));
}

void PropertiesAhead::drop()
{
    if (!m_ahead)
        return;
    Ahead ahead = std::move(*m_ahead);
    m_ahead.reset();
    ++m_number;
    // A caller waiting for it asks itself, as it would have without it.
    if (ahead.waiting && !(ahead.hadContext && !ahead.context))
        QTimer::singleShot(0, ahead.context ? ahead.context.data() : this,
                           [waiting = std::move(ahead.waiting)] { waiting(std::nullopt); });
}
