/*
 * Runs the renewal check on a repeating timer while someone is signed in and alerts are on. The
 * timer's active state is the record of being scheduled: the login path, the switch and stop() all
 * test it, so repeated signals neither restart the period nor emit scheduledChanged twice. start()
 * must come first, as it makes the connections to the login.
 */
#include "reminder_scheduler.h"

#include "renewal_check.h"
#include "services/auth_service.h"

ReminderScheduler::ReminderScheduler(AuthService* auth, PreferencesStore* preferences,
                                     RenewalCheck* check, std::chrono::milliseconds period,
                                     QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_preferences(preferences)
    , m_check(check)
    , m_period(period)
{
    connect(&m_timer, &QTimer::timeout, m_check, &RenewalCheck::run);
}

void ReminderScheduler::start()
{
    if (std::exchange(m_started, true))
        return;
    connect(m_auth, &AuthService::loginReady, this, &ReminderScheduler::onLoginReady);
    connect(m_auth, &AuthService::userChanged, this, [this] {
        if (!m_auth->signedIn())
            stop("signed out");
    });
    // A login made before the connections above may already have sent its signal, so it is picked
    // up here.
    if (m_auth->signedIn())
        onLoginReady();
}

void ReminderScheduler::onLoginReady()
{
    // Every refresh of the session is a login too: only the first one starts the checks.
    if (m_timer.isActive())
        return;
    if (!RenewalCheck::alertsOn(m_preferences)) {
        qCInfo(lcReminders) << "renewal reminders are off (the Notifications switch)";
        return;
    }
    schedule();
}

void ReminderScheduler::schedule()
{
    m_timer.start(m_period);
    qCInfo(lcReminders).noquote()
        << "renewal check now and every"
        << std::chrono::duration_cast<std::chrono::minutes>(m_period).count() << "min";
    emit scheduledChanged(true);
    // Not from inside the login's own signal: the check refreshes the login itself.
    QTimer::singleShot(0, m_check, [check = m_check, this] {
        // stop() may run before this queued call does, and the check must then not start.
        if (m_timer.isActive())
            check->run();
    });
}

void ReminderScheduler::setAlertsEnabled(bool enabled)
{
    if (!enabled) {
        stop("the Notifications switch is off");
        return;
    }
    if (m_started && m_auth->signedIn() && !m_timer.isActive())
        schedule();
}

void ReminderScheduler::stop(const char* why)
{
    // Comes before the timer test so that a cancel reaches the check even when no timer is
    // running.
    m_check->cancel();
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    qCInfo(lcReminders).noquote() << "renewal checks stopped:" << why;
    emit scheduledChanged(false);
}
