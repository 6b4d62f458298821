/*
 * Feeds CSV bytes through the import steps and compares the results with literal expectations:
 * read() makes a table of numbered rows, mapHeaders() gives its columns fields, check() turns
 * table and options into ready records and problems, and problemsFile() writes the failing rows
 * out again. Each step takes what the one before returned, so a mapping belongs to the table whose
 * headers it came from. Small builders make the records and flatten results into strings that read
 * well in a failed comparison. Data-driven tests come in pairs, a _data slot filling the columns
 * that its namesake fetches by name. The last test feeds the exporter's own output back in.
 */
#include "export/csv_writer.h"
#include "export/lessee_table.h"
#include "import/csv_import.h"
#include "models/wire_keys.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace csvimport;

namespace {

// Copies the bytes as they are and converts nothing, so the Windows-1252 rows can use it too. The
// copy ends at the first zero byte, so a test file built here cannot hold one.
QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

// Throws when the key is absent or its value is not a string, so a field that was never written
// cannot pass for an empty one.
QString str(const Json& object, const char* key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

// Keeps the order of the problems, so the comparisons fix that order as well: by row, and within a
// row the text fields before the dates, even where the file has the date column first.
QStringList problemTexts(const CheckResult& r)
{
    QStringList out;
    for (const Problem& p : r.problems)
        out << p.text();
    return out;
}

// Takes a lessee file through read(), mapHeaders() and check() in one go. A refusal by read() is
// not looked at here, so tests of refusals call read() themselves.
CheckResult checkLessees(const QByteArray& file, QList<Lessee> existing = {},
                         DayOrder order = DayOrder::Unknown)
{
    const Table table = read(file);
    Options o;
    o.kind = FileKind::Lessees;
    // The mapping has one entry per column, by position, so it must come from the headers of this
    // same table.
    o.mapping = mapHeaders(table.headers, o.kind);
    o.dayOrder = order;
    o.existingLessees = std::move(existing);
    return check(table, o);
}

// Sets just the three fields that the duplicate cases vary. The texts come as UTF-8, and an empty
// one stands for a lessee without a phone or unit.
Lessee existingLessee(const char* name, const char* phone, const char* unit)
{
    Lessee l;
    l.name = QString::fromUtf8(name);
    l.phone = QString::fromUtf8(phone);
    l.unitInfo = QString::fromUtf8(unit);
    return l;
}

// Id and renewal period are fixed. The portfolio test relies on "Monthly": a file row says Daily
// for the same property, and the result must still show the period from here.
Property propertyRecord(const QString& name, const QString& type, double amount,
                        const QString& address)
{
    Property p;
    p.id = QStringLiteral("7");
    p.propertyType = type;
    p.propertyName = name;
    p.renewalPeriod = QStringLiteral("Monthly");
    p.renewalAmount = amount;
    p.address = address;
    return p;
}

// Builds a full record for the export round trip. An occupation or e-mail may be absent, which is
// not the same here as an empty text, though both come back from a file as empty.
Lessee lessee(const QString& name, const QString& phone, const QString& unit,
              std::optional<QString> occupation, std::optional<QString> email, const QDate& rentDue,
              const QDate& renewal)
{
    Lessee l;
    l.name = name;
    l.phone = phone;
    l.unitInfo = unit;
    l.occupation = std::move(occupation);
    l.email = std::move(email);
    // The record holds a date and time while the file carries a plain date, so midnight is filled
    // in and the round trip compares the date part alone.
    l.rentDueDate = QDateTime(rentDue, QTime(0, 0));
    l.renewalDate = QDateTime(renewal, QTime(0, 0));
    l.lesseeId = 1;
    return l;
}

// The columns a lessee file cannot do without. The line end is included so that rows can be
// appended directly, and the first of them is row 2. One side of that + must be a QByteArray,
// since two plain C strings cannot be added.
const char* kLesseeHeader = "Name,Phone,Unit,Rent start date,Renewal date\n";

} // namespace

class TestCsvImport : public QObject
{
    Q_OBJECT

private slots:
    // --- reading: one small file per feature ---

    void readsFiles_data()
    {
        // The columns are filled by position further down, so their order and types must stay in
        // step with what the add lambda streams.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("separator"); // forced; empty: detected
        QTest::addColumn<QString>("expectedSeparator");
        QTest::addColumn<bool>("windows1252");
        QTest::addColumn<QStringList>("headers");
        // Each data row as "number: cell|cell|..." then " !problem" when it has one.
        QTest::addColumn<QStringList>("rows");

        // The typed parameters turn literals and {} into exactly the types the columns were
        // declared with, which QTest insists on. An empty forced separator leaves the choice to
        // read().
        const auto add = [](const char* name, const QByteArray& file, const QString& forced,
                            const QString& sep, bool w1252, const QStringList& headers,
                            const QStringList& rows) {
            QTest::newRow(name) << file << forced << sep << w1252 << headers << rows;
        };
        const QString comma = QStringLiteral(",");
        // Numbering starts at 2 for the first data row because the header counts as row 1.
        add("comma, LF", utf8("Name,Phone\nAda,1\n"), {}, comma, false, {"Name", "Phone"},
            {"2: Ada|1"});
        add("semicolon, CRLF", utf8("Name;Phone;Unit\r\nAda;1;A\r\n"), {}, ";", false,
            {"Name", "Phone", "Unit"}, {"2: Ada|1|A"});
        // The header has one tab and no comma, the data row one of each. The tab must win, and the
        // comma stays part of the cell.
        add("tab", utf8("Name\tPhone\nAda, Jr.\t1\n"), {}, "\t", false, {"Name", "Phone"},
            {"2: Ada, Jr.|1"});
        // The header has one comma and one semicolon. The comma wins, and the semicolon becomes
        // ordinary text in "b;c" and "2;3".
        add("a tie goes to the comma", utf8("a,b;c\n1,2;3\n"), {}, comma, false, {"a", "b;c"},
            {"2: 1|2;3"});
        // The header has two commas inside quotes and two semicolons outside. Counting the quoted
        // ones would make it a tie, which goes to the comma, and the file would be split wrongly.
        add("separators inside quotes do not count", utf8("\"a,b,c\";d;e\n1;2;3\n"), {}, ";", false,
            {"a,b,c", "d", "e"}, {"2: 1|2|3"});
        // The same bytes as in the tie case, now split at the semicolon because the caller says
        // so.
        add("forced separator", utf8("a,b;c\n1,2;3\n"), ";", ";", false, {"a,b", "c"},
            {"2: 1,2|3"});
        add("quotes and doubled quotes", utf8("Name,Note\n\"Ada \"\"Boss\"\" Obi\",\"x, y\"\n"), {},
            comma, false, {"Name", "Note"}, {"2: Ada \"Boss\" Obi|x, y"});
        // A line end inside quotes belongs to the cell and does not raise the row number: the
        // second data row starts on the fourth line of the text and is still row 3.
        add("quoted CRLF kept, one row", utf8("Name,Note\r\nAda,\"l1\r\nl2\"\r\nBen,n\r\n"), {},
            comma, false, {"Name", "Note"}, {"2: Ada|l1\r\nl2", "3: Ben|n"});
        add("quoted LF kept", utf8("Name,Note\nAda,\"l1\nl2\"\n"), {}, comma, false,
            {"Name", "Note"}, {"2: Ada|l1\nl2"});
        add("no final line end", utf8("A\n1"), {}, comma, false, {"A"}, {"2: 1"});
        add("trailing empty line", utf8("A\r\n1\r\n\r\n"), {}, comma, false, {"A"}, {"2: 1"});
        add("blank lines skipped, still numbered", utf8("A,B\n\n1,2\n,\n3,4\n"), {}, comma, false,
            {"A", "B"}, {"3: 1|2", "5: 3|4"});
        // The rest of the cell is joined to the quoted part, "ab" and cd giving abcd, and no
        // problem is raised.
        add("text after a closing quote", utf8("A,B\n\"ab\"cd,e\n"), {}, comma, false, {"A", "B"},
            {"2: abcd|e"});
        // The mark must be taken off before the header is read, or the first column would be
        // called something other than "Name" and would not be recognised.
        add("byte-order mark", utf8("\xEF\xBB\xBFName\nZo\xC3\xAB \xF0\x9F\x8F\xA0\n"), {}, comma,
            false, {"Name"}, {"2: Zoë 🏠"});
        // The byte EB followed by a blank is not valid UTF-8, so the whole file is read as
        // Windows-1252. There 80 is the euro sign and 93 and 94 are curly quotes, which are text
        // and do not quote a cell.
        add("Windows-1252", utf8("Name\nZo\xEB \x80 \x93x\x94\n"), {}, comma, true, {"Name"},
            {"2: Zoë € “x”"});
        // C3 opens a two-byte UTF-8 character whose second byte never comes. That alone makes the
        // file Windows-1252, where C3 is a letter of its own.
        add("UTF-8 cut off at the end", utf8("Name\nAda\xC3"), {}, comma, true, {"Name"},
            {"2: AdaÃ"});
        // The open cell is ended at its own line end and marked, and reading goes on with the next
        // line. Otherwise one stray quote would swallow the rest of the file.
        add("unclosed quote: its row only", utf8("Name,Note\nAda,\"open\nBen,ok\nCee,fine\n"), {},
            comma, false, {"Name", "Note"},
            {"2: Ada|open !a quote is never closed", "3: Ben|ok", "4: Cee|fine"});
        // After the marked row, reading restarts in the normal state. So ""b is an empty quoted
        // part followed by b, and """" is a quoted cell holding one quote. Taken as a continuation
        // of the open quote, they would read differently.
        add("quotes after an unclosed one read as usual", utf8("N,M\n\"a\n\"\"b,\"\"\"\"\nc,d\n"),
            {}, comma, false, {"N", "M"}, {"2: a !a quote is never closed", "3: b|\"", "4: c|d"});
        // The counterpart of the unclosed cases: a closing quote does follow, so the line end is
        // kept in the cell and nothing is marked.
        add("a quote closed on a later line", utf8("N,M\n\"a\nb\",c\nd,e\n"), {}, comma, false,
            {"N", "M"}, {"2: a\nb|c", "3: d|e"});
    }
    void readsFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, separator);
        QFETCH(QString, expectedSeparator);
        QFETCH(bool, windows1252);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, rows);

        // front() needs a string that is not empty, so an empty separator takes the call that
        // detects one.
        const Table t = separator.isEmpty() ? read(file) : read(file, separator.front());
        QVERIFY2(t.refusal.isEmpty(), qPrintable(t.refusal));
        QCOMPARE(QString(t.separator), expectedSeparator);
        QCOMPARE(t.windows1252, windows1252);
        QCOMPARE(t.headers, headers);
        QStringList seen;
        for (const Row& r : t.rows) {
            // The number is filled in first and the cells last, so a percent sign with a digit in
            // a cell is not taken for a placeholder.
            QString line = QStringLiteral("%1: %2").arg(r.number).arg(r.cells.join(u'|'));
            if (!r.problem.isEmpty())
                line += QStringLiteral(" !") + r.problem;
            seen << line;
        }
        QCOMPARE(seen, rows);
    }

    void refusesWholeFiles()
    {
        // The header is not counted against the limit. Exactly kMaxDataRows rows pass, and one
        // more refuses the whole file and returns no rows instead of the first ones. The expected
        // message spells the number out, so changing the limit means changing this text too.
        QByteArray rows = "Name\n";
        for (int i = 0; i < kMaxDataRows; ++i)
            rows += "x\n";
        const Table atLimit = read(rows);
        QVERIFY(atLimit.refusal.isEmpty());
        QCOMPARE(atLimit.rows.size(), kMaxDataRows);
        const Table over = read(rows + "x\n");
        QVERIFY(over.rows.isEmpty());
        QVERIFY2(over.refusal.contains(QLatin1String("more than 50,000 rows")),
                 qPrintable(over.refusal));

        // One byte over the limit, with no line end in it, so the row limit plays no part and the
        // size alone must refuse it.
        QByteArray big(kMaxFileBytes + 1, 'x');
        QVERIFY(read(big).refusal.contains(QLatin1String("larger than 20 MB")));
        QVERIFY(read(QByteArray()).refusal.contains(QLatin1String("empty")));
        // Line ends alone leave no header to read, so this counts as empty just like a file of no
        // bytes.
        QVERIFY(read("\r\n\n").refusal.contains(QLatin1String("empty")));

        // From a file, the size decides before anything is read (a sparse file of 2 GB).
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("huge.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the length without any data being written. LL makes the product 64 bits
        // wide: 2,147,483,648 is one more than a 32-bit int can hold.
        QVERIFY(file.resize(2LL * 1024 * 1024 * 1024));
        file.close();
        QVERIFY(readFile(file.fileName()).refusal.contains(QLatin1String("larger than 20 MB")));
        QVERIFY(readFile(dir.filePath(QStringLiteral("absent.csv")))
                    .refusal.startsWith(QLatin1String("The file could not be opened")));
    }

    // --- the formula guard ---

    void unguardIsTheGuardsInverse_data()
    {
        QTest::addColumn<QString>("text");
        // The hard rows already look guarded, such as '=x. If the guard left them alone, taking it
        // off would strip an apostrophe that belongs to the value. Signs after a semicolon, tab or
        // line end are here because the guard works inside a cell too: U;=x is written as U;'=x.
        for (const char* t :
             {"=1", "+234 803", "-2",    "@SUM(1)",  "'",   "''",     "'=x",  "''=x",
              "'x", "O'Brien",  "a;'b",  "a;=b",     " =1", "\"=1\"", "\t=1", "\r\n'@x",
              "x'", "'\t'",     "=;=;'", "שלום '=x", "🏠'=", ""})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void unguardIsTheGuardsInverse()
    {
        QFETCH(QString, text);
        QCOMPARE(unguardFormula(csv::guardFormula(text)), text);
    }

    void unguardLeavesOtherApostrophes()
    {
        // A file from elsewhere: only an apostrophe where our guard would be is taken off.
        QCOMPARE(unguardFormula(QStringLiteral("'hello")), QStringLiteral("'hello"));
        // Nothing follows the apostrophe, so it guards nothing and stays.
        QCOMPARE(unguardFormula(QStringLiteral("'")), QStringLiteral("'"));
        // A formula sign follows the apostrophe at the start of the text, so it comes off. This is
        // how a phone number kept as text in a spreadsheet gets its plus back.
        QCOMPARE(unguardFormula(QStringLiteral("'+234")), QStringLiteral("+234"));
        // The apostrophe stands before = but after a letter, where no guard would be put.
        QCOMPARE(unguardFormula(QStringLiteral("a'=b")), QStringLiteral("a'=b"));
    }

    // --- columns ---

    void mapsHeaders()
    {
        // Mixed case, blanks, underscores and hyphens must all be seen through. "MOBILE" and
        // "phone_number" both mean the phone: the first column gets it and the second is ignored,
        // since a field belongs to one column at most.
        const QStringList headers{"Tenant Name", "MOBILE",       "phone_number", "Flat",
                                  "Lease end",   "Move-in date", "E-mail",       "Rent",
                                  "Building",    "Days left",    "Status",       "Remarks",
                                  "Shoe size"};
        using F = Field;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(mapHeaders(headers, FileKind::Portfolio),
                 (QList<F>{F::Name, F::Phone, F::Ignore, F::Unit, F::RenewalDate, F::RentStartDate,
                           F::Email, F::RenewalAmount, F::PropertyName, F::Ignore, F::Ignore,
                           F::Note, F::Ignore}));
        // A lessee file ignores the property's columns.
        QCOMPARE(mapHeaders(headers, FileKind::Lessees)[7], F::Ignore);
        QCOMPARE(mapHeaders(headers, FileKind::Lessees)[8], F::Ignore);

        // Our own export's headers map exactly.
        const QList<F> ours = mapHeaders(lesseetable::headers(), FileKind::Portfolio);
        // The export's last two columns are ignored, and it has no note column, so a note is not
        // something the export can bring back.
        QCOMPARE(ours, (QList<F>{F::PropertyName, F::PropertyType, F::Address, F::RenewalPeriod,
                                 F::RenewalAmount, F::Currency, F::Name, F::Occupation, F::Phone,
                                 F::Email, F::Unit, F::RentStartDate, F::RenewalDate, F::Ignore,
                                 F::Ignore}));
        QVERIFY(missingFields(ours, FileKind::Portfolio).isEmpty());

        // The user's choice moves a field; the column that had it becomes Ignore.
        QList<F> m = assign(mapHeaders(headers, FileKind::Lessees), 2, F::Phone);
        // Column 1 held the phone until column 2 was given it. Without this, two columns would
        // feed one field.
        QCOMPARE(m[1], F::Ignore);
        QCOMPARE(m[2], F::Phone);
        // Column 3 was the one column for the unit. A file may have many ignored columns, so
        // Ignore takes nothing away from the others.
        m = assign(m, 3, F::Ignore);
        QCOMPARE(missingFields(m, FileKind::Lessees), QList<F>{F::Unit});
        // Once a name column is mapped, the other lessee columns are needed as well. The
        // property's type, period and amount are not demanded, since rows may name a property that
        // already exists and has its terms.
        QCOMPARE(missingFields({F::Name}, FileKind::Portfolio),
                 (QList<F>{F::PropertyName, F::Phone, F::Unit, F::RentStartDate, F::RenewalDate}));
        // With no name column the file lists properties alone, and no lessee column is missed.
        QCOMPARE(missingFields({F::PropertyName, F::RenewalAmount}, FileKind::Portfolio),
                 QList<F>{});

        QCOMPARE(fieldChoices(FileKind::Lessees).front(), F::Ignore);
        QVERIFY(!fieldChoices(FileKind::Lessees).contains(F::PropertyName));
        QCOMPARE(fieldLabel(F::RenewalDate), QStringLiteral("Renewal date"));
    }

    // The row itself has nothing wrong with it. The missing columns are reported once for the
    // file, in field order, and block the import.
    void missingColumnsStopTheCheck()
    {
        const CheckResult r = checkLessees("Name,Phone\nAda,1\n");
        QCOMPARE(r.missing, (QList<Field>{Field::Unit, Field::RentStartDate, Field::RenewalDate}));
        QVERIFY(!r.canImport());
    }

    // --- values ---

    void readsDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("date"); // empty: not a date
        QTest::addColumn<bool>("ambiguous");
        // The enum travels as an int, which QTest can store and print without further
        // declarations. readsDates() casts it back.
        const int unknown = int(DayOrder::Unknown);
        const int dayFirst = int(DayOrder::DayFirst);
        const int monthFirst = int(DayOrder::MonthFirst);
        // Dotted dates are day first without asking: 5.3.2026 is 5 March even with the order
        // unknown. Slashes are read by the given order, or by the numbers where one cannot be a
        // month, as in 31/1/2026. Two-digit years, a trailing time and days that do not exist give
        // no date at all.
        const struct
        {
            const char* name;
            const char* text;
            int order;
            const char* date;
            // Tells of the text and not of the answer: 05/03/2026 stays ambiguous when the order
            // is given, because both numbers could be a month. 29/02/2024 is not, since 29 cannot
            // be one.
            bool ambiguous;
        } rows[] = {
            {"iso", "2026-03-05", unknown, "2026-03-05", false},
            {"iso one digit", "2026-3-5", unknown, "2026-03-05", false},
            {"slash day first", "05/03/2026", dayFirst, "2026-03-05", true},
            {"slash month first", "05/03/2026", monthFirst, "2026-05-03", true},
            {"slash plainly day first", "31/1/2026", unknown, "2026-01-31", false},
            {"slash plainly month first", "1/31/2026", monthFirst, "2026-01-31", false},
            {"short month", "5 Mar 2026", unknown, "2026-03-05", false},
            {"long month", "05 march 2026", unknown, "2026-03-05", false},
            {"Sept.", "5 Sept. 2026", unknown, "2026-09-05", false},
            {"dots", "5.3.2026", unknown, "2026-03-05", false},
            {"blanks around", " 2026-03-05 ", unknown, "2026-03-05", false},
            {"leap day", "29/02/2024", dayFirst, "2024-02-29", false},
            {"no such day", "31/02/2026", dayFirst, "", false},
            {"no such iso day", "2026-02-29", unknown, "", false},
            {"month 13", "2026-13-01", unknown, "", false},
            {"two-digit year", "5/3/26", dayFirst, "", false},
            {"year first with slashes", "2026/03/05", unknown, "", false},
            {"month name first", "March 5, 2026", unknown, "", false},
            {"unknown month", "5 Mrz 2026", unknown, "", false},
            {"time too", "2026-03-05 10:00", unknown, "", false},
            {"empty", "", unknown, "", false},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << QString::fromUtf8(r.text) << r.order
                                  << QString::fromUtf8(r.date) << r.ambiguous;
    }
    void readsDates()
    {
        QFETCH(QString, text);
        QFETCH(int, order);
        QFETCH(QString, date);
        QFETCH(bool, ambiguous);
        const DateReading r = readDate(text, DayOrder(order));
        // A null string equals an empty one in QCOMPARE, so "no date" matches the empty
        // expectation.
        QCOMPARE(r.date ? r.date->toString(Qt::ISODate) : QString(), date);
        QCOMPARE(r.ambiguous, ambiguous);
    }

    void readsAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decimal"); // empty: refused
        QTest::addColumn<QString>("currency");
        // Separators are judged by the digits around them. In 1.500 three digits follow, so it is
        // grouping and gives 1500.00; in 1,5 one digit follows, so it is a decimal mark. With both
        // kinds the last is the decimal mark. 1500.000 fits neither reading, 1,500 000 mixes two
        // grouping marks, and both are refused rather than guessed at.
        const struct
        {
            const char* text;
            // A text with exactly two decimals, so the comparison is exact and free of
            // floating-point rounding.
            const char* decimal;
            // A sign or a letter code, before or after the number, with letters raised to
            // capitals. Two at once, as in NGN $1500, refuse the amount.
            const char* currency;
        } rows[] = {
            {"1500", "1500.00", ""},
            {"1,500.00", "1500.00", ""},
            {"1.500,00", "1500.00", ""},
            {"₦1,500", "1500.00", "₦"},
            {"$ 1 500", "1500.00", "$"},
            {"ngn 1500", "1500.00", "NGN"},
            {"1500 USD", "1500.00", "USD"},
            {"1\u00A0500,5", "1500.50", ""},
            {"1,5", "1.50", ""},
            {"1.500", "1500.00", ""},
            {"12,345,678.9", "12345678.90", ""},
            {"007", "7.00", ""},
            {"0", "0.00", ""}, // read; check() refuses it
            {"1,5,00", "", ""},
            {"12abc", "", ""},
            {"-1500", "", ""},
            {"1500.000", "", ""},
            {"1.500.50", "", ""},
            {"1,500 000", "", ""},
            {"1,,500", "", ""},
            {",500", "", ""},
            {"1500.", "", ""},
            {"$", "", ""},
            {"", "", ""},
            {"NGN $1500", "", ""},
            {"1e3", "", ""},
        };
        for (const auto& r : rows)
            QTest::newRow(r.text) << QString::fromUtf8(r.text) << QString::fromUtf8(r.decimal)
                                  << QString::fromUtf8(r.currency);
    }
    void readsAmounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, decimal);
        QFETCH(QString, currency);
        const auto a = readAmount(text);
        QCOMPARE(a ? a->decimal : QString(), decimal);
        // A refused amount has no currency to compare, and reading one from the empty optional
        // would be undefined.
        if (a)
            QCOMPARE(a->currency, currency);
    }

    // --- checking a lessee file ---

    void checksLesseeRows()
    {
        const QString longName(201, u'n');
        // Each house is two UTF-16 units, so this string has a size() of 400 but 200 characters.
        // It must pass a limit of 200, which means the limit counts characters and not units.
        const QString emojiName = QString(QStringLiteral("🏠")).repeated(200); // 200 characters
        // Starting with a QByteArray makes each + a concatenation. Rows 2 and 5 are good; row 3
        // lacks the name, row 4 has the long one, and rows 6 and 7 have several faults each, to
        // show that checking does not stop at the first.
        const QByteArray file =
            QByteArray("Name,Phone,Unit,Rent start date,Renewal date,E-mail,Note\n") +
            "  Ada Obi  ,'+234 803,Flat 1,2026-01-05,2027-01-05,ada@mail.ng,\"l1\nl2\"\n" +
            ",1,Flat 2,2026-01-05,2027-01-05,,\n" + longName.toUtf8() +
            ",1,Flat 3,2026-01-05,2027-01-05,,\n" + emojiName.toUtf8() +
            ",1,Flat 4,2026-01-05,2027-01-05,,\n" + "Ben,2,Flat 5,2026-01-05,31/02/2026,ben@,\n" +
            "Cee\x01,3,Flat 6,,1850-01-01,,\n";
        const CheckResult r = checkLessees(file);
        QCOMPARE(problemTexts(r),
                 (QStringList{
                     "row 3: name is required", "row 4: name is too long (at most 200 characters)",
                     "row 6: e-mail 'ben@' is not an e-mail address",
                     "row 6: renewal date '31/02/2026' is not a date",
                     "row 7: name holds a control character", "row 7: rent start date is required",
                     "row 7: renewal date '1850-01-01' is outside the years 1900 to 2100"}));
        QCOMPARE(r.lessees.size(), 2);
        const Json& ada = r.lessees[0].fields;
        // Comparing the dumped text fixes the order of the keys as well as the values, so Json has
        // to keep insertion order. Row 2 also shows the blanks trimmed, the guard taken off the
        // phone, and an absent occupation sent as an empty text.
        QCOMPARE(QString::fromStdString(ada.dump()),
                 QStringLiteral("{\"name\":\"Ada Obi\",\"occupation\":\"\",\"phone\":\"+234 "
                                "803\",\"email\":\"ada@mail.ng\",\"unit_info\":\"Flat "
                                "1\",\"note\":\"l1\\nl2\",\"rent_due_date\":\"2026-01-05\","
                                "\"renewal_date\":\"2027-01-05\",\"row\":2}"));
        QCOMPARE(str(r.lessees[1].fields, keys::name), emojiName);
        // Rows are counted here, not messages: seven problems were listed above, but they come
        // from rows 3, 4, 6 and 7.
        QCOMPARE(r.summary(), QStringLiteral("2 lessees ready, 4 with problems, 0 duplicates"));
        // Problem rows do not block the others. The ready ones can go ahead without them.
        QVERIFY(r.canImport());
        QCOMPARE(r.lesseesArray().size(), 2u);
    }

    void rowsThatNameNoLesseeAreLeftOut()
    {
        // Our export writes a property without lessees as a row with the lessee cells empty.
        const CheckResult r =
            checkLessees("Property,Lessee,Phone,Unit,Rent start date,Renewal date\nHarbour,,,,,\n");
        // Every lessee cell is empty, so the row is passed over. Row 3 of checksLesseeRows() has a
        // phone and a unit without a name, and that is a problem.
        QVERIFY(r.problems.isEmpty());
        QCOMPARE(r.readyCount(), 0);
        QVERIFY(!r.canImport());
    }

    void cellsBeyondTheHeader()
    {
        // The first row has seven cells, but the two beyond the header are empty and do no harm,
        // as trailing separators are common. A filled one is refused, since its value would
        // otherwise be lost unseen.
        const CheckResult r =
            checkLessees(QByteArray(kLesseeHeader) + "Ada,1,A,2026-01-05,2027-01-05,,\n"
                                                     "Ben,2,B,2026-01-05,2027-01-05,extra\n");
        QCOMPARE(problemTexts(r), QStringList{"row 3: has 6 cells, the header 5"});
    }

    void decidesTheDayOrderForTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("given");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QStringList>("renewals"); // of the ready rows
        QTest::addColumn<QStringList>("problems");
        // Both numbers of each slash date are 12 or less, so these rows say nothing about the
        // order by themselves.
        const QByteArray ambiguous = "Ada,1,A,2026-01-05,03/04/2027\n"
                                     "Ben,2,B,2026-01-05,05/06/2027\n";
        // The rows stay ready with an empty renewal date while the question is open, and
        // canImport() stays false until it is answered.
        QTest::newRow("every slash date ambiguous: ask")
            << ambiguous << int(DayOrder::Unknown) << true << QStringList{"", ""} << QStringList{};
        QTest::newRow("answered month first")
            << ambiguous << int(DayOrder::MonthFirst) << false
            << QStringList{"2027-03-04", "2027-05-06"} << QStringList{};
        // 13 cannot be a month, so the whole file is day first and 03/04/2027 in another row
        // becomes 3 April.
        QTest::newRow("one day-first date decides")
            << ambiguous + "Cee,3,C,2026-01-05,13/04/2027\n"
            << int(DayOrder::Unknown) << false
            << QStringList{"2027-04-03", "2027-06-05", "2027-04-13"} << QStringList{};
        // The deciding date is in the rent start column and settles the renewal dates too: the
        // order belongs to the file and not to a column.
        QTest::newRow("one month-first date decides")
            << ambiguous + "Cee,3,C,04/13/2026,2027-01-01\n"
            << int(DayOrder::Unknown) << false
            << QStringList{"2027-03-04", "2027-05-06", "2027-01-01"} << QStringList{};
        // The caller says month first, but 13/04/2027 proves otherwise. Following the answer would
        // misread the other rows.
        QTest::newRow("the file wins over an answer")
            << ambiguous + "Cee,3,C,2026-01-05,13/04/2027\n"
            << int(DayOrder::MonthFirst) << false
            << QStringList{"2027-04-03", "2027-06-05", "2027-04-13"} << QStringList{};
        // No single order fits, so asking would not help. Even dates that are clear by themselves,
        // like 13/04/2027, are refused, and just the row with ISO dates remains.
        QTest::newRow("both orders: every slash row is a problem")
            << ambiguous + "Cee,3,C,2026-01-05,13/04/2027\nDee,4,D,2026-01-05,04/13/2027\n"
                           "Eve,5,E,2026-01-05,2027-02-02\n"
            << int(DayOrder::Unknown) << false << QStringList{"2027-02-02"}
            << QStringList{"row 2: renewal date '03/04/2027' cannot be read: the file has both "
                           "day-first and month-first dates",
                           "row 3: renewal date '05/06/2027' cannot be read: the file has both "
                           "day-first and month-first dates",
                           "row 4: renewal date '13/04/2027' cannot be read: the file has both "
                           "day-first and month-first dates",
                           "row 5: renewal date '04/13/2027' cannot be read: the file has both "
                           "day-first and month-first dates"};
        QTest::newRow("no slash dates: nothing to ask")
            << QByteArray("Ada,1,A,5 Jan 2026,05.01.2027\n") << int(DayOrder::Unknown) << false
            << QStringList{"2027-01-05"} << QStringList{};
    }
    void decidesTheDayOrderForTheWholeFile()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, given);
        QFETCH(bool, asks);
        QFETCH(QStringList, renewals);
        QFETCH(QStringList, problems);
        const CheckResult r = checkLessees(kLesseeHeader + rows, {}, DayOrder(given));
        QCOMPARE(r.needsDayOrder, asks);
        // An open question blocks the import even though there are ready rows.
        QCOMPARE(r.canImport(), !asks && !renewals.isEmpty());
        QStringList seen;
        for (const ReadyLessee& l : r.lessees)
            seen << str(l.fields, keys::renewalDate);
        QCOMPARE(seen, renewals);
        QCOMPARE(problemTexts(r), problems);
    }

    void findsDuplicates()
    {
        // The second lessee has neither phone nor unit. If empty values counted as equal, a shared
        // name would be enough for a match.
        const QList<Lessee> existing{existingLessee("Ada Obi", "+234 803 111", "Flat 1"),
                                     existingLessee("Dee", "", "")};
        const CheckResult r =
            checkLessees(QByteArray(kLesseeHeader) +
                             // name and phone: blanks, case, punctuation
                             "ada   OBI,+234-803-111,Flat 9,2026-01-05,2027-01-05\n"
                             // name and unit
                             "Ada Obi,999,  flat 1 ,2026-01-05,2027-01-05\n"
                             // the name alone is not enough
                             "Ada Obi,555,Flat 7,2026-01-05,2027-01-05\n"
                             // a leading + is part of the phone
                             "Ben,1234,B,2026-01-05,2027-01-05\n"
                             "Ben,+1234,C,2026-01-05,2027-01-05\n"
                             // empty phone and unit of a lessee never match
                             "Dee,5,D,2026-01-05,2027-01-05\n"
                             // repeats within the file
                             "ben,1234,Z,2026-01-05,2027-01-05\n"
                             "Ben,777,c,2026-01-05,2027-01-05\n",
                         existing);
        QList<bool> duplicate;
        for (const ReadyLessee& l : r.lessees)
            duplicate << l.duplicate;
        // A match with an existing lessee is a mark on a row that stays ready, while a repeat
        // within the file is a problem and drops out. Row 8 repeats row 5 by phone and row 9
        // repeats row 6 by unit, c against C. Rows 5 and 6 differ, since 1234 is not +1234.
        QCOMPARE(duplicate, (QList<bool>{true, true, false, false, false, false}));
        QCOMPARE(problemTexts(r), (QStringList{"row 8: repeats row 5", "row 9: repeats row 6"}));
        // The two duplicates are among the six ready lessees and are counted again separately.
        QCOMPARE(r.summary(), QStringLiteral("6 lessees ready, 2 with problems, 2 duplicates"));
    }

    // --- checking a portfolio file ---

    void checksPortfolioRows()
    {
        // By number, rows 2 and 3 are Harbour View, 4 to 6 Lagoon, 7 Empty Lot, 8 to 10 the
        // refused ones, and 11 Empty Lot again. The line feeds inside the quoted addresses do not
        // shift the count.
        const QByteArray file =
            "Property,Type,Address,Renewal period,Renewal amount,Currency,Lessee,Phone,Unit,"
            "Rent start date,Renewal date\n"
            // An existing property (matched by name) keeps its own terms.
            " harbour VIEW ,,,,,,Ada Obi,1,A,2026-01-05,2027-01-05\n"
            "Harbour View,House,x,Daily,1,,Ada Obi,2,B,2026-01-05,2027-01-05\n" // a duplicate
            // A new one from its first valid row.
            "Lagoon,apartment,\"2 Marina\nLagos\",monthly,\"₦1,500.50\",NGN,Ben,3,C,"
            "2026-01-05,2027-01-05\n"
            "Lagoon,Apartment,\"2 Marina\nLagos\",Monthly,1500.5,,Ben,4,D,2026-01-05,2027-01-05\n"
            "Lagoon,House,x,Monthly,1500.5,,Cee,5,E,2026-01-05,2027-01-05\n"
            // One without lessees.
            "Empty Lot,Vehicle,,Yearly,200,,,,,,\n"
            // Refused terms.
            "Castle,Castle,,Weekly,0,USD,Dee,6,F,2026-01-05,2027-01-05\n"
            "Dollar,House,,Daily,$5,,Eve,7,G,2026-01-05,2027-01-05\n"
            ",House,,Daily,5,,Fay,8,H,2026-01-05,2027-01-05\n"
            // Ben of Lagoon is no repeat in another property.
            "Empty Lot,Vehicle,,Yearly,200,,Ben,3,C,2026-01-05,2027-01-05\n";
        const Table table = read(file);
        Options o;
        o.kind = FileKind::Portfolio;
        o.mapping = mapHeaders(table.headers, o.kind);
        // Amounts must be in this currency. An empty currency passes, and so does ₦ together with
        // NGN, while USD and $ are refused.
        o.currencyCode = QStringLiteral("NGN");
        // The existing lessee has phone 2 and unit Z. Row 3 matches by name and phone; row 2 has
        // the same name but phone 1 and unit A, so it does not.
        o.existingPortfolio = {
            {propertyRecord(QStringLiteral("Harbour View"), QStringLiteral("House"), 900,
                            QStringLiteral("1 Quay")),
             {existingLessee("Ada Obi", "2", "Z")}}};
        const CheckResult r = check(table, o);
        // Row 5 agrees with row 4 although it is written differently: terms are compared after
        // reading, so ₦1,500.50 equals 1500.5 and apartment equals Apartment. Row 6 really
        // differs. Row 3 differs from the stored terms and draws no problem, because an existing
        // property keeps its own.
        QCOMPARE(problemTexts(r),
                 (QStringList{
                     "row 6: property 'Lagoon' has other terms in row 4",
                     "row 8: property type 'Castle' is not House, Apartment or Vehicle",
                     "row 8: renewal period 'Weekly' is not Daily, Monthly, Quarterly or Yearly",
                     "row 8: renewal amount '0' must be more than 0",
                     "row 8: currency 'USD' is not the account's (NGN)",
                     "row 9: renewal amount '$5' is not in the account's currency (NGN)",
                     "row 10: property name is required"}));
        // Castle and Dollar are absent because their terms were refused. The rest come in the
        // order they first appear in the file.
        QCOMPARE(r.properties.size(), 3);
        const ReadyProperty& harbour = r.properties[0];
        QVERIFY(harbour.existing);
        // These are the stored record's values: nothing from the blank cells of row 2 or from the
        // Daily and 1 of row 3 gets in.
        QCOMPARE(QString::fromStdString(harbour.fields.dump()),
                 QStringLiteral("{\"property_type\":\"House\",\"property_name\":\"Harbour "
                                "View\",\"renewal_period\":\"Monthly\",\"renewal_amount\":900.0,"
                                "\"address\":\"1 Quay\"}"));
        QCOMPARE(harbour.lessees.size(), 2);
        QVERIFY(!harbour.lessees[0].duplicate);
        QVERIFY(harbour.lessees[1].duplicate);
        const ReadyProperty& lagoon = r.properties[1];
        QVERIFY(!lagoon.existing);
        QCOMPARE(lagoon.row, 4);
        QCOMPARE(QString::fromStdString(lagoon.fields.dump()),
                 QStringLiteral("{\"property_type\":\"Apartment\",\"property_name\":\"Lagoon\","
                                "\"renewal_period\":\"Monthly\",\"renewal_amount\":1500.5,"
                                "\"address\":\"2 Marina\\nLagos\"}"));
        QCOMPARE(lagoon.lessees.size(), 2);
        const ReadyProperty& lot = r.properties[2];
        QCOMPARE(str(lot.fields, keys::propertyName), QStringLiteral("Empty Lot"));
        // Row 7 made the property without a lessee, and row 11 added one to it. The same lessee is
        // in row 4, but repeats are looked for within one property.
        QCOMPARE(lot.lessees.size(), 1);
        QCOMPARE(r.newPropertyCount(), 2);
        // Five is 2 + 2 + 1 over the three properties, and the four problem rows are 6, 8, 9 and
        // 10.
        QCOMPARE(r.summary(), QStringLiteral("5 lessees ready, 4 with problems, 1 duplicate"));

        const Json body = r.propertiesArray();
        QCOMPARE(body.size(), 3u);
        // The row number goes along with each lessee, so a record in the body can be traced back
        // to its line in the file.
        QCOMPARE(body[1][keys::lessees][0][keys::row].get<int>(), 4);
    }

    // --- the problems file ---

    void writesTheProblemRows()
    {
        // Row 2 is good and must not be written out. Row 3 has cells with and without a guard, and
        // row 4 stops one cell short of the dates and two short of the header.
        const Table table = read("Name,Phone,Unit,Rent start date,Renewal date,Shoe size\n"
                                 "Ada,1,A,2026-01-05,2027-01-05,40\n"
                                 "'=Bob,'+1,\"U;=x\",2026-01-05,31/02/2026,=cmd\n"
                                 "Cee,2,C,2026-01-05\n");
        Options o;
        o.mapping = mapHeaders(table.headers, FileKind::Lessees);
        const CheckResult r = check(table, o);
        const QByteArray written = problemsFile(table, r, o.mapping);
        // A cell that came in guarded is not guarded twice: '=Bob stays as it is, while U;=x and
        // =cmd gain an apostrophe. The short row is filled up to six cells first, or its problem
        // text would land under another header. The unmapped column is kept as well.
        QCOMPARE(written, QByteArray("\xEF\xBB\xBF"
                                     "Name,Phone,Unit,Rent start date,Renewal date,Shoe size,"
                                     "Problem\r\n"
                                     "'=Bob,'+1,\"U;'=x\",2026-01-05,31/02/2026,'=cmd,"
                                     "renewal date '31/02/2026' is not a date\r\n"
                                     "Cee,2,C,2026-01-05,,,renewal date is required\r\n"));
        // Read back, it holds the same values and the same problems.
        const Table again = read(written);
        Options o2;
        o2.mapping = mapHeaders(again.headers, FileKind::Lessees);
        // The added column is ignored on reading, so a user can correct the file and import it
        // again without removing it.
        QCOMPARE(o2.mapping.last(), Field::Ignore);
        // The numbers are those of the new file: old rows 3 and 4 are now 2 and 3.
        QCOMPARE(problemTexts(check(again, o2)),
                 (QStringList{"row 2: renewal date '31/02/2026' is not a date",
                              "row 3: renewal date is required"}));
        // read() leaves the guard in the cells. Taking it off is a separate step, so whoever uses
        // raw cells has to do it.
        QCOMPARE(unguardFormula(again.rows[0].cells[0]), QStringLiteral("=Bob"));
    }

    // --- our own export, read back ---

    void roundTripsOurExport()
    {
        const QDate start(2026, 1, 5);
        const QDate renewal(2027, 1, 5);
        // Each value strains one rule: quotes and separators, leading formula signs, apostrophes
        // that look like guards, characters of several UTF-16 units, and right-to-left text.
        // U+202E is a formatting character and must pass, unlike the control character refused in
        // checksLesseeRows().
        const QList<QString> nasty{
            QStringLiteral("Ada \"The Boss\" Obi"),
            QStringLiteral("=HYPERLINK(\"http://x\";\"y\")"),
            QStringLiteral("+234 803 111"),
            QStringLiteral("-minus"),
            QStringLiteral("@home"),
            QStringLiteral("'quoted"),
            QStringLiteral("'=sneaky"),
            QStringLiteral("''"),
            QStringLiteral("O'Brien, Jr.; Esq."),
            QStringLiteral("a;=b;'c; -d"),
            QStringLiteral("Zoë 🏠👩‍👩‍👧"),
            QStringLiteral("مريم العلي"),
            QStringLiteral("שלום\u202Eevil"),
        };
        QList<PortfolioLoader::Entry> book;
        for (int p = 0; p < 2; ++p) {
            // The address puts formula signs after a line end, a semicolon, a tab and a lone
            // carriage return, so the guard has to work at each of these places and come off again
            // without changing the line ends.
            PortfolioLoader::Entry entry{
                propertyRecord(p == 0 ? QStringLiteral("=Harbour \"View\"; 'x")
                                      : QStringLiteral("Zoë's Loft/'=cmd|' /C calc'!A0"),
                               p == 0 ? QStringLiteral("Apartment") : QStringLiteral("House"),
                               p == 0 ? 1500.5 : 1234567.89,
                               QStringLiteral("1 Quay, Lagos\r\n-Line 2; =x\n\t'@y\r'=z")),
                {}};
            for (qsizetype i = 0; i < nasty.size(); ++i) {
                const QString& t = nasty[i];
                // Absent occupations and e-mails alternate at different steps, so the combinations
                // vary. The e-mail starts with an apostrophe that guards nothing and must survive.
                // Dates move on by a day per lessee, so a mixed-up row would show.
                entry.lessees << lessee(t + QString::number(i), t, QStringLiteral("Unit ") + t,
                                        i % 3 == 0 ? std::nullopt : std::optional(t),
                                        i % 2 == 0 ? std::optional(QStringLiteral("'x@y.ng"))
                                                   : std::nullopt,
                                        start.addDays(i), renewal.addDays(i));
            }
            book << entry;
        }
        // A fixed time is passed instead of the current one, so the exported text does not depend
        // on the day the test runs.
        const auto exported = [&start](const QList<PortfolioLoader::Entry>& entries) {
            return csv::document(
                lesseetable::rows(entries, QStringLiteral("NGN"), QDateTime(start, QTime(9, 0))));
        };

        // The home page's export of the whole book, and a property's page's of its own lessees.
        for (const FileKind kind : {FileKind::Portfolio, FileKind::Lessees}) {
            // Both properties hold the same lessees. Read as one lessee file, the whole book would
            // report the second half as repeats, so that case takes the second property alone.
            const QList<PortfolioLoader::Entry> exportedBook =
                kind == FileKind::Portfolio ? book : book.mid(1, 1);
            const Table table = read(exported(exportedBook));
            QVERIFY(table.refusal.isEmpty());
            QVERIFY(!table.windows1252);
            Options o;
            o.kind = kind;
            o.mapping = mapHeaders(table.headers, kind);
            o.currencyCode = QStringLiteral("NGN");
            const CheckResult r = check(table, o);
            // Joined into one text, so a failure prints the problems themselves.
            QCOMPARE(problemTexts(r).join(u'\n'), QString());
            QVERIFY(r.canImport());

            // One list of lessees per property. Both kinds of file fill it, so the comparison
            // below serves both.
            QList<QList<ReadyLessee>> groups;
            if (kind == FileKind::Portfolio) {
                // Must hold before the loop, which uses the position in the book as an index into
                // the result.
                QCOMPARE(r.properties.size(), book.size());
                for (qsizetype p = 0; p < book.size(); ++p) {
                    const Property& want = book[p].property;
                    const Json& got = r.properties[p].fields;
                    QCOMPARE(str(got, keys::propertyName), want.propertyName);
                    QCOMPARE(str(got, keys::propertyType), want.propertyType);
                    QCOMPARE(str(got, keys::renewalPeriod), want.renewalPeriod);
                    QCOMPARE(str(got, keys::address), want.address);
                    // QCOMPARE allows doubles a tiny relative difference, so the amount need not
                    // be the same to the last bit after its trip through decimal text.
                    QCOMPARE(got[keys::renewalAmount].get<double>(), want.renewalAmount);
                    groups << r.properties[p].lessees;
                }
            } else {
                groups << r.lessees; // the property columns ignored
            }
            for (qsizetype p = 0; p < exportedBook.size(); ++p) {
                QCOMPARE(groups[p].size(), exportedBook[p].lessees.size());
                for (qsizetype i = 0; i < groups[p].size(); ++i) {
                    const Lessee& want = exportedBook[p].lessees[i];
                    const Json& got = groups[p][i].fields;
                    QCOMPARE(str(got, keys::name), want.name);
                    QCOMPARE(str(got, keys::phone), want.phone);
                    QCOMPARE(str(got, keys::unitInfo), want.unitInfo);
                    // The file cannot tell an absent value from an empty one, so an absent one is
                    // expected back as an empty text.
                    QCOMPARE(str(got, keys::occupation), want.occupation.value_or(QString()));
                    QCOMPARE(str(got, keys::email), want.email.value_or(QString()));
                    QCOMPARE(str(got, keys::rentDueDate),
                             want.rentDueDate.date().toString(Qt::ISODate));
                    QCOMPARE(str(got, keys::renewalDate),
                             want.renewalDate.date().toString(Qt::ISODate));
                }
            }
        }
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output has to be
// included after the class, because the class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csv_import.moc"
