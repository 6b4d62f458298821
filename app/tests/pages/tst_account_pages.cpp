/*
 * Drives the sign-up, account-created and update account pages by clicking and typing, then checks
 * what the user sees, what is sent and what is kept. Each test builds its own AppHarness, which
 * runs the program against one of two servers. The real server process, started once and shared,
 * proves full round trips; a scripted server gives chosen answers and records requests, so tests
 * can count them and compare their bytes. Since pages and replies arrive asynchronously, tests
 * wait for an object or a message before checking what must follow from it.
 */
#include "app_harness.h"
#include "log_watcher.h"
#include "pages/screens.h"
#include "recorded_notifications.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "theme/palette_blend.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

// Sign-up, the account-created screen and the update account page, driven through their
// controls against the real server and the test session's recording notification service.
class AccountPagesTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // The real server keeps its accounts for the whole run, so each sign-up needs an address that
    // no earlier test has used.
    int m_accounts = 0;

    QString newAddress() { return QStringLiteral("newcomer%1@example.com").arg(++m_accounts); }

    // Onboarding, login page, sign-up page: the way a newcomer gets there.
    static void openSignup(AppHarness& harness)
    {
        harness.click(harness.waitFor(QStringLiteral("skipButton")));
        harness.click(harness.waitFor(QStringLiteral("signupLink")));
        // A failed QVERIFY returns only from this helper. The test is marked as failed, but its
        // caller carries on with the next step.
        QVERIFY(harness.waitFor(QStringLiteral("signupPage")));
    }

    // Looks the fields up without waiting, so the sign-up page must already be showing.
    static void fill(AppHarness& harness, const QString& name, const QString& email,
                     const QString& password, const QString& confirmation)
    {
        harness.type(harness.find(QStringLiteral("nameField")), name);
        harness.type(harness.find(QStringLiteral("emailField")), email);
        harness.type(harness.find(QStringLiteral("passwordField")), password);
        harness.type(harness.find(QStringLiteral("confirmationField")), confirmation);
    }

    static QString text(AppHarness& harness, const char* objectName)
    {
        QQuickItem* item = harness.find(QLatin1String(objectName));
        // A missing item turns into a readable mismatch in the caller's comparison instead of a
        // null access.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    static QList<QByteArray> bodiesOf(const ScriptedHttpServer& server, const char* action)
    {
        QList<QByteArray> bodies;
        // Compares raw bytes, so it relies on the program sending compact JSON with no blanks
        // around the colon. Filtering by action keeps requests from other pages, such as the home
        // page's get_properties, out of the count.
        const QByteArray needle = QByteArray("\"action\":\"") + action + '"';
        for (const auto& request : server.requests())
            if (request.body.contains(needle))
                bodies << request.body;
        return bodies;
    }

    // A completed sign-up through the page: the account-created screen is showing.
    void signUpThroughThePage(AppHarness& harness, const QString& email)
    {
        openSignup(harness);
        // The name and address carry outer blanks so that callers can check they are trimmed,
        // while the password has an inner blank that must survive.
        fill(harness, QStringLiteral("  Nia Newcomer "), QStringLiteral(" ") + email,
             QStringLiteral("first pass"), QStringLiteral("first pass"));
        harness.click(harness.find(QStringLiteral("createAccountButton")));
        // The longer wait leaves the real server time for the sign-up and the login that follows
        // it.
        QVERIFY(harness.waitFor(QStringLiteral("accountCreatedScreen"), 20'000));
    }

private slots:
    void initTestCase()
    {
        // start() returns an error text, empty on success. When this check fails, Qt Test runs
        // none of the test functions, so they don't each fail for the same reason.
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void signupRulesRefuseWithoutARequest_data()
    {
        QTest::addColumn<QStringList>("typed"); // name, e-mail, password, confirmation
        // One entry per field, in the order name, e-mail, password, confirmation; an empty entry
        // means that the field shows no error.
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty")
            << QStringList{"", "", "", ""}
            << QStringList{"Name is required", "Email is required",
                           "Password must be at least 6 characters", "Please confirm your password"}
            << "";
        QTest::newRow("no @, five characters")
            << QStringList{"N", "nia.example.com", "12345", "12345"}
            << QStringList{"", "Enter a valid email", "Password must be at least 6 characters", ""}
            << "";
        // Each field passes its own rule: the name is not empty, the address contains an @, and
        // the password is six characters with its blanks counted. Only the comparison of the two
        // passwords fails, and that is reported in the message bar and not at a field.
        QTest::newRow("blanks count, trailing blank differs")
            << QStringList{" ", " @ ", "  1234", "  1234 "} << QStringList{"", "", "", ""}
            << "Passwords do not match";
    }
    void signupRulesRefuseWithoutARequest()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, errors);
        QFETCH(QString, message);
        // A scripted server is used because it can show that nothing was sent.
        ScriptedHttpServer server;
        AppHarness harness({server.root(), {}, {}});
        openSignup(harness);
        fill(harness, typed[0], typed[1], typed[2], typed[3]);
        harness.click(harness.find(QStringLiteral("createAccountButton")));
        const QStringList fields{"nameField", "emailField", "passwordField", "confirmationField"};
        for (int i = 0; i < fields.size(); ++i)
            QTRY_COMPARE(AppHarness::fieldError(harness.find(fields[i])), errors[i]);
        // The field errors have been waited for by now, so the refusal is complete and the message
        // bar can be checked at once.
        QCOMPARE(harness.app().messageBar()->isVisible(), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(harness.app().messageBar()->text(), message);
        QVERIFY(server.requests().isEmpty());
    }

    void enterSendsOnceAndAFailureKeepsTheFields()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer refused{
            409, "application/json",
            R"({"success":false,"message":"An account with this e-mail address already exists."})"};
        // Holds the request open long enough to see the busy indicator and to press Enter a second
        // time while it is still running.
        refused.delayMs = 300;
        server.answerWith(refused);
        AppHarness harness({server.root(), {}, {}});
        openSignup(harness);
        fill(harness, QStringLiteral(" Nia "), QStringLiteral(" nia@example.com "),
             QStringLiteral("pass word "), QStringLiteral("pass word "));
        QQuickItem* confirmation = harness.find(QStringLiteral("confirmationField"));
        // Enter in the last field submits the form, just like the button.
        harness.pressEnter(confirmation);
        QTRY_VERIFY(harness.find(QStringLiteral("signupBusy")));
        harness.pressEnter(confirmation); // while busy: no second request
        // The program shows its own fixed text here, not the message in the server's reply.
        QTRY_COMPARE(harness.app().messageBar()->text(),
                     QStringLiteral("Failed to create account. Email may already exist."));
        QCOMPARE(server.requests().size(), 1);
        // Compared byte for byte, key order included. Address and name go out trimmed, but the
        // password keeps its trailing blank, since blanks are part of a password.
        QCOMPARE(server.requests().first().body,
                 QByteArray(R"({"action":"signup","email":"nia@example.com",)"
                            R"("password":"pass word ","name":"Nia"})"));
        QTRY_VERIFY(harness.find(QStringLiteral("createAccountButton")));
        // Trimming applies only to what is sent; the fields keep exactly what was typed, so the
        // user can correct it and try again.
        QCOMPARE(text(harness, "emailField"), QStringLiteral(" nia@example.com "));
        QCOMPARE(text(harness, "passwordField"), QStringLiteral("pass word "));
        QVERIFY(!harness.app().auth()->signedIn());
    }

    void eyeButtonsShowAndHideTheirOwnField()
    {
        ScriptedHttpServer server;
        AppHarness harness({server.root(), {}, {}});
        openSignup(harness);
        // The echo mode belongs to the text input inside the field, which the field exposes
        // through its input property.
        auto echo = [&](const char* field) {
            return harness.find(QLatin1String(field))
                ->property("input")
                .value<QQuickItem*>()
                ->property("echoMode")
                .toInt();
        };
        constexpr int kNormal = 0, kPassword = 2; // TextInput.EchoMode
        QCOMPARE(echo("passwordField"), kPassword);
        QQuickItem* eye = harness.find(QStringLiteral("passwordEye"));
        harness.click(eye);
        QTRY_COMPARE(echo("passwordField"), kNormal);
        // The first eye must leave the other field hidden, which would fail if both shared one
        // state.
        QCOMPARE(echo("confirmationField"), kPassword);
        harness.click(harness.find(QStringLiteral("confirmationEye")));
        QTRY_COMPARE(echo("confirmationField"), kNormal);
        // Pressing the same eye again hides the text, so the button is a toggle.
        harness.click(eye);
        QTRY_COMPARE(echo("passwordField"), kPassword);
    }

    void loginLinkPushesALoginPageAndBackKeepsTheFields()
    {
        ScriptedHttpServer server;
        AppHarness harness({server.root(), {}, {}});
        openSignup(harness);
        fill(harness, QStringLiteral("Nia"), QStringLiteral("nia@"), QStringLiteral("abcdef"),
             QString());
        // Measured before the click, because the test is about the difference: the login page must
        // go on top of the sign-up page and not replace it. The page below then stays alive, and
        // its fields with it.
        const int depth = harness.app().navigator()->depth();
        harness.click(harness.find(QStringLiteral("loginLink")));
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        QCOMPARE(harness.app().navigator()->depth(), depth + 1);
        harness.click(harness.waitFor(QStringLiteral("loginBackButton")));
        QVERIFY(harness.waitFor(QStringLiteral("signupPage")));
        QCOMPARE(text(harness, "nameField"), QStringLiteral("Nia"));
        QCOMPARE(text(harness, "emailField"), QStringLiteral("nia@"));
        QCOMPARE(text(harness, "passwordField"), QStringLiteral("abcdef"));
        QVERIFY(server.requests().isEmpty());
    }

    void signupGreetsAndLeavesOnlyTheAccountCreatedScreen()
    {
        AppHarness harness({m_server.root(), {}, {}});
        const QString email = newAddress();
        // The recording is shared by the whole test session and only grows, so its size before the
        // sign-up marks where this test's notification will appear.
        const qsizetype seen = recorded_notifications::all().size();
        signUpThroughThePage(harness, email);
        // A depth of 1 means that onboarding and sign-up are gone from the stack, so there is no
        // way back into a finished form.
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QVERIFY(!harness.find(QStringLiteral("backButton")));
        QCOMPARE(harness.app().messageBar()->text(),
                 QStringLiteral("Account created successfully!"));
        // Logged in right after the sign-up, with the trimmed address and name.
        QCOMPARE(harness.app().auth()->currentEmailText(), email);
        QCOMPARE(harness.app().auth()->user()->name, QStringLiteral("Nia Newcomer"));

        const QJsonObject note = recorded_notifications::waitForNext(seen);
        QCOMPARE(note.value(QLatin1String("app_name")).toString(), QStringLiteral("Domivo"));
        QCOMPARE(note.value(QLatin1String("summary")).toString(),
                 QStringLiteral("Account Created Successfully!"));
        QCOMPARE(note.value(QLatin1String("body")).toString(),
                 QStringLiteral("Start by adding your first property :)"));
        // No icon file: the icon by its installed theme name.
        QCOMPARE(note.value(QLatin1String("app_icon")).toString(),
                 QStringLiteral("com.domivo.Domivo"));
        QCOMPARE(note.value(QLatin1String("actions")).toArray().size(), 0);
        const QJsonObject hints = note.value(QLatin1String("hints")).toObject();
        QCOMPARE(hints.value(QLatin1String("desktop-entry")).toString(),
                 QStringLiteral("com.domivo.Domivo"));
        QCOMPARE(hints.value(QLatin1String("urgency")).toInt(), 1);

        // It carries no payload: activating it changes nothing.
        QVERIFY(recorded_notifications::activate(uint(note.value(QLatin1String("id")).toInt()))
                    .isEmpty());
        // Finding this button after the activation also proves that the notification did not
        // navigate away from the screen.
        harness.click(harness.find(QStringLiteral("laterButton")));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QCOMPARE(harness.app().navigator()->currentPage(), QLatin1String(screens::HomePage));
    }

    // The currency list opens on the card's colour (it once had no background: the choices lay
    // over the field and the card), and the keyboard picks from it.
    void currencyListIsDrawnOnTheCardAndTakesTheKeyboard()
    {
        // The renderer of a machine without a graphics card, which the program then uses: it
        // drops the style's shadowed popup background.
        const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        // The graphics API is a setting of the whole process and must be chosen before the harness
        // creates its window.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Declared before the harness and so destroyed after it: the window is gone when the old
        // setting returns, and later tests get the usual renderer even if this one fails early.
        const auto restore = qScopeGuard([api] { QQuickWindow::setGraphicsApi(api); });
        AppHarness harness({m_server.root(), {}, {}});
        signUpThroughThePage(harness, newAddress());
        harness.click(harness.find(QStringLiteral("continueButton")));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        QQuickItem* currency = harness.find(QStringLiteral("currencyBox"));
        QVERIFY(currency);
        QCOMPARE(currency->height(), 56.0); // the fields' height
        // Focus and the Space key open the list without the mouse, so the keyboard path is tested
        // from the start.
        currency->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QQuickItem* option = nullptr;
        // The option exists only once the list has been built, so the assignment is repeated
        // inside the wait until an item is found.
        QTRY_VERIFY((option = harness.find(QStringLiteral("currencyOptionNGN"))));
        auto* popup = currency->property("popup").value<QObject*>();
        QVERIFY(popup);
        // opened turns true only after the opening transition, so the colour is not taken from a
        // half-faded popup.
        QTRY_VERIFY(popup->property("opened").toBool());
        // Beside the choice's text, at the list's edge: the card, not the page or the field.
        const QPointF inRow =
            option->mapToScene(QPointF(option->width() - 6, option->height() / 2));
        const QColor shown = harness.window()->grabWindow().pixelColor(inRow.toPoint());
        const QColor card = harness.app().palette()->colors().surfaceContainerHigh;
        // Sums the differences of the three channels. The limit allows for small rendering
        // differences: 5 per channel gives 15 and passes, 10 per channel gives 30 and fails.
        const int distance = std::abs(shown.red() - card.red()) +
                             std::abs(shown.green() - card.green()) +
                             std::abs(shown.blue() - card.blue());
        QVERIFY2(distance < 24,
                 qPrintable(shown.name() + QStringLiteral(" where the card is ") + card.name()));
        // A new account starts with USD, so one step down reaches NGN, and Return takes it.
        QTest::keyClick(harness.window(), Qt::Key_Down);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(currency->property("displayText").toString(), QStringLiteral("NGN"));
    }

    void continueLeadsToTheUpdatePageAloneAndAnUpdateToHome()
    {
        AppHarness harness({m_server.root(), {}, {}});
        const QString email = newAddress();
        signUpThroughThePage(harness, email);
        harness.click(harness.find(QStringLiteral("continueButton")));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        // The update page replaces the account-created screen instead of covering it, which is why
        // it has no back button here. Opened from the home page, it does have one.
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QVERIFY(!harness.find(QStringLiteral("backButton")));
        QCOMPARE(text(harness, "nameField"), QStringLiteral("Nia Newcomer"));
        QQuickItem* currency = harness.find(QStringLiteral("currencyBox"));
        QCOMPARE(currency->property("displayText").toString(), QStringLiteral("USD"));

        harness.type(harness.find(QStringLiteral("nameField")), QStringLiteral("Nia N."));
        // Sends the box's signal for the entry at index 1 without opening the list; picking from
        // the open list is tested separately.
        QMetaObject::invokeMethod(currency, "activated", Q_ARG(int, 1));
        QTRY_COMPARE(currency->property("displayText").toString(), QStringLiteral("NGN"));
        harness.click(harness.find(QStringLiteral("updateAccountButton")));
        QVERIFY(harness.waitFor(QStringLiteral("homePage"), 20'000));
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QTRY_COMPARE(harness.app().messageBar()->text(),
                     QStringLiteral("Account Updated successfully!"));
        // The signed-in user's record in the program has to change too, not just the copy on the
        // server.
        QCOMPARE(harness.app().auth()->user()->currency, QStringLiteral("NGN"));
        // The server keeps it: a fresh login brings the new values.
        const Json reply = m_server.call(
            QStringLiteral("auth.php"),
            Json{{"action", "login"}, {"email", email.toStdString()}, {"password", "first pass"}});
        QCOMPARE(QString::fromStdString(reply["user"]["name"].get<std::string>()),
                 QStringLiteral("Nia N."));
        QCOMPARE(QString::fromStdString(reply["user"]["currency"].get<std::string>()),
                 QStringLiteral("NGN"));
    }

    void aKnownAddressIsRefusedAndNothingIsStored()
    {
        const QString email = newAddress();
        // Registers the address directly with the server, so the page under test is the second to
        // ask for it.
        QVERIFY(m_server.signUp(email, QStringLiteral("their pass"), QStringLiteral("Them")));
        AppHarness harness({m_server.root(), {}, {}});
        openSignup(harness);
        fill(harness, QStringLiteral("Me"), email, QStringLiteral("my pass"),
             QStringLiteral("my pass"));
        harness.click(harness.find(QStringLiteral("createAccountButton")));
        QTRY_COMPARE(harness.app().messageBar()->text(),
                     QStringLiteral("Failed to create account. Email may already exist."));
        QVERIFY(harness.find(QStringLiteral("signupPage")));
        // The login address is stored only after a successful sign-up, so a refusal must leave no
        // value under this key.
        QVERIFY(!harness.preferences().value(QLatin1String(AuthService::kEmailKey)).value);
    }

    void withoutANotificationServiceSignupStillCompletes()
    {
        // Created before the harness so that it sees each line logged from the start of the
        // program.
        LogWatcher log;
        AppHarness::Options options{m_server.root(), {}, {}};
        // A service name that nobody owns makes the notification call fail, while the session's
        // recording service stays available.
        options.notificationService = QStringLiteral("org.domivo.NoNotificationsHere");
        AppHarness harness(std::move(options));
        const qsizetype recorded = recorded_notifications::all().size();
        signUpThroughThePage(harness, newAddress());
        QCOMPARE(harness.app().navigator()->depth(), 1);
        // Waits for the failure to be logged first. Without that, the unchanged count below could
        // be read before the notification was even tried.
        QTRY_VERIFY(log.contains(QStringLiteral("notification not shown: Account Created")));
        QCOMPARE(recorded_notifications::all().size(), recorded);
    }

    void updatePageOpensWithTheHeldRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        // Shown and sent currency are separate columns because they differ when the box has no
        // entry for the stored one.
        QTest::addColumn<QString>("shownCurrency");
        QTest::addColumn<QString>("sentCurrency");
        QTest::addColumn<QString>("sentEmail");
        QTest::newRow("full record")
            << R"({"name":"Ada","currency":"NGN","user_email":"ada@example.com"})"
            << "Ada"
            << "NGN"
            << "NGN"
            << "ada@example.com";
        // Missing values are replaced by defaults, and the default currency is also sent, not just
        // shown.
        QTest::newRow("no name, no currency") << R"({"user_email":"ada@example.com"})"
                                              << "Username"
                                              << "USD"
                                              << "USD"
                                              << "ada@example.com";
        // The box has no EUR entry and shows nothing, yet EUR is sent back, so saving a new name
        // does not change the account's currency.
        QTest::newRow("unknown currency is sent unchanged")
            << R"({"name":"Ada","currency":"EUR","user_email":"ada@example.com"})"
            << "Ada"
            << ""
            << "EUR"
            << "ada@example.com";
        // Without the record's own address the account is named by the login address.
        QTest::newRow("no user_email") << R"({"name":"Ada","currency":"USD"})"
                                       << "Ada"
                                       << "USD"
                                       << "USD"
                                       << "login@example.com";
    }
    void updatePageOpensWithTheHeldRecord()
    {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(QString, shownCurrency);
        QFETCH(QString, sentCurrency);
        QFETCH(QString, sentEmail);
        ScriptedHttpServer server;
        // The stored address and record start the program signed in, so it opens on the home page
        // with no login request needed.
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("login@example.com")},
                             {QStringLiteral("user_data"), record}},
                            {}});
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        // Reached by the named route, above the home page: a back control.
        QVERIFY(harness.app().navigator()->pushNamed(QStringLiteral("/update")));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        QVERIFY(harness.waitFor(QStringLiteral("backButton")));
        QCOMPARE(text(harness, "nameField"), name);
        QCOMPARE(harness.find(QStringLiteral("currencyBox"))->property("displayText").toString(),
                 shownCurrency);
        // A name of blanks passes and goes as typed.
        harness.type(harness.find(QStringLiteral("nameField")), QStringLiteral("  "));
        harness.click(harness.find(QStringLiteral("updateAccountButton")));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        // A successful update closes the page and returns to the home page below, without stacking
        // a second one.
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QTRY_COMPARE(harness.app().messageBar()->text(),
                     QStringLiteral("Account Updated successfully!"));
        // The home page sends requests to the same server, so only the update is picked out and
        // counted.
        const QList<QByteArray> sent = bodiesOf(server, "update_user");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first(), QByteArray(R"({"action":"update_user","email":")") +
                                   sentEmail.toUtf8() + "\",\"name\":\"  \",\"currency\":\"" +
                                   sentCurrency.toUtf8() + "\"}");
    }

    void updateFailureKeepsTheChoices()
    {
        ScriptedHttpServer server;
        AppHarness harness(
            {server.root(),
             {{QStringLiteral("user_email"), QStringLiteral("ada@example.com")},
              {QStringLiteral("user_data"), QStringLiteral(R"({"name":"Ada","currency":"USD"})")}},
             {}});
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        // Waits until the home page has asked for its properties before the refusal is scripted;
        // otherwise that request could receive the refusal meant for the update.
        QTRY_VERIFY(!bodiesOf(server, "get_properties").isEmpty());
        server.answerWith(
            {403, "application/json",
             R"({"success":false,"message":"You can only change your own account."})"});
        harness.app().navigator()->pushNamed(QStringLiteral("/update"));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        harness.click(harness.find(QStringLiteral("updateAccountButton")));
        QTRY_VERIFY(harness.find(QStringLiteral("updateAccountButton")));
        QTRY_COMPARE(harness.app().messageBar()->text(),
                     QStringLiteral("Failed to update account. Something went wrong somewhere."));
        QCOMPARE(text(harness, "nameField"), QStringLiteral("Ada"));
        QCOMPARE(harness.find(QStringLiteral("currencyBox"))->property("displayText").toString(),
                 QStringLiteral("USD"));
        // Clears the name to reach the local rule: an empty name is refused, while one made of
        // blanks passes.
        harness.type(harness.find(QStringLiteral("nameField")), QString());
        harness.click(harness.find(QStringLiteral("updateAccountButton")));
        QTRY_COMPARE(AppHarness::fieldError(harness.find(QStringLiteral("nameField"))),
                     QStringLiteral("Name is required"));
        // Still one request, the one that the server refused. The empty name was stopped before
        // anything was sent.
        QCOMPARE(bodiesOf(server, "update_user").size(), 1);
        // The update page is still open above the home page after both failures.
        QCOMPARE(harness.app().navigator()->depth(), 2);
        // The held record changes only when the server accepts, so the old name remains.
        QCOMPARE(harness.app().auth()->user()->name, QStringLiteral("Ada"));
    }
};

QTEST_MAIN(AccountPagesTest)
#include "tst_account_pages.moc"
