/*
 * Runs the same reply texts through two readers, readListReply and a reference that parses the
 * whole document first, and requires them to agree on shape, errors, envelope and records. The
 * table test also holds a hand-written record count for each row, so two readers that miscount
 * alike still fail. The damage test needs no expected values, because the reference supplies them
 * for each cut or altered text. A failed check inside the shared comparison leaves only that
 * helper, so its callers ask whether the test has failed before they go on.
 */
#include "models/record_list.h"
#include "zoned_test_main.h"

#include <QTest>

// A list reply read straight from its text must come out exactly as reading it as a document
// does: the same parse failures, the same members, the same records, the same first failure.
class ListReplyTest : public QObject
{
    Q_OBJECT

    // The document reading, as the program did it before it streamed.
    template <typename T> static ListReading<T> documentReading(std::string_view text)
    {
        ListReading<T> reading;
        Json reply;
        // The base exception type is caught because parsing can fail with more than a syntax
        // error: a number such as 1e999 raises an out-of-range exception instead.
        try {
            reply = Json::parse(text);
        } catch (const Json::exception& e) {
            reading.shape = ListReading<T>::Shape::NotJson;
            reading.parseError = QString::fromUtf8(e.what());
            return reading;
        }
        if (!reply.is_object()) {
            reading.shape = ListReading<T>::Shape::NotAnObject;
            return reading;
        }
        reading.shape = ListReading<T>::Shape::Object;
        const auto it = reply.find(RecordList<T>::key);
        // Only an absent member counts as missing. One that is present but null or of another type
        // goes to recordsFromList, and its error text comes from there.
        if (it == reply.end())
            reading.listError = missingListText<T>();
        else
            reading.records = recordsFromList<T>(*it, &reading.listError);
        // The records must be read before this, since erasing invalidates the iterator they are
        // read through. Erasing an absent key does nothing, so both branches can share the line.
        reply.erase(RecordList<T>::key);
        reading.envelope = std::move(reply);
        return reading;
    }

    template <typename T> static void compareReadings(std::string_view text)
    {
        const ListReading<T> streamed = readListReply<T>(text);
        const ListReading<T> document = documentReading<T>(text);
        // QCOMPARE returns at the first difference, so the shape is checked first: when it
        // differs, the later fields would differ merely as a consequence.
        QCOMPARE(int(streamed.shape), int(document.shape));
        QCOMPARE(streamed.parseError, document.parseError);
        // Member order counts: dump compares it where == on values might not.
        QCOMPARE(QByteArray::fromStdString(streamed.envelope.dump()),
                 QByteArray::fromStdString(document.envelope.dump()));
        QCOMPARE(streamed.listError, document.listError);
        // This has to come before the dereference below. Once both sides agree on having records,
        // testing one of them is enough for both.
        QCOMPARE(streamed.records.has_value(), document.records.has_value());
        if (streamed.records)
            QCOMPARE(*streamed.records, *document.records);
    }

    // One record as the server writes it, with `patch` members added at its end.
    static QByteArray withMembers(const Json& record, const QByteArray& patch)
    {
        QByteArray text = QByteArray::fromStdString(record.dump());
        // Dropping the closing brace lets the patch go in as raw text, so it may repeat a member
        // or hold broken JSON, which a Json object could not carry. A non-empty patch must start
        // with a comma: {"id":1} with ,"x":2 becomes {"id":1,"x":2}.
        text.chop(1);
        return text + patch + "}";
    }

    // The note holds a line break, quotes and characters of two and three bytes, so any text built
    // from this record exercises escapes and multi-byte sequences. The occupation covers a null
    // value.
    static QByteArray lessee(int n, const QByteArray& patch = {})
    {
        return withMembers({{"id", n},
                            {"property_id", 7},
                            {"name", "Tenant " + std::to_string(n)},
                            {"occupation", nullptr},
                            {"phone", "555"},
                            {"email", "t@example.com"},
                            {"unit_info", "Flat 2"},
                            {"note", "Line one\nZoë \"quoted\" ₦"},
                            {"lessee_id", n},
                            {"rent_due_date", "2026-01-05"},
                            {"renewal_date", "2027-01-05"},
                            {"created_at", "2026-01-05 09:00:00"}},
                           patch);
    }

    static QByteArray property(int n, const QByteArray& patch = {})
    {
        return withMembers({{"id", n},
                            {"user_email", "a@example.com"},
                            {"property_type", "House"},
                            {"property_name", "House " + std::to_string(n)},
                            {"renewal_period", "Monthly"},
                            {"renewal_amount", 1500.0},
                            {"address", "1 Quay"},
                            {"property_id", n},
                            {"created_at", "2026-01-05 09:00:00"}},
                           patch);
    }

private slots:
    void readsAsTheDocumentDoes_data()
    {
        QTest::addColumn<bool>("properties"); // else lessees
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("records"); // expected count; -1: none
        const QByteArray two = "[" + lessee(1) + "," + lessee(2) + "]";
        // The patch repeats the name, and the last one counts, so this record carries a null name
        // and fails to read although its first name is good.
        const QByteArray bad = lessee(2, R"(,"name":null)");
        auto row = [](const char* name, const QByteArray& text, int records, bool p = false) {
            QTest::newRow(name) << p << text << records;
        };
        row("good list", R"({"success":true,"lessees":)" + two + "}", 2);
        row("empty list", R"({"success":true,"lessees":[]})", 0);
        row("members after the list", R"({"lessees":)" + two + R"(,"success":true,"n":[1,{}]})", 2);
        row("no list", R"({"success":true,"message":"ok"})", -1);
        row("list is null", R"({"success":true,"lessees":null})", -1);
        row("list is an object", R"({"success":true,"lessees":{"a":)" + lessee(1) + "}}", -1);
        row("list is text", R"({"success":true,"lessees":"[]"})", -1);
        row("list is a number", R"({"success":true,"lessees":3})", -1);
        row("a record that does not read",
            R"({"success":true,"lessees":[)" + lessee(1) + "," + bad + "," + lessee(3) + "]}", -1);
        // Two elements fail here, the null name and then the 5. Since listError is compared as
        // well, a later failure must not replace the first.
        row("the first failing record is named",
            R"({"success":true,"lessees":[)" + bad + ",5," + lessee(3) + "]}", -1);
        row("an element that is not an object",
            R"({"success":true,"lessees":[)" + lessee(1) + R"(,[1,2],"x",null]})", -1);
        // The extra member has a nested "lessees" of its own, which must be skipped as part of the
        // record and not taken for the list.
        row("a record with more members",
            R"({"success":true,"lessees":[)" + lessee(1, R"(,"extra":{"lessees":[1],"a":[[{}]]})") +
                "]}",
            1);
        row("a record's repeated member: the last counts",
            R"({"success":true,"lessees":[)" + lessee(1, R"(,"name":"Second")") + "]}", 1);
        row("the list repeated: the last counts (bad)",
            R"({"success":true,"lessees":)" + two + R"(,"lessees":[)" + bad + "]}", -1);
        // The second list must wipe the error left by the first as well as its records, or the
        // reply would still count as failed.
        row("the list repeated: the last counts (good)",
            R"({"success":true,"lessees":[)" + bad + R"(],"lessees":)" + two + "}", 2);
        row("the list repeated: the last counts (not an array)",
            R"({"success":true,"lessees":)" + two + R"(,"lessees":{}})", -1);
        row("success repeated: first place, last value",
            R"({"success":true,"message":"m","lessees":[],"success":false})", 0);
        // Only a member at the top level is the list. The nested ones stay in the envelope, and
        // the reply is reported as having none.
        row("a member that holds a list of the same name",
            R"({"meta":{"lessees":[5]},"success":true,"other":[{"lessees":1}]})", -1);
        row("deep members", R"({"success":true,"a":[[[[{"b":[{"c":[]}]}]]]],"lessees":[]})", 0);
        row("failure envelope with a list", R"({"success":false,"message":"No","lessees":[]})", 0);
        row("byte order mark",
            "\xEF\xBB\xBF"
            R"({"success":true,"lessees":[]})",
            0);
        // Failures of the text itself come before anything the list says.
        row("not JSON", "<html>Oops</html>", -1);
        row("empty text", "", -1);
        row("truncated in the list",
            R"({"success":true,"lessees":[)" + lessee(1) + ",{\"id\":", -1);
        // The bad record is met before the text breaks off, yet the outcome must be the parse
        // failure, so a list error cannot be final until the whole text has been read.
        row("truncated after a bad record",
            R"({"success":true,"lessees":[)" + bad + "," + lessee(3), -1);
        row("text after the object", R"({"success":true,"lessees":[]} x)", -1);
        row("a number out of range in a record",
            R"({"success":true,"lessees":[)" + lessee(1, R"(,"x":1e999)") + "]}", -1);
        // The bytes C0 AF are an overlong encoding of the slash, which UTF-8 forbids, so the whole
        // text fails and not just this record.
        row("ill-formed UTF-8 in a record",
            R"({"success":true,"lessees":[)" + lessee(1, ",\"x\":\"\xC0\xAF\"") + "]}", -1);
        row("an array", "[" + lessee(1) + "]", -1);
        row("a string", R"("lessees")", -1);
        row("a number", "12", -1);
        row("properties: good list",
            R"({"success":true,"properties":[)" + property(1) + "," + property(2) + "]}", 2, true);
        row("properties: a record that does not read",
            R"({"success":true,"properties":[)" + property(1, R"(,"renewal_amount":"x")") + "]}",
            -1, true);
        row("properties: a lessee list is no property list", R"({"success":true,"lessees":[]})", -1,
            true);
    }
    void readsAsTheDocumentDoes()
    {
        QFETCH(bool, properties);
        QFETCH(QByteArray, text);
        QFETCH(int, records);
        const std::string_view view(text.constData(), size_t(text.size()));
        if (properties) {
            compareReadings<Property>(view);
            if (QTest::currentTestFailed())
                return;
            // A missing list and an empty one both give size 0 here, because -1 is raised to 0.
            // The has_value check that follows tells them apart.
            QCOMPARE(int(readListReply<Property>(view).records.value_or(QList<Property>{}).size()),
                     std::max(records, 0));
            QCOMPARE(readListReply<Property>(view).records.has_value(), records >= 0);
        } else {
            compareReadings<Lessee>(view);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(int(readListReply<Lessee>(view).records.value_or(QList<Lessee>{}).size()),
                     std::max(records, 0));
            QCOMPARE(readListReply<Lessee>(view).records.has_value(), records >= 0);
        }
    }

    // Cut anywhere, or with one byte changed anywhere, the two readings still agree: every
    // state of the reader meets the end of the text or a foreign byte at least once.
    void damagedRepliesReadAlike()
    {
        // The second record adds a negative number with fraction and exponent, a literal and a
        // nested object, so the damage below also lands inside those tokens.
        const QByteArray reply = R"({"success":true,"message":"ok","lessees":[)" + lessee(1) + "," +
                                 lessee(2, R"(,"x":[-1.5e3,true,{"y":null}])") + "]}";
        for (qsizetype cut = 0; cut <= reply.size(); ++cut) {
            // The view stops at the cut while the bytes go on in memory, so a reader that looked
            // past the given size would see more text than the reference. The last round, where
            // cut equals the size, reads the whole reply.
            compareReadings<Lessee>(std::string_view(reply.constData(), size_t(cut)));
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
        for (qsizetype at = 0; at < reply.size(); ++at) {
            // Structural characters change the nesting, the backslash turns what follows into an
            // escape, and the byte FF cannot occur in UTF-8 at all. Where the byte is already the
            // same the reply is simply undamaged, which must agree too.
            for (const char byte : {'"', ']', '}', ',', ':', '[', '{', 'x', '\\', '\xff'}) {
                QByteArray changed = reply;
                changed[at] = byte;
                compareReadings<Lessee>(
                    std::string_view(changed.constData(), size_t(changed.size())));
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("byte %1 set to %2").arg(at).arg(int(byte))));
            }
        }
    }
};

DOMIVO_ZONED_TEST_MAIN(ListReplyTest, "Europe/London")
#include "tst_list_reply.moc"
