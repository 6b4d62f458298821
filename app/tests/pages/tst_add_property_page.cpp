/*
 * Drives the add property page in a running program through real clicks, keys and pastes, then
 * checks what the user sees and what goes out over HTTP. Tests open the page through openPage,
 * which starts the program, logs in and pushes the page; openScripted does the same against a
 * local server with canned replies, whose recorded requests addRequests filters. Each test, or row
 * of a data-driven test, gets its own program and page, so typed text and recorded requests do not
 * carry over. One test talks to a real server process instead, which initTestCase must have
 * started and given an account. Log in before pushing the page, and script any special reply only
 * after login, since login uses the scripted answer too.
 */
#include "app_harness.h"
#include "pages/properties/add_property_page.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <optional>

namespace {

// Goes with the default user record in openScripted; valuesSent expects this address back as
// user_email in the request.
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("correct horse");

// The add-property request bodies among everything the server received.
QList<Json> addRequests(const ScriptedHttpServer& server)
{
    QList<Json> out;
    for (const auto& request : server.requests()) {
        // Exceptions are turned off, so a body that is not JSON becomes a discarded value. That
        // value fails is_object(), which has to come first because value() throws on anything but
        // an object.
        Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_object() && body.value("action", "") == "add_property")
            out.append(std::move(body));
    }
    return out;
}

// Strict on purpose for tests: at() throws when the key is missing and get() throws when the value
// is not a string, so neither case can pass as an empty text.
QString member(const Json& body, const char* name)
{
    return QString::fromStdString(body.at(name).get<std::string>());
}

// The program, signed in, with the add property page on top. `popped` holds what the page
// closed with.
struct OpenPage
{
    // Declared first and therefore destroyed last: the receiver below goes away while the program
    // still exists.
    std::unique_ptr<AppHarness> harness;
    QObject receiver;
    // Empty until the page has closed. A page that closed without a result leaves an optional
    // holding an invalid QVariant, which is a different state from the empty optional.
    std::optional<QVariant> popped;

    [[nodiscard]] QQuickItem* item(const char* name) const
    {
        return harness->find(QLatin1String(name));
    }
    [[nodiscard]] QQuickItem* input(const char* field) const
    {
        // Text, caret and focus live on the inner input, not on the named field around it. The
        // field has to exist, because the lookup result is used at once.
        return item(field)->property("input").value<QQuickItem*>();
    }
    [[nodiscard]] QString fieldText(const char* field) const
    {
        return input(field)->property("text").toString();
    }
    [[nodiscard]] QString error(const char* field) const
    {
        return AppHarness::fieldError(item(field));
    }
    [[nodiscard]] int caret() const
    {
        // Counts positions in the text as displayed, so grouping commas count too: at the end of
        // "1,500" the caret is 5.
        return input("amountField")->property("cursorPosition").toInt();
    }
    void click(const char* name) { harness->click(item(name)); }
    void keys(const QString& text)
    {
        // Sends one key event per character to whatever has focus, so the target must be focused
        // first. Only Latin-1 characters survive the conversion.
        for (const QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
    }
    // Into the focused field, the way a user pastes.
    void paste(const QString& text)
    {
        // The whole text arrives as a single edit, unlike keys(), where the field reformats after
        // each character. The two can end differently for the same text, as with "1.2.3".
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(harness->window(), Qt::Key_V, Qt::ControlModifier);
    }
    void enterAmount(const QString& text, bool pasted)
    {
        // The keys or the paste that follow go to the focused item, so this step also has to leave
        // the amount field focused, not just empty.
        harness->type(item("amountField"), QString());
        if (pasted)
            paste(text);
        else
            keys(text);
    }
    // Only the amount can be pasted; name and address are typed either way. Calling it again
    // replaces the earlier values, which lets a test correct a refused form.
    void fill(const QString& name, const QString& address, const QString& amount,
              bool pasted = false)
    {
        harness->type(item("nameField"), name);
        harness->type(item("addressField"), address);
        enterAmount(amount, pasted);
    }
    [[nodiscard]] MessageBar* bar() const { return harness->app().messageBar(); }
};

// Returns null as soon as a step fails, so callers must check the result before using it. The page
// is ready for input only after the program has started, the login has succeeded and the pushed
// page shows its button.
std::unique_ptr<OpenPage> openPage(const QUrl& root, const QString& email, const QString& password)
{
    auto page = std::make_unique<OpenPage>();
    page->harness = std::make_unique<AppHarness>(AppHarness::Options{root, {}, {}});
    AppHarness& harness = *page->harness;
    if (!harness.waitFor(QStringLiteral("onboardingPage")))
        return nullptr;
    std::optional<QString> result;
    harness.app().auth()->login(email, password, &page->receiver,
                                [&](const LoginResult& r) { result = r.message; });
    // The optional tells "no answer within 20 seconds" apart from an answer with some other
    // message. Success is recognised by the message text alone.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20'000) ||
        *result != QLatin1String(AuthService::kSuccessText)) {
        qWarning() << "login failed:" << result.value_or(QStringLiteral("no answer"));
        return nullptr;
    }
    // The callback runs long after this function has returned. The unique_ptr is moved out but the
    // object it owns stays where it is, so the raw pointer remains good while a reference to the
    // local would not.
    OpenPage* raw = page.get();
    harness.app().navigator()->push(QStringLiteral("AddPropertyPage"), {}, &page->receiver,
                                    [raw](const QVariant& r) { raw->popped = r; });
    if (!harness.waitFor(QStringLiteral("addButton")))
        return nullptr;
    // Gives the stack up to 5 seconds to settle before the test starts clicking. The result is
    // dropped deliberately: a stack that is still busy does not make opening fail.
    auto* stack = harness.window()->findChild<QQuickItem*>(QStringLiteral("stack"));
    (void)QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, 5000);
    return page;
}

// A scripted server that accepts the login with this user record (and, until told otherwise,
// every request after it).
std::unique_ptr<OpenPage>
openScripted(ScriptedHttpServer& server,
             const QByteArray& user = R"({"user_email":"ada@example.com"})")
{
    // The record is spliced in as it is, so it must be valid JSON by itself. Because the same
    // reply also answers add_property with success, tests that script nothing further expect the
    // page to close with true.
    server.answerWith({200, "application/json", R"({"success":true,"user":)" + user + "}"});
    return openPage(server.root(), kEmail, kPassword);
}

} // namespace

// Qt Test calls the private slots in order of declaration and runs a slot once for each row of its
// "_data" partner. The server process is the one resource the tests share.
class AddPropertyPageTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // The account that initTestCase signs up on the real server, kept apart from kEmail, which
    // only the scripted server sees.
    QString m_serverEmail = QStringLiteral("landlord@example.com");

private slots:
    // A failure here makes Qt Test skip the remaining test functions, including those that need
    // only the scripted server.
    void initTestCase()
    {
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_server.signUp(m_serverEmail, kPassword, QStringLiteral("Lena Landlord")));
    }

    void validationOnSubmit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("pasted");
        // An empty text in an error column means that the field must show no message, so each row
        // also checks that valid fields are left alone.
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("addressError");
        QTest::addColumn<QString>("amountError");

        const QString invalid = QStringLiteral("Enter a valid amount");
        const QString notPositive = QStringLiteral("Amount must be greater than 0");
        QTest::newRow("untouched form") << ""
                                        << ""
                                        << "" << false << "Property name is required"
                                        << "This field is required"
                                        << "Amount is required";
        // The point stays in the field, so the amount is not missing but unreadable, which gives a
        // different message from an empty field.
        QTest::newRow("lone point") << "Flat"
                                    << "1 Road"
                                    << "." << false << ""
                                    << "" << invalid;
        // This row and the next two spell zero in different ways. All are readable numbers, so
        // they have to fail on the value and not on the format.
        QTest::newRow("zero") << "Flat"
                              << "1 Road"
                              << "0" << false << ""
                              << "" << notPositive;
        QTest::newRow("zero, decimals") << "Flat"
                                        << "1 Road"
                                        << "0.00" << false << ""
                                        << "" << notPositive;
        QTest::newRow("zeros") << "Flat"
                               << "1 Road"
                               << "000" << false << ""
                               << "" << notPositive;
        // Reads as infinity; sent as it is the request could not even be written.
        QTest::newRow("infinite") << "Flat"
                                  << "1 Road" << QString(400, u'9') << true << ""
                                  << "" << invalid;
        // The filter strips "abc" down to nothing, so the message is the one for an empty amount
        // and not the one for an invalid amount.
        QTest::newRow("pasted letters never reach the field") << "Flat"
                                                              << ""
                                                              << "abc" << true << ""
                                                              << "This field is required"
                                                              << "Amount is required";
        // Commas alone are not stripped from the field, so the amount counts as filled in but
        // holds no number: invalid, not required.
        QTest::newRow("only commas") << ""
                                     << "1 Road"
                                     << ",,," << false << "Property name is required"
                                     << "" << invalid;
    }

    // Covers both halves of a refused submit: a press with bad values shows messages and sends
    // nothing, and a second press on a corrected form goes through.
    void validationOnSubmit()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, amount);
        QFETCH(bool, pasted);
        QFETCH(QString, nameError);
        QFETCH(QString, addressError);
        QFETCH(QString, amountError);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->fill(name, address, amount, pasted);
        // Typing checks nothing; the press does.
        QCOMPARE(page->error("amountField"), QString());
        page->click("addButton");
        // Only this comparison retries. The other two fields are read straight after it, which
        // relies on one press setting all three messages together.
        QTRY_COMPARE(page->error("amountField"), amountError);
        QCOMPARE(page->error("nameField"), nameError);
        QCOMPARE(page->error("addressField"), addressError);
        // Sending would have put the busy indicator in the button's place at once.
        QVERIFY(page->item("addButton"));
        QVERIFY(addRequests(server).isEmpty());
        QVERIFY(!page->popped);

        // Messages are recomputed at the next press: a fixed form clears them.
        page->fill(QStringLiteral("Flat"), QStringLiteral("1 Road"), QStringLiteral("25"));
        page->click("addButton");
        // Exactly one request shows that the refused press did not send anything late. The login
        // reply is still in force and reports success, so the page then closes with true.
        QTRY_COMPARE(addRequests(server).size(), 1);
        QTRY_COMPARE(page->popped.value_or(QVariant()), QVariant(true));
    }

    void valuesSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("pasted");
        // What the field displays, commas included; sentAmount is the plain number expected in the
        // request for the same input.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("sentAddress");
        QTest::addColumn<double>("sentAmount");

        // The required check looks at the text before trimming. Three spaces are not empty, so
        // they pass, and trimming then leaves "" to send; a field with no text at all is refused.
        QTest::newRow("blanks pass and go out empty") << "   "
                                                      << "  "
                                                      << "1500" << false << "1,500"
                                                      << ""
                                                      << "" << 1500.0;
        QTest::newRow("trimmed") << "  Sunny Flat "
                                 << " 12 Main St, Lagos  "
                                 << "250" << false << "250"
                                 << "Sunny Flat"
                                 << "12 Main St, Lagos" << 250.0;
        QTest::newRow("fraction") << "Flat"
                                  << "1 Road"
                                  << "1500.5" << false << "1,500.5"
                                  << "Flat"
                                  << "1 Road" << 1500.5;
        // Grouping works on the characters and not on the value: "0012" is shown as "0,012", while
        // the number sent is 12.
        QTest::newRow("leading zeros") << "Flat"
                                       << "1 Road"
                                       << "0012" << false << "0,012"
                                       << "Flat"
                                       << "1 Road" << 12.0;
        QTest::newRow("pasted with a dollar sign") << "Flat"
                                                   << "1 Road"
                                                   << "$1,500" << true << "1,500"
                                                   << "Flat"
                                                   << "1 Road" << 1500.0;
        // In one paste, everything from the second point on is cut: "1.2.3" becomes "1.2". Typed
        // key by key the same text gives "1.23", because the second point is dropped by itself and
        // the 3 then extends the fraction.
        QTest::newRow("pasted with two points") << "Flat"
                                                << "1 Road"
                                                << "1.2.3" << true << "1.2"
                                                << "Flat"
                                                << "1 Road" << 1.2;
    }

    // Follows each input through both of its forms: the text shown before the press and the
    // request body after it.
    void valuesSent()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, amount);
        QFETCH(bool, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, sentName);
        QFETCH(QString, sentAddress);
        QFETCH(double, sentAmount);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->fill(name, address, amount, pasted);
        QCOMPARE(page->fieldText("amountField"), shown);
        page->click("addButton");
        QTRY_COMPARE(addRequests(server).size(), 1);
        const Json body = addRequests(server).first();
        // The expected key order is not alphabetical, so this check depends on Json keeping the
        // members in the order they had in the request text.
        QStringList order;
        for (const auto& item : body.items())
            order << QString::fromStdString(item.key());
        QCOMPARE(order, QStringList({"action", "user_email", "property_type", "property_name",
                                     "renewal_period", "renewal_amount", "address"}));
        QCOMPARE(member(body, "user_email"), kEmail);
        QCOMPARE(member(body, "property_type"), QStringLiteral("House"));
        QCOMPARE(member(body, "property_name"), sentName);
        QCOMPARE(member(body, "renewal_period"), QStringLiteral("Monthly"));
        // A quoted "1500" has to fail here; the amount must go out as a JSON number, whether
        // written as an integer or with decimals.
        QVERIFY(body.at("renewal_amount").is_number());
        QCOMPARE(body.at("renewal_amount").get<double>(), sentAmount);
        QCOMPARE(member(body, "address"), sentAddress);
    }

    void amountReformatsWhileTyping_data()
    {
        QTest::addColumn<QString>("keys");
        // Holds one entry per key: entry i is the full field text after key i. A row needs as many
        // entries as keys, since the test reads them by index.
        QTest::addColumn<QStringList>("after");
        QTest::newRow("digits") << "1500" << QStringList{"1", "15", "150", "1,500"};
        QTest::newRow("point then digit")
            << "1500.5" << QStringList{"1", "15", "150", "1,500", "1,500.", "1,500.5"};
        // Commas go into the integer part only, so the four digits after the point stay together
        // where "2345" before it would become "2,345".
        QTest::newRow("fraction never grouped")
            << "1.2345" << QStringList{"1", "1.", "1.2", "1.23", "1.234", "1.2345"};
        QTest::newRow("second point dropped")
            << "1.2.3" << QStringList{"1", "1.", "1.2", "1.2", "1.23"};
        // Seven keys, of which only 1, 2 and 3 count. Each dropped key repeats the previous text,
        // giving 1, 1, 12, 12, 12, 123, 123.
        QTest::newRow("other characters dropped")
            << "1a2$ 3-" << QStringList{"1", "1", "12", "12", "12", "123", "123"};
        QTest::newRow("lone point stays") << "." << QStringList{"."};
        QTest::newRow("commas alone stay") << ",," << QStringList{",", ",,"};
    }

    // Checks the text after each single key, because a wrong intermediate state could still end in
    // the right final text.
    void amountReformatsWhileTyping()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, after);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->harness->type(page->item("amountField"), QString());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            page->keys(keys.mid(i, 1));
            QCOMPARE(page->fieldText("amountField"), after.at(i));
            // The caret has to follow the commas that reformatting adds. Typing the last 0 of
            // "1500" takes the text from "150" to "1,500", so the caret jumps from 3 to 5.
            QCOMPARE(page->caret(), int(after.at(i).size()));
        }
    }

    void caretRule_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretAfter");
        // The field holds "1,234".
        QTest::newRow("regrouped: caret to the end") << 3 << "5"
                                                     << "12,534" << 6;
        // Typing 5 after the 1 gives "15,234", which is already grouped correctly. Nothing is
        // rewritten, so the caret just moves past the new digit, from 1 to 2.
        QTest::newRow("same grouping: caret stays") << 1 << "5"
                                                    << "15,234" << 2;
        // The x is filtered out and the old text comes back, so the caret returns to where it was
        // before the key and does not jump to the end.
        QTest::newRow("dropped key: caret stays") << 1 << "x"
                                                  << "1,234" << 1;
        // The raw edit is "1,2.34". The comma no longer fits an integer part of 12, so the text is
        // rewritten as "12.34" and the caret goes to the end, 5.
        QTest::newRow("point mid-text: the rest is the fraction") << 3 << "."
                                                                  << "12.34" << 5;
    }

    // Covers edits in the middle of an amount, where the caret either keeps its place or goes to
    // the end depending on whether the commas had to move.
    void caretRule()
    {
        QFETCH(int, caret);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->enterAmount(QStringLiteral("1234"), false);
        // The caret positions in the rows are offsets into exactly this text, so they mean nothing
        // unless it is confirmed first.
        QCOMPARE(page->fieldText("amountField"), QStringLiteral("1,234"));
        page->input("amountField")->setProperty("cursorPosition", caret);
        page->keys(key);
        QCOMPARE(page->fieldText("amountField"), text);
        QCOMPARE(page->caret(), caretAfter);
        // Moving the caret must not leave text selected, since the next key would replace the
        // selection.
        QCOMPARE(page->input("amountField")->property("selectedText").toString(), QString());
    }

    // The form starts as House and Monthly. The test changes type twice and period once, then
    // checks that the request carries the last choices.
    void typeAndPeriodChoices()
    {
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        QVERIFY(page->item("typeTileHouse")->property("selected").toBool());
        QCOMPARE(page->item("periodBox")->property("currentText").toString(),
                 QStringLiteral("Monthly"));
        // Filled in before the type changes, so that the later checks can tell whether switching
        // type keeps the texts.
        page->fill(QStringLiteral("Cyber"), QStringLiteral("Silver, 2023"), QStringLiteral("90"));

        page->click("typeTileVehicle");
        // The texts stay; labels, hints and icons follow the type.
        QCOMPARE(page->fieldText("nameField"), QStringLiteral("Cyber"));
        QCOMPARE(page->fieldText("addressField"), QStringLiteral("Silver, 2023"));
        QCOMPARE(page->item("nameField")->property("label").toString(),
                 QStringLiteral("Vehicle Name"));
        QCOMPARE(page->item("nameField")->property("hint").toString(),
                 QStringLiteral("e.g., Cyber Truck"));
        QCOMPARE(page->item("nameField")->property("iconName").toString(),
                 QStringLiteral("local_taxi"));
        QCOMPARE(page->item("addressField")->property("label").toString(),
                 QStringLiteral("Vehicle Description"));
        QVERIFY(page->item("typeTileVehicle")->property("selected").toBool());
        QVERIFY(!page->item("typeTileHouse")->property("selected").toBool());

        page->click("typeTileApartment");
        QCOMPARE(page->item("nameField")->property("label").toString(),
                 QStringLiteral("Property Name"));
        QCOMPARE(page->item("addressField")->property("label").toString(),
                 QStringLiteral("Address"));

        auto* box = page->item("periodBox");
        page->harness->click(box);
        auto* popup = box->property("popup").value<QObject*>();
        // Wait for the popup to be fully open and for the option to be found before clicking it.
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(page->harness->waitFor(QStringLiteral("periodOptionYearly")));
        page->click("periodOptionYearly");
        QTRY_COMPARE(box->property("currentText").toString(), QStringLiteral("Yearly"));

        page->click("addButton");
        QTRY_COMPARE(addRequests(server).size(), 1);
        const Json body = addRequests(server).first();
        QCOMPARE(member(body, "property_type"), QStringLiteral("Apartment"));
        QCOMPARE(member(body, "renewal_period"), QStringLiteral("Yearly"));
        // The name has survived two type changes, and it is sent as property_name whichever type
        // was chosen.
        QCOMPARE(member(body, "property_name"), QStringLiteral("Cyber"));
    }

    // The tiles are equal, and choosing one moves none of them, narrow or wide.
    void typeTilesAreEqualAndStay_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("360") << 360;
        QTest::newRow("1280") << 1280;
    }
    void typeTilesAreEqualAndStay()
    {
        QFETCH(int, width);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->harness->window()->resize(width, 800);
        const QList<const char*> names{"typeTileHouse", "typeTileApartment", "typeTileVehicle"};
        // Positions are taken relative to the row of tiles, so the result shows how the tiles sit
        // among themselves and not where the row sits in the window.
        const auto geometry = [&] {
            QList<QRectF> rects;
            for (const char* name : names) {
                QQuickItem* tile = page->item(name);
                rects << tile->mapRectToItem(page->item("typeTiles"), tile->boundingRect());
            }
            return rects;
        };
        // The form has taken the new width.
        const qreal cardWidth = width >= 768 ? std::min(600, width - 48) : width - 32;
        // A window of 360 gives a card of 328. From 768 up, width - 48 is at least 720, so the 600
        // limit decides. Waiting for this width keeps the reference rectangles from being measured
        // on the old layout.
        QTRY_COMPARE(page->item("formCard")->width(), cardWidth);
        const QList<QRectF> before = geometry();
        for (const QRectF& rect : before)
            QCOMPARE(rect.size(), before.first().size());
        // House is clicked first although it is the starting choice, so choosing the selected tile
        // again is covered as well.
        for (const char* name : names) {
            page->click(name);
            QTRY_VERIFY(page->item(name)->property("selected").toBool());
            QCOMPARE(geometry(), before);
        }
    }

    // The whole form by keyboard alone: Tab from field to field, Space on the button.
    void keyboardWalksTheForm()
    {
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        QQuickWindow* window = page->harness->window();
        // Focus is placed here directly; the Tab order is checked only from this field onwards.
        page->input("nameField")->forceActiveFocus();
        page->keys(QStringLiteral("Flat 9"));
        // The expected Tab order after the name field. An extra focus stop between two of these
        // would make the wait for the next item fail.
        const QList<QQuickItem*> chain{page->input("addressField"), page->item("periodBox"),
                                       page->input("amountField"), page->item("addButton")};
        for (QQuickItem* next : chain) {
            QTest::keyClick(window, Qt::Key_Tab);
            QTRY_VERIFY2(next->hasActiveFocus(), qPrintable(next->objectName()));
            // Text is typed only once the field is known to have focus, because keys() writes to
            // the focused item. The period box is passed without changing its choice.
            if (next == page->input("addressField"))
                page->keys(QStringLiteral("9 Road"));
            if (next == page->input("amountField"))
                page->keys(QStringLiteral("1500"));
        }
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(addRequests(server).size(), 1);
        const Json body = addRequests(server).first();
        QCOMPARE(member(body, "property_name"), QStringLiteral("Flat 9"));
        QCOMPARE(member(body, "address"), QStringLiteral("9 Road"));
        QCOMPARE(body.at("renewal_amount").get<double>(), 1500.0);
    }

    // The label changes to "Vehicle Name" for this type but the message does not: it keeps saying
    // property.
    void vehicleNameMessageSaysProperty()
    {
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->click("typeTileVehicle");
        page->click("addButton");
        QTRY_COMPARE(page->error("nameField"), QStringLiteral("Property name is required"));
        QCOMPARE(page->error("addressField"), QStringLiteral("This field is required"));
    }

    // The symbol comes from the currency in the user record returned at login, so each row logs in
    // with a different record.
    void currencySymbolFollowsTheUser_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("NGN") << QByteArray(R"({"user_email":"a","currency":"NGN"})") << "₦";
        // The code is compared case-sensitively: "ngn" is not "NGN" and gets the dollar sign, like
        // a record without a currency.
        QTest::newRow("lower-case ngn") << QByteArray(R"({"currency":"ngn"})") << "$";
        QTest::newRow("USD") << QByteArray(R"({"currency":"USD"})") << "$";
        QTest::newRow("none") << QByteArray("{}") << "$";
    }

    void currencySymbolFollowsTheUser()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, symbol);
        ScriptedHttpServer server;
        auto page = openScripted(server, user);
        QVERIFY(page);
        QCOMPARE(page->item("currencySymbol")->property("text").toString(), symbol);
    }

    // Checks that the real server accepts and stores what the page sends, which canned replies
    // cannot show.
    void addsAgainstTheRealServer()
    {
        auto page = openPage(m_server.root(), m_serverEmail, kPassword);
        QVERIFY(page);
        page->click("typeTileApartment");
        page->fill(QStringLiteral(" Harbour View 4B "), QStringLiteral("4 Quay Road, Lagos"),
                   QStringLiteral("2500.75"));
        QCOMPARE(page->fieldText("amountField"), QStringLiteral("2,500.75"));
        page->click("addButton");

        // Uses a longer limit than the usual 5 seconds of the retrying macros, since a separate
        // server process has to do the work.
        QTRY_VERIFY_WITH_TIMEOUT(page->popped.has_value(), 20'000);
        QCOMPARE(*page->popped, QVariant(true));
        QCOMPARE(page->bar()->text(), QStringLiteral("Property added successfully!"));
        QCOMPARE(page->bar()->kind(), MessageBar::Kind::Success);
        // The result is delivered before the page has gone from the view, so its disappearance has
        // to be waited for.
        QTRY_VERIFY(!page->harness->find(QStringLiteral("addPropertyPage")));

        // The server now lists it, as the home page's reload will.
        std::optional<Json> reply;
        // Declared after reply and so destroyed before it, which matters because the callback
        // given with this context writes to reply by reference.
        QObject context;
        page->harness->app().api()->post(
            QStringLiteral("properties.php"),
            Json{{"action", "get_properties"}, {"user_email", m_serverEmail.toStdString()}},
            &context, [&](const Json& r) { reply = r; });
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 20'000);
        QVERIFY2(ApiService::isSuccess(*reply), reply->dump().c_str());
        bool found = false;
        for (const Json& property : reply->at("properties")) {
            // The name was typed with a space at each end and is looked up without them, so a
            // match also shows that it was trimmed before being stored.
            if (property.value("property_name", "") != "Harbour View 4B")
                continue;
            found = true;
            QCOMPARE(QString::fromStdString(property.value("property_type", "")),
                     QStringLiteral("Apartment"));
            QCOMPARE(QString::fromStdString(property.value("address", "")),
                     QStringLiteral("4 Quay Road, Lagos"));
            QCOMPARE(property.value("renewal_amount", 0.0), 2500.75);
            QCOMPARE(QString::fromStdString(property.value("renewal_period", "")),
                     QStringLiteral("Monthly"));
        }
        // Without this check an empty list, or one lacking the property, would pass, since the
        // comparisons above run only for a match.
        QVERIFY2(found, reply->dump().c_str());
    }

    void refusedAddKeepsTheForm_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Compared as the beginning of the message, so the network error row fixes only its prefix
        // and leaves the rest open.
        QTest::addColumn<QString>("shown");
        QTest::newRow("the server's message")
            << QByteArray(R"({"success":false,"message":"Too many properties"})")
            << "Too many properties";
        QTest::newRow("no message")
            << QByteArray(R"({"success":false})") << "Something went wrong, try again.";
        // A message of the wrong JSON type is treated like a missing one: the general text
        // appears, not "42".
        QTest::newRow("message that is not text") << QByteArray(R"({"success":false,"message":42})")
                                                  << "Something went wrong, try again.";
        QTest::newRow("not JSON (a proxy's error page)")
            << QByteArray("<html>Bad gateway</html>") << "Network error: ";
    }

    // A refusal must leave the page open, the texts in place and the button usable, and must not
    // send anything without another press.
    void refusedAddKeepsTheForm()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        // Set only after openScripted, because the login needs the accepting reply. A body
        // starting with "<" stands for an error page and goes out as 502 HTML; the others are 200
        // JSON, so there the refusal is in the body alone.
        server.answerWith({body.startsWith('<') ? 502 : 200,
                           body.startsWith('<') ? "text/html" : "application/json", body, 300,
                           false});
        page->fill(QStringLiteral("Flat 2"), QStringLiteral("2 Road"), QStringLiteral("700"));
        page->click("addButton");

        // One request at a time: the indicator stands in for the button.
        QTRY_VERIFY(page->item("addBusy"));
        QVERIFY(!page->item("addButton"));
        // Fields stay editable; what was read at the press is what goes out.
        page->harness->type(page->item("nameField"), QStringLiteral("Flat 3"));

        // The button comes back once the reply has been handled, so the message and the fields can
        // be read directly from here on.
        QTRY_VERIFY(page->item("addButton"));
        QVERIFY(!page->item("addBusy"));
        QVERIFY2(page->bar()->text().startsWith(shown), qPrintable(page->bar()->text()));
        QCOMPARE(page->bar()->kind(), MessageBar::Kind::Failure);
        QVERIFY(!page->popped);
        QVERIFY(page->item("addPropertyPage"));
        QCOMPARE(page->fieldText("addressField"), QStringLiteral("2 Road"));
        QCOMPARE(page->fieldText("amountField"), QStringLiteral("700"));
        QCOMPARE(addRequests(server).size(), 1);
        // The name was changed to "Flat 3" while this request was out; it still carries the value
        // read at the press.
        QCOMPARE(member(addRequests(server).first(), "property_name"), QStringLiteral("Flat 2"));

        // Nothing retries by itself (a retry would send "Flat 2" again); pressing again sends
        // the form as it is now.
        server.answerWith({200, "application/json", R"({"success":true})"});
        page->click("addButton");
        QTRY_COMPARE(addRequests(server).size(), 2);
        // The server keeps all requests since it started, so index 1 is the second press, which
        // reads the form afresh.
        QCOMPARE(member(addRequests(server).at(1), "property_name"), QStringLiteral("Flat 3"));
        QTRY_COMPARE(page->popped.value_or(QVariant()), QVariant(true));
    }

    // A reply that arrives after the user has gone back must not pop another page, show a message
    // or alter the result already delivered.
    void replyAfterBackChangesNothing()
    {
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        Navigator* navigator = page->harness->app().navigator();
        const int depth = navigator->depth();
        // A state outliving its view: the reply lands while the page is already leaving.
        AddPropertyPageState state;
        // This state is separate from the one behind the visible page, so it is attached and
        // started by hand and filled through its own methods, not through the fields.
        state.attach(page->harness->app());
        state.start();
        state.setName(QStringLiteral("Flat"));
        state.setAddress(QStringLiteral("1 Road"));
        state.amountEdited(QStringLiteral("100"), 3);
        server.answerWith({200, "application/json", R"({"success":true})", 300});
        state._addProperty();
        // Proves that the request is really under way. Otherwise the later wait for submitting to
        // end would succeed at once and the test would check nothing.
        QVERIFY(state.isSubmitting());
        // Created before going back, so a message shown at any moment from then on is counted.
        QSignalSpy shown(page->bar(), &MessageBar::shown);
        page->click("backButton");
        QCOMPARE(navigator->depth(), depth - 1);
        // The answer has been handled in full once the state is no longer submitting.
        QTRY_VERIFY(!state.isSubmitting());
        // The same depth as right after the back button: had the success reply also closed a page,
        // it would be one lower.
        QCOMPARE(navigator->depth(), depth - 1);
        QCOMPARE(shown.size(), 0);
        // The fallback "none" differs from an invalid QVariant, so this passes only if the page
        // did close and did so without a value. A page that never closed fails, as does one that
        // closed with true.
        QCOMPARE(page->popped.value_or(QVariant(QStringLiteral("none"))), QVariant());
    }

    void typesGuide()
    {
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        // One pass for each way of closing: first the button, then a click outside. The second
        // pass also shows that the guide can be opened again.
        for (const bool tapOutside : {false, true}) {
            page->click("guideButton");
            auto* content = page->harness->waitFor(QStringLiteral("guideContent"));
            QVERIFY(content);
            // Looked up as a plain QObject because a Qt Quick popup is not itself an item; only
            // its content is.
            auto* dialog =
                page->item("addPropertyPage")->findChild<QObject*>(QStringLiteral("guideDialog"));
            QVERIFY(dialog);
            QTRY_VERIFY(dialog->property("opened").toBool());
            QStringList entries;
            // Adds the text of each label in child order. A child without a text property would
            // add an empty string, so the comparison also notices stray items inside an entry.
            for (QQuickItem* entry : page->item("guideEntries")->childItems())
                for (QQuickItem* label : entry->childItems())
                    entries << label->property("text").toString();
            QCOMPARE(entries, QStringList({"🏠 House", "Single-family homes, townhouses, villas",
                                           "🏢 Apartment", "Multi-unit buildings, condos, flats",
                                           "🚗 Vehicle", "Cars, trucks, motorcycles, equipment"}));
            if (tapOutside)
                QTest::mouseClick(page->harness->window(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(4, page->harness->window()->height() - 4));
            else
                page->click("gotItButton");
            // Waits on visible and not on opened, because a popup stays visible until its closing
            // transition ends. The next pass must not start with the old dialog still on screen.
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(page->item("addPropertyPage")); // the page stays
        }
    }

    // The rows sit on both sides of the switch. One pixel more, from 767 to 768, makes the card
    // narrower, from 735 to 600, as the fixed width replaces the side margins.
    void wideLayoutFrom768_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<bool>("larger");
        QTest::newRow("narrow") << 420 << 420 - 32 << false;
        QTest::newRow("just below") << 767 << 767 - 32 << false;
        QTest::newRow("at 768") << 768 << 600 << true;
        QTest::newRow("wide") << 1280 << 600 << true;
    }

    void wideLayoutFrom768()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, cardWidth);
        QFETCH(bool, larger);
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        page->harness->window()->resize(windowWidth, 860);
        // Resizing takes effect later, so wait for the page to have the new width before measuring
        // anything inside it.
        QTRY_COMPARE(qRound(page->item("addPropertyPage")->width()), windowWidth);
        auto* card = page->item("formCard");
        QCOMPARE(qRound(card->width()), cardWidth);
        const QPointF left = card->mapToScene(QPointF(0, 0));
        // Twice the left margin plus the card equals the window only when both margins match. At
        // 1280 the card starts at 340, and 680 + 600 = 1280.
        QCOMPARE(qRound(left.x() * 2 + card->width()), windowWidth); // centred
        const int textSize = page->input("nameField")->property("font").value<QFont>().pixelSize();
        // Exactly 16 pixels counts as the normal size; the wide layout has to go above it.
        QCOMPARE(textSize > 16, larger);
    }

    // Screen readers find each control by the label a person sees (names follow the type).
    void controlsCarryTheirLabels()
    {
        ScriptedHttpServer server;
        auto page = openScripted(server);
        QVERIFY(page);
        // Done first so that the names expected below are the vehicle ones, which shows that
        // accessible names change together with the labels.
        page->click("typeTileVehicle");
        const auto name = [&](QQuickItem* item) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
            return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
        };
        // For text fields the inner input is asked, not the field around it, since the input is
        // what takes the focus.
        const QList<std::pair<QQuickItem*, QString>> expected{
            {page->input("nameField"), "Vehicle Name"},
            {page->input("addressField"), "Vehicle Description"},
            {page->item("periodBox"), "Renewal Period"},
            {page->input("amountField"), "Renewal Amount"},
            {page->item("typeTileHouse"), "House"},
            {page->item("typeTileVehicle"), "Vehicle"},
            {page->item("addButton"), "Add Property"},
            {page->item("guideButton"), "Property Types Guide"},
        };
        for (const auto& [item, label] : expected) {
            QVERIFY2(item, qPrintable(label));
            QCOMPARE(name(item), label);
        }
        // The selected tile must be reported as checked and an unselected one as not, so the
        // choice can be told without seeing the highlight.
        QAccessibleInterface* tile =
            QAccessible::queryAccessibleInterface(page->item("typeTileVehicle"));
        QVERIFY(tile->state().checked);
        QVERIFY(
            !QAccessible::queryAccessibleInterface(page->item("typeTileHouse"))->state().checked);
    }
};

// Creates the Qt application the tests run in and starts them. The class with Q_OBJECT is defined
// in this source file, so the moc output has to be included after it.
QTEST_MAIN(AddPropertyPageTest)
#include "tst_add_property_page.moc"
