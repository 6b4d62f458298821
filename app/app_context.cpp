/*
 * Wires the program's services together once per context. Platform parts that the caller left out
 * are filled in first, then the services are built on them in dependency order, each taking
 * pointers to ones made earlier, and finally signals join those that do not know each other. The
 * context owns the platform parts through m_platform and is the QObject parent of the services.
 */
#include "app_context.h"

#include "pages/router.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "reminders/announced_store.h"
#include "reminders/reminder_scheduler.h"
#include "reminders/renewal_check.h"
#include "screen_table.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "services/notification_service.h"
#include "services/properties_ahead.h"
#include "theme/palette_blend.h"
#include "theme/theme_provider.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>

// Only null pointers and empty strings are replaced, so a caller's fakes stay and a second call
// changes nothing.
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
    if (notificationService.isEmpty())
        notificationService = QLatin1String(NotificationService::kStandardService);
    if (announcedFile.isEmpty())
        announcedFile = AnnouncedStore::defaultPath();
}

// Filled here already because runDomivo reads the settings through platform.preferences before a
// context exists.
AppContext::Platform AppContext::Platform::real()
{
    Platform p;
    p.fillMissing();
    return p;
}

AppContext::AppContext(AppSettings settings, Platform platform, QObject* parent)
    : AppServices(std::move(settings), parent)
    , m_platform(std::move(platform))
{
    // Must come before the get() calls: they take borrowed pointers, which would stay null for a
    // part filled in later.
    m_platform.fillMissing();
    m_preferences = m_platform.preferences.get();
    m_credentials = m_platform.credentials.get();
    m_urls = m_platform.urls.get();
    m_clock = m_platform.clock.get();

    m_network = new QNetworkAccessManager(this);
    m_api = new ApiService(m_network, m_settings.serverRoot, this);
    m_auth =
        new AuthService(m_api, m_platform.preferences.get(), m_platform.credentials.get(), this);
    m_propertiesAhead = new PropertiesAhead(m_api, m_auth, m_clock, this);
    m_theme = new ThemeProvider(m_platform.preferences.get(), this);
    m_palette = new PaletteBlend(m_theme, this);
    m_navigator = new Navigator(&screentable::url, this);
    m_messageBar = new MessageBar(this);
    m_notifications = new NotificationService(m_navigator, m_platform.notificationService, this);
    m_router = new Router(m_api, m_auth, m_navigator, m_clock, this);
    // Connected here because the router is made after the notifications, which are given only the
    // navigator.
    connect(m_notifications, &NotificationService::openRequested, m_router, &Router::open);
    m_renewalCheck =
        new RenewalCheck(m_api, m_auth, m_notifications, m_platform.preferences.get(),
                         m_platform.clock.get(), AnnouncedStore(m_platform.announcedFile), this);
    m_reminders = new ReminderScheduler(m_auth, m_platform.preferences.get(), m_renewalCheck,
                                        m_settings.reminders.period, this);
    // With the message bar as context object, the connection ends when the bar is destroyed, so
    // the captured pointer is never used after that.
    connect(
        m_auth, &AuthService::storageProblem, m_messageBar,
        [bar = m_messageBar](const QString& text) { bar->show(text, MessageBar::Kind::Failure); });
}

AppContext::~AppContext() = default;
