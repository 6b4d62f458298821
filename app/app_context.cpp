#include "app_context.h"

#include "pages/screens.h"
#include "reminders/announced_store.h"
#include "reminders/reminder_scheduler.h"
#include "reminders/renewal_check.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "services/notification_service.h"
#include "services/page_opener.h"
#include "services/platform/clock.h"
#include "services/platform/credential_store.h"
#include "services/platform/preferences_store.h"
#include "services/platform/url_launcher.h"
#include "theme/palette_blend.h"
#include "theme/theme_provider.h"

#include <QNetworkAccessManager>
#include <QQmlEngine>

namespace {
// The engine property that names its context. Cleared when the context goes, so an engine that
// outlives its context finds none rather than a dangling one.
constexpr char kEngineProperty[] = "_domivo_app_context";
} // namespace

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
    m_navigator = new Navigator(&screens::url, this);
    m_messageBar = new MessageBar(this);
    m_notifications = new NotificationService(m_navigator, m_platform.notificationService, this);
    m_pageOpener = new PageOpener(m_api, m_auth, m_navigator, this);
    connect(m_notifications, &NotificationService::openRequested, m_pageOpener, &PageOpener::open);
    m_renewalCheck =
        new RenewalCheck(m_api, m_auth, m_notifications, m_platform.preferences.get(),
                         m_platform.clock.get(), AnnouncedStore(m_platform.announcedFile), this);
    m_reminders = new ReminderScheduler(m_auth, m_platform.preferences.get(), m_renewalCheck,
                                        m_settings.reminders.period, this);
    connect(
        m_auth, &AuthService::storageProblem, m_messageBar,
        [bar = m_messageBar](const QString& text) { bar->show(text, MessageBar::Kind::Failure); });
}

AppContext::~AppContext() = default;

void AppContext::attachTo(QQmlEngine* engine)
{
    engine->setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    connect(this, &QObject::destroyed, engine,
            [engine] { engine->setProperty(kEngineProperty, QVariant()); });
}

AppContext* AppContext::ofEngine(const QJSEngine* engine)
{
    return engine ? qobject_cast<AppContext*>(engine->property(kEngineProperty).value<QObject*>())
                  : nullptr;
}

AppContext* AppContext::of(const QObject* qmlObject)
{
    return ofEngine(qmlEngine(qmlObject));
}

AppContext* AppContext::create(QQmlEngine* engine, QJSEngine*)
{
    AppContext* app = ofEngine(engine);
    Q_ASSERT_X(app, "AppContext", "attach the app context to the engine before loading QML");
    if (app)
        QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}
