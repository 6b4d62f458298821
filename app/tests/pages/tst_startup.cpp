#include "program_process.h"
#include "rent_book_seed.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 60'000;
} // namespace

// The real program started with a stored login, against the real server: the order of its
// start-up phases (its "domivo.startup" lines) and the requests it sends.
class StartupTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    QTemporaryDir m_dir;

    // The program's log up to its first content (or the time limit).
    QString runToFirstContent(const QString& configHome)
    {
        QProcess program;
        program.setProcessEnvironment(
            program_process::environment(configHome, m_dir.filePath(u"state"_qs), true));
        program.start(program_process::binary(), {u"--server-root"_qs, m_server.root().toString()});
        QString log;
        (void)QTest::qWaitFor(
            [&] {
                log += QString::fromUtf8(program.readAllStandardError());
                return log.contains(u"phase first content"_qs);
            },
            kWaitMs);
        program.kill();
        program.waitForFinished();
        return log + QString::fromUtf8(program.readAllStandardError());
    }

private slots:
    void initTestCase() { QVERIFY(m_server.start().isEmpty()); }

    // The refresh login is on the wire before the window is made, so the server hashes the
    // password while the QML loads; the home page takes that login's outcome and the list asked
    // for with it, and sends neither of its own.
    void theStoredLoginGoesOutBeforeTheWindowIsMade()
    {
        const SeededBook book =
            seedRentBook(m_server, u"startup@example.com"_qs,
                         {{u"Harbour View"_qs, u"Ada Start"_qs, QDate::currentDate().addDays(30)}});
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        const QString config = m_dir.filePath(u"config"_qs);
        const QString stored =
            program_process::storeLogin(config, m_server.root(), book.email, book.password, false);
        QVERIFY2(stored.isEmpty(), qPrintable(stored));

        const QString log = runToFirstContent(config);
        const auto at = [&log](const char* phase) {
            return log.indexOf(QLatin1String("phase ") + QLatin1String(phase) + u' ');
        };
        QVERIFY2(at("first content") >= 0, qPrintable(log));
        for (const char* phase : {"process start", "login sent", "engine ready", "first frame",
                                  "login done", "properties reply"})
            QVERIFY2(at(phase) >= 0, qPrintable(QLatin1String(phase) + u"\n"_qs + log));
        QVERIFY2(at("login sent") < at("engine ready"), qPrintable(log));
        QVERIFY2(at("properties reply") < at("first content"), qPrintable(log));
        const QString untilContent = log.left(at("first content"));
        QCOMPARE(untilContent.count(QRegularExpression(u"domivo.api: login -> "_qs)), 1);
        // The list asked for with that login's answer serves the home page, which asks for none.
        QCOMPARE(untilContent.count(QRegularExpression(u"domivo.api: get_properties -> "_qs)), 1);
        QVERIFY2(untilContent.contains(u"domivo.api: get_properties -> 200 success"_qs),
                 qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
