/*
 * Checks how portfolio summaries, lessees needing attention, property counts and request bodies
 * pass between JSON and the models. The reading tests start from a complete valid object, replace
 * or remove members through `patched`, and compare either the values read or the key named in the
 * error. The slots share no state: the builders return a fresh object on each call and every table
 * carries its own expectations. Two groups bypass JSON reading: the rate and day-count arithmetic
 * is called directly, and request bodies are compared as serialized text.
 */
#include "models/portfolio.h"
#include "models/property.h"
#include "models/record_list.h"
#include "models/requests.h"
#include "zoned_test_main.h"

#include <QTest>

namespace {

// Valid starting reply for the summary tests. The three ages add up to `arrears_minor` (60000 + 0
// + 120000 = 180000); keep them in step when changing either. The numbers mostly differ from one
// another, so a member read into the wrong field shows up.
Json summaryReply()
{
    return Json::parse(R"({"success": true, "message": "", "properties": 20, "lessees": 96,
        "overdue": 5, "due_soon": 8, "collected_this_month_minor": 420000,
        "expected_this_month_minor": 500000, "arrears_minor": 180000,
        "arrears_by_age_minor": [60000, 0, 120000], "credit_minor": 30000, "currency": "NGN"})");
}

// A lessee's members with the attention list's own beside them in one flat object. `occupation` is
// null here, so the successful rows also cover a lessee without one.
Json attentionObject()
{
    return Json::parse(R"({"id": 12, "property_id": 7, "name": "Ada", "occupation": null,
        "phone": "0803", "email": "ada@example.com", "unit_info": "Flat 2", "note": "",
        "lessee_id": 12, "rent_due_date": "2026-11-01", "renewal_date": "2026-12-01",
        "created_at": "2026-01-01 09:00:00", "credit_minor": 0, "arrears_minor": 300000,
        "last_paid_on": null, "property_name": "Oak Villa", "days_left": -2})");
}

// Carries none of the three count members, so an empty patch stands for a server that sends no
// counts.
Json propertyObject()
{
    return Json::parse(R"({"id": 7, "user_email": "ada@example.com", "property_type": "House",
        "property_name": "Oak Villa", "renewal_period": "Monthly", "renewal_amount": 3000,
        "address": "1 Main St", "created_at": "2025-01-31 14:05:00"})");
}

// `patch` members replace the base object's (a member set to the string "<absent>" is removed).
Json patched(Json base, const char* patch)
{
    // The patch is applied one top-level member at a time: an array such as `arrears_by_age_minor`
    // is replaced whole, not merged. A null in the patch is stored as null, which is why removal
    // needs its own marker. `base` is a by-value copy, so the caller's object stays as it was.
    const Json changes = Json::parse(patch);
    for (const auto& [key, value] : changes.items()) {
        if (value == "<absent>")
            base.erase(key);
        else
            base[key] = value;
    }
    return base;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in `_data` fills the table for the slot
// of the same name, which then runs once per row. Column names must match the QFETCH names and
// each row must stream its values in column order and type.
class TestPortfolioRecords : public QObject
{
    Q_OBJECT

private slots:
    void summaryReads()
    {
        const auto s = PortfolioSummary::fromReply(summaryReply());
        QVERIFY(s);
        QCOMPARE(s->properties, 20);
        QCOMPARE(s->lessees, 96);
        QCOMPARE(s->overdue, 5);
        QCOMPARE(s->dueSoon, 8);
        QCOMPARE(s->collectedThisMonthMinor, 420000);
        QCOMPARE(s->expectedThisMonthMinor, 500000);
        QCOMPARE(s->arrearsMinor, 180000);
        // The extra parentheses are needed: without them the preprocessor would split the macro
        // argument at the commas of the template and the braces.
        QVERIFY((s->arrearsByAgeMinor == std::array<qint64, 3>{60000, 0, 120000}));
        QCOMPARE(s->creditMinor, 30000);
        QCOMPARE(s->currency, QStringLiteral("NGN"));
        // No currency: the caller names the amounts with its own.
        const auto bare =
            PortfolioSummary::fromReply(patched(summaryReply(), R"({"currency": null})"));
        QVERIFY(bare && bare->currency.isEmpty());
    }

    // A summary with a member missing or broken is no summary: a figure shown as 0 would be
    // a false "nobody is late".
    void summaryRefusals_data()
    {
        // Each row breaks one member of an otherwise valid reply, so the key in the error can only
        // come from that member.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("failingKey");
        auto row = [](const char* name, const char* patch, const char* key) {
            QTest::newRow(name) << QByteArray(patch) << QString::fromLatin1(key);
        };
        row("counts missing", R"({"overdue": "<absent>"})", "overdue");
        row("count negative", R"({"due_soon": -1})", "due_soon");
        row("count as text", R"({"lessees": "96"})", "lessees");
        // Amounts are whole minor units: 4200.5 is refused rather than rounded or cut to 4200.
        row("money as a float", R"({"collected_this_month_minor": 4200.5})",
            "collected_this_month_minor");
        row("expected missing", R"({"expected_this_month_minor": "<absent>"})",
            "expected_this_month_minor");
        // The list must hold exactly as many ages as the model's array of three; a shorter one is
        // not padded with zeros.
        row("ages too few", R"({"arrears_by_age_minor": [1, 2]})", "arrears_by_age_minor");
        row("ages not a list", R"({"arrears_by_age_minor": 3})", "arrears_by_age_minor");
        row("age negative", R"({"arrears_by_age_minor": [1, -2, 3]})", "arrears_by_age_minor");
        row("age as text", R"({"arrears_by_age_minor": [1, "2", 3]})", "arrears_by_age_minor");
        row("credit missing", R"({"credit_minor": "<absent>"})", "credit_minor");
        row("currency not text", R"({"currency": 566})", "currency");
    }

    void summaryRefusals()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, failingKey);
        QString error;
        QVERIFY(!PortfolioSummary::fromReply(patched(summaryReply(), patch.constData()), &error));
        // The error has to begin with the quoted key, so a message that only mentions it further
        // on does not pass.
        QVERIFY2(error.startsWith(u'"' + failingKey + u'"'), qPrintable(error));
    }

    void collectionRate_data()
    {
        QTest::addColumn<qint64>("collected");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("percent"); // -1: no rate
        // With nothing expected there is no ratio to form, so the result is empty even when money
        // came in, rather than 0 or 100.
        QTest::newRow("nothing expected") << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("paid early, nothing expected") << qint64(5000) << qint64(0) << qint64(-1);
        QTest::newRow("none yet") << qint64(0) << qint64(500000) << qint64(0);
        // Rounding is to the nearest whole percent with halves going up: 1 of 3 is 33.3 and gives
        // 33, 1 of 200 is 0.5 and gives 1, 4 of 1001 is just under 0.4 and gives 0.
        QTest::newRow("a third") << qint64(1) << qint64(3) << qint64(33);
        QTest::newRow("half a percent rounds up") << qint64(1) << qint64(200) << qint64(1);
        QTest::newRow("just under half") << qint64(4) << qint64(1001) << qint64(0);
        QTest::newRow("all") << qint64(500000) << qint64(500000) << qint64(100);
        // The rate is not capped at 100: 750000 of 500000 gives 150.
        QTest::newRow("more than expected") << qint64(750000) << qint64(500000) << qint64(150);
        // A hundred times this does not fit in 64 bits.
        QTest::newRow("largest amounts") << qint64(Q_INT64_C(9000000000000000000))
                                         << qint64(Q_INT64_C(9000000000000000000)) << qint64(100);
    }

    void collectionRate()
    {
        QFETCH(qint64, collected);
        QFETCH(qint64, expected);
        QFETCH(qint64, percent);
        PortfolioSummary s;
        s.collectedThisMonthMinor = collected;
        s.expectedThisMonthMinor = expected;
        // An empty rate becomes -1 here so that it fits the table's number column; no row expects
        // a real rate of -1.
        QCOMPARE(s.collectionRatePercent().value_or(-1), percent);
    }

    void attentionLessee_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<qint64>("daysLeft");
        // An empty key marks a row that must read; `fails` fills `daysLeft` with a 0 that is never
        // compared.
        auto ok = [](const char* name, const char* patch, qint64 days) {
            QTest::newRow(name) << QByteArray(patch) << QString() << days;
        };
        auto fails = [](const char* name, const char* patch, const char* key) {
            QTest::newRow(name) << QByteArray(patch) << QString::fromLatin1(key) << qint64(0);
        };
        ok("overdue", "{}", -2);
        ok("due soon", R"({"days_left": 6})", 6);
        ok("due today", R"({"days_left": 0})", 0);
        fails("no days left", R"({"days_left": "<absent>"})", "days_left");
        fails("days left as text", R"({"days_left": "-2"})", "days_left");
        fails("no property name", R"({"property_name": "<absent>"})", "property_name");
        fails("no arrears", R"({"arrears_minor": "<absent>"})", "arrears_minor");
        // The lessee's own members keep their rules.
        fails("lessee without a name", R"({"name": null})", "name");
    }

    void attentionLessee()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, failingKey);
        QString error;
        const auto a =
            AttentionLessee::fromMap(patched(attentionObject(), patch.constData()), &error);
        // Failing rows end here, before the record is used, since `a` holds nothing for them.
        if (!failingKey.isEmpty()) {
            QVERIFY(!a);
            QVERIFY2(error.startsWith(u'"' + failingKey + u'"'), qPrintable(error));
            return;
        }
        QVERIFY2(a, qPrintable(error));
        QFETCH(qint64, daysLeft);
        QCOMPARE(a->daysLeft, daysLeft);
        QCOMPARE(a->propertyName, QStringLiteral("Oak Villa"));
        QCOMPARE(a->arrearsMinor, 300000);
        QCOMPARE(a->lessee.propertyId, QStringLiteral("7"));
        // The identifier is compared as JSON, so the number 12 would not equal the text "12".
        QVERIFY(a->lessee.lesseeId == Json(12));
    }

    // As the cards count during the day: the renewal day and its eve are both due now.
    void daysLeftOnTheLandlordsDay_data()
    {
        // Past days and today keep the plain calendar difference, while a future day counts one
        // less: -1 stays -1, 0 stays 0, 1 becomes 0 and 8 becomes 7.
        QTest::addColumn<int>("ahead");
        QTest::addColumn<qint64>("daysLeft");
        QTest::newRow("long past") << -40 << qint64(-40);
        QTest::newRow("yesterday") << -1 << qint64(-1);
        QTest::newRow("today") << 0 << qint64(0);
        QTest::newRow("tomorrow") << 1 << qint64(0);
        QTest::newRow("in two days") << 2 << qint64(1);
        QTest::newRow("in eight days") << 8 << qint64(7);
    }

    void daysLeftOnTheLandlordsDay()
    {
        QFETCH(int, ahead);
        QFETCH(qint64, daysLeft);
        // A fixed date keeps the result independent of the day the test runs. This day has only 23
        // hours in London, which must not shift the count.
        const QDate today(2026, 3, 29); // the clocks go forward in London that night
        QCOMPARE(AttentionLessee::daysLeftOn(today, today.addDays(ahead)), daysLeft);
    }

    // Read straight from the text, a page keeps the server's mark of the next one beside it.
    void attentionPageReadsWithItsMark()
    {
        Json reply = Json::object();
        reply["success"] = true;
        reply["message"] = "";
        reply["lessees"] =
            Json::array({attentionObject(), patched(attentionObject(), R"({"lessee_id": 13})")});
        reply["next_after"] = "k:-2:300000:13";
        // The reply goes in as text, so this covers parsing as well as reading. The list ends up
        // in `records` and the other members in `envelope`, where the list itself must not appear
        // a second time.
        const auto reading = readListReply<AttentionLessee>(reply.dump());
        QCOMPARE(int(reading.shape), int(ListReading<AttentionLessee>::Shape::Object));
        QVERIFY2(reading.records, qPrintable(reading.listError));
        QCOMPARE(reading.records->size(), 2);
        // Only `lessee_id` was patched to 13 while `id` stayed 12, so this also shows which of the
        // two is read.
        QVERIFY(reading.records->at(1).lessee.lesseeId == Json(13));
        QVERIFY(reading.envelope.value("next_after", Json()) == Json("k:-2:300000:13"));
        QVERIFY(!reading.envelope.contains("lessees"));

        // One broken element empties the whole list. The error gives its zero-based position, so
        // the second lessee is "lessee 1", followed by the element's own message.
        reply["lessees"][1].erase("days_left");
        const auto broken = readListReply<AttentionLessee>(reply.dump());
        QVERIFY(!broken.records);
        QVERIFY2(broken.listError.startsWith(u"lessee 1: \"days_left\""),
                 qPrintable(broken.listError));
    }

    // The cards' counts: an older server sends none and the card stays as it was.
    void propertyCounts_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("lessees"); // -1: absent
        QTest::addColumn<qint64>("overdue");
        QTest::addColumn<qint64>("dueSoon");
        QTest::newRow("older server")
            << QByteArray("{}") << true << qint64(-1) << qint64(-1) << qint64(-1);
        QTest::newRow("counted")
            << QByteArray(R"({"lessee_count": 5, "overdue_count": 2, "due_soon_count": 0})") << true
            << qint64(5) << qint64(2) << qint64(0);
        // A null count means the same as a missing one. `due_soon_count` is left out, so both
        // forms occur in one row.
        QTest::newRow("null counts")
            << QByteArray(R"({"lessee_count": null, "overdue_count": null})") << true << qint64(-1)
            << qint64(-1) << qint64(-1);
        // A count that is present but invalid fails the whole property instead of being dropped as
        // absent.
        QTest::newRow("negative") << QByteArray(R"({"overdue_count": -1})") << false << qint64(-1)
                                  << qint64(-1) << qint64(-1);
        QTest::newRow("fraction") << QByteArray(R"({"lessee_count": 2.5})") << false << qint64(-1)
                                  << qint64(-1) << qint64(-1);
    }

    void propertyCounts()
    {
        QFETCH(QByteArray, patch);
        QFETCH(bool, reads);
        const auto p = Property::fromMap(patched(propertyObject(), patch.constData()));
        QCOMPARE(p.has_value(), reads);
        if (!p)
            return;
        QFETCH(qint64, lessees);
        QFETCH(qint64, overdue);
        QFETCH(qint64, dueSoon);
        QCOMPARE(p->lesseeCount.value_or(-1), lessees);
        QCOMPARE(p->overdueCount.value_or(-1), overdue);
        QCOMPARE(p->dueSoonCount.value_or(-1), dueSoon);
    }

    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        // The single-digit day shows that the date is padded: 3 December is sent as 2026-12-03.
        const QDate today(2026, 12, 3);
        auto row = [](const char* name, const Json& body, const char* expected) {
            QTest::newRow(name) << QByteArray::fromStdString(body.dump()) << QByteArray(expected);
        };
        row("summary", requests::getPortfolioSummary(today),
            R"({"action":"get_portfolio_summary","today":"2026-12-03"})");
        // An empty mark asks for the first page, and the body then has no `after` member at all.
        row("first page", requests::getAttentionList(today, 50, QString()),
            R"({"action":"get_attention_list","today":"2026-12-03","limit":50})");
        row("next page",
            requests::getAttentionList(today, 50, QStringLiteral("2026-12-03~-2~300000~13")),
            R"({"action":"get_attention_list","today":"2026-12-03","limit":50,)"
            R"("after":"2026-12-03~-2~300000~13"})");
    }

    void requestBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        // Bodies are compared byte for byte, so member order counts. `today` comes before `limit`,
        // which is not alphabetical: adding members in another order breaks this test even though
        // the JSON means the same.
        QCOMPARE(body, expected);
    }
};

DOMIVO_ZONED_TEST_MAIN(TestPortfolioRecords, "Europe/London")
#include "tst_portfolio_records.moc"
