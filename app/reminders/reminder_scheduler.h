#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class AuthService;
class PreferencesStore;
class RenewalCheck;

// When the program runs its renewal checks: once a login is ready (restored at start-up or made
// on the login page), then every period while the program runs. The "Notifications" switch turned
// off stops the timer at once and on starts it (with a check); logging out stops it until the
// next login.
class ReminderScheduler : public QObject
{
    Q_OBJECT

public:
    ReminderScheduler(AuthService* auth, PreferencesStore* preferences, RenewalCheck* check,
                      std::chrono::milliseconds period, QObject* parent = nullptr);

    // Follows the login from now on; before this the scheduler does nothing (the headless check
    // uses the check alone).
    void start();
    // From the settings page's switch.
    void setAlertsEnabled(bool enabled);

    [[nodiscard]] bool isScheduled() const { return m_timer.isActive(); }
    [[nodiscard]] std::chrono::milliseconds period() const { return m_period; }

signals:
    void scheduledChanged(bool scheduled);

private:
    void onLoginReady();
    void schedule();
    void stop(const char* why);

    AuthService* m_auth;
    PreferencesStore* m_preferences;
    RenewalCheck* m_check;
    std::chrono::milliseconds m_period;
    QTimer m_timer;
    bool m_started = false;
};
