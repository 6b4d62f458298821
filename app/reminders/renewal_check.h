#pragma once

#include "announced_store.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <optional>

class AuthService;
class Clock;
class NotificationService;
class PortfolioLoader;
class PreferencesStore;
class ApiService;

Q_DECLARE_LOGGING_CATEGORY(lcReminders)

// One renewal check: with the "Notifications" switch on and a login held, refreshes the session,
// reads the whole rent book (a few requests at a time), and shows at most one notification of
// the leases that need attention and were not announced in the last 24 hours. Failures (server
// unreachable, login refused, keyring unreadable, no notification service) only go to the log,
// and nothing is recorded as announced, so the next check tries again.
class RenewalCheck : public QObject
{
    Q_OBJECT

public:
    // The settings page's "Notifications" switch; absent means off.
    static constexpr auto kAlertsKey = "alerts";

    enum class Outcome {
        Sent,       // one notification shown
        NothingNew, // no lease needs attention that was not announced already
        Off,        // the switch is off
        SignedOut,  // no login held
        Failed,     // see the log; the next check tries again
    };
    Q_ENUM(Outcome)

    RenewalCheck(ApiService* api, AuthService* auth, NotificationService* notifications,
                 PreferencesStore* preferences, const Clock* clock, AnnouncedStore announced,
                 QObject* parent = nullptr);
    ~RenewalCheck() override;

    [[nodiscard]] static bool alertsOn(PreferencesStore* preferences);

    // Starts a check; one under way is abandoned. Ends in finished, never from inside run().
    void run();
    // Drops the check under way; finished does not follow.
    void cancel();
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] PortfolioLoader* loader() const { return m_loader; }

signals:
    // notificationId: the desktop's id of the notification shown (Outcome::Sent only).
    void finished(RenewalCheck::Outcome outcome, std::optional<uint> notificationId);

private:
    void finish(int run, Outcome outcome, std::optional<uint> id = std::nullopt);
    void announce(int run, const QList<reminders::PropertyLeases>& book);

    AuthService* m_auth;
    NotificationService* m_notifications;
    PreferencesStore* m_preferences;
    const Clock* m_clock;
    AnnouncedStore m_announced;
    PortfolioLoader* m_loader;
    int m_run = 0;
    bool m_running = false;
    QElapsedTimer m_elapsed; // since run(), for the log
};
