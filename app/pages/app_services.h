#pragma once

#include "services/app_settings.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class ApiService;
class AuthService;
class Clock;
class CredentialStore;
class ImportHistory;
class MessageBar;
class Navigator;
class NotificationService;
class PaletteBlend;
class PreferencesStore;
class PropertiesAhead;
class ReminderScheduler;
class RenewalCheck;
class Router;
class ThemeProvider;
class UrlLauncher;

// What a screen may use: the services of one program run, as the screens' layer sees them. The
// shell's AppContext makes them and fills these in; screens never see how they were made.
//
// A context is attached to the QML engine that shows its screens; objects created by that engine
// find it there (there is no process-wide current context). In QML it is the singleton "App".
class AppServices : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_MOC_INCLUDE("services/auth_service.h")
    Q_MOC_INCLUDE("services/message_bar.h")
    Q_MOC_INCLUDE("services/navigator.h")
    Q_MOC_INCLUDE("theme/theme_provider.h")
    Q_MOC_INCLUDE("theme/palette_blend.h")
    Q_PROPERTY(AuthService* auth READ auth CONSTANT)
    Q_PROPERTY(ThemeProvider* theme READ theme CONSTANT)
    Q_PROPERTY(PaletteBlend* palette READ palette CONSTANT)
    Q_PROPERTY(Navigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(MessageBar* messageBar READ messageBar CONSTANT)
    Q_PROPERTY(QUrl supportUrl READ supportUrl CONSTANT)
    Q_PROPERTY(QUrl communityUrl READ communityUrl CONSTANT)

public:
    ~AppServices() override;

    // Makes these the services of every object the engine creates; before loading QML.
    void attachTo(QQmlEngine* engine);
    // The services of the engine that created a QML object; null outside such an engine.
    [[nodiscard]] static AppServices* of(const QObject* qmlObject);
    [[nodiscard]] static AppServices* ofEngine(const QJSEngine* engine);
    // The QML singleton "App": the engine's services.
    static AppServices* create(QQmlEngine* engine, QJSEngine*);

    [[nodiscard]] const AppSettings& settings() const { return m_settings; }
    [[nodiscard]] QUrl supportUrl() const { return m_settings.supportUrl; }
    [[nodiscard]] QUrl communityUrl() const { return m_settings.communityUrl; }
    [[nodiscard]] ApiService* api() const { return m_api; }
    [[nodiscard]] AuthService* auth() const { return m_auth; }
    [[nodiscard]] ThemeProvider* theme() const { return m_theme; }
    [[nodiscard]] PaletteBlend* palette() const { return m_palette; }
    [[nodiscard]] Navigator* navigator() const { return m_navigator; }
    [[nodiscard]] MessageBar* messageBar() const { return m_messageBar; }
    // Initialised by start-up once the first frame is shown (it is never waited for).
    [[nodiscard]] NotificationService* notifications() const { return m_notifications; }
    // Opens what a notification's click or a second launch asks for.
    [[nodiscard]] Router* router() const { return m_router; }
    [[nodiscard]] RenewalCheck* renewalCheck() const { return m_renewalCheck; }
    // Idle until start-up starts it.
    [[nodiscard]] ReminderScheduler* reminders() const { return m_reminders; }
    [[nodiscard]] PreferencesStore* preferences() const { return m_preferences; }
    [[nodiscard]] CredentialStore* credentials() const { return m_credentials; }
    [[nodiscard]] UrlLauncher* urls() const { return m_urls; }
    [[nodiscard]] const Clock* clock() const { return m_clock; }
    // The last import made from each page, for its undo (the run's, not one page's).
    [[nodiscard]] ImportHistory* imports() const { return m_imports; }
    // The home page's first list, asked for at start with the stored login's refresh.
    [[nodiscard]] PropertiesAhead* propertiesAhead() const { return m_propertiesAhead; }

protected:
    explicit AppServices(AppSettings settings, QObject* parent = nullptr);

    AppSettings m_settings;
    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    ThemeProvider* m_theme = nullptr;
    PaletteBlend* m_palette = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    NotificationService* m_notifications = nullptr;
    Router* m_router = nullptr;
    RenewalCheck* m_renewalCheck = nullptr;
    ReminderScheduler* m_reminders = nullptr;
    PreferencesStore* m_preferences = nullptr;
    CredentialStore* m_credentials = nullptr;
    UrlLauncher* m_urls = nullptr;
    const Clock* m_clock = nullptr;
    ImportHistory* m_imports = nullptr;
    PropertiesAhead* m_propertiesAhead = nullptr;
};
