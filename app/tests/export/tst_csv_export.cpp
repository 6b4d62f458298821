/*
 * Checks the CSV export from single cells up to whole exports started by clicks in the home page.
 * The cell and table tests call the encoding functions directly and compare text or bytes, and
 * some files are read back by Python's csv module, so that the reader is not the writer's own
 * code. The export tests drive a CsvExport in one of two ways: against a real server process
 * holding accounts made here, or against a scripted HTTP server whose answers, delays and faults
 * are set in advance. A fake file chooser on the session bus plays the desktop portal. The server
 * process and its first account are shared by the whole class, so what one test adds to that
 * account is still there for the next.
 */
#include "app_harness.h"
#include "export/csv_export.h"
#include "export/csv_writer.h"
#include "export/file_chooser_portal.h"
#include "export/file_export.h"
#include "export/lessee_table.h"
#include "export/payment_table.h"
#include "pages/properties/home_page.h"
#include "pages/properties/property_detail_page.h"
#include "reply_fixtures.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

namespace {

// 10 March 2027, 10:00 local time.
QDateTime pinnedNow()
{
    // The hour counts as well as the day. The expected days left fit whole days between this
    // moment and the start of the renewal day, with the part day dropped: 18 March is 7 days 14
    // hours ahead and is expected as 7, 7 March is 3 days 10 hours back and is expected as -3.
    // Changing either value here means working out those numbers again.
    return QDateTime(QDate(2027, 3, 10), QTime(10, 0));
}

// Builds a lessee in the server's JSON form, so that the fixtures go through the same parser as a
// real answer. An occupation or e-mail left out becomes a JSON null rather than empty text, and
// the tables are expected to show an empty cell for it.
Json lessee(const char* name, const char* phone, const char* renewal,
            std::optional<const char*> occupation = {}, std::optional<const char*> email = {})
{
    return Json{{"lessee_id", 1},
                {"property_id", "7"},
                {"name", name},
                {"occupation", occupation ? Json(*occupation) : Json(nullptr)},
                {"phone", phone},
                {"email", email ? Json(*email) : Json(nullptr)},
                {"unit_info", "Flat 1"},
                {"note", ""},
                {"rent_due_date", "2027-01-05"},
                {"renewal_date", renewal},
                {"created_at", "2027-01-05 09:00:00"}};
}

// The address holds a comma on purpose: each row made from this property must then carry a quoted
// cell, "1 Quay, Lagos", in the middle of the line.
Property propertyNamed(const char* name, double amount)
{
    Property p;
    p.id = QStringLiteral("7");
    p.propertyType = QStringLiteral("Apartment");
    p.propertyName = QString::fromUtf8(name);
    p.renewalPeriod = QStringLiteral("Monthly");
    p.renewalAmount = amount;
    p.address = QStringLiteral("1 Quay, Lagos");
    return p;
}

QList<Lessee> lessees(const Json& list)
{
    // A list the parser refuses becomes an empty list here, so a mistake in a fixture shows up as
    // missing rows in the comparison and not as a crash.
    return lesseesFromList(list).value_or(QList<Lessee>());
}

QByteArray json(const Json& value)
{
    return QByteArray::fromStdString(value.dump());
}

// The program's services against a scripted server, with the clock pinned; no view.
std::unique_ptr<AppContext> contextFor(const ScriptedHttpServer& server)
{
    // The context takes its clock from the platform when it is built, so the fixed clock has to be
    // in place before the platform is moved in.
    AppSettings settings;
    settings.serverRoot = server.root();
    AppContext::Platform platform;
    platform.clock = std::make_unique<FixedClock>(pinnedNow());
    return std::make_unique<AppContext>(settings, std::move(platform));
}

CsvExport::Services servicesOf(AppContext& app)
{
    // These come from the context and are not owned by the exporter. The tests declare the context
    // first, so at the end of the scope the exporter goes before the services it was given.
    return {app.api(), app.auth(), app.messageBar(), app.clock()};
}

// The file as Python's csv module reads it, splitting at `separator`; a failure names what went
// wrong.
QList<QStringList> readBack(const QString& path, QString* error, QChar separator = u',')
{
    // The script's path comes in as a string literal defined by the build. The script is given the
    // file and the separator, and prints the rows as a JSON array of arrays, which is the form
    // parsed below.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(DOMIVO_READ_CSV_SCRIPT), path, QString(separator)});
    // waitForFinished is false when 20 seconds pass and also when python3 could not be started. In
    // both cases, as with a non-zero exit code, the caller gets an empty list, which no expected
    // table equals.
    if (!python.waitForFinished(20'000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QStringList filesIn(const QString& dir)
{
    // Hidden files are listed too, so that a temporary file whose name starts with a dot would be
    // seen by the tests that expect a folder to be empty or to hold just the finished file.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each row as its line of the file reads, without the line end.
QStringList encodedLines(const QList<csv::Row>& rows)
{
    // Joins the cells itself instead of calling csv::document, so the table tests compare quoting
    // and guarding cell by cell without the byte order mark and line ends, which documentBytes
    // covers.
    QStringList lines;
    for (const csv::Row& row : rows) {
        QStringList cells;
        for (const csv::Cell& cell : row)
            cells << csv::encodeCell(cell);
        lines << cells.join(u',');
    }
    return lines;
}

} // namespace

// The desktop portal's file chooser, as far as the save dialog uses it, on a bus connection of
// its own: SaveFile returns the request's path, and a moment later the Response a person's choice
// produces is sent on that path. The portal itself needs a desktop to show its dialog.
class FakeFileChooser : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    explicit FakeFileChooser(QDBusConnection bus)
        : m_bus(std::move(bus))
    {}
    bool serve()
    {
        // The name is taken first, and if that fails the object is not exported. It fails when
        // another process already owns the name, such as a desktop's real portal, so the portal
        // tests need a session bus where it is free. ExportAllSlots makes SaveFile callable from
        // the bus, under the interface named in the class info.
        return m_bus.registerService(QLatin1String(FileChooserPortal::kService)) &&
               m_bus.registerObject(QLatin1String(FileChooserPortal::kPath), this,
                                    QDBusConnection::ExportAllSlots);
    }
    void leave()
    {
        // Undoes serve(). The name has to be free again for the drawn dialog's test, which runs
        // later in the same process: while a portal answers, the home page asks it and leaves its
        // own dialog closed.
        m_bus.unregisterObject(QLatin1String(FileChooserPortal::kPath));
        m_bus.unregisterService(QLatin1String(FileChooserPortal::kService));
    }

    // The portal's result code: 0 for a choice made, 1 for a cancel, 2 for a dialog that ended in
    // another way. The test of the whole portal route relies on the default 0 and sets just the
    // uris.
    uint response = 0;
    QStringList uris;
    // What the last SaveFile asked.
    QString title;
    QVariantMap options;
    int calls = 0;

public slots:
    // The path returned is one the caller can work out before it calls, from its own bus name and
    // the handle_token it passes. It can therefore listen for the Response on that path before the
    // request exists and cannot miss an early answer.
    QDBusObjectPath SaveFile(const QString& parentWindow, const QString& dialogTitle,
                             const QVariantMap& dialogOptions)
    {
        Q_UNUSED(parentWindow);
        ++calls;
        title = dialogTitle;
        options = dialogOptions;
        // Turns the caller's unique bus name into a path element: ":1.42" loses its colon and then
        // its dots, giving "1_42". With the token "t" the path ends in "/request/1_42/t".
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, dialogOptions.value(QStringLiteral("handle_token")).toString());
        // The delay lets the method's reply with the path go out before the signal, the order in
        // which a person's choice would arrive. The code and uris are read when the timer fires,
        // not when SaveFile is called. With this object as the timer's context, nothing is sent
        // once the fake is gone.
        QTimer::singleShot(50, this, [this, path] {
            QDBusMessage answer = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The argument types make up the signal's signature, an unsigned integer and a map
            // from string to variant, so response has to stay a uint.
            answer << response << QVariantMap{{QStringLiteral("uris"), uris}};
            m_bus.send(answer);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
};

// The CSV export: the cells and bytes, the table of the rent book, and the export itself
// against the real server and scripted faults.
class CsvExportTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // The account that initTestCase signs up. Its properties pile up as tests add them, and
    // homeExportsEveryProperty expects exactly the three it adds itself. A test that needs
    // properties of its own should sign up another address, as the payments export does.
    const QString m_email = QStringLiteral("export@example.com");
    const QString m_password = QStringLiteral("export pass");
    QString m_token;

    QString addProperty(const std::string& name)
    {
        // The id is not read from the answer to the add. The list is asked for afterwards and the
        // first property with this name gives it, so names have to be unique within the account.
        // An empty string means that the add failed or the name was not found.
        Json reply = m_server.call(QStringLiteral("properties.php"),
                                   Json{{"action", "add_property"},
                                        {"user_email", m_email.toStdString()},
                                        {"property_type", "House"},
                                        {"property_name", name},
                                        {"renewal_period", "Yearly"},
                                        {"renewal_amount", 2400.5},
                                        {"address", "9 Test Road"}},
                                   m_token);
        if (!ApiService::isSuccess(reply))
            return {};
        reply = m_server.call(
            QStringLiteral("properties.php"),
            Json{{"action", "get_properties"}, {"user_email", m_email.toStdString()}}, m_token);
        for (const Json& p : reply["properties"])
            if (p["property_name"] == name)
                return QString::number(p["id"].get<qint64>());
        return {};
    }

    // The fixed phone number starts with '+', which a spreadsheet would take for a formula, so
    // each lessee added here also makes the export guard a cell: it is read back as '+234 803 555
    // with the apostrophe.
    bool addLessee(const QString& propertyId, const std::string& name, const char* renewal)
    {
        return ApiService::isSuccess(m_server.call(QStringLiteral("lessees.php"),
                                                   Json{{"action", "add_lessee"},
                                                        {"property_id", propertyId.toStdString()},
                                                        {"name", name},
                                                        {"occupation", ""},
                                                        {"phone", "+234 803 555"},
                                                        {"email", ""},
                                                        {"unit_info", "Flat"},
                                                        {"note", ""},
                                                        {"rent_due_date", "2027-01-01"},
                                                        {"renewal_date", renewal}},
                                                   m_token));
    }

private slots:
    void initTestCase()
    {
        // start() returns the error as text, so empty means the server is up. When a check in
        // initTestCase fails, Qt Test runs none of the test functions, and the rest can rely on
        // the server, the account and the token.
        QVERIFY(m_server.start().isEmpty());
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Owner")));
        m_token = m_server.logIn(m_email, m_password);
        QVERIFY(!m_token.isEmpty());
    }

    // --- cells and bytes ---

    void cells_data()
    {
        QTest::addColumn<QString>("text");
        // Tells typed text from what the program writes itself, and only typed text is guarded:
        // "-2+3" from a user is written '-2+3, while the program's own "-3" stays a number that a
        // spreadsheet can calculate with.
        QTest::addColumn<bool>("fromUser");
        QTest::addColumn<QString>("written");
        const struct
        {
            const char* name;
            const char* text;
            bool fromUser;
            const char* written;
        } rows[] = {
            {"plain", "Ada Obi", true, "Ada Obi"},
            {"empty", "", true, ""},
            {"comma", "Garage, North", true, "\"Garage, North\""},
            {"quotes", "the \"big\" flat", true, "\"the \"\"big\"\" flat\""},
            {"lone quote", "\"", true, "\"\"\"\""},
            {"LF", "line 1\nline 2", true, "\"line 1\nline 2\""},
            {"CR", "line 1\rline 2", true, "\"line 1\rline 2\""},
            {"CRLF", "line 1\r\nline 2", true, "\"line 1\r\nline 2\""},
            {"leading blank", " Flat 3", true, "\" Flat 3\""},
            {"trailing blank", "Flat 3 ", true, "\"Flat 3 \""},
            {"=", "=SUM(A1:A9)", true, "'=SUM(A1:A9)"},
            {"+", "+234 803 111", true, "'+234 803 111"},
            {"-", "-2+3", true, "'-2+3"},
            {"@", "@SUM(1)", true, "'@SUM(1)"},
            {"tab", "\t=1", true, "\"'\t'=1\""},
            {"CR first", "\r=1", true, "\"'\r'=1\""},
            {"blank then formula", " =1", true, "\" '=1\""},
            {"semicolon", "Flat 2; top", true, "\"Flat 2; top\""},
            {"tab inside", "Flat 2\ttop", true, "\"Flat 2\ttop\""},
            {"formula after a semicolon", "Unit 4;=cmd|' /C calc'!A0", true,
             "\"Unit 4;'=cmd|' /C calc'!A0\""},
            {"formula after a line break", "ok\n-1+2", true, "\"ok\n'-1+2\""},
            {"quoted formula after a semicolon", "a;\"@x\"", true, "\"a;\"\"'@x\"\"\""},
            {"formula with comma", "=1,2", true, "\"'=1,2\""},
            {"formula with quotes", "=HYPERLINK(\"x\")", true, "\"'=HYPERLINK(\"\"x\"\")\""},
            {"non-ASCII", "Zoë 李娜 🏠", true, "Zoë 李娜 🏠"},
            // The guard's own sign is guarded where it stands, so that reading the file back
            // can tell a typed apostrophe from the guard's.
            {"lone apostrophe", "'", true, "''"},
            {"apostrophe first", "'=1", true, "''=1"},
            {"apostrophe after a semicolon", "a;'b", true, "\"a;''b\""},
            {"apostrophe inside", "O'Brien", true, "O'Brien"},
            {"sign inside", "a=b-c", true, "a=b-c"},
            {"our negative number", "-3", false, "-3"},
            {"our empty cell", "", false, ""},
        };
        // The literals hold UTF-8 bytes, hence fromUtf8 on both sides: read as Latin-1, the
        // accented letters, Chinese characters and emoji would turn into other text.
        for (const auto& r : rows)
            QTest::newRow(r.name) << QString::fromUtf8(r.text) << r.fromUser
                                  << QString::fromUtf8(r.written);
    }
    void cells()
    {
        QFETCH(QString, text);
        QFETCH(bool, fromUser);
        QFETCH(QString, written);
        // Guarding comes before quoting. For a;"@x" the guard gives a;"'@x", because a cell split
        // at the semicolon would begin there, and quoting then doubles the quotes and wraps the
        // whole: "a;""'@x""". The round trip that follows leaves quoting out and guards each row's
        // text whatever fromUser says, so "-3" becomes '-3 and then "-3" again.
        QCOMPARE(csv::encodeCell({text, fromUser}), written);
        // Reading it back gives the text exactly.
        QCOMPARE(csv::unguardFormula(csv::guardFormula(text)), text);
    }

    void documentBytes()
    {
        const QList<csv::Row> rows{
            {{QStringLiteral("Name"), false}, {QStringLiteral("Days left"), false}},
            {{QStringLiteral("Zoë\r\nNew"), true}, {QStringLiteral("-3"), false}},
            {{QString(), true}, {QString(), false}},
        };
        // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs
        // recognise the encoding. Each row ends in CRLF, the last one too, while the CRLF inside
        // the quoted name stays part of its cell. Two empty cells still give a line with their
        // comma, so the row is not lost.
        QCOMPARE(csv::document(rows), QByteArray("\xEF\xBB\xBF"
                                                 "Name,Days left\r\n"
                                                 "\"Zo\xC3\xAB\r\nNew\",-3\r\n"
                                                 ",\r\n"));
        QCOMPARE(csv::document({}), QByteArray("\xEF\xBB\xBF"));
    }

    // What a spreadsheet tool reads is what was meant: the text, with the guard's apostrophe
    // wherever a cell could begin. Each text sits between two other cells, as in the rent book,
    // where it is never the first cell of its line.
    void readersSeeTheText_data()
    {
        // What is expected is the text after the reader has taken off the quoting, so doubled and
        // outer quotes are gone but the guard's apostrophes remain. "\r=1" gets two of them: one
        // before the carriage return at the cell's start and one before the '=' that begins a new
        // line.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("seen"); // by a reader that splits at commas
        const struct
        {
            const char* name;
            const char* text;
            const char* seen;
        } rows[] = {
            {"comma", "Garage, North", "Garage, North"},
            {"quotes", "the \"big\" flat", "the \"big\" flat"},
            {"LF", "line 1\nline 2", "line 1\nline 2"},
            {"CRLF", "line 1\r\nline 2", "line 1\r\nline 2"},
            {"blanks around", " Flat 3 ", " Flat 3 "},
            {"formula", "=SUM(A1)", "'=SUM(A1)"},
            {"CR first", "\r=1", "'\r'=1"},
            {"non-ASCII", "Zoë 李娜 🏠", "Zoë 李娜 🏠"},
            {"lone apostrophe", "'", "''"},
            {"empty", "", ""},
            {"formula after a semicolon", "Unit 4;=cmd|' /C calc'!A0",
             "Unit 4;'=cmd|' /C calc'!A0"},
            {"formula after a tab", "Unit 4\t=cmd|' /C calc'!A0", "Unit 4\t'=cmd|' /C calc'!A0"},
            {"formula after a line break", "note\n@SUM(1)", "note\n'@SUM(1)"},
            {"quoted formula after a semicolon", "a;\"=1\"", "a;\"'=1\""},
            {"formula after a semicolon and a blank", "a; +1", "a; '+1"},
            {"words after a semicolon", "Flat 2; second floor", "Flat 2; second floor"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << QString::fromUtf8(r.text) << QString::fromUtf8(r.seen);
    }
    void readersSeeTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, seen);
        const csv::Row row{
            {QStringLiteral("Harbour View"), true}, {text, true}, {QStringLiteral("-3"), false}};
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("cells.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The row is written twice, so that an unclosed quote or a wrong line end in the first
        // line also spoils the second and shows in the comparison.
        file.write(csv::document({row, row}));
        file.close();

        QString error;
        const QStringList expected{QStringLiteral("Harbour View"), seen, QStringLiteral("-3")};
        // The brackets around the list are needed: QCOMPARE is a macro, and the preprocessor would
        // take the commas inside the braces as further arguments.
        QCOMPARE(readBack(file.fileName(), &error), (QList<QStringList>{expected, expected}));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // A spreadsheet whose list separator is ";" (or a paste, split at tabs) cuts the lines
        // elsewhere, but no cell it makes begins with a formula, blanks and quotes passed over.
        for (const QChar separator : {u';', u'\t'}) {
            // Split at ';', the middle cell "Unit 4;'=cmd|' /C calc'!A0" falls into two, and the
            // second starts with the apostrophe instead of '='. The program's own -3 stands
            // unguarded at the end of the line, behind a comma, so neither separator puts it at
            // the start of a cell.
            const auto read = readBack(file.fileName(), &error, separator);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(!read.isEmpty());
            for (const QStringList& cells : read) {
                for (const QString& cell : cells) {
                    // Blanks, tabs, line ends at the edges and all quotes are taken away first,
                    // because a program may pass over them before it looks for a formula. What is
                    // left can be empty, and front() must not be called on an empty string, hence
                    // the order of the test below.
                    const QString start = cell.trimmed().remove(u'"');
                    QVERIFY2(start.isEmpty() || !QStringLiteral("=+-@").contains(start.front()),
                             qPrintable(QStringLiteral("split at %1, a cell reads %2")
                                            .arg(separator == u'\t' ? QStringLiteral("tabs")
                                                                    : QString(separator),
                                                 cell)));
                }
            }
        }
    }

    // --- the table ---

    void tableOfOnePropertyAndAnEmptyOne()
    {
        // One property with three lessees and one with none. The first name starts with '=' and
        // must be guarded on each of its rows, and the amounts 1500 and 1234.5 must both come out
        // with two decimals.
        QList<PortfolioLoader::Entry> book{
            {propertyNamed("=Harbour View", 1500),
             lessees(Json::array({
                 lessee("Ada Obi", "+234 803 111", "2027-03-07", "Nurse", "ada@mail.ng"),
                 lessee("李娜", "0803", "2027-03-18"),
                 // A zoned instant: the same day the lessee screens show.
                 lessee("Émile", "555", "2027-12-31T23:30:00Z", "Writer"),
             }))},
            {propertyNamed("Empty Shed", 1234.5), {}},
        };
        const QStringList lines =
            encodedLines(lesseetable::rows(book, QStringLiteral("NGN"), pinnedNow()));
        // The property's six cells, repeated at the start of each lessee's row. The text ends in a
        // comma because the nine lessee cells follow directly.
        const QString propertyCells =
            QStringLiteral("'=Harbour View,Apartment,\"1 Quay, Lagos\",Monthly,1500.00,NGN,");
        // A property without lessees keeps a row of its own: its six cells and then nine empty
        // ones, which makes the usual 15 columns. The third lessee is expected on the day as
        // written, 2027-12-31, and the days left for it are taken from the lessee's own method, so
        // the table has to agree with that.
        QCOMPARE(
            lines,
            (QStringList{
                QStringLiteral("Property,Type,Address,Renewal period,Renewal amount,"
                               "Currency,Lessee,Occupation,Phone,E-mail,Unit,"
                               "Rent start date,Renewal date,Days left,Status"),
                propertyCells + QStringLiteral("Ada Obi,Nurse,'+234 803 111,ada@mail.ng,Flat 1,"
                                               "2027-01-05,2027-03-07,-3,OVERDUE"),
                propertyCells +
                    QStringLiteral("李娜,,0803,,Flat 1,2027-01-05,2027-03-18,7,DUE SOON"),
                propertyCells + QStringLiteral("Émile,Writer,555,,Flat 1,2027-01-05,2027-12-31,"
                                               "%1,CURRENT")
                                    .arg(book[0].lessees[2].getRenewalStatus(pinnedNow())),
                QStringLiteral("Empty Shed,Apartment,\"1 Quay, Lagos\",Monthly,1234.50,NGN,"
                               ",,,,,,,,"),
            }));
        // Counts lessees, not rows: the table has four rows below its header, but the empty
        // property adds nothing to the number that the export's message gives.
        QCOMPARE(lesseetable::lesseeCount(book), 3);
    }

    // Payments as the accountant's file shows them: in the range only, by date paid then receipt,
    // amounts exact from minor units, voided rows kept and marked, typed text guarded.
    void paymentTableAsAReaderSeesIt()
    {
        const auto payment = [](qint64 id, QDate paidOn, qint64 minor, const QString& reference) {
            Payment p;
            p.id = id;
            // Pads the id with zeros to six digits, so 3 gives R-2026-000003 and the receipts sort
            // the same way as text and as numbers.
            p.receiptNumber = QStringLiteral("R-2026-%1").arg(id, 6, 10, QLatin1Char('0'));
            p.paidOn = paidOn;
            p.amountMinor = minor;
            p.currency = QStringLiteral("NGN");
            p.method = QStringLiteral("Bank transfer");
            p.reference = reference;
            p.propertyName = QStringLiteral("Harbour View");
            p.propertyAddress = QStringLiteral("1 Quay, Lagos");
            p.lesseeName = QStringLiteral("Tom & Jerry <Ltd>");
            p.unitInfo = QStringLiteral("Flat 1");
            p.renewalBefore = QDate(2026, 12, 1);
            // In this fixture 30030 minor units, 300.30, pay for one month. A payment of 30030
            // moves the renewal from 1 December to 1 January and leaves no credit; 20020 moves
            // nothing and stays as credit, 200.20.
            p.renewalAfter = minor >= 30030 ? QDate(2027, 1, 1) : p.renewalBefore;
            p.creditAfter = minor % 30030;
            return p;
        };
        Payment voided = payment(3, QDate(2026, 12, 5), 30030, QStringLiteral("TRF 9"));
        voided.voided = true;
        voided.voidReason = QStringLiteral("=HYPERLINK(\"x\")");
        // Given out of order so that the sorting shows. Receipts 2 and 3 share 5 December and must
        // come out by receipt number, then receipt 4 of 20 December. Receipt 1 was paid the day
        // before the range starts and must not appear.
        const QList<Payment> payments{
            payment(4, QDate(2026, 12, 20), 10010, QStringLiteral("-2 cheque")), voided,
            payment(2, QDate(2026, 12, 5), 20020, {}),
            payment(1, QDate(2026, 11, 30), 100, {}), // before the range
        };
        const QStringList lines =
            encodedLines(paymenttable::rows(payments, {QDate(2026, 12, 1), QDate(2026, 12, 31)}));
        const QString where =
            QStringLiteral("Harbour View,\"1 Quay, Lagos\",Tom & Jerry <Ltd>,Flat 1,");
        // The voided payment keeps its amount and its place and is marked "yes" with its reason,
        // which is typed text and so guarded and quoted. The reference "-2 cheque" is guarded as
        // well. The '&' and '<' in the lessee's name stay as they are, since CSV gives them no
        // meaning.
        QCOMPARE(
            lines,
            (QStringList{
                QStringLiteral("Receipt number,Date paid,Property,Address,Lessee,Unit,Amount,"
                               "Currency,Method,Reference,Note,Renewal before,Renewal after,"
                               "Credit after,Voided,Void reason"),
                QStringLiteral("R-2026-000002,2026-12-05,") + where +
                    QStringLiteral("200.20,NGN,Bank transfer,,,2026-12-01,2026-12-01,200.20,no,"),
                QStringLiteral("R-2026-000003,2026-12-05,") + where +
                    QStringLiteral("300.30,NGN,Bank transfer,TRF 9,,2026-12-01,2027-01-01,0.00,"
                                   "yes,\"'=HYPERLINK(\"\"x\"\")\""),
                QStringLiteral("R-2026-000004,2026-12-20,") + where +
                    QStringLiteral("100.10,NGN,Bank transfer,'-2 cheque,,2026-12-01,2026-12-01,"
                                   "100.10,no,"),
            }));
        QCOMPARE(
            paymenttable::suggestedFileName(QDate(2026, 12, 16), QStringLiteral("Harbour View")),
            QStringLiteral("domivo-payments-Harbour-View-2026-12-16.csv"));
    }

    void fileNames_data()
    {
        // The expected names show the rule: a run of characters other than letters and digits
        // becomes one '-', with none left over at the ends, so "../../etc/passwd" gives
        // "etc-passwd" and no part of it can lead to another folder. Letters such as 'ë' stay. At
        // most 60 characters of the property's name are used, and when nothing is left the name is
        // the same as for the whole book.
        QTest::addColumn<QString>("propertyName");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("home") << QString() << QStringLiteral("domivo-2026-12-16.csv");
        QTest::newRow("blanks") << QStringLiteral("Harbour View")
                                << QStringLiteral("domivo-Harbour-View-2026-12-16.csv");
        QTest::newRow("path") << QStringLiteral("../../etc/passwd")
                              << QStringLiteral("domivo-etc-passwd-2026-12-16.csv");
        QTest::newRow("non-ASCII") << QStringLiteral("Zoë's Flat #2")
                                   << QStringLiteral("domivo-Zoë-s-Flat-2-2026-12-16.csv");
        QTest::newRow("nothing usable")
            << QStringLiteral(" /// ") << QStringLiteral("domivo-2026-12-16.csv");
        QTest::newRow("long") << QString(200, u'x')
                              << QStringLiteral("domivo-%1-2026-12-16.csv").arg(QString(60, u'x'));
    }
    void fileNames()
    {
        QFETCH(QString, propertyName);
        QFETCH(QString, suggested);
        QCOMPARE(lesseetable::suggestedFileName(QDate(2026, 12, 16), propertyName), suggested);
    }

    void targetPaths_data()
    {
        QTest::addColumn<QUrl>("chosen");
        // A suffix is added only where the name has none, and one the person typed is kept, even
        // .txt. An address that ends in a slash names no file, and one that is remote or has no
        // scheme names no local file, so these are refused.
        QTest::addColumn<QString>("path"); // empty: refused
        QTest::newRow("csv") << QUrl(QStringLiteral("file:///tmp/book.csv"))
                             << QStringLiteral("/tmp/book.csv");
        QTest::newRow("no suffix")
            << QUrl(QStringLiteral("file:///tmp/book")) << QStringLiteral("/tmp/book.csv");
        QTest::newRow("upper case")
            << QUrl(QStringLiteral("file:///tmp/book.CSV")) << QStringLiteral("/tmp/book.CSV");
        QTest::newRow("other suffix kept")
            << QUrl(QStringLiteral("file:///tmp/book.txt")) << QStringLiteral("/tmp/book.txt");
        QTest::newRow("folder") << QUrl(QStringLiteral("file:///tmp/")) << QString();
        QTest::newRow("remote") << QUrl(QStringLiteral("https://example.com/book.csv"))
                                << QString();
        QTest::newRow("relative") << QUrl(QStringLiteral("book.csv")) << QString();
        QTest::newRow("receipt") << QUrl(QStringLiteral("file:///tmp/Receipt R-2026-000001"))
                                 << QStringLiteral("/tmp/Receipt R-2026-000001.pdf");
    }
    void targetPaths()
    {
        QFETCH(QUrl, chosen);
        QFETCH(QString, path);
        // The row's tag chooses the suffix, so the row "receipt" must keep its name: under another
        // tag it would be tried with csv and its expected .pdf path would not match.
        const QString suffix = QString::fromLatin1(QTest::currentDataTag()) == u"receipt"
                                   ? QStringLiteral("pdf")
                                   : QStringLiteral("csv");
        QCOMPARE(FileExport::targetPath(chosen, suffix).value_or(QString()), path);
    }

    // --- the export ---

    // The whole rent book from the real server, through the home page's export; the action
    // opens the save dialog with the day's name, and the progress panel shows while it fetches.
    void homeExportsEveryProperty()
    {
        // Three shapes of property: one with two lessees, one with none, and one whose name holds
        // a comma. They give two, one and one rows below the header.
        const QString zoe = addProperty("Zoë's Loft");
        const QString shed = addProperty("Empty Shed");
        const QString garage = addProperty("Garage, North");
        QVERIFY(!zoe.isEmpty() && !shed.isEmpty() && !garage.isEmpty());
        QVERIFY(addLessee(zoe, "李娜", "2027-03-18"));
        QVERIFY(addLessee(zoe, "=cmd|' /C calc'!A0", "2027-03-07"));
        QVERIFY(addLessee(garage, "Ada Obi", "2028-01-01"));

        AppHarness::Options options{m_server.root()};
        options.clock = std::make_unique<FixedClock>(pinnedNow());
        AppHarness harness(std::move(options));
        HomePageState* state = harness.signInToHome(m_email, m_password);
        QVERIFY(state);
        QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
        QVERIFY(page);

        QQuickItem* action = harness.waitFor(QStringLiteral("exportCsvButton"));
        QVERIFY(action);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(action);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Export CSV"));
        harness.click(action);
        QObject* dialog = page->findChild<QObject*>(QStringLiteral("csvSaveDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("selectedFile").toUrl().fileName(),
                 QStringLiteral("domivo-2027-03-10.csv"));
        // The dialog was opened just to check its suggested name. The export below is started
        // directly with a path in the test's own folder, so the drawn dialog has no part in it.
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        CsvExport* exporter = state->csvExport();
        // Fewer than the three lessee requests to come, so the last one has to wait for an answer
        // to one of the others.
        exporter->loader().setMaxInFlight(2);
        QSignalSpy finished(exporter, &CsvExport::finished);
        QSignalSpy bars(harness.app().messageBar(), &MessageBar::shown);
        QTemporaryDir dir;
        exporter->exportTo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("book"))));
        // exportTo has returned but the answers have not, as they need the event loop. This is the
        // moment to see the panel shown and the button disabled; the wait for the finished signal
        // below runs that loop.
        QVERIFY(exporter->isRunning());
        QObject* panel = page->findChild<QObject*>(QStringLiteral("exportProgressPanel"));
        QVERIFY(panel);
        QVERIFY(panel->property("visible").toBool());
        QVERIFY(!action->isEnabled()); // one export at a time
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
        QCOMPARE(finished.first().at(0).toBool(), true);
        QCOMPARE(finished.first().at(1).toString(),
                 QStringLiteral("Exported 3 lessees to book.csv"));
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().at(0).toString(), QStringLiteral("Exported 3 lessees to book.csv"));
        // One request for the property list and one for the lessees of each of the three
        // properties, the empty one included.
        QCOMPARE(exporter->done(), 4);
        QCOMPARE(exporter->total(), 4);
        QVERIFY(!exporter->isRunning());
        QTRY_VERIFY(!panel->property("visible").toBool());
        QVERIFY(action->isEnabled());

        QString error;
        const auto rows = readBack(dir.filePath(QStringLiteral("book.csv")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 1 + 4);
        QCOMPARE(rows[0], lesseetable::headers());
        QStringList seen;
        for (const QStringList& row : rows.mid(1)) {
            QCOMPARE(row.size(), 15);
            // Pairs the property in column 0 with the lessee in column 6, and the pairs are then
            // looked up by content, so this test does not depend on the order in which the server
            // lists the properties.
            seen << row[0] + u'/' + row[6];
            QCOMPARE(row[4], QStringLiteral("2400.50"));
            QCOMPARE(row[5], QStringLiteral("USD"));
        }
        QVERIFY2(seen.contains(QStringLiteral("Zoë's Loft/李娜")), qPrintable(seen.join(u';')));
        QVERIFY(seen.contains(QStringLiteral("Zoë's Loft/'=cmd|' /C calc'!A0")));
        QVERIFY(seen.contains(QStringLiteral("Empty Shed/")));
        QVERIFY(seen.contains(QStringLiteral("Garage, North/Ada Obi")));
        for (const QStringList& row : rows.mid(1))
            if (row[6] == u"李娜")
                QCOMPARE(
                    row.mid(8),
                    (QStringList{QStringLiteral("'+234 803 555"), QString(), QStringLiteral("Flat"),
                                 QStringLiteral("2027-01-01"), QStringLiteral("2027-03-18"),
                                 QStringLiteral("7"), QStringLiteral("DUE SOON")}));
        // Apart from the export itself the folder must be empty, hidden files included: nothing
        // used while writing may stay behind.
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("book.csv")});
    }

    // The spans the payments export offers, as seen on a day; month and year ends included.
    void paymentRanges_data()
    {
        // The preset travels as an int, a type Qt Test can store in a column without further
        // registration, and is cast back in the test.
        QTest::addColumn<int>("preset");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from"); // null: open
        QTest::addColumn<QDate>("to");
        using P = paymenttable::Preset;
        const QDate mid(2026, 12, 16);
        QTest::newRow("all") << int(P::All) << mid << QDate() << QDate();
        QTest::newRow("this month")
            << int(P::ThisMonth) << mid << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        // The spans are whole calendar months and years and do not stop at today: on 16 December
        // "this month" runs to the 31st. A month back from 1 January 2027 has to change the year
        // too, and February 2028 has to end on the 29th.
        QTest::newRow("last month")
            << int(P::LastMonth) << mid << QDate(2026, 11, 1) << QDate(2026, 11, 30);
        QTest::newRow("last month from January")
            << int(P::LastMonth) << QDate(2027, 1, 1) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("this month, leap February")
            << int(P::ThisMonth) << QDate(2028, 2, 29) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        QTest::newRow("this year")
            << int(P::ThisYear) << mid << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("last year")
            << int(P::LastYear) << mid << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    }
    void paymentRanges()
    {
        QFETCH(int, preset);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto range =
            paymenttable::presetRange(static_cast<paymenttable::Preset>(preset), today);
        // An open end is nullopt in the range and a null date in the table. value_or turns the
        // first into the second so that one comparison serves both.
        QCOMPARE(range.from.value_or(QDate()), from);
        QCOMPARE(range.to.value_or(QDate()), to);
    }

    // The home page's "Export payments": the days asked for, then the whole book's payments in
    // them, from every property, each once; a range that ends before it starts is refused.
    void homeExportsTheBooksPaymentsOfChosenDays()
    {
        // An account of its own, so that the properties other tests added cannot bring further
        // payments into the counts below.
        const QString email = QStringLiteral("ledger-export@example.com");
        QVERIFY(m_server.signUp(email, m_password, QStringLiteral("Ledger Owner")));
        const QString token = m_server.logIn(email, m_password);
        QVERIFY(!token.isEmpty());
        const auto call = [&](const char* endpoint, const Json& body) {
            return m_server.call(QString::fromLatin1(endpoint), body, token);
        };
        std::vector<qint64> lessees;
        for (const char* name : {"North House", "South House"}) {
            QVERIFY(
                ApiService::isSuccess(call("properties.php", {{"action", "add_property"},
                                                              {"user_email", email.toStdString()},
                                                              {"property_type", "House"},
                                                              {"property_name", name},
                                                              {"renewal_period", "Monthly"},
                                                              {"renewal_amount", 100},
                                                              {"address", "1 Road"}})));
        }
        Json properties = call("properties.php",
                               {{"action", "get_properties"}, {"user_email", email.toStdString()}});
        for (const Json& p : properties["properties"]) {
            const Json added =
                call("lessees.php", {{"action", "add_lessee"},
                                     {"property_id", std::to_string(p["id"].get<qint64>())},
                                     {"name", "Tenant of " + p["property_name"].get<std::string>()},
                                     {"occupation", ""},
                                     {"phone", "+234 803 555"},
                                     {"email", ""},
                                     {"unit_info", "A"},
                                     {"note", ""},
                                     {"rent_due_date", "2027-01-01"},
                                     {"renewal_date", "2027-01-01"}});
            QVERIFY(ApiService::isSuccess(added));
        }
        for (const Json& p : properties["properties"]) {
            const Json listed =
                call("lessees.php", {{"action", "get_lessees"},
                                     {"property_id", std::to_string(p["id"].get<qint64>())}});
            // The id is accepted as a JSON number or as text. The loop follows the order of the
            // property list, so index 0 is expected to be the tenant of North House and index 1
            // that of South House; the payments and the rows checked at the end depend on this.
            for (const Json& l : listed["lessees"])
                lessees.push_back(l["lessee_id"].is_number()
                                      ? l["lessee_id"].get<qint64>()
                                      : std::stoll(l["lessee_id"].get<std::string>()));
        }
        QCOMPARE(lessees.size(), std::size_t(2));
        // The days lie on both sides of 1 February, the first day chosen later: the payment of 15
        // January must be left out and the other two kept, one from each property.
        const struct
        {
            std::size_t lessee;
            int amount;
            const char* day;
        } paid[] = {{0, 1000, "2027-01-15"}, {1, 2000, "2027-02-20"}, {0, 3000, "2027-03-05"}};
        int n = 0;
        for (const auto& p : paid) {
            // Each payment carries a fresh request id, so no two of them share one. "today" is the
            // day of the pinned clock, which gives the server and the program the same date
            // whenever the test runs; the payment days all lie before it.
            const Json r = call(
                "payments.php",
                {{"action", "record_payment"},
                 {"lessee_id", lessees[p.lessee]},
                 {"amount_minor", p.amount},
                 {"paid_on", p.day},
                 {"method", "Cash"},
                 {"request_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                 {"today", "2027-03-10"}});
            QVERIFY2(ApiService::isSuccess(r), r.dump().c_str());
            ++n;
        }

        AppHarness::Options options{m_server.root()};
        options.clock = std::make_unique<FixedClock>(pinnedNow());
        AppHarness harness(std::move(options));
        HomePageState* state = harness.signInToHome(email, m_password);
        QVERIFY(state);
        QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
        QVERIFY(page);
        QQuickItem* action = harness.waitFor(QStringLiteral("exportPaymentsButton"));
        QVERIFY(action);
        QTRY_VERIFY(action->isEnabled());
        harness.click(action);
        QObject* range = page->findChild<QObject*>(QStringLiteral("exportRangeDialog"));
        QVERIFY(range);
        QTRY_VERIFY(range->property("visible").toBool());

        CsvExport* exporter = state->paymentsExport();
        // 30 February is no date, and the range is refused as a whole, even with its end left
        // open.
        QVERIFY(!exporter->setRange(QStringLiteral("2027-02-30"), QString()));
        // A start after the end is refused, and the dialog stays and says why.
        range->setProperty("fromDay", QStringLiteral("2027-03-01"));
        range->setProperty("toDay", QStringLiteral("2027-02-01"));
        QMetaObject::invokeMethod(range, "confirm");
        QCOMPARE(range->property("rangeError").toString(),
                 QStringLiteral("The first day comes after the last"));
        QVERIFY(range->property("visible").toBool());
        // From 1 February on.
        range->setProperty("fromDay", QStringLiteral("2027-02-01"));
        range->setProperty("toDay", QString());
        QMetaObject::invokeMethod(range, "confirm");
        QObject* save = page->findChild<QObject*>(QStringLiteral("paymentsSaveDialog"));
        QVERIFY(save);
        // Either sign is enough to go on: the save dialog is up, or the range dialog has closed
        // because the days were accepted.
        QTRY_VERIFY(save->property("visible").toBool() || !range->property("visible").toBool());
        // Closes the save dialog without a file. The range confirmed just before stays with the
        // exporter, and the direct exportTo below has to apply it: the two payments expected are
        // those from 1 February on.
        QMetaObject::invokeMethod(save, "reject");

        QSignalSpy finished(exporter, &CsvExport::finished);
        QTemporaryDir dir;
        exporter->exportTo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("paid"))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
        QCOMPARE(finished.first().at(1).toString(),
                 QStringLiteral("Exported 2 payments to paid.csv"));
        QString error;
        const auto rows = readBack(dir.filePath(QStringLiteral("paid.csv")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 1 + 2);
        QCOMPARE(rows[0], paymenttable::headers());
        // Rows come by the day paid, across both properties, so South House's payment of February
        // stands before North House's of March. The 3000 minor units of the latter read 30.00.
        QCOMPARE(rows[1][1], QStringLiteral("2027-02-20"));
        QCOMPARE(rows[1][2], QStringLiteral("South House"));
        QCOMPARE(rows[2][1], QStringLiteral("2027-03-05"));
        QCOMPARE(rows[2][2], QStringLiteral("North House"));
        QCOMPARE(rows[2][6], QStringLiteral("30.00"));
    }

    // The desktop portal's answers, as the save dialog hears them: a chosen file, a cancel, a
    // dialog that could not be shown. What it is asked names the suggested file and its folder.
    void portalAnswers_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QString>("heard"); // chosen, cancelled or failed
        // The address is percent-encoded, as the portal sends it. A choice reported with code 0
        // but without a file counts as failed, because there would be nothing to write to.
        const QStringList file{QStringLiteral("file:///tmp/chosen%20book.csv")};
        QTest::newRow("chosen") << 0u << file << QStringLiteral("chosen");
        QTest::newRow("cancelled") << 1u << QStringList() << QStringLiteral("cancelled");
        QTest::newRow("ended otherwise") << 2u << QStringList() << QStringLiteral("failed");
        QTest::newRow("chosen, no file") << 0u << QStringList() << QStringLiteral("failed");
    }
    void portalAnswers()
    {
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        QFETCH(QString, heard);
        // A connection opened under its own name has its own address on the bus, so the request
        // and its answer travel between two peers as they would with a real portal.
        FakeFileChooser fake(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
        QVERIFY(fake.serve());
        // Runs on each way out of the test, a failed check included, and before the fake is
        // destroyed because it is declared after it. Without the disconnect the next row would be
        // handed the same connection again, since Qt keeps connections by name.
        const auto leave = qScopeGuard([&] {
            fake.leave();
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        });
        fake.response = response;
        fake.uris = uris;

        FileChooserPortal portal;
        QSignalSpy chosen(&portal, &FileChooserPortal::chosen);
        QSignalSpy cancelled(&portal, &FileChooserPortal::cancelled);
        QSignalSpy failed(&portal, &FileChooserPortal::failed);
        QTemporaryDir dir;
        // True means that the portal took the request, not that a file was chosen: the outcome
        // comes later as one of the three signals.
        QVERIFY(portal.saveFile(QStringLiteral("Export CSV"), QUrl::fromLocalFile(dir.path()),
                                QStringLiteral("domivo-2027-03-10.csv")));
        // Adding up the three counts waits for whichever signal comes and would not accept two of
        // them. The comparisons below then tell which one it was.
        QTRY_COMPARE(chosen.size() + cancelled.size() + failed.size(), 1);
        QCOMPARE(fake.calls, 1);
        QCOMPARE(fake.title, QStringLiteral("Export CSV"));
        QCOMPARE(fake.options.value(QStringLiteral("current_name")).toString(),
                 QStringLiteral("domivo-2027-03-10.csv"));
        // The folder goes out as bytes with a closing zero byte, not as a string: the portal's
        // interface defines current_folder that way, since a path need not be valid text.
        QCOMPARE(fake.options.value(QStringLiteral("current_folder")).toByteArray(),
                 dir.path().toUtf8() + QByteArray(1, '\0'));
        QCOMPARE(chosen.size(), heard == u"chosen" ? 1 : 0);
        QCOMPARE(cancelled.size(), heard == u"cancelled" ? 1 : 0);
        QCOMPARE(failed.size(), heard == u"failed" ? 1 : 0);
        if (heard == u"chosen")
            QCOMPARE(chosen.first().first().toUrl(), QUrl(uris.first()));
    }

    // Where the desktop has a portal, the home page's export asks it and writes where the person
    // chose; the drawn dialog stays closed. Without one, nothing is asked of the bus.
    void exportGoesThroughThePortalWhereThereIsOne()
    {
        {
            // Before the fake is on the bus, saveFile has to return false at once, which tells the
            // caller to use the drawn dialog. The inner block ends this portal object before the
            // name is taken.
            FileChooserPortal absent;
            QVERIFY(
                !absent.saveFile(QStringLiteral("Export CSV"), QUrl(), QStringLiteral("a.csv")));
        }
        FakeFileChooser fake(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
        QVERIFY(fake.serve());
        const auto leave = qScopeGuard([&] {
            fake.leave();
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("from portal.csv"));
        fake.uris = QStringList{QUrl::fromLocalFile(path).toString()};

        AppHarness harness({m_server.root(), {}, {}});
        HomePageState* home = harness.signInToHome(m_email, m_password);
        QVERIFY(home);
        QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
        QVERIFY(page);
        // The spy has to exist before the click, because the click sets off everything: the
        // request to the portal, its answer 50 ms later, the loading and the writing.
        QSignalSpy finished(home->csvExport(), &CsvExport::finished);
        harness.click(harness.waitFor(QStringLiteral("exportCsvButton")));
        // Made by the first click.
        auto* dialog = page->findChild<QObject*>(QStringLiteral("csvSaveDialog"));
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
        QVERIFY(finished.first().at(0).toBool());
        QCOMPARE(fake.calls, 1);
        QVERIFY(!dialog->property("visible").toBool());
        QVERIFY(QFileInfo::exists(path));
    }

    // The drawn save dialog (the offscreen platform has no file dialog of its own): as wide as
    // the window allows up to its own width, the page dimmed behind it, Enter in the name field
    // saves, and an existing file is replaced only after asking, with Cancel as the default.
    void drawnSaveDialogSavesOnEnterAndAsksBeforeReplacing()
    {
        AppHarness harness({m_server.root(), {}, {}});
        HomePageState* home = harness.signInToHome(m_email, m_password);
        QVERIFY(home);
        QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
        QVERIFY(page);
        QQuickWindow* window = harness.window();
        // The save dialog is made by the first click.
        QObject* dialog = nullptr;
        QObject* replace = nullptr;
        QSignalSpy finished(home->csvExport(), &CsvExport::finished);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.csv"));
        // A point near the lower left corner of the window, away from the dialog, where the page
        // shows through. Its brightness before and after opening tells whether the page was
        // dimmed.
        const QPoint corner(3, window->height() - 3);
        // Opens the dialog ready to save "book" in the test's folder and fills in the two dialog
        // pointers, so these must not be used before the first call. Setting the folder is what
        // keeps the typed name out of the user's own folders.
        const auto open = [&] {
            // Once the last export's progress panel has gone and the action is back (the panel
            // is made with the first export).
            QQuickItem* action = harness.waitFor(QStringLiteral("exportCsvButton"));
            QVERIFY(action);
            QTRY_VERIFY(action->isEnabled());
            if (auto* panel = page->findChild<QObject*>(QStringLiteral("exportProgressPanel")))
                QTRY_VERIFY(!panel->property("visible").toBool());
            harness.click(action);
            dialog = page->findChild<QObject*>(QStringLiteral("csvSaveDialog"));
            replace = page->findChild<QObject*>(QStringLiteral("replaceFileDialog"));
            QVERIFY(dialog && replace);
            QTRY_VERIFY(dialog->property("opened").toBool());
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
            harness.type(harness.find(QStringLiteral("saveFileNameField")), QStringLiteral("book"));
        };

        // Taken before the first open(), while the page is still undimmed; it is the value the
        // next picture is compared with.
        const QColor page0 = window->grabWindow().pixelColor(corner);
        open();
        QVERIFY(window->grabWindow().pixelColor(corner).lightnessF() < page0.lightnessF());
        QVERIFY(dialog->property("width").toReal() >= 560);
        // Narrower than the dialog's own width, so the dialog has to shrink to the window's 360.
        // The window stays this narrow for the rest of the test.
        window->resize(360, window->height());
        QTRY_COMPARE(dialog->property("width").toReal(), 360.0);
        // The dialog still holds the name as typed. The suffix comes with the export, which is why
        // the file looked for afterwards is book.csv.
        QCOMPARE(dialog->property("selectedFile").toUrl(),
                 QUrl::fromLocalFile(dir.filePath("book")));

        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
        QVERIFY(finished.last().at(0).toBool());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(QFileInfo::exists(path));

        // The same name again: asked first; Enter keeps the file (Cancel has the focus).
        const auto fileText = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        };
        {
            // Puts known bytes in place of the first export. After the refused replacement they
            // must still be there, and after the accepted one the table's header must have taken
            // their place.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("kept");
        }
        open();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(replace->property("opened").toBool());
        QVERIFY(harness.find(QStringLiteral("replaceFileTitle"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("book.csv")));
        // This Enter goes to the question, not to the name field, and lands on Cancel. Only the
        // question closes: the save dialog stays open with its name, so another Enter can ask
        // again.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!replace->property("visible").toBool());
        QVERIFY(dialog->property("visible").toBool());
        // That nothing happens cannot be waited for, so an export started by mistake is given time
        // to finish before the count is checked. It must still be the one from the first save.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fileText(), QByteArray("kept"));
        // Asked again, and this time replaced.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(replace->property("opened").toBool());
        harness.click(harness.find(QStringLiteral("replaceButton")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 20'000);
        QVERIFY(finished.last().at(0).toBool());
        QVERIFY(fileText().contains(lesseetable::headers().first().toUtf8()));
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // Cancelled part way: no more requests, no file, and the late answer writes nothing.
    void cancelWritesNothing()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer slow;
        slow.body = R"({"success":true,"lessees":[]})";
        // The delay keeps each lessee answer away long enough for the test to cancel while a
        // request is on its way. The property list is queued with its own answer and is not
        // delayed; the requests after it get this slow one.
        slow.delayMs = 300;
        server.answerWith(slow);
        ScriptedHttpServer::Answer properties;
        properties.body = replies::properties(5);
        server.queue({properties});
        auto app = contextFor(server);
        CsvExport exporter(servicesOf(*app));
        exporter.loader().setMaxInFlight(1);
        QSignalSpy finished(&exporter, &CsvExport::finished);
        QTemporaryDir dir;
        exporter.exportTo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("book.csv"))));
        // Two answers are in: the property list and the first property's lessees. With one request
        // at a time the second lessee request has just gone out, and three more are still waiting
        // out of a total of 1 + 5.
        QTRY_COMPARE_WITH_TIMEOUT(exporter.done(), 2, 10'000);
        QCOMPARE(exporter.total(), 6);
        exporter.cancel();
        QVERIFY(!exporter.isRunning());
        // Cancelling reports its end before cancel() returns, so no waiting is needed here. The
        // later check that the count is still 1 shows that the late answer did not end the export
        // a second time.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("Export cancelled"));
        // A probe sent now is answered after the lessee request still in flight.
        bool probed = false;
        QObject context;
        // The probe takes the place of a fixed wait: once it is answered, the late lessee answer
        // has had its chance to do harm.
        app->api()->post(QStringLiteral("probe.php"), Json::object(), &context,
                         [&](const Json&) { probed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(probed, 10'000);
        // The property list, the two lessee requests sent before the cancel, and the probe. One
        // more would mean that the loader went on asking after it was cancelled.
        QCOMPARE(server.requests().size(), 1 + 2 + 1);
        QCOMPARE(finished.size(), 1);
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    // A failed request or a failed write ends the export with why; an existing file at the target
    // stays as it was and no temporary file is left.
    void failuresLeaveTheTargetAlone_data()
    {
        QTest::addColumn<QString>("target"); // in the test's folder
        QTest::addColumn<QByteArray>("lesseesAnswer");
        QTest::addColumn<QString>("message");
        QTest::newRow("request refused")
            << QStringLiteral("book.csv")
            << QByteArray(R"({"success":false,"message":"Database is down"})")
            << QStringLiteral("Export failed: Loading the lessees of \"House 2\" failed: Database "
                              "is down");
        // In this row and the next the requests succeed and the writing fails, so the message ends
        // with the system's own reason. That differs between systems, and the row gives just the
        // part before it.
        QTest::newRow("missing folder")
            << QStringLiteral("gone/book.csv") << QByteArray(R"({"success":true,"lessees":[]})")
            << QStringLiteral("Could not write book.csv: ");
        QTest::newRow("target is a folder")
            << QStringLiteral("folder.csv") << QByteArray(R"({"success":true,"lessees":[]})")
            << QStringLiteral("Could not write folder.csv: ");
    }
    void failuresLeaveTheTargetAlone()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, lesseesAnswer);
        QFETCH(QString, message);
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer ok;
        ok.body = R"({"success":true,"lessees":[]})";
        ScriptedHttpServer::Answer second;
        second.body = lesseesAnswer;
        ScriptedHttpServer::Answer properties;
        properties.body = replies::properties(3);
        // The answers are used in this order. With one request in flight, the third belongs to the
        // second property, which is why the refused row's message names "House 2".
        server.queue({properties, ok, second, ok});
        auto app = contextFor(server);
        CsvExport exporter(servicesOf(*app));
        exporter.loader().setMaxInFlight(1);
        QSignalSpy finished(&exporter, &CsvExport::finished);
        QSignalSpy bars(app->messageBar(), &MessageBar::shown);

        QTemporaryDir dir;
        // Made for all rows, though one of them aims at it. The listing at the end can then expect
        // the same two entries in each case.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
        QFile existing(dir.filePath(QStringLiteral("book.csv")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the accountant's copy\r\n");
        existing.close();

        exporter.exportTo(QUrl::fromLocalFile(dir.filePath(target)));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10'000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        const QString said = finished.first().at(1).toString();
        // The expected beginning ends in a blank where a reason has to follow, so a message that
        // ends in a blank is one without its reason.
        QVERIFY2(said.startsWith(message) && !said.endsWith(u' '), qPrintable(said));
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().at(0).toString(), said);
        QCOMPARE(bars.first().at(1).value<MessageBar::Kind>(), MessageBar::Kind::Failure);
        QVERIFY(!exporter.isRunning());
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("the accountant's copy\r\n"));
        // Hidden entries are included, so a temporary file left beside the target would show up as
        // a third name. The folder itself is checked for leftovers after this.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("book.csv"), QStringLiteral("folder.csv")}));
        QVERIFY(QDir(dir.filePath(QStringLiteral("folder.csv"))).isEmpty());
    }

    // The detail page exports the lessees it holds, as of the pinned day, and asks nothing.
    void detailPageExportsItsLessees()
    {
        ScriptedHttpServer server;
        server.answerWith({200, "application/json",
                           json(Json{{"success", true},
                                     {"lessees", Json::array({
                                                     lessee("Ada Obi", "0803", "2027-03-07"),
                                                     lessee("Zoë", "0804", "2027-04-30"),
                                                 })}})});
        auto app = contextFor(server);
        // The page gets its services and its property before start(), which sends the request for
        // that property's lessees.
        PropertyDetailPageState page;
        page.attach(*app);
        page.setPropertyRecord(propertyNamed("Harbour View", 1500));
        page.start();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 10'000);
        // The number of requests once the page has loaded. The export must leave it unchanged,
        // since it works from the lessees the page already holds.
        const qsizetype requests = server.requests().size();

        CsvExport* exporter = page.csvExport();
        QVERIFY(exporter);
        QCOMPARE(exporter->suggestedName(), QStringLiteral("domivo-Harbour-View-2027-03-10.csv"));
        QSignalSpy finished(exporter, &CsvExport::finished);
        QTemporaryDir dir;
        exporter->exportTo(QUrl::fromLocalFile(dir.filePath(exporter->suggestedName())));
        // No waiting here, unlike with the home page: with nothing to fetch, the file is written
        // and the signal sent before exportTo returns.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toString(),
                 QStringLiteral("Exported 2 lessees to domivo-Harbour-View-2027-03-10.csv"));
        QCOMPARE(server.requests().size(), requests);

        QString error;
        const auto rows =
            readBack(dir.filePath(QStringLiteral("domivo-Harbour-View-2027-03-10.csv")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].mid(6),
                 (QStringList{QStringLiteral("Ada Obi"), QString(), QStringLiteral("0803"),
                              QString(), QStringLiteral("Flat 1"), QStringLiteral("2027-01-05"),
                              QStringLiteral("2027-03-07"), QStringLiteral("-3"),
                              QStringLiteral("OVERDUE")}));
        QCOMPARE(rows[2].mid(6, 1), QStringList{QStringLiteral("Zoë")});
        // From 10 March at 10:00 to the start of 30 April are 50 days and 14 hours, so 50 is
        // expected, not the 51 that counting calendar days would give.
        QCOMPARE(rows[2].mid(12), (QStringList{QStringLiteral("2027-04-30"), QStringLiteral("50"),
                                               QStringLiteral("CURRENT")}));
        // Nobody logs in during this test, and the currency cell is still expected to read USD.
        QCOMPARE(rows[1].mid(0, 6),
                 (QStringList{QStringLiteral("Harbour View"), QStringLiteral("Apartment"),
                              QStringLiteral("1 Quay, Lagos"), QStringLiteral("Monthly"),
                              QStringLiteral("1500.00"), QStringLiteral("USD")}));
    }
};

// Supplies main() with the application object and runs the private slots as tests. Both classes
// declare Q_OBJECT in a .cpp, so the generated .moc has to be included here, after their
// definitions, or the program will not link.
QTEST_MAIN(CsvExportTest)
#include "tst_csv_export.moc"
