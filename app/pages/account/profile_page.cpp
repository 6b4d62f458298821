/*
 * Shows the signed-in user's details and the number of properties on the account. The name, email
 * and currency are read from the login service at each call, with fixed texts standing in for
 * missing values, so nothing here can go stale. The count comes from a request sent when the page
 * starts, and it changes only when a usable list arrives.
 */
#include "profile_page.h"

#include "models/property.h"
#include "models/requests.h"
#include "pages/app_services.h"
#include "pages/screens.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProfilePage, "domivo.pages.profile")

ProfilePageState::ProfilePageState(QObject* parent)
    : PageState(parent)
{}

// Has to run before started(), which uses the services taken here. One signal of the login service
// is passed on as this page's own, and it makes QML read all three user properties again.
void ProfilePageState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_navigator = app.navigator();
    connect(m_auth, &AuthService::userChanged, this, &ProfilePageState::userChanged);
}

void ProfilePageState::started()
{
    _loadProperties();
}

QString ProfilePageState::name() const
{
    const auto& user = m_auth->user();
    // An empty name counts as missing, just like having no user at all.
    return user && !user->name.isEmpty() ? user->name : QLatin1String(kNoName);
}

QString ProfilePageState::email() const
{
    // Only a missing address is replaced; an empty one would be shown as it is.
    return m_auth->currentEmail().value_or(QLatin1String(kNoEmail));
}

QString ProfilePageState::currency() const
{
    const auto& user = m_auth->user();
    return user && !user->currency.isEmpty() ? user->currency : QLatin1String(kNoCurrency);
}

void ProfilePageState::_loadProperties()
{
    // Signed out, nothing is sent and the count stays as it was. The null date in the request
    // leaves the day out, as only the number of records is used here.
    const auto email = m_auth->currentEmail();
    if (!email)
        return;
    // The page is the context: a reply that arrives after it closed is dropped.
    m_api->postForProperties(requests::getProperties(email, QDate()), this,
                             [this](ApiService::ListReply<Property>&& reply) {
                                 // Neither kind of failure touches the count, so the last good
                                 // number stays on the page.
                                 if (!reply.isSuccess()) {
                                     qCInfo(lcProfilePage).noquote()
                                         << "counting properties failed:"
                                         << ApiService::message(reply.envelope).value_or(QString());
                                     return;
                                 }
                                 // No list at all means the reply couldn't be used; an account
                                 // without properties gives an empty list, which is a valid count
                                 // of 0.
                                 if (!reply.records) {
                                     qCWarning(lcProfilePage).noquote()
                                         << "properties reply not usable:" << reply.listError;
                                     return;
                                 }
                                 // Signals real changes only: a first reply with no properties
                                 // matches the initial 0 and emits nothing.
                                 if (reply.records->size() != m_propertyCount) {
                                     m_propertyCount = static_cast<int>(reply.records->size());
                                     emit propertyCountChanged();
                                 }
                             });
}

void ProfilePageState::openSettings()
{
    m_navigator->push(QLatin1String(screens::SettingsPage), {}, nullptr, {});
}
