#include "app_context.h"

#include "api_service.h"
#include "auth_service.h"
#include "message_bar.h"
#include "navigator.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "theme/palette_blend.h"
#include "theme/theme_provider.h"

#include <QNetworkAccessManager>

namespace {
AppContext* s_current = nullptr;
}

AppContext::Platform AppContext::Platform::real()
{
    Platform p;
    p.preferences = std::make_unique<SettingsPreferencesStore>();
    p.credentials = std::make_unique<KeychainCredentialStore>();
    p.urls = std::make_unique<DesktopUrlLauncher>();
    p.clock = std::make_unique<SystemClock>();
    return p;
}

AppContext::AppContext(AppSettings settings, Platform platform, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_platform(std::move(platform))
{
    if (!m_platform.preferences)
        m_platform.preferences = std::make_unique<SettingsPreferencesStore>();
    if (!m_platform.credentials)
        m_platform.credentials = std::make_unique<KeychainCredentialStore>();
    if (!m_platform.urls)
        m_platform.urls = std::make_unique<DesktopUrlLauncher>();
    if (!m_platform.clock)
        m_platform.clock = std::make_unique<SystemClock>();

    m_network = new QNetworkAccessManager(this);
    m_api = new ApiService(m_network, m_settings.serverRoot, this);
    m_auth =
        new AuthService(m_api, m_platform.preferences.get(), m_platform.credentials.get(), this);
    m_theme = new ThemeProvider(m_platform.preferences.get(), this);
    m_palette = new PaletteBlend(m_theme, this);
    m_navigator = new Navigator(this);
    m_messageBar = new MessageBar(this);
    connect(
        m_auth, &AuthService::storageProblem, m_messageBar,
        [bar = m_messageBar](const QString& text) { bar->show(text, MessageBar::Kind::Failure); });

    m_previous = s_current;
    s_current = this;
}

AppContext::~AppContext()
{
    if (s_current == this)
        s_current = m_previous;
}

AppContext* AppContext::current()
{
    return s_current;
}

AppContext* AppContext::create(QQmlEngine*, QJSEngine*)
{
    Q_ASSERT_X(s_current, "AppContext", "make the app context before loading QML");
    QJSEngine::setObjectOwnership(s_current, QJSEngine::CppOwnership);
    return s_current;
}
