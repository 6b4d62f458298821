/*
 * Pins down how a lessee's days left and rent status come out when a local day lasts 23 or 25
 * hours. Lessees are built from JSON through Lessee::fromMap, then asked with an explicit moment,
 * so the system clock decides no result. Hand-worked instants cover the edges, and a sweep at
 * midday compares the count with the ledger's date-only rule. The expected values hold only in the
 * time zone set by the main at the end.
 */
#include "ledger/rent_status.h"
#include "models/lessee.h"
#include "zoned_test_main.h"

#include <QTest>

namespace {
// Resolved through the process's zone: local(2025, 3, 9, 0) is 05:00 UTC here, and a different
// instant under another TZ.
QDateTime local(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// Only the renewal text varies, so a record that fails to parse points at that text.
Json lesseeRenewingOn(const char* renewalDate)
{
    Json l = Json::parse(R"({"name": "Ada", "phone": "1", "unit_info": "A", "note": "",
        "rent_due_date": "2025-01-01", "created_at": "2025-01-01 09:00:00"})");
    l["renewal_date"] = renewalDate;
    return l;
}
} // namespace

// Runs in America/New_York: clocks went forward on 2025-03-09 (a 23-hour day) and back on
// 2025-11-02 (a 25-hour day). Days left count 24-hour spans, not calendar days.
class TestRenewalDst : public QObject
{
    Q_OBJECT

private slots:
    void daysLeftAcrossTheChange_data()
    {
        QTest::addColumn<QString>("renewal");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("daysLeft");
        QTest::addColumn<QString>("status");

        // Spring forward: local midnight 9 March to local midnight 10 March is 23 hours.
        QTest::newRow("one calendar day but 23 hours")
            << "2025-03-10" << local(2025, 3, 9, 0) << qint64(0) << "due";
        // 05:00 UTC on the 8th to 04:00 UTC on the 10th is 47 hours, which hold one full 24-hour
        // span.
        QTest::newRow("two calendar days but 47 hours")
            << "2025-03-10" << local(2025, 3, 8, 0) << qint64(1) << "near_due";
        QTest::newRow("half an hour before midnight, 23.5 hours")
            << "2025-03-10" << local(2025, 3, 8, 23, 30) << qint64(0) << "due";
        QTest::newRow("eight calendar days but 7 days 23 hours")
            << "2025-03-10" << local(2025, 3, 2, 0) << qint64(7) << "near_due";
        // 02:30 does not exist that night. Read as 03:30 it lies 24.5 hours ahead, giving 1; read
        // as 01:30 it would be 23.5 hours and 0.
        QTest::newRow("renewal time inside the gap is read after it")
            << "2025-03-09T02:30" << local(2025, 3, 8, 2) << qint64(1) << "near_due";

        // Fall back: local midnight 2 November to local midnight 3 November is 25 hours.
        QTest::newRow("one calendar day but 25 hours")
            << "2025-11-03" << local(2025, 11, 2, 0) << qint64(1) << "near_due";
        QTest::newRow("half an hour into the long day, 24.5 hours")
            << "2025-11-03" << local(2025, 11, 2, 0, 30) << qint64(1) << "near_due";
        // 24.5 hours past drops the fraction toward zero, giving -1; rounding down would give -2.
        QTest::newRow("same calendar day but 24.5 hours past")
            << "2025-11-02" << local(2025, 11, 2, 23, 30) << qint64(-1) << "due";
        QTest::newRow("eight calendar days, 8 days 1 hour")
            << "2025-11-03" << local(2025, 10, 26, 0) << qint64(8) << "current";

        // A renewal given as a UTC instant is the same instant whatever the local clock does.
        QTest::newRow("UTC renewal, local now across the jump")
            << "2025-03-10T04:00:00Z" << local(2025, 3, 9, 0) << qint64(0) << "due";
        // 01:00 occurs twice on 2 November, so now is built in UTC, which names one instant. A
        // span of exactly 24 hours already counts as 1.
        QTest::newRow("offset renewal, exactly 24 hours")
            << "2025-11-03T00:00:00-05:00"
            << QDateTime(QDate(2025, 11, 2), QTime(5, 0), Qt::UTC).toLocalTime() << qint64(1)
            << "near_due";
    }

    void daysLeftAcrossTheChange()
    {
        QFETCH(QString, renewal);
        QFETCH(QDateTime, now);
        QFETCH(qint64, daysLeft);
        QFETCH(QString, status);
        QString error;
        const auto l = Lessee::fromMap(lesseeRenewingOn(renewal.toUtf8().constData()), &error);
        QVERIFY2(l, qPrintable(error));
        QCOMPARE(l->getRenewalStatus(now), daysLeft);
        QCOMPARE(l->getRentStatus(now), status);
    }

    // The server counts from the landlord's date alone (ledger/rent_status.h). At midday the
    // program's instant count agrees with it on every renewal from 40 days back to 40 ahead,
    // across both clock changes of the year.
    void middayCountMatchesTheServersDateRule()
    {
        using namespace std::chrono;
        for (const QDate today : {QDate(2025, 3, 9), QDate(2025, 3, 20), QDate(2025, 11, 2),
                                  QDate(2025, 10, 30), QDate(2025, 12, 31)}) {
            // Seen from noon, a local midnight lies 12 hours off a whole number of days. A clock
            // change makes that 11 or 13, so it never crosses a 24-hour boundary.
            const QDateTime noon(today, QTime(12, 0), Qt::LocalTime);
            const ledger::Date date{year(today.year()), month(static_cast<unsigned>(today.month())),
                                    std::chrono::day(static_cast<unsigned>(today.day()))};
            for (int d = -40; d <= 40; ++d) {
                const QDate renewal = today.addDays(d);
                const auto l = Lessee::fromMap(
                    lesseeRenewingOn(renewal.toString(Qt::ISODate).toUtf8().constData()));
                QVERIFY(l);
                // sys_days counts days, so adding d carries across month and year ends without
                // using Qt's calendar.
                const ledger::Date renewalDay{sys_days(date) + days(d)};
                const std::int64_t expected = ledger::daysLeftOn(date, renewalDay);
                QVERIFY2(
                    l->getRenewalStatus(noon) == expected,
                    qPrintable(QStringLiteral("%1 -> %2: %3 vs %4")
                                   .arg(today.toString(Qt::ISODate), renewal.toString(Qt::ISODate))
                                   .arg(l->getRenewalStatus(noon))
                                   .arg(expected)));
                // Indexed by the enum's number, so the order here must match the numeric order of
                // statusFor's results.
                const char* names[] = {rentstatus::due, rentstatus::nearDue, rentstatus::current};
                QCOMPARE(l->getRentStatus(noon),
                         QLatin1String(names[static_cast<int>(ledger::statusFor(expected))]));
            }
        }
    }

    // The two dates have different UTC offsets, 4 hours in March and 5 in January, so a fixed
    // offset would fail one of them.
    void localDateIsLocalMidnight()
    {
        const auto l = Lessee::fromMap(lesseeRenewingOn("2025-03-10"));
        QVERIFY(l);
        QCOMPARE(l->renewalDate.toUTC(), QDateTime(QDate(2025, 3, 10), QTime(4, 0), Qt::UTC));
        const auto w = Lessee::fromMap(lesseeRenewingOn("2025-01-10"));
        QVERIFY(w);
        QCOMPARE(w->renewalDate.toUTC(), QDateTime(QDate(2025, 1, 10), QTime(5, 0), Qt::UTC));
    }
};

DOMIVO_ZONED_TEST_MAIN(TestRenewalDst, "America/New_York")
#include "tst_renewal_dst.moc"
