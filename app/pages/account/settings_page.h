#pragma once

#include "pages/page_state.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AuthService;
class MessageBar;
class Navigator;
class PreferencesStore;
class ReminderScheduler;
class ThemeProvider;
class UrlLauncher;

// The user's switches (dark theme, notifications, ads), the account and outside links, and
// logging out (only by a long press, so a stray click never signs anyone out).
class SettingsPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool darkMode READ darkMode WRITE setDarkMode NOTIFY darkModeChanged)
    Q_PROPERTY(bool alertsEnabled READ alertsEnabled WRITE setAlertsEnabled NOTIFY switchesChanged)
    Q_PROPERTY(bool showAds READ showAds WRITE setShowAds NOTIFY switchesChanged)

public:
    static constexpr auto kAlertsKey = "alerts"; // read by the renewal checks too
    static constexpr auto kAdsKey = "ads";
    static constexpr auto kLongPressHint = "Long press to log out";

    explicit SettingsPageState(QObject* parent = nullptr);

    [[nodiscard]] bool darkMode() const;
    void setDarkMode(bool dark);
    [[nodiscard]] bool alertsEnabled() const { return m_alertsEnabled; }
    void setAlertsEnabled(bool enabled);
    [[nodiscard]] bool showAds() const { return m_showAds; }
    void setShowAds(bool show);

    // Reads the two stored switches; runs when the page opens.
    Q_INVOKABLE void run();

    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openCommunity();
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void logoutPressed();     // a short press: only the hint
    Q_INVOKABLE void logoutLongPressed(); // signs out and shows the login page alone

signals:
    void darkModeChanged();
    void switchesChanged();

protected:
    void attached(AppServices& app) override;
    void started() override;

private:
    [[nodiscard]] bool readSwitch(const char* key, bool whenAbsent);
    void store(const char* key, bool value);
    void open(const QUrl& url);

    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    PreferencesStore* m_preferences = nullptr;
    ReminderScheduler* m_reminders = nullptr;
    ThemeProvider* m_theme = nullptr;
    UrlLauncher* m_urls = nullptr;
    QUrl m_supportUrl;
    QUrl m_communityUrl;

    bool m_alertsEnabled = false;
    bool m_showAds = false;
};
