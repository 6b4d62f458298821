/*
 * Checks that property and lessee objects become records with the right values, that bad input is
 * refused with the offending key named, and that rent status follows from the time left until
 * renewal. Table rows patch a valid object through `patched`, and an empty `failingKey` marks a
 * row that must read. The list tests build on the same objects and add the position of the failing
 * element. The status tests pass `now` in explicitly, apart from one that reads the clock. Dates
 * without a zone are taken as local time, so results depend on the time zone set by the test's
 * main.
 */
#include "models/iso_date.h"
#include "models/lessee.h"
#include "models/property.h"
#include "zoned_test_main.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

// A property object as the server sends it.
Json propertyObject()
{
    // `id` is a number and `property_id` a different text, so a reader that took the wrong one
    // would give "P-1" instead of "7".
    return Json::parse(R"({"id": 7, "user_email": "ada@example.com", "property_type": "House",
        "property_name": "Oak Villa", "renewal_period": "Monthly", "renewal_amount": 1500,
        "address": "1 Main St", "property_id": "P-1", "created_at": "2025-01-31 14:05:00"})");
}

// `id` is 1 and `lessee_id` is 12 on purpose: the tests expect the record to carry the second. The
// two renewal dates have no time of day and so stand for local midnight.
Json lesseeObject()
{
    return Json::parse(R"({"id": 1, "property_id": 7, "name": "Ada", "occupation": "Engineer",
        "phone": "+2348000000", "email": "ada@example.com", "unit_info": "Flat 2", "note": "",
        "lessee_id": 12, "rent_due_date": "2025-03-01", "renewal_date": "2026-03-01",
        "created_at": "2025-03-01 09:00:00"})");
}

// `patch` members replace the base object's (a member set to the string "<absent>" is removed).
Json patched(Json base, const QByteArray& patch)
{
    // Top-level members are replaced whole and a null is stored as null, so "absent" and "null"
    // can be tested apart. Patch text that is not valid JSON throws here, before the code under
    // test is reached.
    const Json changes = Json::parse(patch.toStdString());
    for (const auto& [key, value] : changes.items()) {
        if (value == "<absent>")
            base.erase(key);
        else
            base[key] = value;
    }
    return base;
}

// Skips JSON reading and sets only the renewal date, the one field the status tests depend on. It
// also lets a renewal carry any time of day or an extreme year.
Lessee lesseeRenewingAt(const QDateTime& renewal)
{
    Lessee l;
    l.renewalDate = renewal;
    return l;
}

// Builds a moment in the zone the process runs in, so the same arguments mean another instant
// under another zone.
QDateTime local(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

} // namespace

// Runs in Europe/Berlin: daylight-saving zone with no change between 1 and 11 March 2025.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    // Rows: a patch on the valid object; then either the key the failure must name, or the
    // expected id, amount and address.
    void propertyFromMap_data()
    {
        // Columns are streamed by position: `ok` and `fails` must fill all five in this order,
        // with placeholders where a row does not use one.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("failingKey");
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("address");

        // `address` defaults to the base object's, so only the address rows have to name it. It is
        // decoded as UTF-8 because one row holds non-ASCII text.
        auto ok = [](const char* name, const char* patch, const char* id, double amount,
                     const char* address = "1 Main St") {
            QTest::newRow(name) << QByteArray(patch) << QString() << QString::fromUtf8(id) << amount
                                << QString::fromUtf8(address);
        };
        auto fails = [](const char* name, const char* patch, const char* key) {
            QTest::newRow(name) << QByteArray(patch) << QString::fromLatin1(key) << QString() << 0.0
                                << QString();
        };

        ok("as sent", "{}", "7", 1500.0);
        // Text ids are kept without quotes, while any other JSON value becomes its JSON text. That
        // is why a missing or null id reads as "null", true as "true" and 12.0 keeps its ".0".
        ok("id text kept", R"({"id": "abc-9"})", "abc-9", 1500.0);
        ok("id absent is the text null", R"({"id": "<absent>"})", "null", 1500.0);
        ok("id null is the text null", R"({"id": null})", "null", 1500.0);
        ok("id negative", R"({"id": -3})", "-3", 1500.0);
        // This is 2^64 - 1, beyond a signed 64-bit integer; an id passed through qint64 would come
        // out changed.
        ok("id unsigned 64-bit", R"({"id": 18446744073709551615})", "18446744073709551615", 1500.0);
        ok("id float whole", R"({"id": 12.0})", "12.0", 1500.0);
        ok("id float", R"({"id": 12.5})", "12.5", 1500.0);
        ok("id boolean", R"({"id": true})", "true", 1500.0);

        ok("amount float", R"({"renewal_amount": 1500.25})", "7", 1500.25);
        // From here the amount arrives as text. A sign, surrounding whitespace, an exponent and a
        // point at either end of the digits are accepted.
        ok("amount text", R"({"renewal_amount": "1500.50"})", "7", 1500.5);
        ok("amount text between blanks", R"({"renewal_amount": " 20 "})", "7", 20.0);
        // The doubled backslashes leave \t and \n for the JSON parser, so the amount really starts
        // with a tab and ends with a newline. -2.5E3 is -2500, so a negative amount is read too.
        ok("amount text signed exponent", "{\"renewal_amount\": \"\\t-2.5E3\\n\"}", "7", -2500.0);
        ok("amount text leading point", R"({"renewal_amount": "+.5"})", "7", 0.5);
        ok("amount text trailing point", R"({"renewal_amount": "12."})", "7", 12.0);
        ok("amount text point before exponent", R"({"renewal_amount": "5.e3"})", "7", 5000.0);
        // Text in valid number form is not refused for its size: 1e400 exceeds the largest double
        // and becomes infinity, and 1e-400 is too small and becomes 0. The word "Infinity" is
        // refused below, because there it is the form that is wrong.
        ok("amount text beyond double range", R"({"renewal_amount": "1e400"})", "7",
           std::numeric_limits<double>::infinity());
        ok("amount text below double range", R"({"renewal_amount": "1e-400"})", "7", 0.0);
        // Nothing is read up to the first bad character: "1,500" fails rather than giving 1.
        fails("amount with thousands separator", R"({"renewal_amount": "1,500"})",
              "renewal_amount");
        fails("amount absent", R"({"renewal_amount": "<absent>"})", "renewal_amount");
        fails("amount null", R"({"renewal_amount": null})", "renewal_amount");
        fails("amount empty text", R"({"renewal_amount": ""})", "renewal_amount");
        fails("amount words", R"({"renewal_amount": "fifteen"})", "renewal_amount");
        fails("amount Infinity", R"({"renewal_amount": "Infinity"})", "renewal_amount");
        fails("amount NaN", R"({"renewal_amount": "NaN"})", "renewal_amount");
        fails("amount hex", R"({"renewal_amount": "0x10"})", "renewal_amount");
        // At least one digit is required, so a lone point fails although ".5" and "12." both read.
        fails("amount lone point", R"({"renewal_amount": "."})", "renewal_amount");
        fails("amount bare exponent", R"({"renewal_amount": "1.5e"})", "renewal_amount");
        fails("amount boolean", R"({"renewal_amount": true})", "renewal_amount");
        fails("amount array", R"({"renewal_amount": [1500]})", "renewal_amount");

        // Address is the one text member of a property that may be missing or null; both give an
        // empty string. A value of another type still fails, as the number 5 shows.
        ok("address null is empty", R"({"address": null})", "7", 1500.0, "");
        ok("address absent is empty", R"({"address": "<absent>"})", "7", 1500.0, "");
        ok("address non-ASCII", R"({"address": "Rue d’Été ₦"})", "7", 1500.0, "Rue d’Été ₦");
        fails("address number", R"({"address": 5})", "address");

        // Even a nested object is accepted here, so `property_id` has no influence on whether a
        // property reads.
        ok("property_id ignored", R"({"property_id": {"x": [1]}})", "7", 1500.0);
        ok("created_at date only", R"({"created_at": "2025-01-31"})", "7", 1500.0);
        ok("created_at with zone", R"({"created_at": "2025-01-31T14:05:00Z"})", "7", 1500.0);
        fails("created_at absent", R"({"created_at": "<absent>"})", "created_at");
        fails("created_at null", R"({"created_at": null})", "created_at");
        fails("created_at not a date", R"({"created_at": "31/01/2025"})", "created_at");
        // The pattern fits but the day does not exist. It has to fail rather than roll over into
        // March.
        fails("created_at Feb 30", R"({"created_at": "2025-02-30 10:00:00"})", "created_at");
        // The digits would make a compact date if they were text, but a number is not converted.
        fails("created_at number", R"({"created_at": 20250131})", "created_at");

        fails("user_email absent", R"({"user_email": "<absent>"})", "user_email");
        fails("user_email null", R"({"user_email": null})", "user_email");
        fails("user_email number", R"({"user_email": 5})", "user_email");
        fails("property_type absent", R"({"property_type": "<absent>"})", "property_type");
        fails("property_name null", R"({"property_name": null})", "property_name");
        fails("renewal_period number", R"({"renewal_period": 30})", "renewal_period");

        // The first failing key in reading order is the one reported.
        fails("order: user_email before created_at",
              R"({"user_email": "<absent>", "created_at": "<absent>"})", "user_email");
        // Both members are bad in each of these rows. Together they fix the order user_email,
        // property_name, renewal_amount, address, created_at, so reordering the reads changes the
        // reported key and fails here.
        fails("order: property_name before renewal_amount",
              R"({"property_name": 1, "renewal_amount": "x"})", "property_name");
        fails("order: renewal_amount before address", R"({"renewal_amount": "x", "address": 1})",
              "renewal_amount");
        fails("order: address before created_at", R"({"address": 1, "created_at": "x"})",
              "address");
    }

    void propertyFromMap()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, failingKey);
        QString error;
        const auto p = Property::fromMap(patched(propertyObject(), patch), &error);
        if (!failingKey.isEmpty()) {
            QVERIFY(!p);
            // The quotes are part of the match, so a key is not found inside a longer one, such as
            // "id" within "property_id".
            QVERIFY2(error.contains(u'"' + failingKey + u'"'), qPrintable(error));
            return;
        }
        QVERIFY2(p, qPrintable(error));
        QFETCH(QString, id);
        QFETCH(double, amount);
        QFETCH(QString, address);
        QCOMPARE(p->id, id);
        QCOMPARE(p->renewalAmount, amount);
        // Equality treats 0.0 and -0.0 as the same number, so the sign is compared separately.
        // This matters for the row whose tiny amount becomes 0.
        QCOMPARE(std::signbit(p->renewalAmount), std::signbit(amount));
        QCOMPARE(p->address, address);
        QCOMPARE(p->propertyType, QStringLiteral("House"));
        QCOMPARE(p->propertyName, QStringLiteral("Oak Villa"));
        QCOMPARE(p->renewalPeriod, QStringLiteral("Monthly"));
    }

    void lesseeFromMap_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("failingKey");

        auto ok = [](const char* name, const char* patch) {
            QTest::newRow(name) << QByteArray(patch) << QString();
        };
        auto fails = [](const char* name, const char* patch, const char* key) {
            QTest::newRow(name) << QByteArray(patch) << QString::fromLatin1(key);
        };
        ok("as sent", "{}");
        // `id` may hold anything or be missing, as it plays no part in reading a lessee.
        ok("id ignored", R"({"id": [1, 2]})");
        ok("id absent", R"({"id": "<absent>"})");
        // An empty note is valid, but a null one fails further down: the member must be text, even
        // if there is nothing in it.
        ok("empty note", R"({"note": ""})");
        // Occupation and email are optional and may be null or missing, as these two rows show,
        // yet a number or a boolean in their place still fails.
        ok("occupation null", R"({"occupation": null})");
        ok("email absent", R"({"email": "<absent>"})");
        ok("lessee_id absent", R"({"lessee_id": "<absent>"})");
        // Dates also read with a time and offset or in the compact form 20260301, as long as they
        // are text.
        ok("dates with times and zones",
           R"({"rent_due_date": "2025-03-01T10:00:00+01:00", "renewal_date": "20260301"})");
        fails("name absent", R"({"name": "<absent>"})", "name");
        fails("name null", R"({"name": null})", "name");
        fails("occupation number", R"({"occupation": 3})", "occupation");
        fails("phone number", R"({"phone": 2348000000})", "phone");
        fails("email boolean", R"({"email": false})", "email");
        fails("unit_info absent", R"({"unit_info": "<absent>"})", "unit_info");
        fails("note null", R"({"note": null})", "note");
        fails("rent_due_date absent", R"({"rent_due_date": "<absent>"})", "rent_due_date");
        fails("rent_due_date not a date", R"({"rent_due_date": "01.03.2025"})", "rent_due_date");
        // 2026 is not a leap year, so 29 February does not exist and is refused.
        fails("renewal_date Feb 29 of a common year", R"({"renewal_date": "2026-02-29"})",
              "renewal_date");
        fails("created_at absent", R"({"created_at": "<absent>"})", "created_at");
        fails("order: note before rent_due_date", R"({"note": null, "rent_due_date": "x"})",
              "note");
        fails("order: renewal_date before created_at",
              R"({"renewal_date": "x", "created_at": "<absent>"})", "renewal_date");
    }

    void lesseeFromMap()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, failingKey);
        // Kept in a variable because the checks at the end derive what they expect from the
        // patched object.
        const Json object = patched(lesseeObject(), patch);
        QString error;
        const auto l = Lessee::fromMap(object, &error);
        if (!failingKey.isEmpty()) {
            QVERIFY(!l);
            QVERIFY2(error.contains(u'"' + failingKey + u'"'), qPrintable(error));
            return;
        }
        QVERIFY2(l, qPrintable(error));
        QCOMPARE(l->name, QStringLiteral("Ada"));
        QCOMPARE(l->phone, QStringLiteral("+2348000000"));
        QCOMPARE(l->unitInfo, QStringLiteral("Flat 2"));
        // A null QString equals an empty one in Qt, so this holds whichever of the two the reader
        // produced.
        QCOMPARE(l->note, QString());
        // The expectation follows the row: occupation must be set exactly when the patched object
        // holds text, email exactly when the member is there. An added row with a null email would
        // need the stricter test used for occupation.
        QCOMPARE(l->occupation.has_value(), object.value("occupation", Json()).is_string());
        QCOMPARE(l->email.has_value(), object.contains("email"));
        // A missing `lessee_id` falls back to a null Json on the expected side, which dumps as
        // "null", and the record must hold the same. Dumping also makes a change from number to
        // text visible.
        QCOMPARE(QByteArray::fromStdString(l->lesseeId.dump()),
                 QByteArray::fromStdString(object.value("lessee_id", Json()).dump()));
    }

    void lesseeFieldValues()
    {
        const auto l = Lessee::fromMap(lesseeObject());
        QVERIFY(l);
        QCOMPARE(l->propertyId, QStringLiteral("7"));
        QCOMPARE(l->occupation, std::optional<QString>(QStringLiteral("Engineer")));
        QCOMPARE(l->email, std::optional<QString>(QStringLiteral("ada@example.com")));
        // Date-only text means midnight in the local zone, not in UTC; in Berlin the UTC reading
        // would be 01:00 on this day.
        QCOMPARE(l->rentDueDate, local(2025, 3, 1, 0));
        QCOMPARE(l->renewalDate, local(2026, 3, 1, 0));
    }

    void lesseePropertyIdTextForm_data()
    {
        // The same rule as for a property's own id, so the two texts can be matched: the number 7
        // gives "7" on both sides.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("propertyId");
        QTest::newRow("number") << QByteArray(R"({"property_id": 7})") << "7";
        QTest::newRow("text") << QByteArray(R"({"property_id": "P-7"})") << "P-7";
        QTest::newRow("absent") << QByteArray(R"({"property_id": "<absent>"})") << "null";
        QTest::newRow("null") << QByteArray(R"({"property_id": null})") << "null";
    }

    void lesseePropertyIdTextForm()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, propertyId);
        const auto l = Lessee::fromMap(patched(lesseeObject(), patch));
        QVERIFY(l);
        QCOMPARE(l->propertyId, propertyId);
    }

    // The identifier goes back to the server exactly as it came: a number stays a number.
    void lesseeIdKeepsItsJsonType_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("sentBack");
        QTest::newRow("integer") << QByteArray(R"({"lessee_id": 12})") << QByteArray("12");
        QTest::newRow("text") << QByteArray(R"({"lessee_id": "12"})") << QByteArray("\"12\"");
        QTest::newRow("float") << QByteArray(R"({"lessee_id": 12.0})") << QByteArray("12.0");
        QTest::newRow("absent") << QByteArray(R"({"lessee_id": "<absent>"})") << QByteArray("null");
    }

    void lesseeIdKeepsItsJsonType()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, sentBack);
        const auto l = Lessee::fromMap(patched(lesseeObject(), patch));
        QVERIFY(l);
        // The identifier is put into a request as it stands and the serialized text compared. 12,
        // 12.0 and "12" must come out as three different values, so passing it through a string or
        // an integer would fail a row.
        Json request;
        request["lessee_id"] = l->lesseeId;
        QCOMPARE(QByteArray::fromStdString(request.dump()), "{\"lessee_id\":" + sentBack + "}");
    }

    void nonObjectsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        // One text for each kind of JSON value that is not an object; the text also serves as the
        // row's name.
        for (const char* text : {"null", "[]", "\"House\"", "7", "true"})
            QTest::newRow(text) << QByteArray(text);
    }

    void nonObjectsFail()
    {
        QFETCH(QByteArray, json);
        const Json value = Json::parse(json.toStdString());
        QString error;
        QVERIFY(!Property::fromMap(value, &error));
        QVERIFY(!error.isEmpty());
        // Called without an error pointer, which must work for a failing value too.
        QVERIFY(!Lessee::fromMap(value));
    }

    void neverThrows()
    {
        // Built in code rather than parsed, so nothing has checked the UTF-8 of these bytes.
        Json object = propertyObject();
        // Not being text, this id is turned into its JSON text, and serializing invalid UTF-8
        // throws in nlohmann's default strict mode. The name ends after the first byte of a
        // two-byte character, so the string conversion meets broken input as well.
        object["id"] = Json::array({std::string("\xff\xfe")});
        object["property_name"] = std::string("Caf\xc3");
        QString error;
        std::optional<Property> p;
        try {
            p = Property::fromMap(object, &error);
        } catch (...) {
            QFAIL("fromMap threw");
        }
        // Broken bytes are tolerated rather than refused: the property still reads, and its id
        // keeps the look of a JSON array.
        QVERIFY2(p, qPrintable(error));
        QVERIFY(p->id.startsWith(u"[\""));
    }

    void propertyList()
    {
        // A whole reply as it comes off the wire: UTF-8 text, ids as numbers or text.
        const Json reply = Json::parse(R"({"success": true, "properties": [
            {"id": 1, "user_email": "a@b.c", "property_type": "Apartment",
             "property_name": "Île Plaza ₦", "renewal_period": "Yearly",
             "renewal_amount": "250000.00", "address": null, "property_id": null,
             "created_at": "2025-01-31 14:05:00"},
            {"id": "2", "user_email": "a@b.c", "property_type": "Vehicle",
             "property_name": "Cyber Truck", "renewal_period": "Daily", "renewal_amount": 45.5,
             "address": "Red", "created_at": "2025-02-01 08:00:00"}]})");
        // The first element has a numeric id, an amount as text and a null address, the second a
        // text id and a numeric amount, so elements of one list may differ in form.
        QString error;
        const auto list = propertiesFromList(reply["properties"], &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0).id, QStringLiteral("1"));
        QCOMPARE(list->at(0).propertyName, QStringLiteral("Île Plaza ₦"));
        QCOMPARE(list->at(0).renewalAmount, 250000.0);
        QCOMPARE(list->at(0).address, QString());
        QCOMPARE(list->at(1).id, QStringLiteral("2"));
        QCOMPARE(list->at(1).renewalAmount, 45.5);
    }

    void listFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("errorPart");
        // Serialized once so that it can be joined with broken elements into the text of an array.
        const QByteArray good = QByteArray::fromStdString(propertyObject().dump());
        QTest::newRow("missing list") << QByteArray("null") << "not a JSON array";
        QTest::newRow("object instead of list") << QByteArray("{}") << "not a JSON array";
        // Positions count from zero: the 5 after one good property is "property 1". In the next
        // row the third element fails as "property 2", followed by the first key missing from it,
        // since {"id": 3} has no `user_email`.
        QTest::newRow("non-object element") << "[" + good + ", 5]"
                                            << "property 1";
        QTest::newRow("malformed element") << "[" + good + ", " + good + ", {\"id\": 3}]"
                                           << "property 2: \"user_email\"";
    }

    void listFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, errorPart);
        QString error;
        // Good elements before the bad one are not returned; the list is read whole or not at all.
        QVERIFY(!propertiesFromList(Json::parse(json.toStdString()), &error));
        QVERIFY2(error.contains(errorPart), qPrintable(error));
    }

    void lesseeList()
    {
        Json list = Json::array({lesseeObject(), lesseeObject()});
        list[1]["lessee_id"] = "L-2";
        const auto lessees = lesseesFromList(list);
        QVERIFY(lessees);
        QCOMPARE(lessees->size(), 2);
        QVERIFY(lessees->at(1).lesseeId == Json("L-2"));
        // An empty array is a valid list with no lessees, to be told apart from the empty result
        // that means failure.
        QVERIFY(lesseesFromList(Json::array()));
        QVERIFY(lesseesFromList(Json::array())->isEmpty());
        // Added after the two good lessees, so it sits at zero-based position 2.
        list.push_back("x");
        QString error;
        QVERIFY(!lesseesFromList(list, &error));
        QVERIFY2(error.contains(u"lessee 2"), qPrintable(error));
        QVERIFY(!lesseesFromList(Json::object()));
    }

    // Renewal on 2025-03-10, local midnight.
    void workedExamples_data()
    {
        // Days left are whole 24-hour periods with the rest cut off toward zero. 8 days 14 hours
        // gives 8, and minus 10 hours gives 0, where rounding down would give -1. So the first day
        // past renewal still counts as 0, and -1 starts only a full 24 hours after it.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("daysLeft");
        QTest::addColumn<QString>("status");
        QTest::newRow("8 days 14 hours") << local(2025, 3, 1, 10) << qint64(8) << "current";
        QTest::newRow("7 days 14 hours") << local(2025, 3, 2, 10) << qint64(7) << "near_due";
        QTest::newRow("1 day 14 hours") << local(2025, 3, 8, 10) << qint64(1) << "near_due";
        QTest::newRow("exactly 24 hours") << local(2025, 3, 9, 0) << qint64(1) << "near_due";
        QTest::newRow("14 hours") << local(2025, 3, 9, 10) << qint64(0) << "due";
        QTest::newRow("minus 10 hours") << local(2025, 3, 10, 10) << qint64(0) << "due";
        QTest::newRow("minus 24 hours 30 minutes")
            << local(2025, 3, 11, 0, 30) << qint64(-1) << "due";
        // Bounds around the worked examples.
        QTest::newRow("8 days exactly") << local(2025, 3, 2, 0) << qint64(8) << "current";
        // The count works to the millisecond: at exactly 8 days the rent is current, and one
        // millisecond later the count is 7 and the status near_due.
        QTest::newRow("1 ms short of 8 days")
            << local(2025, 3, 2, 0).addMSecs(1) << qint64(7) << "near_due";
        QTest::newRow("1 ms short of 1 day")
            << local(2025, 3, 9, 0).addMSecs(1) << qint64(0) << "due";
        QTest::newRow("at the instant") << local(2025, 3, 10, 0) << qint64(0) << "due";
        QTest::newRow("23 hours past") << local(2025, 3, 10, 23) << qint64(0) << "due";
        QTest::newRow("25 hours past") << local(2025, 3, 11, 1) << qint64(-1) << "due";
        // The hundred years to 2125 hold 24 leap days, because 2100 is not a leap year: 36500 + 24
        // = 36524. The hundred years from 1925 hold 25, as 2000 is one, giving 36525.
        QTest::newRow("far in the past") << local(2125, 3, 10, 0) << qint64(-36524) << "due";
        QTest::newRow("far ahead") << local(1925, 3, 10, 0) << qint64(36525) << "current";
        // 23:00 UTC on 8 March is midnight on 9 March in Berlin, exactly 24 hours before renewal.
        // Comparing the clock readings without converting would give 25 hours.
        QTest::newRow("now given in UTC")
            << QDateTime(QDate(2025, 3, 8), QTime(23, 0), Qt::UTC) << qint64(1) << "near_due";
    }

    void workedExamples()
    {
        QFETCH(QDateTime, now);
        QFETCH(qint64, daysLeft);
        QFETCH(QString, status);
        // Goes through `fromMap` so that the date-only renewal becomes local midnight in the way
        // it does for real replies.
        const auto l =
            Lessee::fromMap(patched(lesseeObject(), R"({"renewal_date": "2025-03-10"})"));
        QVERIFY(l);
        QCOMPARE(l->getRenewalStatus(now), daysLeft);
        QCOMPARE(l->getRentStatus(now), status);
    }

    void statusForDaysLeft_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("status");
        // Either side of each limit: up to 0 is due, 1 to 7 near_due, from 8 current. The smallest
        // and largest 64-bit values check that the comparison does not wrap around.
        const std::pair<qint64, const char*> rows[] = {
            {std::numeric_limits<qint64>::min(), "due"},
            {-1, "due"},
            {0, "due"},
            {1, "near_due"},
            {7, "near_due"},
            {8, "current"},
            {std::numeric_limits<qint64>::max(), "current"}};
        for (const auto& [days, status] : rows)
            QTest::newRow(qPrintable(QString::number(days))) << days << QString::fromLatin1(status);
    }

    void statusForDaysLeft()
    {
        QFETCH(qint64, days);
        QFETCH(QString, status);
        QCOMPARE(rentstatus::forDaysLeft(days), status);
    }

    void extremeYearsDoNotOverflow()
    {
        const auto far = isodate::parse(u"+999999-12-31T23:59:59Z");
        const auto early = isodate::parse(u"-999999-01-01T00:00:00Z");
        QVERIFY(far && early);
        const QDateTime now(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);
        const qint64 ahead = lesseeRenewingAt(*far).getRenewalStatus(now);
        const qint64 behind = lesseeRenewingAt(*early).getRenewalStatus(now);
        // Bounds instead of an exact count: about 997975 years of 365.2425 days is roughly 364.5
        // million days, and the early date lies about 366.0 million days back. In milliseconds
        // that is around 3.1e16, which fits in 64 bits but far exceeds 32.
        QVERIFY2(ahead > 364'000'000 && ahead < 366'000'000, qPrintable(QString::number(ahead)));
        QVERIFY2(behind < -365'000'000 && behind > -366'000'000,
                 qPrintable(QString::number(behind)));
        QCOMPARE(lesseeRenewingAt(*far).getRentStatus(now), QStringLiteral("current"));
        QCOMPARE(lesseeRenewingAt(*early).getRentStatus(now), QStringLiteral("due"));
    }

    void clockReadingOverloadsUseNow()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // The spare hour absorbs the time that passes before the method reads the clock itself. At
        // exactly three days a single millisecond would turn the count into 2. The later renewal
        // needs no margin, as only its status is compared and 29 days is still current.
        const Lessee soon = lesseeRenewingAt(now.addSecs(3 * 86400 + 3600));
        const Lessee later = lesseeRenewingAt(now.addSecs(30 * 86400));
        QCOMPARE(soon.getRenewalStatus(), qint64(3));
        QCOMPARE(soon.getRentStatus(), QStringLiteral("near_due"));
        QCOMPARE(later.getRentStatus(), QStringLiteral("current"));
    }
};

// The zone belongs to the expected values: the UTC row and the local-midnight comparisons rely on
// Berlin's offset, so it cannot be swapped without rechecking them.
DOMIVO_ZONED_TEST_MAIN(TestRecords, "Europe/Berlin")
#include "tst_records.moc"
