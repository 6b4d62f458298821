#include "profile_page.h"

#include "models/property.h"
#include "models/requests.h"
#include "models/wire_keys.h"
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
    return user && !user->name.isEmpty() ? user->name : QLatin1String(kNoName);
}

QString ProfilePageState::email() const
{
    return m_auth->currentEmail().value_or(QLatin1String(kNoEmail));
}

QString ProfilePageState::currency() const
{
    const auto& user = m_auth->user();
    return user && !user->currency.isEmpty() ? user->currency : QLatin1String(kNoCurrency);
}

void ProfilePageState::_loadProperties()
{
    const auto email = m_auth->currentEmail();
    if (!email)
        return;
    // The page is the context: a reply that arrives after it closed is dropped.
    m_api->post(
        QLatin1String(endpoints::properties), requests::getProperties(email), this,
        [this](const Json& reply) {
            if (!ApiService::isSuccess(reply)) {
                qCInfo(lcProfilePage).noquote() << "counting properties failed:"
                                                << ApiService::message(reply).value_or(QString());
                return;
            }
            const auto it = reply.find(keys::properties);
            QString error = QStringLiteral("the reply has no \"properties\"");
            const auto list = it == reply.end() ? std::nullopt : propertiesFromList(*it, &error);
            if (!list) {
                qCWarning(lcProfilePage).noquote() << "properties reply not usable:" << error;
                return;
            }
            if (list->size() != m_propertyCount) {
                m_propertyCount = static_cast<int>(list->size());
                emit propertyCountChanged();
            }
        });
}

void ProfilePageState::openSettings()
{
    m_navigator->push(QLatin1String(screens::SettingsPage), {}, nullptr, {});
}
