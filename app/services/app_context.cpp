/*
 * Builds the program's services and makes the newest context the current one. The constructor
 * first completes the platform parts, then creates each service as its own QObject child. Later
 * services take earlier ones as arguments, so the order of creation matters. QML receives the same
 * object through create(), which needs a context to exist already.
 */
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

// Fills only the empty slots, so a caller can supply some parts, such as a fixed clock, and get
// the real ones for the rest.
void AppContext::Platform::fillMissing()
{
    if (!preferences)
        preferences = std::make_unique<SettingsPreferencesStore>();
    if (!credentials)
        credentials = std::make_unique<KeychainCredentialStore>();
    if (!urls)
        urls = std::make_unique<DesktopUrlLauncher>();
    if (!clock)
        clock = std::make_unique<SystemClock>();
}

AppContext::Platform AppContext::Platform::real()
{
    Platform p;
    p.fillMissing();
    return p;
}

AppContext::AppContext(AppSettings settings, Platform platform, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_platform(std::move(platform))
{
    m_platform.fillMissing();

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

    // Kept so that the destructor can make the earlier context current again when two overlap.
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
    // Without this the QML engine could take ownership of the context and delete it while C++
    // still uses it.
    QJSEngine::setObjectOwnership(s_current, QJSEngine::CppOwnership);
    return s_current;
}
