/*
 * Follows a rent payment from the dialog's prefilled amount and preview, through the checks and
 * the request, to the pages, PDF receipts and CSV export that show it. Services builds the
 * program's services with a pinned clock and no window, and the tests drive the dialog and page
 * states on top of it; the last test uses the real controls in a harness. One server process with
 * a seeded rent book is shared, and the lessees and payments on it are read back directly, past
 * the program, to check what was really recorded. A scripted server stands in where the answer
 * must be fixed, and LossyRelay where it must be lost.
 */
#include "app_context.h"
#include "app_harness.h"
#include "export/csv_export.h"
#include "export/receipt.h"
#include "export/receipt_export.h"
#include "fakes.h"
#include "models/money.h"
#include "models/payment.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/lessees/lessee_details_dialog.h"
#include "pages/lessees/lessee_list_model.h"
#include "pages/payments/payment_list_model.h"
#include "pages/payments/payments_page.h"
#include "pages/payments/record_payment.h"
#include "pages/properties/property_detail_page.h"
#include "pages/routes.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "rent_book_seed.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

// 10 March 2027, 10:00 local time.
QDateTime pinnedNow()
{
    // The program's clock and the helpers' requests to the server both use this day. Expected
    // arrears and dates therefore hold whenever the tests are run.
    return QDateTime(QDate(2027, 3, 10), QTime(10, 0));
}

const QString kDollar = QStringLiteral("$");

// Between the program and the real server: forwards each request and hands back the answer,
// except that while `dropping`, answers from payments.php are lost on the way back (the server
// did the work; the program sees a broken connection, also when its network layer resends).
class LossyRelay : public QObject
{
public:
    explicit LossyRelay(const ServerProcess& server)
        : m_upstream(server)
    {
        // No port is given, so the system picks a free one; root() reads it back.
        m_listener.listen(QHostAddress::LocalHost);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_listener.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    [[nodiscard]] QUrl root() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_listener.serverPort()));
    }
    // Counts the payment requests passed on to the server, including those whose answers were
    // dropped.
    [[nodiscard]] int forwardedPayments() const { return m_forwardedPayments; }
    void setDropping(bool dropping) { m_dropping = dropping; }

private:
    // Runs whenever bytes arrive and returns early until the request is whole, first for the end
    // of the headers and then for the full body. What has come so far stays in m_buffers under its
    // socket, so a request split over several reads is joined.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QByteArray token;
        qsizetype length = 0;
        // Header names are matched in lower case, but values are cut from the line as sent, since
        // a token's capitals matter. The offsets are the lengths of the matched prefixes: 15 for
        // "content-length:" and 22 for "authorization: bearer ".
        for (const QByteArray& line : buffer.left(end).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            if (l.toLower().startsWith("authorization: bearer "))
                token = l.mid(22).trimmed();
        }
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at 200 and a length of 50,
        // the request is complete at 254 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        // The second word of the request line is the path; in "POST /api/payments.php HTTP/1.1"
        // that is "/api/payments.php". Only the part after the last slash is handed to the server
        // process.
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        const Json request = Json::parse(buffer.mid(end + 4, length).toStdString());
        buffer.clear();
        // The server is called before the decision to drop, so a lost answer always belongs to a
        // request that the server has already handled.
        const Json reply = m_upstream.call(QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1)),
                                           request, QString::fromLatin1(token));
        // Only the ledger's answers are lost: signing in goes through unharmed.
        const bool payments = path.endsWith("payments.php");
        m_forwardedPayments += payments ? 1 : 0;
        if (payments && m_dropping) {
            // Closes the connection at once without a reply, which the program sees as a network
            // failure and not as a refusal.
            socket->abort();
            return;
        }
        const QByteArray body = QByteArray::fromStdString(reply.dump());
        // Only the reply's JSON is known here, so every answer goes out with status 200 and the
        // outcome has to be read from the body. Content-Length tells the program where that body
        // ends.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Bytes still waiting are written before the socket closes, so the answer just queued is
        // not cut off.
        socket->disconnectFromHost();
    }

    // Held by reference: the server process must outlive the relay.
    const ServerProcess& m_upstream;
    // Dropping is on from the start; a test has to call setDropping(false) before a payment answer
    // can get through.
    bool m_dropping = true;
    int m_forwardedPayments = 0;
    QTcpServer m_listener;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The program's services against `root`, signed in when asked, with the clock pinned.
struct Services
{
    // Declared before `context` so that it is destroyed after it. The folder holding the
    // preferences file then outlasts the services that use that file.
    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;

    explicit Services(const QUrl& root)
    {
        AppSettings settings;
        settings.serverRoot = root;
        AppContext::Platform platform;
        platform.preferences =
            std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("Domivo.conf")));
        // A random name for each instance keeps the test away from the user's own keyring entries
        // and from those of other runs.
        platform.credentials = std::make_unique<KeychainCredentialStore>(
            QStringLiteral("Domivo-test-") + QUuid::createUuid().toString(QUuid::Id128));
        platform.clock = std::make_unique<FixedClock>(pinnedNow());
        context = std::make_unique<AppContext>(settings, std::move(platform));
    }

    // Waits on signedIn() and not on the callback, which is left empty. Returns false if the login
    // is refused or takes longer than 20 seconds. `waiting` is only the callback's context object
    // and lives until the wait is over.
    bool signIn(const QString& email, const QString& password)
    {
        QObject waiting;
        context->auth()->login(email, password, &waiting, [](const LoginResult&) {});
        return QTest::qWaitFor([&] { return context->auth()->signedIn(); }, 20'000);
    }

    // What is handed out comes from `context`, so a dialog state must be destroyed before this
    // object. The tests ensure this by declaring their Services first.
    [[nodiscard]] RecordPaymentState::Services forDialog() const
    {
        return {context->api(), context->auth(), context->clock()};
    }
};

QString text(const Json& object, const char* key)
{
    // A missing key and a value of another type both give "<not text>", so a failed comparison
    // shows that the field was wrong instead of throwing.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                 : QStringLiteral("<not text>");
}

Property harbourView(const QString& id)
{
    Property p;
    p.id = id;
    p.propertyType = QStringLiteral("Apartment");
    p.propertyName = QStringLiteral("Harbour View");
    p.renewalPeriod = QStringLiteral("Monthly");
    // 900 a month is the basis of the amounts expected in these tests: 1,800 is two periods, and
    // 300 is less than one.
    p.renewalAmount = 900;
    p.address = QStringLiteral("1 Quay");
    return p;
}

// A lessee as a ledger-keeping server sends it.
Lessee ledgerLessee(QDate renewal, qint64 credit, Json id = 1)
{
    Lessee l;
    l.lesseeId = std::move(id);
    l.name = QStringLiteral("Ada Obi");
    l.renewalDate = QDateTime(renewal, QTime(0, 0));
    l.rentDueDate = l.renewalDate;
    // Both balances are given a value, even when it is 0. The reply in olderServer() has neither,
    // and that is how a server without the ledger differs.
    l.creditMinor = credit;
    l.arrearsMinor = 0;
    return l;
}

Payment recordedPayment()
{
    // The figures fit together: 6,500.00 with 500.00 left as credit moves the renewal on by two
    // months. The reference contains markup characters so that receiptPdf() can check they are
    // printed as typed. The parsed result is dereferenced without a check, so the JSON has to stay
    // complete.
    return *Payment::fromMap(Json::parse(R"({"id": 41, "lessee_id": 12, "property_id": 7,
        "amount_minor": 650000, "currency": "NGN", "paid_on": "2026-12-03",
        "method": "Bank transfer", "reference": "TRF <88> & co", "note": "",
        "receipt_number": "R-2026-000123", "renewal_before": "2026-12-01",
        "renewal_after": "2027-02-01", "credit_before": 0, "credit_after": 50000,
        "voided": false, "void_reason": "", "created_at": "2026-12-03 10:15:00"})"));
}

// The text a PDF reader finds in the file, as one line of words.
QString pdfText(const QString& path)
{
    QProcess reader;
    // Needs the pdftotext program on the path. The final "-" sends the text to standard output
    // instead of a file.
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A failure comes back as text, so the caller's search for an expected phrase fails and prints
    // the reason with it.
    if (!reader.waitForFinished(30'000) || reader.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>")
            .arg(QString::fromLocal8Bit(reader.readAllStandardError()));
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that wraps
    // in the PDF can still be found.
    return QString::fromUtf8(reader.readAllStandardOutput()).simplified();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and several of them write to the same
// server. prefillAndPreview() expects Behind and Ahead as seeded, so it has to stay before
// paymentsPageVoids() and detailPageFollowsAPayment(), which record payments for them. Retried and
// Pressed twice each serve one test, whose counts assume that no one else has paid for them.
class PaymentsTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // Filled once in initTestCase(): the account's email, password and token, and the ids the
    // server gave the properties, looked up by name.
    SeededBook m_book;

    // The lessees of the book's property as the program reads them, on the pinned day.
    QList<Lessee> lessees(const QString& property = QStringLiteral("Harbour View")) const
    {
        const Json reply = m_server.call(
            QStringLiteral("lessees.php"),
            requests::getLessees(m_book.propertyIds.value(property), pinnedNow().date()),
            m_book.token);
        // A reply without a readable list becomes an empty one, so a failed request shows up in
        // the caller's comparison.
        return lesseesFromList(reply.value("lessees", Json())).value_or(QList<Lessee>());
    }

    // Asks the server anew on each call, so the result includes payments made up to now. An
    // unknown name gives an empty Lessee, not an error.
    Lessee lesseeNamed(const QString& name) const
    {
        for (const Lessee& l : lessees())
            if (l.name == name)
                return l;
        return {};
    }

    QList<Payment> paymentsOf(const Lessee& lessee) const
    {
        // Reads the payments straight from the server with the book's own token, so a test can
        // compare what was recorded with what the program shows.
        const Json reply =
            m_server.call(QStringLiteral("payments.php"),
                          requests::getLesseePayments(lessee.lesseeId), m_book.token);
        return paymentsFromList(reply.value("payments", Json())).value_or(QList<Payment>());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start().isEmpty());
        // The renewal dates are chosen around the pinned 10 March 2027. Behind's lies a month
        // before it and so is in arrears; the other three lie after it and owe nothing.
        m_book = seedRentBook(
            m_server, QStringLiteral("ledger@example.com"),
            {
                {QStringLiteral("Harbour View"), QStringLiteral("Behind"), QDate(2027, 2, 10)},
                {QStringLiteral("Harbour View"), QStringLiteral("Ahead"), QDate(2027, 4, 1)},
                {QStringLiteral("Harbour View"), QStringLiteral("Retried"), QDate(2027, 3, 20)},
                {QStringLiteral("Harbour View"), QStringLiteral("Pressed twice"),
                 QDate(2027, 3, 20)},
            });
        QVERIFY2(m_book.error.isEmpty(), qPrintable(m_book.error));
    }

    // Arrears first, else one period; the preview follows every keystroke.
    void prefillAndPreview()
    {
        Services services(m_server.root());
        QVERIFY(services.signIn(m_book.email, m_book.password));
        // The id must be the one the server assigned, since the dialog's requests are checked
        // against it there.
        const Property property =
            harbourView(m_book.propertyIds.value(QStringLiteral("Harbour View")));

        // 10 Feb and 10 Mar have started: two periods of 900 owed.
        RecordPaymentState behind(lesseeNamed(QStringLiteral("Behind")), property,
                                  services.forDialog());
        QCOMPARE(behind.standingText(), QStringLiteral("Owes $1,800.00"));
        QCOMPARE(behind.amountText(), QStringLiteral("1,800.00"));
        // The prefilled 1,800.00 pays two periods of 900, which takes 10 February to 10 April and
        // leaves nothing over.
        QCOMPARE(behind.preview(),
                 QStringLiteral("Renewal moves from 10 Feb 2027 to 10 Apr 2027."));
        QSignalSpy changes(&behind, &RecordPaymentState::inputChanged);
        // The second argument is the caret position in the typed text, here at its end after five
        // digits. The map returned carries the text with its separators added.
        const QVariantMap edit = behind.amountEdited(QStringLiteral("20000"), 5);
        QCOMPARE(edit.value(QStringLiteral("text")).toString(), QStringLiteral("20,000"));
        // 20,000 holds 22 whole periods of 900, or 19,800. 22 months after 10 February 2027 is 10
        // December 2028, and the remaining 200 becomes credit.
        QCOMPARE(behind.preview(),
                 QStringLiteral("Renewal moves from 10 Feb 2027 to 10 Dec 2028; $200.00 stays as "
                                "credit."));
        // One edit gives one signal, although the text was regrouped along the way.
        QCOMPARE(changes.size(), 1);
        (void)behind.amountEdited(QStringLiteral("1,500.505"), 9);
        QCOMPARE(behind.preview(), QString()); // not an amount: no preview

        RecordPaymentState ahead(lesseeNamed(QStringLiteral("Ahead")), property,
                                 services.forDialog());
        // Nothing is owed, so the dialog shows the paid-to date and suggests a single period.
        QCOMPARE(ahead.standingText(), QStringLiteral("Paid to 1 Apr 2027"));
        QCOMPARE(ahead.amountText(), QStringLiteral("900.00"));
        QCOMPARE(ahead.paidOnDay(), QStringLiteral("2027-03-10"));
        QCOMPARE(ahead.paidOnText(), QStringLiteral("10 Mar 2027"));
        QCOMPARE(ahead.method(), QStringLiteral("Cash"));
        // The prefilled dialog holds nothing of the landlord's yet; a typed reference does,
        // until the dialog is closed.
        QVERIFY(!ahead.hasUnsavedInput());
        ahead.setReference(QStringLiteral("TRF"));
        QVERIFY(ahead.hasUnsavedInput());
        ahead.dismiss();
        QVERIFY(!ahead.hasUnsavedInput());
    }

    // The dialog's own checks: nothing is sent while one fails.
    void checksBeforeSending_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("noteLength");
        QTest::addColumn<QString>("amountError");
        QTest::addColumn<QString>("referenceError");
        QTest::addColumn<QString>("noteError");

        // Adds a row in which only the amount is at fault; the reference and note stay empty and
        // must produce no error.
        auto amount = [](const char* name, const char* text, const char* error) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString() << 0
                                << QString::fromLatin1(error) << QString() << QString();
        };
        amount("empty", "", RecordPaymentState::kAmountRequired);
        amount("zero", "0", RecordPaymentState::kAmountNotPositive);
        amount("zero with decimals", "0.00", RecordPaymentState::kAmountNotPositive);
        amount("three decimals", "1,500.505", RecordPaymentState::kAmountDecimals);
        // One cent above 100,000,000,000.00.
        amount("above the largest", "100,000,000,000.01", RecordPaymentState::kAmountTooLarge);
        amount("a point alone", ".", RecordPaymentState::kAmountInvalid);
        QTest::newRow("reference too long") << "900" << QString(101, u'r') << 0 << QString()
                                            << "At most 100 characters" << QString();
        // Each of these emoji takes two UTF-16 units, so the QString has a size of 200 although it
        // holds 100 characters. The row fails if the limit counts units. The note of 501
        // characters is there so that the save is still refused and nothing is sent.
        QTest::newRow("reference of 100 emoji fits")
            << "900" << QString::fromUtf8("\U0001F600").repeated(100) << 501 << QString()
            << QString() << "At most 500 characters";
    }

    void checksBeforeSending()
    {
        QFETCH(QString, amount);
        QFETCH(QString, reference);
        QFETCH(int, noteLength);
        QFETCH(QString, amountError);
        QFETCH(QString, referenceError);
        QFETCH(QString, noteError);

        ScriptedHttpServer server;
        Services services(server.root());
        RecordPaymentState form(ledgerLessee(QDate(2027, 4, 1), 0), harbourView(u"7"_qs),
                                services.forDialog());
        // Set as the field does: through the amount field's rules, which keep these texts.
        (void)form.amountEdited(amount, int(amount.size()));
        // Confirms that the field's rules did not change the text; otherwise the row would be
        // checking some other amount.
        QCOMPARE(form.amountText(), amount);
        form.setReference(reference);
        form.setNote(QString(noteLength, u'n'));
        form.save();
        QCOMPARE(form.amountError(), amountError);
        QCOMPARE(form.referenceError(), referenceError);
        QCOMPARE(form.noteError(), noteError);
        // A refused save must not leave the form in its saving state, where it would wait for an
        // answer that never comes.
        QVERIFY(!form.isSaving());
        // Allows a request sent by mistake time to arrive before the list is declared empty.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // The picker offers 1 January 2000 to a day ahead; other days never reach the payment.
    void dateLimits()
    {
        ScriptedHttpServer server;
        Services services(server.root());
        RecordPaymentState form(ledgerLessee(QDate(2027, 4, 1), 0), harbourView(u"7"_qs),
                                services.forDialog());
        QCOMPARE(form.firstSelectableDay(), QStringLiteral("2000-01-01"));
        QCOMPARE(form.lastSelectableDay(), QStringLiteral("2027-03-11"));
        form.choosePaidOnDay(QStringLiteral("2027-03-12"));
        form.choosePaidOnDay(QStringLiteral("1999-12-31"));
        // 30 February does not exist, so this covers text that has the form of a date but is none.
        form.choosePaidOnDay(QStringLiteral("2027-02-30"));
        QCOMPARE(form.paidOnDay(), QStringLiteral("2027-03-10"));
        // Both limits are themselves allowed: the last selectable day is accepted here and the
        // first one below.
        form.choosePaidOnDay(QStringLiteral("2027-03-11"));
        QCOMPARE(form.paidOnDay(), QStringLiteral("2027-03-11"));
        form.choosePaidOnDay(QStringLiteral("2000-01-01")); // catching up on an old payment
        QCOMPARE(form.paidOnDay(), QStringLiteral("2000-01-01"));
    }

    // A refusal keeps the dialog open with everything typed; nothing is reported as recorded.
    void refusalKeepsInput()
    {
        ScriptedHttpServer server;
        // A status of 409 with a readable body: the dialog has to show the server's own message
        // and not a general network error.
        server.answerWith(
            {409, "application/json",
             R"({"success":false,"message":"This payment was already recorded with other details."})"});
        Services services(server.root());
        RecordPaymentState form(ledgerLessee(QDate(2027, 4, 1), 0), harbourView(u"7"_qs),
                                services.forDialog());
        // Created before save(), so a signal sent at any later point is counted.
        QSignalSpy recorded(&form, &RecordPaymentState::recorded);
        (void)form.amountEdited(QStringLiteral("450"), 3);
        form.setMethod(QStringLiteral("Cheque"));
        form.setReference(QStringLiteral("CHQ 1"));
        form.save();
        QVERIFY(QTest::qWaitFor([&] { return !form.isSaving(); }, 10'000));
        QCOMPARE(form.failureText(),
                 QStringLiteral("This payment was already recorded with other details."));
        QVERIFY(!form.isRecorded());
        QCOMPARE(recorded.size(), 0);
        QCOMPARE(form.amountText(), QStringLiteral("450"));
        QCOMPARE(form.method(), QStringLiteral("Cheque"));
        QCOMPARE(form.reference(), QStringLiteral("CHQ 1"));
        const Json sent = Json::parse(server.requests().at(0).body.toStdString());
        QCOMPARE(text(sent, "action"), QStringLiteral("record_payment"));
        // Amounts travel in minor units: the typed 450 becomes 45000.
        QCOMPARE(sent.value("amount_minor", Json()).get<qint64>(), 45000);
        QCOMPARE(text(sent, "method"), QStringLiteral("Cheque"));
        QCOMPARE(text(sent, "paid_on"), QStringLiteral("2027-03-10"));
        QCOMPARE(text(sent, "today"), QStringLiteral("2027-03-10"));
        // fromString() gives a null id for text that is not a UUID, so this proves that the
        // request carries a well-formed one.
        QVERIFY(!QUuid::fromString(QString::fromStdString(sent["request_id"].get<std::string>()))
                     .isNull());
    }

    // Two presses while the first Save is under way send one request.
    void doublePressSendsOnce()
    {
        Services services(m_server.root());
        QVERIFY(services.signIn(m_book.email, m_book.password));
        const Lessee lessee = lesseeNamed(QStringLiteral("Pressed twice"));
        RecordPaymentState form(
            lessee, harbourView(m_book.propertyIds.value(QStringLiteral("Harbour View"))),
            services.forDialog());
        // No event loop runs between these two calls, so the first request cannot have been
        // answered when the second call is made.
        form.save();
        form.save();
        QVERIFY(QTest::qWaitFor([&] { return form.isRecorded(); }, 10'000));
        form.save(); // after success: nothing more
        QTest::qWait(100);
        // Counted on the server and not in the form, so an extra payment would show even if the
        // form ignored its answer.
        QCOMPARE(paymentsOf(lessee).size(), 1);
    }

    // The answer to the first Save is lost after the server recorded it; Save again sends the
    // same request, and the server answers with the payment it has, recorded once.
    void retriedSaveRecordsOnce()
    {
        LossyRelay relay(m_server);
        // The program reaches the server only through the relay, while lesseeNamed() and
        // paymentsOf() ask it directly. They therefore see the true state even while answers are
        // being dropped.
        Services services(relay.root());
        QVERIFY(services.signIn(m_book.email, m_book.password));
        const Lessee before = lesseeNamed(QStringLiteral("Retried"));
        QCOMPARE(before.renewalDate.date(), QDate(2027, 3, 20));
        RecordPaymentState form(
            before, harbourView(m_book.propertyIds.value(QStringLiteral("Harbour View"))),
            services.forDialog());
        QSignalSpy recorded(&form, &RecordPaymentState::recorded);
        (void)form.amountEdited(QStringLiteral("2000"), 4);
        form.setReference(QStringLiteral("TRF-9"));
        form.save();
        // Waits for the attempt to end and not for success, because this first save is meant to
        // fail.
        QVERIFY(QTest::qWaitFor([&] { return !form.isSaving(); }, 20'000));
        QVERIFY(!form.isRecorded());
        QVERIFY2(form.failureText().contains(u"recorded only once"),
                 qPrintable(form.failureText()));
        QCOMPARE(form.amountText(), QStringLiteral("2,000"));
        QCOMPARE(paymentsOf(before).size(), 1); // the server did record it

        const int sentBefore = relay.forwardedPayments();
        // At least one and not exactly one, since the network layer may resend a request by itself
        // when the connection breaks.
        QVERIFY(sentBefore >= 1);
        relay.setDropping(false);
        form.save();
        QVERIFY(QTest::qWaitFor([&] { return form.isRecorded(); }, 20'000));
        // With answers getting through again, the second save must cost exactly one more request.
        QCOMPARE(relay.forwardedPayments(), sentBefore + 1);
        const QList<Payment> payments = paymentsOf(before);
        QCOMPARE(payments.size(), 1);
        // The form has taken over the payment stored at the first attempt, and did not cause a
        // second one.
        QCOMPARE(form.payment().id, payments.at(0).id);
        QCOMPARE(payments.at(0).amountMinor, 200000);
        QCOMPARE(payments.at(0).reference, QStringLiteral("TRF-9"));
        // 2,000 over periods of 900: two periods and 200 of credit, once.
        QCOMPARE(recorded.size(), 1);
        // The signal's first argument is the lessee as it stands after the payment.
        const Lessee after = recorded.at(0).at(0).value<Lessee>();
        QCOMPARE(after.renewalDate.date(), QDate(2027, 5, 20));
        // value_or(-1) turns a missing credit into a value that cannot match, so the check fails
        // instead of reading an empty optional.
        QCOMPARE(after.creditMinor.value_or(-1), 20000);
        QCOMPARE(lesseeNamed(QStringLiteral("Retried")).renewalDate.date(), QDate(2027, 5, 20));
        QCOMPARE(form.outcomeText(),
                 QStringLiteral("Payment recorded, receipt %1. Renewal is now 20 May 2027; "
                                "$200.00 held as credit.")
                     .arg(payments.at(0).receiptNumber));
    }

    // The receipt as a PDF reader sees it: the figures, the number, the names, and text with
    // markup characters shown as typed.
    void receiptPdf_data()
    {
        QTest::addColumn<bool>("movedRenewal");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QString naira = QStringLiteral("\u20A6");
        QTest::newRow("rent")
            << true << false
            << QStringList{"Rent receipt",       "R-2026-000123",
                           naira + "6,500.00",   "Six thousand five hundred and 00/100",
                           "3 Dec 2026",         "Lord Landlord",
                           "Tom & Jerry <Ltd>",  "Oak & Ash <Villa>",
                           "1 Main St",          "Flat <2>",
                           "Bank transfer",      "TRF <88> & co",
                           "1 Dec 2026",         "1 Feb 2027",
                           "paid to 1 Feb 2027", naira + "500.00",
                           "Arrears after",      naira + "0.00"}
            << QStringList{"Part-payment", "VOID", "&amp;", "&lt;"};
        // A payment that moves no renewal date gets another title, and the receipt says which date
        // stays in force.
        QTest::newRow("part payment")
            << false << false << QStringList{"Part-payment receipt", "renewal stays on 1 Dec 2026"}
            << QStringList{"Rent receipt"};
        // A voided receipt keeps its title, number and amount; the mark and the reason are added
        // to them.
        QTest::newRow("voided") << true << true
                                << QStringList{"Rent receipt", "R-2026-000123", "VOID",
                                               "Cheque bounced", naira + "6,500.00"}
                                << QStringList{};
    }

    void receiptPdf()
    {
        QFETCH(bool, movedRenewal);
        QFETCH(bool, voided);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        Payment payment = recordedPayment();
        if (!movedRenewal) {
            // Equal dates before and after mean that no full period was covered, which is what
            // makes this a part payment. The amount is lowered to 500.00 to suit.
            payment.renewalAfter = payment.renewalBefore;
            payment.amountMinor = 50000;
        }
        payment.voided = voided;
        payment.voidReason = voided ? QStringLiteral("Cheque bounced") : QString();
        Property property = harbourView(u"7"_qs);
        // The names contain "&" and "<" so that text wrongly treated as markup would vanish from
        // the PDF or come out changed.
        property.propertyName = QStringLiteral("Oak & Ash <Villa>");
        property.address = QStringLiteral("1 Main St");
        const receipt::Content content = receipt::contentFor(
            payment, QStringLiteral("Tom & Jerry <Ltd>"), QStringLiteral("Flat <2>"), property,
            QStringLiteral("Lord Landlord"), QStringLiteral("NGN"), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(receipt::suggestedFileName(payment));
        // The name to save under is built from the receipt number.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Receipt R-2026-000123.pdf"));
        QString error;
        QVERIFY2(receipt::writePdf(content, path, &error), qPrintable(error));
        const QString text = pdfText(path);
        // On failure the whole extracted text is printed, so the page can be judged without
        // opening the file.
        for (const QString& expected : std::as_const(present))
            QVERIFY2(text.contains(expected),
                     qPrintable(expected + QStringLiteral(" not in: ") + text));
        for (const QString& unexpected : std::as_const(absent))
            QVERIFY2(!text.contains(unexpected),
                     qPrintable(unexpected + QStringLiteral(" in: ") + text));
    }

    void receiptToAFolderThatIsNotThere()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!receipt::writePdf(receipt::Content{recordedPayment()},
                                   dir.filePath(QStringLiteral("missing/r.pdf")), &error));
        QVERIFY(!error.isEmpty());
        // The missing folder must not be created on the way, and no partial file may be left
        // behind.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing/r.pdf"))));
    }

    // The payments page of a lessee on the real server: rows with their balances, a void that
    // asks for a reason, and the row kept, struck through, with the reason.
    void paymentsPageVoids()
    {
        Services services(m_server.root());
        QVERIFY(services.signIn(m_book.email, m_book.password));
        const Property property =
            harbourView(m_book.propertyIds.value(QStringLiteral("Harbour View")));
        const Lessee lessee = lesseeNamed(QStringLiteral("Ahead"));
        // Two payments: a period, then a part.
        for (const char* amount : {"900", "300"}) {
            // The lessee is read again on each round, so the second form starts from the balance
            // the first payment left.
            RecordPaymentState form(lesseeNamed(QStringLiteral("Ahead")), property,
                                    services.forDialog());
            (void)form.amountEdited(QString::fromLatin1(amount), 3);
            form.save();
            QVERIFY(QTest::qWaitFor([&] { return form.isRecorded(); }, 10'000));
        }

        // Gives the navigator the stack it has when a payments page is open over its property.
        services.context->navigator()->push(QStringLiteral("PropertyDetailPage"));
        services.context->navigator()->push(QStringLiteral("PaymentsPage"));
        PaymentsPageState page;
        // The order matters: the services are attached first, then the property and lessee are
        // set, and start() then loads the payments for them.
        page.attach(*services.context);
        page.setPropertyRecord(property);
        page.setLesseeRecord(lessee);
        page.start();
        QVERIFY(QTest::qWaitFor([&] { return page.loadStatus()->loaded(); }, 10'000));
        PaymentListModel* model = page.payments();
        QCOMPARE(model->count(), 2);
        // Reads the model at each call, so the same expression gives the new value once a row has
        // been voided.
        auto role = [&](int row, int r) { return model->data(model->index(row), r); };
        QCOMPARE(role(0, PaymentListModel::AmountRole).toString(), QStringLiteral("$900.00"));
        // 900 is one period and moves 1 April to 1 May. The 300 paid next is less than a period,
        // so it leaves the date alone and is held as credit in the second row.
        QCOMPARE(role(0, PaymentListModel::RenewalAfterRole).toString(),
                 QStringLiteral("1 May 2027"));
        QCOMPARE(role(0, PaymentListModel::BalanceRole).toString(),
                 QStringLiteral("Paid to 1 May 2027"));
        QCOMPARE(role(1, PaymentListModel::BalanceRole).toString(),
                 QStringLiteral("In credit $300.00"));
        QCOMPARE(role(1, PaymentListModel::BalanceKindRole).toString(), QStringLiteral("credit"));
        QCOMPARE(page.summary(), QStringLiteral("2 payments, $1,200.00 received"));

        // A void needs a reason; nothing is sent without one.
        page.voidPayment(1, QStringLiteral("   "));
        // A reason of spaces alone counts as none. The refusal comes within the call itself, so it
        // can be checked without waiting.
        QCOMPARE(page.voidError(), QLatin1String(PaymentsPageState::kReasonRequired));
        QVERIFY(!page.isVoiding());
        QSignalSpy bars(services.context->messageBar(), &MessageBar::shown);
        page.voidPayment(1, QStringLiteral("Counted twice"));
        QVERIFY(QTest::qWaitFor([&] { return !page.isVoiding(); }, 10'000));
        QVERIFY2(page.voidError().isEmpty(), qPrintable(page.voidError()));
        // The row keeps its index after the void, which is why row 1 can be read again here.
        QCOMPARE(role(1, PaymentListModel::VoidedRole).toBool(), true);
        QCOMPARE(role(1, PaymentListModel::VoidReasonRole).toString(),
                 QStringLiteral("Counted twice"));
        // The server lists the payments in the same order as the page, oldest first, so index 1 is
        // the same payment in both.
        QCOMPARE(role(1, PaymentListModel::ReceiptNumberRole).toString(),
                 paymentsOf(lessee).at(1).receiptNumber);
        // A voided payment leaves both the count and the sum: 1,200.00 less 300.00 is 900.00.
        QCOMPARE(page.summary(), QStringLiteral("1 payment, $900.00 received"));
        QCOMPARE(bars.size(), 1);
        // The latest payment: the lessee's credit goes back.
        QCOMPARE(lesseeNamed(QStringLiteral("Ahead")).creditMinor.value_or(-1), 0);

        // Twice: the server refuses, the row stays as it is.
        page.voidPayment(1, QStringLiteral("again"));
        QVERIFY(!page.isVoiding()); // a voided row offers no void

        // Its receipt still reads, with VOID across it.
        // Through the save dialog's export: the suggested name, and ".pdf" added to a bare name.
        QTemporaryDir dir;
        // Selects the payment whose receipt the next export writes; it has to come before the
        // suggested name is read.
        page.chooseReceipt(1);
        QCOMPARE(page.receiptExport()->suggestedName(),
                 QStringLiteral("Receipt %1.pdf").arg(paymentsOf(lessee).at(1).receiptNumber));
        page.receiptExport()->exportTo(QUrl::fromLocalFile(dir.filePath(QStringLiteral("r"))));
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        // The PDF is written within exportTo(), so it can be looked for at once. The CSV export
        // further down is waited for through its `finished` signal.
        QVERIFY(QFileInfo::exists(path));
        const QString text = pdfText(path);
        QVERIFY2(text.contains(u"VOID") && text.contains(u"Ahead") &&
                     text.contains(u"Part-payment receipt"),
                 qPrintable(text));

        // The accountant's file: both payments as the server recorded them, the void marked.
        QCOMPARE(page.csvExport()->suggestedName(),
                 QStringLiteral("domivo-payments-Ahead-%1.csv")
                     .arg(services.context->clock()->now().date().toString(Qt::ISODate)));
        // A bare name, as for the receipt: the export is expected to add ".csv" itself.
        const QString csvPath = dir.filePath(QStringLiteral("payments"));
        QSignalSpy exported(page.csvExport(), &CsvExport::finished);
        page.csvExport()->exportTo(QUrl::fromLocalFile(csvPath));
        QVERIFY(QTest::qWaitFor([&] { return !exported.isEmpty(); }, 10'000));
        // The second argument of `finished` is the message for the user; it counts the voided
        // payment too.
        QCOMPARE(exported.first().at(1).toString(),
                 QStringLiteral("Exported 2 payments to payments.csv"));
        QFile csvFile(csvPath + QStringLiteral(".csv"));
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QStringList csvLines =
            QString::fromUtf8(csvFile.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A header line and one line for each of the two payments. Skipping empty parts drops the
        // piece after the last line break.
        QCOMPARE(csvLines.size(), 3);
        // The line ends in the void mark and its reason, so a payment that stands closes with
        // ",no," and nothing after the comma.
        QVERIFY2(csvLines.at(1).contains(u",900.00,USD,Cash,") && csvLines.at(1).endsWith(u",no,"),
                 qPrintable(csvLines.at(1)));
        QVERIFY2(csvLines.at(2).contains(u",300.00,USD,Cash,") &&
                     csvLines.at(2).endsWith(u",yes,Counted twice"),
                 qPrintable(csvLines.at(2)));

        // The whole property: every lessee's payments, each naming its lessee.
        PaymentsPageState whole;
        whole.attach(*services.context);
        whole.setPropertyRecord(property);
        // An empty lessee record makes the page cover the whole property, as perLessee() confirms
        // below.
        whole.setLesseeRecord(Lessee());
        whole.start();
        QVERIFY(QTest::qWaitFor([&] { return whole.loadStatus()->loaded(); }, 10'000));
        QVERIFY(!whole.perLessee());
        QCOMPARE(whole.title(), QStringLiteral("Harbour View"));
        // A set, since one lessee may have several payments in the list.
        QSet<QString> names;
        for (int row = 0; row < whole.payments()->count(); ++row)
            names.insert(whole.payments()
                             ->data(whole.payments()->index(row), PaymentListModel::LesseeNameRole)
                             .toString());
        // Other tests may have paid other lessees; this one's payments are there, named.
        QVERIFY2(names.contains(u"Ahead"_qs) && !names.contains(QString()),
                 qPrintable(QStringList(names.values()).join(u", ")));
    }

    // The property's page follows a recorded payment without a reload: the card's chip and the
    // figures.
    void detailPageFollowsAPayment()
    {
        Services services(m_server.root());
        QVERIFY(services.signIn(m_book.email, m_book.password));
        Property property = harbourView(m_book.propertyIds.value(QStringLiteral("Harbour View")));
        // Starts the month's total at 0, so that the payment below alone accounts for the
        // $1,800.00 expected afterwards. olderServer() leaves this field unset and sees a dash
        // instead.
        property.collectedThisMonthMinor = 0;
        PropertyDetailPageState page;
        page.attach(*services.context);
        page.setPropertyRecord(property);
        page.start();
        QVERIFY(QTest::qWaitFor([&] { return page.loadStatus()->loaded(); }, 10'000));
        QVERIFY(page.hasLedger());
        auto* model = page.lessees();
        // The row is searched for by name, so the test does not depend on how the page sorts its
        // lessees.
        int row = -1;
        for (int i = 0; i < model->count(); ++i)
            if (model->data(model->index(i), LesseeListModel::NameRole) == u"Behind"_qs)
                row = i;
        QVERIFY(row >= 0);
        QCOMPARE(model->data(model->index(row), LesseeListModel::BalanceChipRole).toString(),
                 QStringLiteral("Owes $1,800.00"));
        QCOMPARE(model->data(model->index(row), LesseeListModel::BalanceKindRole).toString(),
                 QStringLiteral("owes"));
        QVERIFY(model->data(model->index(row), LesseeListModel::CanRecordPaymentRole).toBool());
        const qint64 arrearsBefore = page.arrearsMinor();
        // Other lessees of the property may owe as well, so only a lower bound is fixed here. The
        // exact check is on the difference after the payment.
        QVERIFY(arrearsBefore >= 180000);
        QCOMPARE(page.collectedTitle(), QStringLiteral("Collected in March"));

        // Opens the dialog's state for that card; as the lessee is in arrears, it is prefilled
        // with the 1,800.00 owed.
        RecordPaymentState* form = page.recordPaymentFor(row);
        QVERIFY(form);
        QCOMPARE(form->amountText(), QStringLiteral("1,800.00"));
        QVERIFY(!page.hasUnsavedInput());
        form->setNote(QStringLiteral("December"));
        QVERIFY(page.hasUnsavedInput()); // a reminder's click opens on top, keeping the dialog
        form->save();
        QVERIFY(QTest::qWaitFor([&] { return form->isRecorded(); }, 10'000));
        QVERIFY(!page.isRefreshing()); // no reload: the reply's lessee is applied
        QVERIFY(!page.hasUnsavedInput());
        for (int i = 0; i < model->count(); ++i)
            if (model->data(model->index(i), LesseeListModel::NameRole) == u"Behind"_qs)
                row = i;
        // The row was looked up again just before, because the new balance may have changed the
        // order of the cards.
        QCOMPARE(model->data(model->index(row), LesseeListModel::BalanceChipRole).toString(),
                 QStringLiteral("Paid to 10 Apr 2027"));
        QCOMPARE(page.arrearsMinor(), arrearsBefore - 180000);
        QCOMPARE(page.collectedText(), QStringLiteral("$1,800.00"));

        // Voided on a payments page: back on this page, the month's collections are the
        // server's again, without the voided payment.
        const Json voided =
            m_server.call(QStringLiteral("payments.php"),
                          requests::voidPayment(form->payment().id, QStringLiteral("Wrong tenant"),
                                                pinnedNow().date()),
                          m_book.token);
        // This void was made directly on the server, so the page has had no notice of it and still
        // shows the old figures.
        QVERIFY(ApiService::isSuccess(voided));
        services.context->navigator()->push(QStringLiteral("PropertyDetailPage"));
        page.openPropertyPayments();
        // Going back from the payments page to this one is what makes it fetch its figures again.
        services.context->navigator()->pop();
        const Json listed =
            m_server.call(QStringLiteral("properties.php"),
                          requests::getProperties(m_book.email, pinnedNow().date()), m_book.token);
        // -1 stands for a property that was not found or has no such figure, and the check after
        // the loop rejects it.
        qint64 collected = -1;
        for (const Json& p : listed.value("properties", Json::array()))
            if (p.value("property_name", "") == "Harbour View")
                collected = p.value("collected_this_month_minor", qint64(-1));
        QVERIFY(collected >= 0);
        // The expected sum is taken from the server because earlier tests recorded payments in the
        // same month. Both checks poll, since the refreshed lists arrive later.
        QTRY_COMPARE(page.collectedText(), money::formatMinor(collected, QStringLiteral("USD")));
        QTRY_COMPARE(model->data(model->index(row), LesseeListModel::BalanceChipRole).toString(),
                     QStringLiteral("Owes $1,800.00"));
    }

    // A server without the ledger: no chip, no Record payment, no figures; nothing breaks.
    void olderServer()
    {
        ScriptedHttpServer server;
        // The lessee in this reply has no credit, arrears or other ledger field, and their absence
        // is all the program has to go by.
        server.answerWith({200, "application/json",
                           R"({"success":true,"lessees":[{"lessee_id":1,"property_id":"7",
                              "name":"Ada","occupation":null,"phone":"1","email":null,
                              "unit_info":"A","note":"","rent_due_date":"2027-01-01",
                              "renewal_date":"2027-02-01","created_at":"2027-01-01 09:00:00"}]})"});
        Services services(server.root());
        PropertyDetailPageState page;
        page.attach(*services.context);
        page.setPropertyRecord(harbourView(u"7"_qs));
        page.start();
        QVERIFY(QTest::qWaitFor([&] { return page.loadStatus()->loaded(); }, 10'000));
        auto* model = page.lessees();
        QCOMPARE(model->count(), 1);
        QCOMPARE(model->data(model->index(0), LesseeListModel::BalanceChipRole).toString(),
                 QString());
        QVERIFY(!model->data(model->index(0), LesseeListModel::CanRecordPaymentRole).toBool());
        // No dialog state is given out for a lessee without a ledger, so callers have to allow for
        // null.
        QVERIFY(!page.recordPaymentFor(0));
        QVERIFY(!page.hasLedger());
        QCOMPARE(page.collectedText(), QStringLiteral("-"));
        const Json sent = Json::parse(server.requests().at(0).body.toStdString());
        // The day is sent to every server, since the program cannot know beforehand whether it
        // keeps a ledger.
        QCOMPARE(text(sent, "today"), QStringLiteral("2027-03-10"));
    }

    // As a person does it: Record payment on the card, the preview, Save, the outcome, and the
    // card's chip after Done.
    void recordFromTheCard()
    {
        // The harness is not given the pinned clock, so the dates here are worked out from the
        // real current day. A renewal ten days ahead means that nothing is owed and one period is
        // suggested.
        const QDate today = QDate::currentDate();
        // A separate account on the same server, so the page shows this one tenant and the shared
        // book is left as it was.
        const SeededBook book = seedRentBook(
            m_server, QStringLiteral("card@example.com"),
            {{QStringLiteral("Quay House"), QStringLiteral("Card Tenant"), today.addDays(10)}});
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        AppHarness harness(AppHarness::Options{m_server.root()});
        QVERIFY(harness.openPropertyNamed(harness.signInToHome(book.email, book.password),
                                          QStringLiteral("Quay House")));
        QQuickItem* chip = harness.waitFor(QStringLiteral("balanceChip"));
        QVERIFY(chip);
        const QString paidTo = QStringLiteral("Paid to ") + rentledger::dayText(today.addDays(10));
        QCOMPARE(chip->property("text").toString(), paidTo);

        harness.click(harness.waitFor(QStringLiteral("recordPaymentButton")));
        QQuickItem* amount = harness.waitFor(QStringLiteral("paymentAmountField"));
        QVERIFY(amount);
        QCOMPARE(amount->property("text").toString(), QStringLiteral("900.00"));
        // addMonths() falls back to the last day of a shorter month: one month after 31 January is
        // 28 or 29 February. The preview has to follow the same rule on any day the test runs.
        const QString after = rentledger::dayText(today.addDays(10).addMonths(1));
        QQuickItem* preview = harness.waitFor(QStringLiteral("paymentPreview"));
        QVERIFY(preview);
        QCOMPARE(preview->property("text").toString(),
                 QStringLiteral("Renewal moves from %1 to %2.")
                     .arg(rentledger::dayText(today.addDays(10)), after));
        harness.type(amount, QStringLiteral("1000"));
        // What is typed replaces the prefilled 900.00, and the separator is added as the digits go
        // in.
        QCOMPARE(amount->property("text").toString(), QStringLiteral("1,000"));
        // 1,000 pays one period of 900, so the date moves by the same single month as before and
        // 100 is left as credit.
        QCOMPARE(preview->property("text").toString(),
                 QStringLiteral("Renewal moves from %1 to %2; $100.00 stays as credit.")
                     .arg(rentledger::dayText(today.addDays(10)), after));

        harness.click(harness.waitFor(QStringLiteral("savePaymentButton")));
        QQuickItem* outcome = harness.waitFor(QStringLiteral("paymentOutcome"));
        QVERIFY(outcome);
        // The server assigns the number, so only the beginning of the sentence can be fixed.
        QVERIFY2(outcome->property("text").toString().startsWith(u"Payment recorded, receipt R-"),
                 qPrintable(outcome->property("text").toString()));
        harness.click(harness.waitFor(QStringLiteral("paymentDoneButton")));
        // The chip is looked up again on each try, so the check still holds if the card was
        // rebuilt after the payment.
        QTRY_COMPARE(harness.waitFor(QStringLiteral("balanceChip"))->property("text").toString(),
                     QStringLiteral("In credit $100.00"));
    }
};

QTEST_MAIN(PaymentsTest)
#include "tst_payments.moc"
