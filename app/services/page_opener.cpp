/*
 * Turns a target into navigation: the home page at once, a property once its record has been
 * fetched. open numbers each call and the reply handler compares that number with the latest, so a
 * slow answer cannot navigate over a later target. A refused reply, an unreadable list and an id
 * that is not in the list all end in openHome.
 */
#include "page_opener.h"

#include "api_service.h"
#include "auth_service.h"
#include "models/property.h"
#include "models/wire_keys.h"
#include "navigator.h"
#include "pages/screens.h"

Q_LOGGING_CATEGORY(lcOpener, "domivo.open")

PageOpener::PageOpener(ApiService* api, AuthService* auth, Navigator* navigator, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_auth(auth)
    , m_navigator(navigator)
{}

void PageOpener::open(const OpenTarget& target)
{
    // Counted before the sign-in check and the home branch, so even a call that sends no request
    // makes an earlier lookup stale.
    const int request = ++m_request;
    const auto email = m_auth->currentEmail();
    if (!email) {
        qCInfo(lcOpener) << "not signed in: nothing to open before the login";
        return;
    }
    if (target.kind == OpenTarget::Kind::Home) {
        openHome();
        return;
    }
    Json body = Json::object();
    body[keys::action] = actions::getProperties;
    body[keys::userEmail] = email->toStdString();
    m_api->post(
        QLatin1String(endpoints::properties), body, this,
        [this, request, id = target.propertyId](const Json& reply) {
            if (request != m_request)
                return;
            const auto it = reply.find(keys::properties);
            const auto list = ApiService::isSuccess(reply) && it != reply.end()
                                  ? propertiesFromList(*it)
                                  : std::nullopt;
            // An empty but readable list enters this branch and finds nothing; the else is for a
            // refused or unreadable reply.
            if (list) {
                for (const Property& p : *list) {
                    if (p.id != id)
                        continue;
                    qCInfo(lcOpener).noquote() << "opening the property page of" << id;
                    m_navigator->push(QLatin1String(screens::PropertyDetailPage),
                                      {{QStringLiteral("property"), QVariant::fromValue(p)}},
                                      nullptr, {});
                    return;
                }
                qCInfo(lcOpener).noquote() << "no property" << id << "in the list";
            } else {
                qCInfo(lcOpener).noquote()
                    << "property" << id
                    << "not found:" << ApiService::message(reply).value_or(QStringLiteral("-"));
            }
            openHome();
        });
}

void PageOpener::openHome()
{
    qCInfo(lcOpener) << "opening the home page";
    // With a page stacked on the gate the depth is above 1, and the whole stack is replaced.
    if (m_navigator->depth() == 1 &&
        m_navigator->currentPage() == QLatin1String(screens::StartGate))
        return; // the gate shows the home page of a signed-in landlord already
    m_navigator->replaceAll(QLatin1String(screens::HomePage));
}
