#include "log_watcher.h"
#include "reminders/announced_store.h"
#include "reminders/reminder_selection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace reminders;

namespace {

const QDateTime kNow(QDate(2027, 3, 10), QTime(12, 0), Qt::UTC);

Property makeProperty(const QString& id, const QString& name)
{
    Property p;
    p.id = id;
    p.propertyName = name;
    return p;
}

Lessee lessee(const QString& name, int id, qint64 secondsFromNow)
{
    Lessee l;
    l.name = name;
    l.lesseeId = id;
    l.renewalDate = kNow.addSecs(secondsFromNow);
    return l;
}

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

QStringList linesOf(const QList<PropertyLeases>& book, const Announced& announced = {})
{
    return compose(select(book, kNow, announced), u"USD"_qs).lines;
}

} // namespace

// Which leases a check announces and how the notification reads, at a pinned instant.
class ReminderSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    // One lease at a time around the status boundaries: the line it gets, or none.
    void statusAndDaysLeft_data()
    {
        QTest::addColumn<qint64>("renewalFromNow");
        QTest::addColumn<QString>("line"); // empty: not announced
        const QString who = QStringLiteral("Ada Obi · Harbour View — ");
        QTest::newRow("8 days: current") << 8 * kDay << QString();
        QTest::newRow("7 days 23 h: still 7")
            << 8 * kDay - kHour << who + u"DUE SOON (7 days left)"_qs;
        QTest::newRow("7 days") << 7 * kDay << who + u"DUE SOON (7 days left)"_qs;
        QTest::newRow("1 day") << kDay << who + u"DUE SOON (1 day left)"_qs;
        QTest::newRow("23 h ahead: 0") << 23 * kHour << who + u"OVERDUE (due today)"_qs;
        QTest::newRow("now") << qint64(0) << who + u"OVERDUE (due today)"_qs;
        QTest::newRow("23 h past: 0") << -23 * kHour << who + u"OVERDUE (due today)"_qs;
        QTest::newRow("1 day past") << -kDay << who + u"OVERDUE (1 day ago)"_qs;
        QTest::newRow("40 days past") << -40 * kDay << who + u"OVERDUE (40 days ago)"_qs;
    }
    void statusAndDaysLeft()
    {
        QFETCH(qint64, renewalFromNow);
        QFETCH(QString, line);
        const QList<PropertyLeases> book{{makeProperty(u"7"_qs, u"Harbour View"_qs),
                                          {lessee(u"Ada Obi"_qs, 1, renewalFromNow)}}};
        const QStringList lines = linesOf(book);
        QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{line});
    }

    // The same lessee in the same status stays quiet for 24 hours; anything else is news.
    void dedupe_data()
    {
        QTest::addColumn<QString>("announcedKey");
        QTest::addColumn<QString>("announcedStatus");
        QTest::addColumn<qint64>("announcedAgo");
        QTest::addColumn<bool>("announcedAgain");
        QTest::newRow("same, 23h59 ago") << u"7/1"_qs << u"due"_qs << 24 * kHour - 60 << false;
        QTest::newRow("same, just now") << u"7/1"_qs << u"due"_qs << qint64(0) << false;
        QTest::newRow("same, 24h01 ago") << u"7/1"_qs << u"due"_qs << 24 * kHour + 60 << true;
        QTest::newRow("was due soon, now overdue") << u"7/1"_qs << u"near_due"_qs << kHour << true;
        QTest::newRow("another lessee of the property") << u"7/2"_qs << u"due"_qs << kHour << true;
        QTest::newRow("same lessee id, other property") << u"8/1"_qs << u"due"_qs << kHour << true;
    }
    void dedupe()
    {
        QFETCH(QString, announcedKey);
        QFETCH(QString, announcedStatus);
        QFETCH(qint64, announcedAgo);
        QFETCH(bool, announcedAgain);
        const QList<PropertyLeases> book{
            {makeProperty(u"7"_qs, u"Harbour View"_qs), {lessee(u"Ada Obi"_qs, 1, -2 * kDay)}}};
        const Announced announced{{announcedKey, {announcedStatus, kNow.addSecs(-announcedAgo)}}};
        QCOMPARE(select(book, kNow, announced).size(), announcedAgain ? 1 : 0);
    }

    // Fewest days left first; equal days by property name, then lessee name, whatever order the
    // server sent them in. Five lines at most, then how many more.
    void mostUrgentFirstAndTheRestCounted_data()
    {
        QTest::addColumn<int>("leases");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("lines");
        const QStringList all{
            u"Bo · Zeta Court — OVERDUE (3 days ago)"_qs,
            u"Al · Alpha House — OVERDUE (1 day ago)"_qs,
            u"Cy · alpha Yard — OVERDUE (1 day ago)"_qs,
            u"Di · Alpha Yard — OVERDUE (1 day ago)"_qs,
            u"Ed · Zeta Court — DUE SOON (2 days left)"_qs,
            u"Fa · Alpha House — DUE SOON (7 days left)"_qs,
        };
        QTest::newRow("1") << 1 << u"1 lease needs attention"_qs << all.mid(0, 1);
        QTest::newRow("5") << 5 << u"5 leases need attention"_qs << all.mid(0, 5);
        QTest::newRow("6") << 6 << u"6 leases need attention"_qs
                           << all.mid(0, 5) + QStringList{u"and 1 more"_qs};
    }
    void mostUrgentFirstAndTheRestCounted()
    {
        QFETCH(int, leases);
        QFETCH(QString, summary);
        QFETCH(QStringList, lines);
        // Listed out of order, with a current lease (rank 0) among them; the first `leases` of
        // the urgency order are in the book.
        struct Row
        {
            const char16_t* property;
            const char16_t* id;
            const char16_t* lessee;
            qint64 days;
            int rank;
        };
        const Row rows[] = {
            {u"Alpha House", u"1", u"Fa", 7, 6}, {u"Alpha Yard", u"2", u"Di", -1, 4},
            {u"Zeta Court", u"3", u"Ed", 2, 5},  {u"Alpha House", u"1", u"Al", -1, 2},
            {u"Zeta Court", u"3", u"Gu", 30, 0}, {u"Zeta Court", u"3", u"Bo", -3, 1},
            {u"alpha Yard", u"4", u"Cy", -1, 3},
        };
        QHash<QString, PropertyLeases> byId;
        QStringList order;
        int lesseeId = 0;
        for (const Row& r : rows) {
            ++lesseeId;
            if (r.rank > leases)
                continue;
            const QString id = QString::fromUtf16(r.id);
            if (!byId.contains(id)) {
                byId.insert(id, {makeProperty(id, QString::fromUtf16(r.property)), {}});
                order << id;
            }
            byId[id].lessees.append(lessee(QString::fromUtf16(r.lessee), lesseeId, r.days * kDay));
        }
        QList<PropertyLeases> book;
        for (const QString& id : order)
            book.append(byId.value(id));
        const Message message = compose(select(book, kNow, {}), u"USD"_qs);
        QCOMPARE(message.summary, summary);
        QCOMPARE(message.lines, lines);
    }

    // A click opens the one property every lease belongs to, else the home page.
    void clickOpensThePropertyOrHome()
    {
        const Property harbour = makeProperty(u"7"_qs, u"Harbour View"_qs);
        const Property quay = makeProperty(u"9"_qs, u"Quay"_qs);
        const QList<PropertyLeases> one{
            {harbour, {lessee(u"A"_qs, 1, -kDay), lessee(u"B"_qs, 2, kDay)}},
            {quay, {lessee(u"C"_qs, 3, 30 * kDay)}}};
        QCOMPARE(compose(select(one, kNow, {}), u"USD"_qs).opens, OpenTarget::property(u"7"_qs));
        QCOMPARE(compose(select(one, kNow, {}), u"USD"_qs).opens.toPayload(), u"property:7"_qs);
        const QList<PropertyLeases> two{{harbour, {lessee(u"A"_qs, 1, -kDay)}},
                                        {quay, {lessee(u"C"_qs, 3, kDay)}}};
        QCOMPARE(compose(select(two, kNow, {}), u"USD"_qs).opens, OpenTarget::home());
        // Once the other property's lease was announced, the news is about one property.
        const Announced quayAnnounced{{u"9/3"_qs, {u"near_due"_qs, kNow.addSecs(-kHour)}}};
        QCOMPARE(compose(select(two, kNow, quayAnnounced), u"USD"_qs).opens,
                 OpenTarget::property(u"7"_qs));
    }

    // Overdue leases on a server that keeps a ledger say what is owed on the user's day; due-soon
    // leases and servers without a ledger keep the plain lines.
    void overdueLinesSayWhatIsOwed_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("overdueDays");
        QTest::addColumn<qint64>("creditMinor"); // -1: a server without a ledger
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("line");
        QTest::newRow("one month, nothing paid")
            << u"Monthly"_qs << 3000.0 << 16 << qint64(0) << u"NGN"_qs
            << u"Ada Obi owes ₦3,000.00, 16 days overdue (Harbour View)"_qs;
        QTest::newRow("credit lowers what is owed")
            << u"Monthly"_qs << 3000.0 << 16 << qint64(50000) << u"NGN"_qs
            << u"Ada Obi owes ₦2,500.00, 16 days overdue (Harbour View)"_qs;
        QTest::newRow("due today: one period")
            << u"Monthly"_qs << 1500.5 << 0 << qint64(0) << u"USD"_qs
            << u"Ada Obi owes $1,500.50, due today (Harbour View)"_qs;
        QTest::newRow("daily: every day started counts")
            << u"Daily"_qs << 80.0 << 3 << qint64(0) << u"USD"_qs
            << u"Ada Obi owes $320.00, 3 days overdue (Harbour View)"_qs;
        QTest::newRow("no ledger on the server")
            << u"Monthly"_qs << 3000.0 << 16 << qint64(-1) << u"NGN"_qs
            << u"Ada Obi · Harbour View — OVERDUE (16 days ago)"_qs;
    }
    void overdueLinesSayWhatIsOwed()
    {
        QFETCH(QString, period);
        QFETCH(double, amount);
        QFETCH(int, overdueDays);
        QFETCH(qint64, creditMinor);
        QFETCH(QString, currency);
        QFETCH(QString, line);
        Property harbour = makeProperty(u"7"_qs, u"Harbour View"_qs);
        harbour.renewalPeriod = period;
        harbour.renewalAmount = amount;
        Lessee ada = lessee(u"Ada Obi"_qs, 1, 0);
        // Midnight of a past day in the user's zone, as the lessee form stores it.
        ada.renewalDate = QDateTime(kNow.toLocalTime().date().addDays(-overdueDays), QTime(0, 0));
        if (creditMinor >= 0) {
            ada.creditMinor = creditMinor;
            ada.anchorDay = unsigned(ada.renewalDate.date().day());
        }
        const QStringList lines = compose(select({{harbour, {ada}}}, kNow, {}), currency).lines;
        QCOMPARE(lines, QStringList{line});
    }

    void payloadsAreStrict_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("isTarget");
        QTest::newRow("home") << u"home"_qs << true;
        QTest::newRow("property") << u"property:12"_qs << true;
        QTest::newRow("text id") << u"property:a-b_9"_qs << true;
        QTest::newRow("update") << u"update"_qs << false;
        QTest::newRow("Home") << u"Home"_qs << false;
        QTest::newRow("no id") << u"property:"_qs << false;
        QTest::newRow("option as id") << u"property:--server-root"_qs << false;
        QTest::newRow("path in id") << u"property:../x"_qs << false;
        QTest::newRow("blank in id") << u"property:1 2"_qs << false;
        QTest::newRow("very long id") << u"property:"_qs + QString(65, u'1') << false;
    }
    void payloadsAreStrict()
    {
        QFETCH(QString, payload);
        QFETCH(bool, isTarget);
        const auto target = OpenTarget::fromPayload(payload);
        QCOMPARE(target.has_value(), isTarget);
        if (target)
            QCOMPARE(target->toPayload(), payload);
    }
};

// What was announced, in a file that survives between runs and must never stop a check.
class AnnouncedStoreTest : public QObject
{
    Q_OBJECT

    static Reminder reminder(const QString& property, const QString& lesseeId,
                             const QString& status)
    {
        Reminder r;
        r.key = {property, lesseeId};
        r.status = status;
        return r;
    }

private slots:
    void roundTripAndPruning()
    {
        QTemporaryDir dir;
        // The folder does not exist yet: the first record makes it.
        const AnnouncedStore store(dir.filePath(u"state/domivo/announced.json"_qs));
        QVERIFY(store.load(kNow).isEmpty());
        QCOMPARE(store.record({reminder(u"7"_qs, u"1"_qs, u"due"_qs)}, kNow.addSecs(-23 * kHour)),
                 QString());
        QCOMPARE(store.record({reminder(u"7"_qs, u"2"_qs, u"near_due"_qs)}, kNow), QString());

        const Announced read = store.load(kNow);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.value(u"7/1"_qs).status, u"due"_qs);
        QCOMPARE(read.value(u"7/1"_qs).at, kNow.addSecs(-23 * kHour));
        QCOMPARE(read.value(u"7/2"_qs).status, u"near_due"_qs);

        // Past 24 hours an entry is gone from what is read and from the file at the next write.
        const QDateTime later = kNow.addSecs(2 * kHour);
        QCOMPARE(store.load(later).keys(), QList<QString>{u"7/2"_qs});
        QCOMPARE(store.record({reminder(u"8/3"_qs, u"3"_qs, u"due"_qs)}, later), QString());
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains("7/1"));
        QVERIFY(text.contains("7/2"));
    }

    // Damaged contents count as nothing announced, say so in the log, and are replaced whole at
    // the next write.
    void damagedFileCountsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("{\"format\":1,\"announced\":[{\"lea");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 11);
        QTest::newRow("an array") << QByteArray("[1,2,3]");
        QTest::newRow("other format") << QByteArray(R"({"format":2,"announced":[]})");
        QTest::newRow("list not a list") << QByteArray(R"({"format":1,"announced":{}})");
    }
    void damagedFileCountsAsEmpty()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const AnnouncedStore store(dir.filePath(u"announced.json"_qs));
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        LogWatcher log;
        QVERIFY(store.load(kNow).isEmpty());
        QVERIFY(log.contains(u"is damaged, counting none"_qs));
        QCOMPARE(store.record({reminder(u"7"_qs, u"1"_qs, u"due"_qs)}, kNow), QString());
        QCOMPARE(store.load(kNow).size(), 1);
    }

    // Entries that make no sense are skipped one by one; a time ahead of the clock counts as now,
    // so a clock set back does not silence a lease for longer than a day.
    void oddEntries()
    {
        QTemporaryDir dir;
        const AnnouncedStore store(dir.filePath(u"announced.json"_qs));
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(
                QJsonObject{
                    {u"format"_qs, 1},
                    {u"announced"_qs,
                     QJsonArray{QJsonObject{{u"lease"_qs, u"1/1"_qs},
                                            {u"status"_qs, u"due"_qs},
                                            {u"at"_qs, u"yesterday"_qs}},
                                QJsonObject{{u"lease"_qs, u"2/2"_qs}},
                                QJsonObject{{u"lease"_qs, u"3/3"_qs},
                                            {u"status"_qs, u"due"_qs},
                                            {u"at"_qs, kNow.addYears(1).toString(Qt::ISODate)}},
                                42}}})
                .toJson());
        file.close();
        const Announced read = store.load(kNow);
        QCOMPARE(read.keys(), QList<QString>{u"3/3"_qs});
        QCOMPARE(read.value(u"3/3"_qs).at, kNow);
    }

    void unreadableOrUnwritable()
    {
        QTemporaryDir dir;
        // A folder where the file should be: nothing can be read, and a write says why.
        QVERIFY(QDir(dir.path()).mkpath(u"announced.json"_qs));
        const AnnouncedStore store(dir.filePath(u"announced.json"_qs));
        LogWatcher log;
        QVERIFY(store.load(kNow).isEmpty());
        QVERIFY(log.contains(u"counting none"_qs));
        QVERIFY(!store.record({reminder(u"7"_qs, u"1"_qs, u"due"_qs)}, kNow).isEmpty());
    }

    // The program and the headless check, each recording what it announced at the same time:
    // every entry of both is in the file afterwards.
    void twoProcessesLoseNoEntry()
    {
        QTemporaryDir dir;
        const AnnouncedStore store(dir.filePath(u"state/announced.json"_qs));
        constexpr int kEach = 100;
        QProcess writers[2];
        for (int i = 0; i < 2; ++i) {
            writers[i].start(QCoreApplication::applicationFilePath(),
                             {QString::fromLatin1(kRecordArgument), store.filePath(),
                              QString::number(i), QString::number(kEach)});
            QVERIFY(writers[i].waitForReadyRead(20'000)); // loaded, waiting for the go
        }
        for (QProcess& writer : writers) {
            writer.write("go\n");
            QVERIFY(writer.waitForBytesWritten(5000)); // else the first runs alone
        }
        for (QProcess& writer : writers) {
            QVERIFY(writer.waitForFinished(60'000));
            QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
        }
        const Announced read = store.load(kNow);
        QStringList missing;
        for (int i = 0; i < 2; ++i)
            for (int n = 0; n < kEach; ++n)
                if (!read.contains(u"%1/%2"_qs.arg(i).arg(n)))
                    missing << u"%1/%2"_qs.arg(i).arg(n);
        QVERIFY2(missing.isEmpty(), qPrintable(u"lost: "_qs + missing.join(u' ')));
        QCOMPARE(read.size(), 2 * kEach);
        // Nothing but the file is left in its folder once both are done.
        QCOMPARE(QDir(dir.filePath(u"state"_qs))
                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"announced.json"_qs});
    }

public:
    static constexpr auto kRecordArgument = "--record-announced";

    // One writer of twoProcessesLoseNoEntry: says it is ready, waits for a line on its input,
    // then records `count` entries "<property>/<n>", one record each.
    static int recordMany(const QString& path, const QString& property, int count)
    {
        QFile out;
        QFile in;
        if (!out.open(stdout, QIODevice::WriteOnly) || !in.open(stdin, QIODevice::ReadOnly))
            return 2;
        out.write("ready\n");
        out.flush();
        (void)in.readLine();
        const AnnouncedStore store(path);
        for (int n = 0; n < count; ++n) {
            const QString error =
                store.record({reminder(property, QString::number(n), u"due"_qs)}, kNow);
            if (!error.isEmpty()) {
                qCritical("record failed: %s", qPrintable(error));
                return 1;
            }
        }
        return 0;
    }

private slots:
    void stateFolderFollowsXdg()
    {
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", "/var/tmp/state-here");
        QCOMPARE(AnnouncedStore::defaultPath(),
                 u"/var/tmp/state-here/domivo/announced-reminders.json"_qs);
        // Unset or relative: the XDG default under the home folder.
        qputenv("XDG_STATE_HOME", "relative/state");
        QCOMPARE(AnnouncedStore::defaultPath(),
                 QDir::homePath() + u"/.local/state/domivo/announced-reminders.json"_qs);
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(AnnouncedStore::defaultPath(),
                 QDir::homePath() + u"/.local/state/domivo/announced-reminders.json"_qs);
        if (!saved.isNull())
            qputenv("XDG_STATE_HOME", saved);
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], AnnouncedStoreTest::kRecordArgument) == 0)
        return AnnouncedStoreTest::recordMany(QString::fromLocal8Bit(argv[2]),
                                              QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    int status = 0;
    {
        ReminderSelectionTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        AnnouncedStoreTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_reminder_selection.moc"
