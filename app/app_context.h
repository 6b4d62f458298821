#pragma once

#include "services/app_settings.h"
#include "services/platform/clock.h"
#include "services/platform/credential_store.h"
#include "services/platform/preferences_store.h"
#include "services/platform/url_launcher.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class AuthService;
class MessageBar;
class Navigator;
class NotificationService;
class PageOpener;
class RenewalCheck;
class ReminderScheduler;
class QNetworkAccessManager;
class ThemeProvider;
class PaletteBlend;

// The composition root: owns every service of one program run and hands them to the screens.
// The program makes one with the real platform parts; tests make one with fakes where a fault
// cannot be provoked otherwise. A context is attached to the QML engine that shows its screens;
// objects created by that engine find it there (there is no process-wide current context).
class AppContext : public QObject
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
    struct Platform
    {
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<CredentialStore> credentials;
        std::unique_ptr<UrlLauncher> urls;
        std::unique_ptr<Clock> clock;
        // The bus name of the desktop notification service; empty: the standard one.
        QString notificationService;
        // Where the renewal checks remember what they announced; empty: the user's state folder.
        QString announcedFile;
        // Missing parts are filled with the real implementations.
        void fillMissing();
        static Platform real();
    };

    AppContext(AppSettings settings, Platform platform, QObject* parent = nullptr);
    ~AppContext() override;

    // Makes this context the one of every object the engine creates; before loading QML.
    void attachTo(QQmlEngine* engine);
    // The context of the engine that created a QML object; null outside such an engine.
    [[nodiscard]] static AppContext* of(const QObject* qmlObject);
    [[nodiscard]] static AppContext* ofEngine(const QJSEngine* engine);
    // The QML singleton "App": the engine's context.
    static AppContext* create(QQmlEngine* engine, QJSEngine*);

    [[nodiscard]] const AppSettings& settings() const { return m_settings; }
    [[nodiscard]] QUrl supportUrl() const { return m_settings.supportUrl; }
    [[nodiscard]] QUrl communityUrl() const { return m_settings.communityUrl; }
    [[nodiscard]] QNetworkAccessManager* network() const { return m_network; }
    [[nodiscard]] ApiService* api() const { return m_api; }
    [[nodiscard]] AuthService* auth() const { return m_auth; }
    [[nodiscard]] ThemeProvider* theme() const { return m_theme; }
    [[nodiscard]] PaletteBlend* palette() const { return m_palette; }
    [[nodiscard]] Navigator* navigator() const { return m_navigator; }
    [[nodiscard]] MessageBar* messageBar() const { return m_messageBar; }
    // Initialised by start-up once the first frame is shown (it is never waited for).
    [[nodiscard]] NotificationService* notifications() const { return m_notifications; }
    // Opens what a notification's click or a second launch asks for.
    [[nodiscard]] PageOpener* pageOpener() const { return m_pageOpener; }
    [[nodiscard]] RenewalCheck* renewalCheck() const { return m_renewalCheck; }
    // Idle until start-up starts it.
    [[nodiscard]] ReminderScheduler* reminders() const { return m_reminders; }
    [[nodiscard]] PreferencesStore* preferences() const { return m_platform.preferences.get(); }
    [[nodiscard]] CredentialStore* credentials() const { return m_platform.credentials.get(); }
    [[nodiscard]] UrlLauncher* urls() const { return m_platform.urls.get(); }
    [[nodiscard]] const Clock* clock() const { return m_platform.clock.get(); }

private:
    AppSettings m_settings;
    Platform m_platform;
    QNetworkAccessManager* m_network = nullptr;
    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    ThemeProvider* m_theme = nullptr;
    PaletteBlend* m_palette = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    NotificationService* m_notifications = nullptr;
    PageOpener* m_pageOpener = nullptr;
    RenewalCheck* m_renewalCheck = nullptr;
    ReminderScheduler* m_reminders = nullptr;
};
