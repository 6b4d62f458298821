/*
 * Turns an open request into navigation. A home target goes straight to openHome(), while a
 * property target first fetches the list and opens the matching record from the reply. Each
 * request takes a number that the reply handler compares with the latest, so a slow answer cannot
 * override a newer request.
 */
#include "router.h"

#include "models/property.h"
#include "models/requests.h"
#include "platform/clock.h"
#include "routes.h"
#include "screens.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/navigator.h"

Q_LOGGING_CATEGORY(lcRouter, "domivo.open")

Router::Router(ApiService* api, AuthService* auth, Navigator* navigator, const Clock* clock,
               QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_auth(auth)
    , m_navigator(navigator)
    , m_clock(clock)
{}

void Router::open(const OpenTarget& target)
{
    // Counted before the early returns, so a home request also cancels a pending lookup: if lookup
    // 4 is running when request 5 opens the home page, reply 4 finds m_request at 5 and does
    // nothing.
    const int request = ++m_request;
    const auto email = m_auth->currentEmail();
    if (!email) {
        qCInfo(lcRouter) << "not signed in: nothing to open before the login";
        return;
    }
    if (target.kind == OpenTarget::Kind::Home) {
        openHome();
        return;
    }
    // The id is captured by value, because target is a reference that may be gone when the reply
    // arrives.
    m_api->postForProperties(
        requests::getProperties(email, m_clock ? m_clock->now().date() : QDate()), this,
        [this, request, id = target.propertyId](ApiService::ListReply<Property>&& reply) {
            if (request != m_request)
                return;
            if (reply.records) {
                for (const Property& p : std::as_const(*reply.records)) {
                    if (p.id != id)
                        continue;
                    qCInfo(lcRouter).noquote() << "opening the property page of" << id;
                    routes::openPropertyDetail(*m_navigator, p);
                    return;
                }
                qCInfo(lcRouter).noquote() << "no property" << id << "in the list";
            } else {
                qCInfo(lcRouter).noquote()
                    << "property" << id << "not found:"
                    << (reply.isSuccess()
                            ? reply.listError
                            : ApiService::message(reply.envelope).value_or(QStringLiteral("-")));
            }
            // Reached both when the id is not in the list and when no list came.
            openHome();
        });
}

void Router::openHome()
{
    // Only a gate alone on the stack ends here; at any greater depth the home page is pushed or
    // replaces the stack.
    if (m_navigator->depth() == 1 &&
        m_navigator->currentPage() == QLatin1String(screens::StartGate))
        return; // the gate shows the home page of a signed-in landlord already
    if (m_navigator->hasUnsavedInput()) {
        // The form stays underneath; back returns to it as the user left it.
        qCInfo(lcRouter) << "opening the home page over a form with unsaved input";
        m_navigator->push(QLatin1String(screens::HomePage), {}, nullptr, {});
        return;
    }
    qCInfo(lcRouter) << "opening the home page";
    m_navigator->replaceAll(QLatin1String(screens::HomePage));
}
