#include "program_process.h"
#include "recorded_notifications.h"
#include "rent_book_seed.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 60'000;
} // namespace

// One program per session: the real binary on the offscreen platform as the first instance,
// later launches (by hand, or from a click on a reminder of the headless check) handing their
// page to it. The first instance's log shows what it opened.
class SingleInstanceTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    QTemporaryDir m_dir;
    QProcess m_first;
    QString m_firstLog;
    SeededBook m_book;

    QString config() const { return m_dir.filePath(u"config"_qs); }
    QString state() const { return m_dir.filePath(u"state"_qs); }

    bool firstLogged(const QString& text)
    {
        const bool seen = QTest::qWaitFor(
            [&] {
                m_firstLog += QString::fromUtf8(m_first.readAllStandardError());
                return m_firstLog.contains(text);
            },
            kWaitMs);
        if (!seen) // QTest shortens a failure's message: the whole log goes to the output
            qWarning().noquote() << "the first instance's log:\n" + m_firstLog;
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start().isEmpty());
        const QDate today = QDate::currentDate();
        m_book = seedRentBook(m_server, u"instance@example.com"_qs,
                              {{u"Harbour View"_qs, u"Ada Instance"_qs, today.addDays(-1)},
                               {u"Quay"_qs, u"Cy Instance"_qs, today.addDays(60)}});
        QVERIFY2(m_book.error.isEmpty(), qPrintable(m_book.error));
        const QString stored = program_process::storeLogin(config(), m_server.root(), m_book.email,
                                                           m_book.password, true);
        QVERIFY2(stored.isEmpty(), qPrintable(stored));

        m_first.setProcessEnvironment(program_process::environment(config(), state(), true));
        m_first.start(program_process::binary(), {u"--server-root"_qs, m_server.root().toString()});
        QVERIFY(firstLogged(u"first instance on the session bus"_qs));
        // Signed in and showing the home page: it can open a property.
        QVERIFY(firstLogged(u"first content"_qs));
        // Its own check at start-up, once the stored login is restored (the switch is on).
        QVERIFY2(firstLogged(u"renewal reminder shown: 1 lease needs attention"_qs),
                 qPrintable(m_firstLog));
    }

    void cleanupTestCase()
    {
        m_first.kill();
        m_first.waitForFinished();
    }

    void secondLaunchHandsOverItsPage()
    {
        const QString quay = m_book.propertyIds.value(u"Quay"_qs);
        QProcess second;
        second.setProcessEnvironment(program_process::environment(config(), state(), true));
        second.start(program_process::binary(), {u"--open-property"_qs, quay});
        QVERIFY(second.waitForFinished(kWaitMs));
        const QString log = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 qPrintable(log));
        QVERIFY2(log.contains(u"handed over to the running program"_qs), qPrintable(log));
        QVERIFY(firstLogged(u"opening the property page of "_qs + quay));
        QCOMPARE(m_first.state(), QProcess::Running);
    }

    // The headless check, still waiting on its notification, starts the program for the click;
    // that launch reaches the running one.
    void clickOnAHeadlessReminderReachesTheProgram()
    {
        const QString harbour = m_book.propertyIds.value(u"Harbour View"_qs);
        const qsizetype seen = recorded_notifications::everyProcess().size();
        QProcess check;
        // Its own state folder: the program has announced this lease already.
        check.setProcessEnvironment(
            program_process::environment(config(), m_dir.filePath(u"headless-state"_qs), true));
        check.start(program_process::binary(),
                    {u"--check-renewals"_qs, u"--server-root"_qs, m_server.root().toString(),
                     u"--reminder-click-wait"_qs, u"120"_qs});
        const QJsonObject shown =
            recorded_notifications::waitForNext(seen, u"Ada Instance"_qs, kWaitMs);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(check.state(), QProcess::Running); // waiting for a click
        QVERIFY(recorded_notifications::activate(uint(shown.value(u"id").toInt())).isEmpty());
        QVERIFY(check.waitForFinished(kWaitMs));
        const QString log = QString::fromUtf8(check.readAllStandardError());
        QVERIFY2(check.exitCode() == 0, qPrintable(log));
        QVERIFY2(log.contains(u"starting the program with --open-property "_qs + harbour),
                 qPrintable(log));
        QVERIFY2(firstLogged(u"opening the property page of "_qs + harbour),
                 qPrintable(log.right(1500)));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
