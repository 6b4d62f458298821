#include "app_context.h"
#include "fakes.h"
#include "log_watcher.h"
#include "pages/account/settings_page.h"
#include "pages/screens.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "recorded_notifications.h"
#include "reminders/reminder_scheduler.h"
#include "reminders/renewal_check.h"
#include "rent_book_seed.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Noon, so that whole-day renewal dates give plain day counts.
const QDateTime kNoon(QDate(2027, 3, 10), QTime(12, 0));
constexpr int kWaitMs = 20'000;

class SettableClock final : public Clock
{
public:
    QDateTime at = kNoon;
    [[nodiscard]] QDateTime now() const override { return at; }
};

// The program's services against the real server, keyring and notification recorder, with its
// own settings file, announced file and a clock the test moves.
struct Program
{
    QTemporaryDir dir;
    SettableClock* clock = nullptr;
    std::unique_ptr<AppContext> context;

    Program(const QUrl& root, const QString& notificationService = {},
            std::chrono::milliseconds period = std::chrono::hours(6),
            std::unique_ptr<CredentialStore> credentials = nullptr)
    {
        AppSettings settings;
        settings.serverRoot = root;
        settings.reminders.period = period;
        AppContext::Platform platform;
        platform.preferences =
            std::make_unique<SettingsPreferencesStore>(dir.filePath(u"Domivo.conf"_qs));
        auto c = std::make_unique<SettableClock>();
        clock = c.get();
        platform.clock = std::move(c);
        platform.notificationService = notificationService;
        platform.credentials = std::move(credentials);
        platform.announcedFile = dir.filePath(u"state/announced.json"_qs);
        context = std::make_unique<AppContext>(settings, std::move(platform));
    }
    [[nodiscard]] QString announcedFile() const { return dir.filePath(u"state/announced.json"_qs); }

    void setAlerts(bool on)
    {
        QVERIFY(context->preferences()
                    ->setValue(QLatin1String(RenewalCheck::kAlertsKey), on)
                    .isEmpty());
    }
    [[nodiscard]] bool logIn(const SeededBook& book)
    {
        QString result;
        context->auth()->login(book.email, book.password, nullptr,
                               [&](const LoginResult& r) { result = r.message; });
        (void)QTest::qWaitFor([&] { return !result.isEmpty(); }, kWaitMs);
        return result == QLatin1String(AuthService::kSuccessText);
    }
    // One check, waited for: its outcome.
    [[nodiscard]] RenewalCheck::Outcome check()
    {
        QSignalSpy finished(context->renewalCheck(), &RenewalCheck::finished);
        context->renewalCheck()->run();
        if (!finished.wait(kWaitMs))
            return RenewalCheck::Outcome(-1);
        return finished.first().first().value<RenewalCheck::Outcome>();
    }
};

// Lessee names carry the test's own word: tests running at the same time share the
// notification service.
QList<SeededBook::Lease> twoProperties(const QString& word)
{
    const QDate today = kNoon.date();
    return {{u"Harbour View"_qs, u"Ada "_qs + word, today.addDays(-2)},
            {u"Harbour View"_qs, u"Ben "_qs + word, today.addDays(10)},
            {u"Quay"_qs, u"Cy "_qs + word, today.addDays(3)}};
}

} // namespace

// One renewal check end to end in the program's process: the real server with a seeded rent
// book, the real keyring, the recording notification service.
class RenewalCheckTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;

private slots:
    void initTestCase()
    {
        const QString started = m_server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void oneNotificationThenQuietForADay()
    {
        const SeededBook book =
            seedRentBook(m_server, u"quiet@example.com"_qs, twoProperties(u"Quiet"_qs));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        Program program(m_server.root());
        program.setAlerts(true);
        QVERIFY(program.logIn(book));

        qsizetype seen = recorded_notifications::everyProcess().size();
        QCOMPARE(program.check(), RenewalCheck::Outcome::Sent);
        const QJsonObject shown = recorded_notifications::waitForNext(seen, u"Quiet"_qs, kWaitMs);
        QCOMPARE(shown.value(u"summary").toString(), u"2 leases need attention"_qs);
        QCOMPARE(shown.value(u"body").toString(),
                 // The server keeps a ledger: the overdue line says what is owed on that day.
                 u"Ada Quiet owes $900.00, 2 days overdue (Harbour View)\n"
                 u"Cy Quiet · Quay — DUE SOON (2 days left)"_qs); // 2½ days, whole days count
        QCOMPARE(shown.value(u"app_name").toString(), u"Domivo"_qs);
        QCOMPARE(shown.value(u"hints").toObject().value(u"desktop-entry").toString(),
                 u"com.domivo.Domivo"_qs);
        QCOMPARE(shown.value(u"actions").toArray().size(), 2); // the click

        // Within 24 hours: nothing new, nothing sent.
        seen = recorded_notifications::everyProcess().size();
        program.clock->at = kNoon.addSecs(23 * 3600 + 59 * 60);
        QCOMPARE(program.check(), RenewalCheck::Outcome::NothingNew);
        // A day and a minute later the same leases are news again (Cy is a day closer).
        program.clock->at = kNoon.addSecs(24 * 3600 + 60);
        QCOMPARE(program.check(), RenewalCheck::Outcome::Sent);
        const QJsonObject again = recorded_notifications::waitForNext(seen, u"Quiet"_qs, kWaitMs);
        QCOMPARE(recorded_notifications::countSince(seen, u"Quiet"_qs), 1); // not the quiet one
        QCOMPARE(again.value(u"body").toString(),
                 u"Ada Quiet owes $900.00, 3 days overdue (Harbour View)\n"
                 u"Cy Quiet · Quay — DUE SOON (1 day left)"_qs);
    }

    // Nothing is sent with the switch off or without a login; a notification that could not be
    // shown is not remembered, so the next check sends it.
    void offSignedOutAndUnshownSendNothing()
    {
        const SeededBook book =
            seedRentBook(m_server, u"nothing@example.com"_qs, twoProperties(u"Nothing"_qs));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        const qsizetype seen = recorded_notifications::everyProcess().size();
        {
            Program program(m_server.root());
            QVERIFY(program.logIn(book));
            // Absent switch: off, as the settings page shows it.
            QCOMPARE(program.check(), RenewalCheck::Outcome::Off);
            program.setAlerts(false);
            QCOMPARE(program.check(), RenewalCheck::Outcome::Off);
        }
        {
            Program program(m_server.root());
            program.setAlerts(true);
            QCOMPARE(program.check(), RenewalCheck::Outcome::SignedOut);
        }
        Program unshown(m_server.root(), u"org.domivo.NoNotificationsHere"_qs);
        unshown.setAlerts(true);
        QVERIFY(unshown.logIn(book));
        QCOMPARE(unshown.check(), RenewalCheck::Outcome::Failed);
        QVERIFY(!QFile::exists(unshown.announcedFile()));
        QCOMPARE(recorded_notifications::countSince(seen, u"Nothing"_qs), 0);

        // The same program state with the desktop's service: the leases are still news.
        Program shown(m_server.root());
        shown.setAlerts(true);
        QVERIFY(shown.logIn(book));
        QCOMPARE(shown.check(), RenewalCheck::Outcome::Sent);
    }

    void unreachableServerFailsQuietly()
    {
        ServerProcess server;
        QVERIFY(server.start().isEmpty());
        const SeededBook book =
            seedRentBook(server, u"gone@example.com"_qs, twoProperties(u"Gone"_qs));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        Program program(server.root());
        program.setAlerts(true);
        QVERIFY(program.logIn(book));
        server.stop();
        const qsizetype seen = recorded_notifications::everyProcess().size();
        LogWatcher log;
        QCOMPARE(program.check(), RenewalCheck::Outcome::Failed);
        QVERIFY(log.contains(u"the next check tries again"_qs));
        QCOMPARE(recorded_notifications::countSince(seen, u"Gone"_qs), 0);
        QVERIFY(!QFile::exists(program.announcedFile()));
    }

    // A keyring that cannot be read (locked, no daemon): the stored login is there but without
    // its password and session, the server refuses the requests, and only the log says so.
    void unreadableKeyringFailsQuietly()
    {
        const SeededBook book =
            seedRentBook(m_server, u"locked@example.com"_qs, twoProperties(u"Locked"_qs));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        Program stored(m_server.root());
        QVERIFY(stored.logIn(book));

        Program locked(m_server.root(), {}, std::chrono::hours(6),
                       std::make_unique<FailingCredentialStore>());
        for (const char* key : {AuthService::kEmailKey, AuthService::kUserDataKey}) {
            const auto value = stored.context->preferences()->textValue(QLatin1String(key));
            QVERIFY(value.value);
            QVERIFY(locked.context->preferences()
                        ->setValue(QLatin1String(key), *value.value)
                        .isEmpty());
        }
        locked.setAlerts(true);
        bool restored = false;
        locked.context->auth()->checkExistingLogin(nullptr, [&](bool r) { restored = r; });
        QTRY_VERIFY_WITH_TIMEOUT(restored, kWaitMs);

        const qsizetype seen = recorded_notifications::everyProcess().size();
        LogWatcher log;
        QCOMPARE(locked.check(), RenewalCheck::Outcome::Failed);
        QVERIFY(log.contains(u"the next check tries again"_qs));
        QCOMPARE(recorded_notifications::countSince(seen, u"Locked"_qs), 0);
        QVERIFY(!QFile::exists(locked.announcedFile()));
    }

    // A click on a reminder about one property opens that property's page; about several, the
    // home page.
    void clickOpensTheProperty()
    {
        const QDate today = kNoon.date();
        const SeededBook book = seedRentBook(m_server, u"click@example.com"_qs,
                                             {{u"Harbour View"_qs, u"Ada Click"_qs, today},
                                              {u"Quay"_qs, u"Cy Click"_qs, today.addDays(30)}});
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        Program program(m_server.root());
        program.setAlerts(true);
        QVERIFY(program.logIn(book));
        const qsizetype seen = recorded_notifications::everyProcess().size();
        QCOMPARE(program.check(), RenewalCheck::Outcome::Sent);
        const QJsonObject shown = recorded_notifications::waitForNext(seen, u"Click"_qs, kWaitMs);
        QCOMPARE(shown.value(u"summary").toString(), u"1 lease needs attention"_qs);
        QVERIFY(recorded_notifications::activate(uint(shown.value(u"id").toInt())).isEmpty());
        Navigator* navigator = program.context->navigator();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentPage(),
                                  QLatin1String(screens::PropertyDetailPage), kWaitMs);
        QCOMPARE(navigator->depth(), 2);
    }

    // The in-program timer: a login starts it (with a check), the switch stops and restarts it at
    // once, a logout stops it until the next login.
    void schedulerFollowsTheSwitchAndTheLogin()
    {
        const SeededBook book =
            seedRentBook(m_server, u"timer@example.com"_qs, twoProperties(u"Timer"_qs));
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        Program program(m_server.root(), {}, std::chrono::hours(1));
        ReminderScheduler* scheduler = program.context->reminders();
        QCOMPARE(scheduler->period(), std::chrono::hours(1));
        scheduler->start();
        QVERIFY(!scheduler->isScheduled());

        // Switch off at login: nothing scheduled.
        QVERIFY(program.logIn(book));
        QVERIFY(!scheduler->isScheduled());

        // The settings page's switch, as the user flips it.
        SettingsPageState settings;
        settings.attach(*program.context);
        settings.start();
        QVERIFY(!settings.alertsEnabled());
        const qsizetype seen = recorded_notifications::everyProcess().size();
        settings.setAlertsEnabled(true);
        QVERIFY(scheduler->isScheduled());
        QCOMPARE(recorded_notifications::waitForNext(seen, u"Timer"_qs, kWaitMs)
                     .value(u"summary")
                     .toString(),
                 u"2 leases need attention"_qs);
        settings.setAlertsEnabled(false);
        QVERIFY(!scheduler->isScheduled());
        settings.setAlertsEnabled(true);
        QVERIFY(scheduler->isScheduled());

        program.context->auth()->logout();
        QVERIFY(!scheduler->isScheduled());
        QVERIFY(program.logIn(book));
        QVERIFY(scheduler->isScheduled());
        // Later logins (every load refreshes the session) leave the running timer alone.
        QSignalSpy changed(scheduler, &ReminderScheduler::scheduledChanged);
        QVERIFY(program.logIn(book));
        QVERIFY(changed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RenewalCheckTest)
#include "tst_renewal_check.moc"
