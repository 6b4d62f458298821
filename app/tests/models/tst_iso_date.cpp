#include "models/iso_date.h"
#include "zoned_test_main.h"

#include <QTest>

namespace {
constexpr int local = 100'000; // "no zone" marker in the offset column

QDateTime expected(int y, int mo, int d, int h, int mi, int s, int ms, int offsetSeconds)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (offsetSeconds == local)
        return QDateTime(date, time, Qt::LocalTime);
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}
} // namespace

// Runs in America/Sao_Paulo, whose 2018 daylight-saving start skipped local midnight.
class TestIsoDate : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("result");
        // QDate numbers years without a 0: ISO year 0 is QDate year -1, ISO -1 is -2.
        const struct
        {
            const char* text;
            QDateTime result;
        } rows[] = {
            {"2025-03-10", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"20250310", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"2025-0310", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"202503-10", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"+2025-03-10", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"+002025-03-10", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"12345-06-07", expected(12345, 6, 7, 0, 0, 0, 0, local)},
            {"1234560607", expected(123456, 6, 7, 0, 0, 0, 0, local)},
            {"-123456-06-07", expected(-123457, 6, 7, 0, 0, 0, 0, local)},
            {"-0001-01-01", expected(-2, 1, 1, 0, 0, 0, 0, local)},
            {"0000-02-29", expected(-1, 2, 29, 0, 0, 0, 0, local)},
            {"2024-02-29", expected(2024, 2, 29, 0, 0, 0, 0, local)},
            {"2000-02-29", expected(2000, 2, 29, 0, 0, 0, 0, local)},
            {"2025-01-31 14:05:00", expected(2025, 1, 31, 14, 5, 0, 0, local)},
            {"2025-03-10T14", expected(2025, 3, 10, 14, 0, 0, 0, local)},
            {"2025-03-10T14:05", expected(2025, 3, 10, 14, 5, 0, 0, local)},
            {"2025-03-10T1405", expected(2025, 3, 10, 14, 5, 0, 0, local)},
            {"2025-03-10T140507", expected(2025, 3, 10, 14, 5, 7, 0, local)},
            {"2025-03-10T14:0507", expected(2025, 3, 10, 14, 5, 7, 0, local)},
            {"2025-03-10T1405:07", expected(2025, 3, 10, 14, 5, 7, 0, local)},
            {"2025-03-10T14:05:07.5", expected(2025, 3, 10, 14, 5, 7, 500, local)},
            {"2025-03-10T14:05:07,25", expected(2025, 3, 10, 14, 5, 7, 250, local)},
            {"2025-03-10T14:05:07.123456789", expected(2025, 3, 10, 14, 5, 7, 123, local)},
            {"2025-03-10T23:59:59.9999", expected(2025, 3, 10, 23, 59, 59, 999, local)},
            {"2025-03-10T00:00:00", expected(2025, 3, 10, 0, 0, 0, 0, local)},
            {"2025-03-10T14:05:00Z", expected(2025, 3, 10, 14, 5, 0, 0, 0)},
            {"2025-03-10T14Z", expected(2025, 3, 10, 14, 0, 0, 0, 0)},
            {"2025-03-10T14:05:00.5Z", expected(2025, 3, 10, 14, 5, 0, 500, 0)},
            {"2025-03-10T14:05:00+01:00", expected(2025, 3, 10, 14, 5, 0, 0, 3600)},
            {"2025-03-10T14:05:00+01", expected(2025, 3, 10, 14, 5, 0, 0, 3600)},
            {"2025-03-10T14:05-0530", expected(2025, 3, 10, 14, 5, 0, 0, -19800)},
            {"2025-03-10 14-05", expected(2025, 3, 10, 14, 0, 0, 0, -18000)},
            {"2025-03-10T14:05:00-00:00", expected(2025, 3, 10, 14, 5, 0, 0, 0)},
            {"20250310T140500Z", expected(2025, 3, 10, 14, 5, 0, 0, 0)},
            {"2025-12-31T23:30:00-01:00", expected(2026, 1, 1, 0, 30, 0, 0, 0)},
        };
        for (const auto& row : rows)
            QTest::newRow(row.text) << QString::fromUtf8(row.text) << row.result;
    }

    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, result);
        const auto parsed = isodate::parse(text);
        QVERIFY(parsed);
        QVERIFY(isodate::isValid(text));
        QCOMPARE(*parsed, result);
        // Without a zone: the local wall time with the local offset of that moment; with a
        // zone: a UTC instant.
        QCOMPARE(parsed->date(), result.date());
        QCOMPARE(parsed->time(), result.time());
        QCOMPARE(parsed->offsetFromUtc(), result.offsetFromUtc());
        if (result.timeSpec() == Qt::UTC)
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
    }

    void rejected_data()
    {
        QTest::addColumn<QString>("text");
        const char* rows[] = {
            "",
            "2025",
            "2025-03",
            "25-03-10",              // two-digit year
            "202-03-10",             // three-digit year
            "1234567-01-01",         // seven-digit year
            "2025-3-10",             // one-digit month
            "2025-03-1",             // one-digit day
            "2025/03/10",            // slashes
            "2025--03-10",           // doubled dash
            "++2025-03-10",          // doubled sign
            " 2025-03-10",           // leading blank
            "2025-03-10 ",           // trailing blank, no time
            "2025-03-10T",           // separator without a time
            "2025-03-10t14:05",      // lower-case separator
            "2025-03-10\t14:05",     // tab is not a separator
            "2025-03-10TT14",        // doubled separator
            "2025-03-10T1",          // one-digit hour
            "2025-03-10T14:5",       // one-digit minute
            "2025-03-10T14:",        // colon without minutes
            "2025-03-10T14:05:",     // colon without seconds
            "2025-03-10T14:05:00.",  // point without fraction digits
            "2025-03-10T14.5",       // fraction of an hour
            "2025-03-10T14:05.5",    // fraction of a minute
            "2025-03-10Z",           // zone without a time
            "2025-03-10+01:00",      // offset without a time
            "2025-03-10T14:05:00z",  // lower-case zone letter
            "2025-03-10T14:05:00 Z", // blank before the zone
            "2025-03-10T14:05:00+1", // one-digit offset hour
            "2025-03-10T14:05:00+01:0",
            "2025-03-10T14:05:00+01:",
            "2025-03-10T14:05:00+24:00", // offset hour out of range
            "2025-03-10T14:05:00+01:60", // offset minute out of range
            "2025-03-10T14:05:00+01:00x",
            "2025-03-10 14:05:00 UTC",
            "2025-02-30", // not a calendar date
            "2023-02-29",
            "1900-02-29",
            "2025-13-01",
            "2025-00-10",
            "2025-03-00",
            "2025-04-31",
            "2025-03-10T24:00", // end-of-day 24:00 is not taken
            "2025-03-10T24:00:00",
            "2025-03-10T23:60",
            "2025-03-10T23:59:60",                                    // leap second
            "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x92\xef\xbc\x95-03-10", // full-width digits
            "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa5-03-10",                 // Arabic-Indic digits
        };
        for (const char* row : rows)
            QTest::newRow(row) << QString::fromUtf8(row);
    }

    void rejected()
    {
        QFETCH(QString, text);
        QVERIFY(!isodate::parse(text));
        QVERIFY(!isodate::isValid(text));
    }

    void localMidnightInThisZone()
    {
        // Sao Paulo is UTC-3 all of 2025.
        const auto parsed = isodate::parse(u"2025-03-10");
        QVERIFY(parsed);
        QCOMPARE(parsed->toUTC(), QDateTime(QDate(2025, 3, 10), QTime(3, 0), Qt::UTC));
    }

    void skippedLocalTimesLandAfterTheJump_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        // 2018-11-04: clocks went from 00:00 (-03) straight to 01:00 (-02).
        QTest::newRow("date alone, midnight skipped")
            << "2018-11-04" << QDateTime(QDate(2018, 11, 4), QTime(3, 0), Qt::UTC);
        QTest::newRow("time inside the gap")
            << "2018-11-04T00:30" << QDateTime(QDate(2018, 11, 4), QTime(3, 30), Qt::UTC);
        QTest::newRow("first time after the gap")
            << "2018-11-04T01:00" << QDateTime(QDate(2018, 11, 4), QTime(3, 0), Qt::UTC);
    }

    void skippedLocalTimesLandAfterTheJump()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const auto parsed = isodate::parse(text);
        QVERIFY(parsed);
        QVERIFY(parsed->isValid());
        QCOMPARE(parsed->toUTC(), utc);
    }

    void repeatedLocalTimeIsOneOfItsInstants()
    {
        // 2019-02-17 00:00 (-02) went back to 2019-02-16 23:00 (-03): 23:30 happened twice.
        const auto parsed = isodate::parse(u"2019-02-16T23:30");
        QVERIFY(parsed);
        const QDateTime first(QDate(2019, 2, 17), QTime(1, 30), Qt::UTC);
        const QDateTime second(QDate(2019, 2, 17), QTime(2, 30), Qt::UTC);
        QVERIFY2(parsed->toUTC() == first || parsed->toUTC() == second,
                 qPrintable(parsed->toUTC().toString(Qt::ISODate)));
    }
};

DOMIVO_ZONED_TEST_MAIN(TestIsoDate, "America/Sao_Paulo")
#include "tst_iso_date.moc"
