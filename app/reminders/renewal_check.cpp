/*
 * Runs a check as a chain of asynchronous steps: run() tests the switch and the login, refreshes
 * the session and starts the loader, whose result goes to announce() to be selected, shown and
 * recorded. A check is known by its number, a copy of m_run; cancel() advances that counter, so
 * callbacks holding an old number do nothing. Every ending passes through finish(), which clears
 * the running flag and emits the outcome.
 */
#include "renewal_check.h"

#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "services/auth_service.h"
#include "services/notification_service.h"
#include "services/portfolio_loader.h"

#include <QTimer>

Q_LOGGING_CATEGORY(lcReminders, "domivo.reminders")

RenewalCheck::RenewalCheck(ApiService* api, AuthService* auth, NotificationService* notifications,
                           PreferencesStore* preferences, const Clock* clock,
                           AnnouncedStore announced, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_notifications(notifications)
    , m_preferences(preferences)
    , m_clock(clock)
    , m_announced(std::move(announced))
    , m_loader(new PortfolioLoader(api, this))
{
    // The loader's signals carry no run number, so both handlers pass the current one. That relies
    // on cancel() stopping the loader too: a late result would otherwise count for the new check.
    connect(m_loader, &PortfolioLoader::finished, this,
            [this](const QList<PortfolioLoader::Entry>& portfolio) {
                QList<reminders::PropertyLeases> book;
                book.reserve(portfolio.size());
                for (const auto& entry : portfolio)
                    book.append({entry.property, entry.lessees});
                announce(m_run, book);
            });
    connect(m_loader, &PortfolioLoader::failed, this, [this](const QString& message) {
        qCWarning(lcReminders).noquote()
            << "renewal check failed:" << message << "- the next check tries again";
        finish(m_run, Outcome::Failed);
    });
}

RenewalCheck::~RenewalCheck() = default;

bool RenewalCheck::alertsOn(PreferencesStore* preferences)
{
    const auto read = preferences->boolValue(QLatin1String(kAlertsKey));
    if (!read.ok())
        qCWarning(lcReminders).noquote() << "the notifications switch is unreadable:" << read.error;
    // An unreadable store and an absent key both count as off, and the order of the tests keeps an
    // absent value from being dereferenced.
    return read.ok() && read.value && read.value->toBool();
}

void RenewalCheck::run()
{
    // Must come before the number is copied, because it advances the counter: on a new object
    // m_run goes from 0 to 1.
    cancel();
    const int run = m_run;
    m_running = true;
    m_elapsed.start();
    if (!alertsOn(m_preferences)) {
        qCInfo(lcReminders) << "renewal reminders are off (the Notifications switch)";
        // The zero timer leaves the ending to the event loop. If cancel() comes first, m_run is 2
        // while the timer holds 1, and finish() emits nothing.
        QTimer::singleShot(0, this, [this, run] { finish(run, Outcome::Off); });
        return;
    }
    if (!m_auth->currentEmail()) {
        qCInfo(lcReminders) << "no stored login: no renewal check";
        QTimer::singleShot(0, this, [this, run] { finish(run, Outcome::SignedOut); });
        return;
    }
    m_auth->refreshSession(this, [this, run](AuthService::Refresh outcome, const QString& why) {
        if (run != m_run)
            return;
        // Only a refusal ends the check here; any other outcome goes on to the login test and the
        // load, whose failure has its own handler.
        if (outcome == AuthService::Refresh::Refused) {
            qCWarning(lcReminders).noquote()
                << "renewal check: the server refused the saved login:" << why;
            finish(run, Outcome::Failed);
            return;
        }
        const auto email = m_auth->currentEmail();
        if (!email) {
            qCInfo(lcReminders) << "signed out during the renewal check";
            finish(run, Outcome::SignedOut);
            return;
        }
        m_loader->start(*email, m_clock->now().date());
    });
}

void RenewalCheck::cancel()
{
    ++m_run;
    m_running = false;
    m_loader->cancel();
}

void RenewalCheck::finish(int run, Outcome outcome, std::optional<uint> id)
{
    if (run != m_run)
        return;
    // Cleared before the signal, so a slot sees isRunning() as false and can call run() without
    // the new flag being overwritten.
    m_running = false;
    emit finished(outcome, id);
}

void RenewalCheck::announce(int run, const QList<reminders::PropertyLeases>& book)
{
    // One instant for every status of this check.
    const QDateTime now = m_clock->now();
    qCInfo(lcReminders).noquote() << "renewal check read" << book.size() << "properties with"
                                  << m_loader->requestsSent() << "requests after the login,"
                                  << m_elapsed.elapsed() << "ms in all";
    const QList<reminders::Reminder> selection =
        reminders::select(book, now, m_announced.load(now));
    if (selection.isEmpty()) {
        qCInfo(lcReminders).noquote() << "renewal check: nothing new needs attention";
        finish(run, Outcome::NothingNew);
        return;
    }
    const reminders::Message message = reminders::compose(selection, m_auth->currencyCode());
    m_notifications->show(
        {message.summary, message.lines.join(u'\n'), message.opens.toPayload()}, this,
        [this, run, selection, now, summary = message.summary](std::optional<uint> id) {
            if (run != m_run)
                return;
            if (!id) {
                // Not recorded: the next check announces these leases again.
                qCWarning(lcReminders) << "renewal reminder not shown; the next check tries again";
                finish(run, Outcome::Failed);
                return;
            }
            // Recorded only once there is an id, with the same instant the selection used. If
            // recording fails, the outcome is still Sent, because the notification was shown.
            if (const QString error = m_announced.record(selection, now); !error.isEmpty())
                qCWarning(lcReminders).noquote() << "announced reminders not remembered:" << error
                                                 << "(" << m_announced.filePath() << ")";
            qCInfo(lcReminders).noquote() << "renewal reminder shown:" << summary;
            finish(run, Outcome::Sent, id);
        });
}
