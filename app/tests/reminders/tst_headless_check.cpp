/*
 * Starts the built program as a separate process and judges it from outside, by exit code,
 * standard error, recorded notifications and the announced-reminders file. Tests that need leases
 * seed a rent book on a server and store a login in a temporary config folder before the run. Each
 * run is given its config and state folders, so reusing a state folder carries over what was
 * already announced.
 */
#include "program_process.h"
#include "recorded_notifications.h"
#include "rent_book_seed.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 60'000;
} // namespace

// `domivo --check-renewals` as the daily timer runs it: the real binary with no display at all,
// the stored login from the real keyring, the real server and the recording notification
// service.
class HeadlessCheckTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;

    struct Run
    {
        int exitCode = -1;
        QString log;
    };
    Run check(const QString& configHome, const QString& stateHome)
    {
        QProcess process;
        process.setProcessEnvironment(
            program_process::environment(configHome, stateHome, /*offscreen=*/false));
        process.start(program_process::binary(),
                      {u"--check-renewals"_qs, u"--server-root"_qs, m_server.root().toString(),
                       u"--reminder-click-wait"_qs, u"0"_qs});
        // A killed process must still be waited for, so that its exit status is known and no child
        // is left running when the QProcess is destroyed. The kill counts as a crash exit, which
        // becomes exit code -1 below.
        if (!process.waitForFinished(kWaitMs)) {
            process.kill();
            process.waitForFinished();
        }
        Run run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
        return run;
    }

private slots:
    void initTestCase()
    {
        const QString started = m_server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void checksWithoutADisplay()
    {
        // The 40-day lease is there to be left out, so two of the three are announced. Seen from
        // 15:00 today, midnight five days ahead is 4 days and 9 hours away, which counts as 4 days
        // left.
        const QDate today = QDate::currentDate();
        // Whole days from local midnight: overdue since three days, due in four (and a part).
        const SeededBook book =
            seedRentBook(m_server, u"headless@example.com"_qs,
                         {{u"Harbour View"_qs, u"Ada Headless"_qs, today.addDays(-3)},
                          {u"Harbour View"_qs, u"Ben Headless"_qs, today.addDays(40)},
                          {u"Quay"_qs, u"Cy Headless"_qs, today.addDays(5)}});
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QTemporaryDir dir;
        const QString config = dir.filePath(u"config"_qs), state = dir.filePath(u"state"_qs);
        const QString stored =
            program_process::storeLogin(config, m_server.root(), book.email, book.password, true);
        QVERIFY2(stored.isEmpty(), qPrintable(stored));

        // Every lessee name seeded here holds this word, which picks this test's notifications out
        // of the record. The count is taken before the run, so one sent while the program is still
        // running is not missed.
        const QString mine = u"Headless"_qs;
        qsizetype seen = recorded_notifications::everyProcess().size();
        Run run = check(config, state);
        QVERIFY2(run.exitCode == 0, qPrintable(run.log));
        QVERIFY2(run.log.contains(u"renewal reminder shown"_qs), qPrintable(run.log));
        const QJsonObject shown = recorded_notifications::waitForNext(seen, mine, kWaitMs);
        QCOMPARE(shown.value(u"summary").toString(), u"2 leases need attention"_qs);
        QCOMPARE(shown.value(u"body").toString(),
                 u"Ada Headless owes $900.00, 3 days overdue (Harbour View)\n"
                 u"Cy Headless · Quay — DUE SOON (4 days left)"_qs);
        QCOMPARE(shown.value(u"actions").toArray().size(), 2);
        QVERIFY(QFile::exists(state + u"/domivo/announced-reminders.json"_qs));

        // A second check within the day: nothing new, nothing sent.
        seen = recorded_notifications::everyProcess().size();
        // The state folder is the same, so the file written by the first run is what silences this
        // one. `seen` is not renewed for the third run, so the final count of 0 covers both.
        run = check(config, state);
        QVERIFY2(run.exitCode == 0, qPrintable(run.log));
        QVERIFY2(run.log.contains(u"nothing new needs attention"_qs), qPrintable(run.log));

        // With the switch off it does nothing, even with news (a fresh state folder).
        QVERIFY(QFile::remove(state + u"/domivo/announced-reminders.json"_qs));
        QVERIFY2(
            program_process::storeLogin(config, m_server.root(), book.email, book.password, false)
                .isEmpty(),
            "login");
        run = check(config, state);
        QVERIFY2(run.exitCode == 0, qPrintable(run.log));
        QVERIFY2(run.log.contains(u"renewal reminders are off"_qs), qPrintable(run.log));
        QCOMPARE(recorded_notifications::countSince(seen, mine), 0);
    }

    void noStoredLoginSendsNothing()
    {
        QTemporaryDir dir;
        const QString config = dir.filePath(u"config"_qs);
        // The switch on, but nobody has logged in on this "machine".
        QVERIFY(QDir().mkpath(config + u"/Domivo"_qs));
        // Written by hand because storeLogin() would also store a login. QFile creates no folders,
        // hence mkpath() first, and closing the file flushes the text to disk before the program
        // reads it.
        QFile file(config + u"/Domivo/Domivo.conf"_qs);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nalerts=true\n");
        file.close();
        const Run run = check(config, dir.filePath(u"state"_qs));
        QVERIFY2(run.exitCode == 0, qPrintable(run.log));
        QCOMPARE(run.log.count(u"no stored login"_qs), 1);
        QVERIFY(!QFile::exists(dir.filePath(u"state/domivo/announced-reminders.json"_qs)));
    }

    // Server down: the log says so, the exit is clean (the daily unit does not fail for it), and
    // nothing counts as announced.
    void unreachableServerExitsCleanly()
    {
        ServerProcess server;
        QVERIFY(server.start().isEmpty());
        // A lease due today is news, so the missing state file at the end shows that the failed
        // run recorded nothing. Seeding needs the server up, so stop() comes after it.
        const SeededBook book =
            seedRentBook(server, u"headless-down@example.com"_qs,
                         {{u"Harbour View"_qs, u"Ada Down"_qs, QDate::currentDate()}});
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QTemporaryDir dir;
        const QString config = dir.filePath(u"config"_qs);
        QVERIFY(program_process::storeLogin(config, server.root(), book.email, book.password, true)
                    .isEmpty());
        server.stop();
        // check() is tied to m_server, which the other tests share, so this process is started
        // here with the address of the stopped server.
        QProcess process;
        process.setProcessEnvironment(
            program_process::environment(config, dir.filePath(u"state"_qs), false));
        process.start(program_process::binary(),
                      {u"--check-renewals"_qs, u"--server-root"_qs, server.root().toString()});
        QVERIFY(process.waitForFinished(kWaitMs));
        const QString log = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == 0, qPrintable(log));
        QVERIFY2(log.contains(u"the next check tries again"_qs), qPrintable(log));
        QVERIFY(!QFile::exists(dir.filePath(u"state/domivo/announced-reminders.json"_qs)));
    }

    void usageErrorsExitNonZero()
    {
        QProcess process;
        QTemporaryDir dir;
        process.setProcessEnvironment(program_process::environment(
            dir.filePath(u"config"_qs), dir.filePath(u"state"_qs), false));
        // The two modes exclude each other, and the refusal has its own exit code, 2. A check that
        // merely cannot reach the server exits with 0, so the two outcomes can be told apart.
        process.start(program_process::binary(),
                      {u"--check-renewals"_qs, u"--open-property"_qs, u"1"_qs});
        QVERIFY(process.waitForFinished(kWaitMs));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(u"Use only one of"_qs));
    }
};

// Runs on QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(HeadlessCheckTest)
#include "tst_headless_check.moc"
