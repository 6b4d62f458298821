/*
 * Drives the onboarding and login pages through their on-screen controls, found by object name in
 * an AppHarness, and checks what the window, navigator, message bar, keyring and stored
 * preferences hold afterwards. Each test builds its own harness, so no page state passes between
 * tests. They share one server process, started in initTestCase with a single signed-up account
 * that the sign-in tests reuse. Tests that must see the exact requests, or that none was sent, put
 * a scripted server in its place. Results that arrive through the event loop are polled for with
 * waitFor or the QTRY macros, never read straight after the action.
 */
#include "app_harness.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A keyring that still reads the secret an earlier run left but can no longer write or remove
// one (a read-only collection): every refresh login succeeds, and every attempt to remember it
// fails.
class ReadOnlyCredentialStore final : public CredentialStore
{
public:
    // Set this before the store is moved into the harness; write() never changes it, so reads
    // return the same text for the whole run.
    QString secret;
    // The key is ignored: whatever name is asked for gets `secret`, with the second field left
    // empty where write() and remove() put their error text.
    void read(const QString&, QObject* context, Callback done) override
    {
        answer(context, done, {secret, {}});
    }
    void write(const QString&, const QString&, QObject* context, Callback done) override
    {
        answer(context, done, {std::nullopt, QStringLiteral("the collection is read-only")});
    }
    void remove(const QString&, QObject* context, Callback done) override
    {
        answer(context, done, {std::nullopt, QStringLiteral("the collection is read-only")});
    }

private:
    // Answers from the event loop a millisecond later and never inside the call, which is the
    // order a real keyring gives. With `context` as the timer's receiver, the callback is dropped
    // if that object dies first. `done` and `result` are copied into the lambda because the
    // caller's own are gone by the time it runs.
    static void answer(QObject* context, const Callback& done, Result result)
    {
        QTimer::singleShot(1, context, [done, result] { done(result); });
    }
};

} // namespace

// The login page and the onboarding page, driven through their controls.
class LoginOnboardingTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    QString m_email = QStringLiteral("landlord@example.com");
    // The trailing space belongs to the password. A login page that trimmed it would send
    // something other than what was signed up.
    QString m_password = QStringLiteral("pa55 word ");

    // Onboarding first, then its Skip: the login page on top.
    static QQuickItem* openLogin(AppHarness& harness)
    {
        // Skip is waited for because the harness may have been built only a moment earlier.
        harness.click(harness.waitFor(QStringLiteral("skipButton")));
        return harness.waitFor(QStringLiteral("loginPage"));
    }

private slots:
    void initTestCase()
    {
        // start() reports through its text: empty means the server is up. A failure here makes Qt
        // Test skip the other tests, so none of them runs without a server.
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Lena Landlord")));
    }

    // The page the pager has come to rest on: no "Next" animation running, no swipe moving.
    static int settledPage(AppHarness& harness)
    {
        QQuickItem* page = harness.find(QStringLiteral("onboardingPage"));
        auto* pager = harness.find(QStringLiteral("pager"));
        auto* animation = page->findChild<QObject*>(QStringLiteral("nextAnimation"));
        auto* view = pager->property("contentItem").value<QQuickItem*>();
        // -2 says the pager's parts were not found and -1 that it is still moving. Neither is a
        // page index, so a QTRY_COMPARE on this result keeps polling until the pager rests on the
        // expected page.
        if (!animation || !view)
            return -2;
        // Both flags are needed, since the "Next" animation and a swipe are reported by different
        // objects.
        const bool moving =
            animation->property("running").toBool() || view->property("moving").toBool();
        return moving ? -1 : pager->property("currentIndex").toInt();
    }

    void onboardingNextMovesOnePage_data()
    {
        // Four rows: each of the two widths with each of the two ways to press the button.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("360, mouse") << 360 << false;
        QTest::newRow("360, Space") << 360 << true;
        QTest::newRow("1280, mouse") << 1280 << false;
        QTest::newRow("1280, Space") << 1280 << true;
    }
    void onboardingNextMovesOnePage()
    {
        QFETCH(int, width);
        QFETCH(bool, keyboard);
        AppHarness harness({});
        harness.window()->setWidth(width);
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        // The button is looked up anew for each press. A QVERIFY in here leaves only the lambda,
        // so a missing button also shows in the settledPage() check after the call, because the
        // page has not moved.
        const auto pressNext = [&] {
            QQuickItem* next = harness.find(QStringLiteral("nextButton"));
            QVERIFY(next);
            if (keyboard) {
                // Space goes to whichever item has focus, so the button must have it first. The
                // Tab reason makes this count as focus reached by keyboard.
                next->forceActiveFocus(Qt::TabFocusReason);
                QTest::keyClick(harness.window(), Qt::Key_Space);
            } else {
                harness.click(next);
            }
        };
        // Waiting for rest before the first press keeps it from landing while the pager is still
        // being set up.
        QTRY_COMPARE(settledPage(harness), 0);
        pressNext();
        QTRY_COMPARE(settledPage(harness), 1);
        QVERIFY(harness.find(QStringLiteral("nextButton")));
        pressNext();
        QTRY_COMPARE(settledPage(harness), 2);
        QVERIFY(harness.find(QStringLiteral("getStartedButton")));
        QVERIFY(!harness.find(QStringLiteral("nextButton")));
        // "Get started" has taken the place of "Next" by now. No login page and a depth of 1 show
        // that the second press did not act on it as well.
        QVERIFY(!harness.find(QStringLiteral("loginPage")));
        QCOMPARE(harness.app().navigator()->depth(), 1);
    }

    void onboardingPagesAndButtons()
    {
        AppHarness harness({});
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        QVERIFY(harness.find(QStringLiteral("nextButton")));
        QVERIFY(!harness.find(QStringLiteral("getStartedButton")));
        auto* pager = harness.find(QStringLiteral("pager"));
        // Setting the index directly leaves the "Next" animation out, so this test depends only on
        // how the buttons follow the current page.
        pager->setProperty("currentIndex", 2);
        QTRY_VERIFY(harness.find(QStringLiteral("getStartedButton")));
        QVERIFY(!harness.find(QStringLiteral("nextButton")));
        QVERIFY(harness.find(QStringLiteral("skipButton"))); // Skip stays on the last page
        // Back to page 1: "Next" again.
        pager->setProperty("currentIndex", 1);
        QTRY_VERIFY(harness.find(QStringLiteral("nextButton")));
        QVERIFY(!harness.find(QStringLiteral("getStartedButton")));
        pager->setProperty("currentIndex", 2);
        harness.click(harness.waitFor(QStringLiteral("getStartedButton")));
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        QCOMPARE(harness.app().navigator()->depth(), 2); // onboarding stays beneath
    }

    // Tab shows where the focus is; a click does not.
    void keyboardFocusIsShown()
    {
        AppHarness harness({});
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        QVERIFY(!harness.find(QStringLiteral("focusRing")));
        // Tab walks the controls; the one reached shows the ring.
        QQuickItem* ring = nullptr;
        // Stops at the first Tab that brings up a ring and gives up after six, so a page without
        // one fails instead of looping.
        for (int i = 0; i < 6 && !ring; ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            ring = harness.find(QStringLiteral("focusRing"));
        }
        QVERIFY(ring);
        QVERIFY(ring->parentItem());
        // A ring of zero size would still be found by name but draw nothing.
        QVERIFY(ring->width() > 0 && ring->height() > 0);
    }

    void emptyFieldsAreRefusedWithoutARequest()
    {
        ScriptedHttpServer server;
        AppHarness harness({server.root(), {}, {}});
        openLogin(harness);
        harness.click(harness.find(QStringLiteral("loginButton")));
        // Only the email error is polled for. The password error is compared at once afterwards,
        // so one submit has to mark both fields.
        QTRY_COMPARE(AppHarness::fieldError(harness.find(QStringLiteral("emailField"))),
                     QStringLiteral("Email is required"));
        QCOMPARE(AppHarness::fieldError(harness.find(QStringLiteral("passwordField"))),
                 QStringLiteral("Password is required"));
        // Sending would have put the busy indicator in the button's place at once.
        QVERIFY(harness.find(QStringLiteral("loginButton")));
        QVERIFY(server.requests().isEmpty());
    }

    // A failed submit puts the caret in the first field in error with its label raised above
    // the hint, every time (the label once stayed full size over the hint).
    void fieldInErrorRaisesItsLabel()
    {
        ScriptedHttpServer server;
        AppHarness harness({server.root(), {}, {}});
        openLogin(harness);
        QQuickItem* email = harness.find(QStringLiteral("emailField"));
        QQuickItem* input = email->property("input").value<QQuickItem*>();
        QQuickItem* label = email->findChild<QQuickItem*>(QStringLiteral("fieldLabel"));
        QVERIFY(input && label);
        for (int attempt = 0; attempt < 3; ++attempt) {
            harness.click(harness.find(QStringLiteral("loginButton")));
            QTRY_VERIFY(input->hasActiveFocus());
            QVERIFY(!AppHarness::fieldError(email).isEmpty());
            // Raised: small, near the top of the frame, clear of the hint in the middle.
            QTRY_COMPARE(label->scale(), 0.75);
            QTRY_COMPARE(label->y(), 6.0);
            // height() does not include the scale, so the drawn height is multiplied out. A label
            // 20 high ends at 6 + 20 * 0.75 = 21, which must lie above the middle of the field.
            QVERIFY(label->y() + label->height() * label->scale() < email->height() / 2);
        }
    }

    void addressIsTrimmedPasswordIsNot()
    {
        ScriptedHttpServer server;
        // The refusal comes with status 200, so it can be recognised only by `success` in the
        // body.
        server.answerWith({200, "application/json",
                           R"({"success":false,"message":"Invalid email or password"})"});
        AppHarness harness({server.root(), {}, {}});
        openLogin(harness);
        harness.type(harness.find(QStringLiteral("emailField")), QStringLiteral("  a@b.co "));
        harness.type(harness.find(QStringLiteral("passwordField")), QStringLiteral("pw "));
        harness.pressEnter(harness.find(QStringLiteral("passwordField")));
        QTRY_COMPARE(server.requests().size(), 1);
        // Compares the raw bytes, so the order of the keys counts as well as the values: the
        // address has lost its spaces and the password has kept its own.
        QCOMPARE(server.requests().first().body,
                 QByteArray(R"({"action":"login","email":"a@b.co","password":"pw "})"));
        // Refused: the server's message, the button back, the fields as typed.
        QTRY_COMPARE(harness.app().messageBar()->text(),
                     QStringLiteral("Invalid email or password"));
        QTRY_VERIFY(harness.find(QStringLiteral("loginButton")));
        // Trimming applies to what is sent, not to what the field shows.
        QCOMPARE(harness.find(QStringLiteral("emailField"))->property("text").toString(),
                 QStringLiteral("  a@b.co "));
        // Enter sent it once: a second Enter now makes exactly the second request, answered like
        // the first.
        QSignalSpy bars(harness.app().messageBar(), &MessageBar::shown);
        // The spy was created after the first refusal had been shown, so it counts only the
        // second. Once that bar appears the second answer is in, and a request sent twice would
        // bring the total to 3 rather than 2.
        harness.pressEnter(harness.find(QStringLiteral("passwordField")));
        QTRY_COMPARE(bars.size(), 1);
        QCOMPARE(server.requests().size(), 2);
    }

    void unreachableServerShowsTheNetworkError()
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Closing the listener again leaves an address on
        // which nothing accepts connections.
        probe.listen(QHostAddress::LocalHost, 0);
        const QUrl closed(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
        probe.close();
        AppHarness harness({closed, {}, {}});
        openLogin(harness);
        harness.type(harness.find(QStringLiteral("emailField")), m_email);
        harness.type(harness.find(QStringLiteral("passwordField")), m_password);
        harness.click(harness.find(QStringLiteral("loginButton")));
        // Only the prefix is fixed; the words after it depend on the error the network layer
        // reports.
        QTRY_VERIFY(
            harness.app().messageBar()->text().startsWith(QLatin1String("Network error: ")));
        QTRY_VERIFY(harness.find(QStringLiteral("loginButton")));
        QVERIFY(!harness.preferences().value(QLatin1String(AuthService::kEmailKey)).value);
    }

    void successfulLoginLeavesOnlyTheHomePage()
    {
        AppHarness harness({m_server.root(), {}, {}});
        openLogin(harness);
        harness.type(harness.find(QStringLiteral("emailField")), m_email);
        harness.type(harness.find(QStringLiteral("passwordField")), m_password);
        harness.click(harness.find(QStringLiteral("loginButton")));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        // Onboarding and login were both on the stack, so a depth of 1 means both were removed and
        // there is nothing to go back to.
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QVERIFY(!harness.find(QStringLiteral("backButton")));
        QCOMPARE(harness.preferences().textValue(QLatin1String(AuthService::kEmailKey)).value,
                 QVariant(m_email));
    }

    void withoutAKeyringTheLoginWorksForThisRun()
    {
        AppHarness harness({m_server.root(), {}, std::make_unique<FailingCredentialStore>()});
        openLogin(harness);
        harness.type(harness.find(QStringLiteral("emailField")), m_email);
        harness.type(harness.find(QStringLiteral("passwordField")), m_password);
        harness.click(harness.find(QStringLiteral("loginButton")));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        // Polled for because the home page can appear before the keyring has answered.
        QTRY_VERIFY(
            harness.app().messageBar()->text().contains(QLatin1String("could not be remembered")));
        QCOMPARE(harness.app().messageBar()->kind(), MessageBar::Kind::Failure);
        // The address is not stored when the password could not be, so the next start does not
        // find half a login.
        QVERIFY(!harness.preferences().value(QLatin1String(AuthService::kEmailKey)).value);
    }

    // The bar that says the login could not be remembered shows once per sign-in, not again
    // at every refresh login of the home page, where it would hide every other message.
    void aLoginNotRememberedIsSaidOncePerSignIn()
    {
        auto store = std::make_unique<ReadOnlyCredentialStore>();
        // The password goes through Json's dump() so that it is quoted and escaped properly; the
        // result here is {"password":"pa55 word "}.
        store->secret = QStringLiteral(R"({"password":%1})")
                            .arg(QString::fromStdString(Json(m_password.toStdString()).dump()));
        AppHarness harness({m_server.root(), {}, std::move(store)});
        QSignalSpy shown(harness.app().messageBar(), &MessageBar::shown);
        // Counts the bars shown so far whose text, the signal's first argument, has the phrase.
        // The spy is never cleared, so the number is a running total: 1 after the first sign-in
        // and 2 after the second.
        const auto notRemembered = [&] {
            int n = 0;
            for (const QList<QVariant>& args : std::as_const(shown))
                n += args.first().toString().contains(QLatin1String("could not be remembered"));
            return n;
        };
        const auto logIn = [&] {
            harness.type(harness.waitFor(QStringLiteral("emailField")), m_email);
            harness.type(harness.find(QStringLiteral("passwordField")), m_password);
            harness.click(harness.find(QStringLiteral("loginButton")));
            return harness.waitFor(QStringLiteral("homePage")) != nullptr;
        };
        openLogin(harness);
        QVERIFY(logIn());
        QTRY_COMPARE(notRemembered(), 1);

        // The home page's own refresh login at its load, then two reloads: each logs in again.
        QSignalSpy requests(harness.app().network(), &QNetworkAccessManager::finished);
        for (int i = 0; i < 2; ++i) {
            // The count is taken before the key press. Two more finished replies then mean that
            // both the login and the list of this reload are through, so the next F5 does not
            // overlap it.
            const auto before = requests.size();
            QTest::keyClick(harness.window(), Qt::Key_F5);
            QTRY_VERIFY_WITH_TIMEOUT(requests.size() >= before + 2, 10'000); // login, list
        }
        // The store answers a millisecond after it is asked, so a wrongly repeated bar would come
        // after the last network reply. Without this wait the check below could pass too early.
        QTest::qWait(100); // the keyring's late answer
        QCOMPARE(notRemembered(), 1);

        // A new sign-in is told again.
        harness.app().auth()->logout();
        // Replaces the whole stack, so the email field that logIn() waits for is on a fresh login
        // page.
        harness.app().navigator()->replaceAll(QStringLiteral("LoginPage"));
        QVERIFY(logIn());
        QTRY_COMPARE(notRemembered(), 2);
    }

    void signupLinkAndSupportLink()
    {
        AppHarness harness({m_server.root(), {}, {}});
        openLogin(harness);
        harness.click(harness.find(QStringLiteral("supportLink")));
        // value(0) gives an empty URL when nothing was opened, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(harness.urls().opened.value(0),
                 m_server.root().resolved(QUrl(QStringLiteral("domivo/contact.html"))));
        harness.click(harness.find(QStringLiteral("signupLink")));
        QVERIFY(harness.waitFor(QStringLiteral("signupPage")));
        // Onboarding, login and signup are stacked, which makes three.
        QCOMPARE(harness.app().navigator()->depth(), 3);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(LoginOnboardingTest)
#include "tst_login_onboarding.moc"
