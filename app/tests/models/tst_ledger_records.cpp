/*
 * Checks how JSON objects from a server become payment, lessee and property records, how request
 * bodies are built, and how ledger dates convert to QDate. The record tests start from a complete
 * base object, overlay a small JSON patch that changes or removes members, and pass the result to
 * fromMap. Table rows state either the expected values or the key that the error text must begin
 * with. Qt Test runs a slot once for each row of the slot with the same name plus "_data", so the
 * column names there must match the QFETCH names. The request tests compare serialized bytes, so
 * member order counts as well as content.
 */
#include "models/lessee.h"
#include "models/payment.h"
#include "models/property.h"
#include "models/rent_ledger.h"
#include "models/requests.h"
#include "zoned_test_main.h"

#include <QTest>

namespace {

// Must convert unpatched, since rows and tests change one or two members and blame the outcome on
// them. paymentMembers also compares these literal values, so an edit here has to be carried over
// there. The figures fit together: 650000 paid less 50000 left as credit is 600000 for the two
// months from 2026-12-01 to 2027-02-01.
Json paymentObject()
{
    return Json::parse(R"({"id": 41, "lessee_id": 12, "property_id": 7, "amount_minor": 650000,
        "currency": "NGN", "paid_on": "2026-12-03", "method": "Bank transfer",
        "reference": "TRF-88", "note": "", "receipt_number": "R-2026-000123",
        "renewal_before": "2026-12-01", "renewal_after": "2027-02-01", "credit_before": 0,
        "credit_after": 50000, "voided": false, "void_reason": "",
        "created_at": "2026-12-03 10:15:00", "lessee_name": "Ada Obi", "unit_info": "Flat 2",
        "property_name": "Oak Villa", "property_address": "1 Main St"})");
}

// Carries none of the ledger members, so an empty patch stands for the older server. Adding
// credit_minor or arrears_minor here would break that row.
Json lesseeObject()
{
    return Json::parse(R"({"id": 12, "property_id": 7, "name": "Ada", "occupation": null,
        "phone": "0803", "email": null, "unit_info": "Flat 2", "note": "", "lessee_id": 12,
        "rent_due_date": "2026-01-01", "renewal_date": "2026-12-01",
        "created_at": "2026-01-01 09:00:00"})");
}

// Leaves out collected_this_month_minor and arrears_minor, because propertyLedgerMembers first
// checks that their absence is read as unknown.
Json propertyObject()
{
    return Json::parse(R"({"id": 7, "user_email": "ada@example.com", "property_type": "House",
        "property_name": "Oak Villa", "renewal_period": "Monthly", "renewal_amount": 3000,
        "address": "1 Main St", "property_id": 7, "created_at": "2025-01-31 14:05:00"})");
}

// `patch` members replace the base object's (a member set to the string "<absent>" is removed).
Json patched(Json base, const QByteArray& patch)
{
    // The base arrives by value, so edits stay in this copy. The patch has to be a valid JSON
    // object, as its members are walked by key.
    const Json changes = Json::parse(patch.toStdString());
    for (const auto& [key, value] : changes.items()) {
        // Removal needs its own marker because null is a real JSON value: {"reference": null}
        // keeps the member and sets it to null. The other branch also adds keys the base lacks,
        // which is how the ledger members get into a lessee.
        if (value == "<absent>")
            base.erase(key);
        else
            base[key] = value;
    }
    return base;
}

QString failureOf(const std::optional<QString>& error)
{
    return error.value_or(QString());
}

} // namespace

class TestLedgerRecords : public QObject
{
    Q_OBJECT

private slots:
    // Each row changes the valid payment just enough to test one rule. A failing row also names
    // the member to be blamed, so a rejection for some unrelated reason does not pass.
    void paymentFromMap_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("failingKey"); // empty: converts

        auto ok = [](const char* name, const char* patch) {
            QTest::newRow(name) << QByteArray(patch) << QString();
        };
        auto fails = [](const char* name, const char* patch, const char* key) {
            QTest::newRow(name) << QByteArray(patch) << QString::fromLatin1(key);
        };
        ok("as sent", "{}");
        // Null is accepted for the reference but not for the receipt number, which has a failing
        // row below.
        ok("reference null", R"({"reference": null})");
        ok("no copies of names", R"({"lessee_name": "<absent>", "property_address": "<absent>"})");
        ok("void reason absent", R"({"void_reason": "<absent>"})");
        ok("voided", R"({"voided": true, "void_reason": "Cheque bounced"})");
        ok("largest payment", R"({"amount_minor": 10000000000000})");
        // JSON 41.0 is parsed as a floating-point number, so it is refused although it equals 41.
        // The 100.0 amount below tests the same rule for money.
        fails("id as a float", R"({"id": 41.0})", "id");
        fails("id missing", R"({"id": "<absent>"})", "id");
        fails("amount zero", R"({"amount_minor": 0})", "amount_minor");
        fails("amount negative", R"({"amount_minor": -5})", "amount_minor");
        fails("amount fractional", R"({"amount_minor": 100.5})", "amount_minor");
        fails("amount as a float", R"({"amount_minor": 100.0})", "amount_minor");
        fails("amount as text", R"({"amount_minor": "650000"})", "amount_minor");
        // This is 2^64 - 1: it still parses as an unsigned integer but does not fit a signed
        // 64-bit amount. A plain cast would turn it into -1.
        fails("amount beyond 64 bits", R"({"amount_minor": 18446744073709551615})", "amount_minor");
        // 2026 is not a leap year, so the text has the right shape but names no day.
        fails("paid on not a day", R"({"paid_on": "2026-02-29"})", "paid_on");
        fails("paid on short", R"({"paid_on": "2026-1-5"})", "paid_on");
        fails("paid on with a time", R"({"paid_on": "2026-12-03 10:00:00"})", "paid_on");
        fails("receipt number missing", R"({"receipt_number": null})", "receipt_number");
        fails("credit negative", R"({"credit_after": -1})", "credit_after");
        fails("voided as text", R"({"voided": "false"})", "voided");
        fails("voided as a number", R"({"voided": 0})", "voided");
        // The base has renewal_before at 2026-12-01, so this date is a month earlier. The error is
        // reported against renewal_after, not renewal_before.
        fails("renewal moved back", R"({"renewal_after": "2026-11-01"})", "renewal_after");
        fails("reference a number", R"({"reference": 88})", "reference");
    }

    void paymentFromMap()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, failingKey);
        QString error;
        const auto payment = Payment::fromMap(patched(paymentObject(), patch), &error);
        if (failingKey.isEmpty()) {
            QVERIFY2(payment, qPrintable(error));
        } else {
            QVERIFY(!payment);
            // The key is matched together with both its quotes, so "id" cannot be satisfied by an
            // error about a longer key that starts with the same letters.
            QVERIFY2(error.startsWith(u'"' + failingKey + u'"'), qPrintable(error));
        }
    }

    void paymentMembers()
    {
        const auto p = Payment::fromMap(paymentObject());
        QVERIFY(p);
        QCOMPARE(p->id, 41);
        QCOMPARE(p->amountMinor, 650000);
        QCOMPARE(p->paidOn, QDate(2026, 12, 3));
        QCOMPARE(p->renewalBefore, QDate(2026, 12, 1));
        QCOMPARE(p->renewalAfter, QDate(2027, 2, 1));
        QCOMPARE(p->creditAfter, 50000);
        QCOMPARE(p->receiptNumber, QStringLiteral("R-2026-000123"));
        QCOMPARE(p->reference, QStringLiteral("TRF-88"));
        QVERIFY(p->movedRenewal());
        QVERIFY(!p->voided);

        // With renewal_after equal to renewal_before the payment still converts, but
        // movedRenewal() is false. Only a step backwards is refused.
        const auto partial =
            Payment::fromMap(patched(paymentObject(), R"({"renewal_after": "2026-12-01"})"));
        QVERIFY(partial && !partial->movedRenewal());

        QString error;
        // The second element is broken because 1 is a number, not a boolean. One bad element
        // rejects the whole list, and the error counts from zero, hence "payment 1".
        Json list = Json::array({paymentObject(), patched(paymentObject(), R"({"voided": 1})")});
        QVERIFY(!paymentsFromList(list, &error));
        QCOMPARE(error, QStringLiteral("payment 1: \"voided\" must be true or false"));
        // A lone payment object is refused even though it would convert by itself: the list has to
        // be an array.
        QVERIFY(!paymentsFromList(paymentObject(), &error));
        QCOMPARE(paymentsFromList(Json::array({paymentObject()}))->size(), 1);
    }

    // Older servers send no ledger members: unknown, never zero. Newer ones send whole minor
    // units, and anything else breaks the record as any other wrong member does.
    void lesseeLedgerMembers_data()
    {
        // Absent amounts are written as -1 because 0 is a real value here, as in "nothing paid
        // yet". A negative credit is refused, so -1 cannot be mistaken for one that was converted.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<qint64>("credit"); // -1: absent
        QTest::addColumn<qint64>("arrears");
        QTest::addColumn<QDate>("lastPaid");
        QTest::addColumn<int>("anchor"); // 0: absent

        auto ok = [](const char* name, const char* patch, qint64 credit, qint64 arrears,
                     QDate lastPaid, int anchor) {
            QTest::newRow(name) << QByteArray(patch) << QString() << credit << arrears << lastPaid
                                << anchor;
        };
        // The last four values only fill the columns; the test returns before fetching them when a
        // failing key is set.
        auto fails = [](const char* name, const char* patch, const char* key) {
            QTest::newRow(name) << QByteArray(patch) << QString::fromLatin1(key) << qint64(-1)
                                << qint64(-1) << QDate() << 0;
        };
        ok("older server", "{}", -1, -1, QDate(), 0);
        // A null last_paid_on reads as no date and does not break the record, while the zero
        // credit still counts as known.
        ok("nothing paid yet",
           R"({"credit_minor": 0, "arrears_minor": 300000, "last_paid_on": null})", 0, 300000,
           QDate(), 0);
        ok("paid", R"({"credit_minor": 50000, "arrears_minor": 0, "last_paid_on": "2026-11-30",
                        "anchor_day": 31})",
           50000, 0, QDate(2026, 11, 30), 31);
        fails("credit as a float", R"({"credit_minor": 500.0})", "credit_minor");
        fails("credit as text", R"({"credit_minor": "500"})", "credit_minor");
        fails("credit negative", R"({"credit_minor": -1})", "credit_minor");
        fails("arrears fractional", R"({"arrears_minor": 0.5})", "arrears_minor");
        // November has 30 days, so this is well formed but not a calendar day.
        fails("last paid not a day", R"({"last_paid_on": "2026-11-31"})", "last_paid_on");
        fails("anchor beyond a month", R"({"anchor_day": 32})", "anchor_day");
        fails("anchor zero", R"({"anchor_day": 0})", "anchor_day");
    }

    void lesseeLedgerMembers()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, failingKey);
        QString error;
        const auto l = Lessee::fromMap(patched(lesseeObject(), patch), &error);
        if (!failingKey.isEmpty()) {
            QVERIFY(!l);
            QVERIFY2(error.startsWith(u'"' + failingKey + u'"'), qPrintable(error));
            return;
        }
        QVERIFY2(l, qPrintable(error));
        QFETCH(qint64, credit);
        QFETCH(qint64, arrears);
        QFETCH(QDate, lastPaid);
        QFETCH(int, anchor);
        // value_or maps an absent member to the marker used in the table, so a missing credit
        // wrongly read as 0 would fail against -1.
        QCOMPARE(l->creditMinor.value_or(-1), credit);
        QCOMPARE(l->arrearsMinor.value_or(-1), arrears);
        QCOMPARE(l->lastPaidOn.value_or(QDate()), lastPaid);
        QCOMPARE(int(l->anchorDay.value_or(0)), anchor);
        // A credit of 0 must still give true: having a ledger depends on the member being present,
        // not on its amount.
        QCOMPARE(rentledger::hasLedger(*l), credit >= 0);
    }

    void propertyLedgerMembers()
    {
        auto p = Property::fromMap(propertyObject());
        QVERIFY(p && !p->collectedThisMonthMinor && !p->arrearsMinor);
        p = Property::fromMap(patched(
            propertyObject(), R"({"collected_this_month_minor": 950000, "arrears_minor": 0})"));
        QVERIFY(p);
        QCOMPARE(p->collectedThisMonthMinor.value_or(-1), 950000);
        // The fallback of -1 separates a known zero from an absent value, which value_or(0) would
        // hide.
        QCOMPARE(p->arrearsMinor.value_or(-1), 0);
        QString error;
        QVERIFY(!Property::fromMap(
            patched(propertyObject(), R"({"collected_this_month_minor": 9500.5})"), &error));
        QVERIFY2(error.startsWith(u"\"collected_this_month_minor\""), qPrintable(error));
    }

    // Bodies as the server reads them: member names, types and order.
    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");

        // A fixed day is passed in, so the expected bodies do not depend on when the test runs.
        const QDate today(2026, 12, 3);
        // dump() writes compact JSON without spaces. The expected order is not alphabetical, for
        // example "lessee_id" before "amount_minor", so Json has to keep members in the order they
        // were inserted.
        auto row = [](const char* name, const Json& body, const char* expected) {
            QTest::newRow(name) << QByteArray::fromStdString(body.dump()) << QByteArray(expected);
        };
        row("lessees with today", requests::getLessees(QStringLiteral("7"), today),
            R"({"action":"get_lessees","property_id":"7","today":"2026-12-03"})");
        // A null QDate leaves the "today" member out altogether; it is not sent as null or as
        // empty text.
        row("lessees without today", requests::getLessees(QStringLiteral("7"), QDate()),
            R"({"action":"get_lessees","property_id":"7"})");
        row("properties with today", requests::getProperties(QStringLiteral("a@b.c"), today),
            R"({"action":"get_properties","user_email":"a@b.c","today":"2026-12-03"})");

        requests::NewPayment payment;
        payment.lesseeId = 12;
        payment.amountMinor = 650000;
        payment.paidOn = QDate(2026, 12, 2);
        payment.method = QStringLiteral("Bank transfer");
        payment.reference = QStringLiteral("TRF-88");
        payment.note = QStringLiteral("December & January");
        payment.requestId = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
        payment.today = today;
        row("record", requests::recordPayment(payment),
            R"({"action":"record_payment","lessee_id":12,"amount_minor":650000,)"
            R"("paid_on":"2026-12-02","method":"Bank transfer","reference":"TRF-88",)"
            R"("note":"December & January","request_id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427",)"
            R"("today":"2026-12-03"})");
        // The previous row has already been serialized, so reusing the struct does not alter it.
        // Cleared texts must disappear from the body, not travel as "".
        payment.reference.clear();
        payment.note.clear();
        payment.lesseeId = "12"; // a lessee id that came as text goes back as text
        row("record without optional texts", requests::recordPayment(payment),
            R"({"action":"record_payment","lessee_id":"12","amount_minor":650000,)"
            R"("paid_on":"2026-12-02","method":"Bank transfer",)"
            R"("request_id":"1b4e28ba-2fa1-11d2-883f-0016d3cca427","today":"2026-12-03"})");
        row("lessee payments", requests::getLesseePayments(12),
            R"({"action":"get_payments","lessee_id":12})");
        row("property payments in a range",
            requests::getPropertyPayments(QStringLiteral("7"), QDate(2026, 12, 1),
                                          QDate(2026, 12, 31)),
            R"({"action":"get_payments","property_id":"7","from":"2026-12-01","to":"2026-12-31"})");
        // Without dates both "from" and "to" are omitted.
        row("property payments", requests::getPropertyPayments(QStringLiteral("7")),
            R"({"action":"get_payments","property_id":"7"})");
        row("void", requests::voidPayment(41, QStringLiteral("Cheque bounced"), today),
            R"({"action":"void_payment","payment_id":41,"reason":"Cheque bounced",)"
            R"("today":"2026-12-03"})");
    }

    void requestBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QCOMPARE(body, expected);
    }

    // The ledger counts years from 0000; QDate has no year 0.
    void daysBetweenTheTwoCalendars_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QDate>("day");
        // Ledger year 0 is QDate year -1, the year before 1. The next row shows that positive
        // years are not shifted.
        QTest::newRow("first ledger day") << "0000-01-01" << QDate(-1, 1, 1);
        QTest::newRow("year 1") << "0001-01-01" << QDate(1, 1, 1);
        QTest::newRow("leap day") << "2028-02-29" << QDate(2028, 2, 29);
        QTest::newRow("epoch") << "1970-01-01" << QDate(1970, 1, 1);
        QTest::newRow("last ledger day") << "9999-12-31" << QDate(9999, 12, 31);
    }

    // Takes each day both ways: wire text to ledger date to QDate, then QDate back to ledger date
    // and wire text. A year shift applied in one direction only would show up here.
    void daysBetweenTheTwoCalendars()
    {
        QFETCH(QString, wire);
        QFETCH(QDate, day);
        const auto parsed = ledger::parseDate(wire.toStdString());
        QVERIFY(parsed);
        QCOMPARE(rentledger::toQDate(*parsed), day);
        QVERIFY(rentledger::toLedgerDate(day) == *parsed);
        QCOMPARE(QString::fromStdString(rentledger::wireDay(day)), wire);
        QVERIFY(rentledger::isLedgerDay(day));
    }
};

// New York is behind UTC, so a day that passed through UTC midnight would come back one day early:
// 2026-12-03 00:00 UTC is 19:00 on 2026-12-02 there.
DOMIVO_ZONED_TEST_MAIN(TestLedgerRecords, "America/New_York")
#include "tst_ledger_records.moc"
