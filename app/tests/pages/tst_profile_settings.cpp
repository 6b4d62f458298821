/*
 * Runs a Qt Test suite that clicks through the account pages and checks labels, stored
 * preferences, opened addresses and navigation depth. One server process and one account, set up
 * in initTestCase, serve the tests that sign in, while each test builds its own AppHarness. The
 * usual path is signIn, which ends on the home page, then openProfile or openSettings, which
 * passes through the profile page. Two tests use a scripted server instead, because they look at
 * the requests that were sent. The account outlives the tests: the property added by the first one
 * stays, so a later test can't expect an empty list.
 */
#include "app_harness.h"
#include "log_watcher.h"
#include "pages/account/about_box.h"
#include "pages/screens.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "theme/dark_theme.h"
#include "theme/palette_blend.h"
#include "theme/theme_provider.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

// The profile page, the settings page and the about box, driven through their controls against
// the real server.
class ProfileSettingsTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    const QString m_email = QStringLiteral("profile@example.com");
    const QString m_password = QStringLiteral("profile pass");
    // Comes from a direct log-in in initTestCase, apart from the app's own sign-in, and lets a
    // test change the account on the server without the app knowing.
    QString m_token;

    // Leaves the harness on the home page, where openProfile finds its button. A failed check
    // inside this helper marks the test as failed but returns from the helper alone, so the
    // calling test carries on; the same holds for openProfile and openSettings.
    static void signIn(AppHarness& harness, const QString& email, const QString& password)
    {
        // Stays empty until the callback runs, so the wait ends on a refused log-in as well as on
        // a good one. After 20 seconds without an answer the comparison below gets an empty
        // string. Being declared before context, it is also destroyed after it.
        std::optional<QString> result;
        QObject context;
        harness.app().auth()->login(email, password, &context,
                                    [&](const LoginResult& r) { result = r.message; });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 20'000);
        QCOMPARE(result.value_or(QString()), QLatin1String(AuthService::kSuccessText));
        harness.app().navigator()->replaceAll(QStringLiteral("HomePage"));
    }

    // Needs a page with the profile button on show, or about to appear, such as the home page.
    static void openProfile(AppHarness& harness)
    {
        harness.click(harness.waitFor(QStringLiteral("profileButton")));
        QVERIFY(harness.waitFor(QStringLiteral("profilePage")));
    }

    static void openSettings(AppHarness& harness)
    {
        openProfile(harness);
        harness.click(harness.waitFor(QStringLiteral("settingsButton")));
        QVERIFY(harness.waitFor(QStringLiteral("settingsPage")));
    }

    // An absent item gives a marker text instead of a crash, so a failed comparison tells a
    // missing control from one with the wrong label.
    static QString text(AppHarness& harness, const char* objectName)
    {
        QQuickItem* item = harness.find(QLatin1String(objectName));
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // The control itself, scrolled into view the way a keyboard user brings it there.
    static QQuickItem* focused(AppHarness& harness, const char* objectName)
    {
        // Null when no item has the name; otherwise the item is returned even if the wait below
        // runs out.
        QQuickItem* item = harness.find(QLatin1String(objectName));
        if (item) {
            item->forceActiveFocus();
            (void)QTest::qWaitFor([&] {
                // Tests the centre, since that is the point a click aims at, and its height alone.
                // In a window 600 high, a row 40 high whose top is at 700 has its centre at 720,
                // so the wait goes on; scrolled to 500, the centre is at 520 and the wait ends.
                const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                return p.y() > 0 && p.y() < harness.window()->height();
            });
        }
        return item;
    }
    // The entry must exist, so the settings page has to be open before this is called.
    static bool switchOn(AppHarness& harness, const char* entry)
    {
        return harness.find(QLatin1String(entry))->property("on").toBool();
    }

    // Matches the action as compact JSON text in the request body, so a space after the colon
    // would make the count 0. Requests for other actions are left out.
    static int propertyRequests(const ScriptedHttpServer& server)
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.body.contains(R"("action":"get_properties")") ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        // start() reports through its text: empty means the server runs, anything else is the
        // reason, printed on failure. When a check in this function fails, Qt Test runs none of
        // the tests.
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Pat Profile")));
        m_token = m_server.logIn(m_email, m_password);
        QVERIFY(!m_token.isEmpty());
    }

    // Opens the page twice with a property added on the server in between. The app isn't told of
    // the addition, so the second count can be right only if opening the page asks the server
    // again.
    void profileCountsTheAccountsProperties()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openProfile(harness);
        QTRY_COMPARE(text(harness, "propertyCount"), QStringLiteral("0 Properties"));
        // The header shows the name in capitals: the account was signed up as "Pat Profile".
        QCOMPARE(text(harness, "profileName"), QStringLiteral("PAT PROFILE"));
        QCOMPARE(harness.find(QStringLiteral("emailRow"))->property("title").toString(), m_email);
        harness.click(harness.find(QStringLiteral("backButton")));

        const Json added = m_server.call(QStringLiteral("properties.php"),
                                         Json{{"action", "add_property"},
                                              {"user_email", m_email.toStdString()},
                                              {"property_type", "House"},
                                              {"property_name", "Only One"},
                                              {"renewal_period", "Monthly"},
                                              {"renewal_amount", 700},
                                              {"address", "1 Single Street"}},
                                         m_token);
        // A reply with no "success" key counts as a failure, and the whole reply is printed.
        QVERIFY2(added.value("success", false), added.dump().c_str());
        openProfile(harness);
        // The label keeps the plural for one property.
        QTRY_COMPARE(text(harness, "propertyCount"), QStringLiteral("1 Properties"));
    }

    // Each row gives a stored user record and the three texts expected from it. The header is the
    // name row in capitals.
    void profileRowsFollowTheLoginState_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("nameRow");
        QTest::addColumn<QString>("chip");
        QTest::newRow("name and NGN") << R"({"name":"Ada Obi","currency":"NGN"})"
                                      << "ADA OBI"
                                      << "Ada Obi"
                                      << "NGN";
        // An empty record has neither key, so the page falls back to "Username" and "USD".
        QTest::newRow("neither") << R"({})"
                                 << "USERNAME"
                                 << "Username"
                                 << "USD";
    }
    void profileRowsFollowTheLoginState()
    {
        QFETCH(QString, record);
        QFETCH(QString, header);
        QFETCH(QString, nameRow);
        QFETCH(QString, chip);
        ScriptedHttpServer server;
        server.answerWith({200, "application/json", R"({"success":true,"properties":[]})"});
        // The stored address and record make the app start as signed in, so openProfile works here
        // without signIn.
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("ada@example.com")},
                             {QStringLiteral("user_data"), record}},
                            {}});
        openProfile(harness);
        QCOMPARE(text(harness, "profileName"), header);
        QCOMPARE(harness.find(QStringLiteral("nameRow"))->property("title").toString(), nameRow);
        QCOMPARE(harness.find(QStringLiteral("currencyChip"))->property("text").toString(), chip);
        // Read again at each redraw: an update of the held record shows at once.
        std::optional<bool> updated;
        // The wait below shows that the update was answered, not that it succeeded; the
        // comparisons after it prove the new values. The currency check tells most in the
        // "neither" row, where the chip goes from USD to NGN, since the other row starts with NGN.
        QObject context;
        harness.app().auth()->update(QStringLiteral("Zed"), QStringLiteral("NGN"),
                                     QStringLiteral("ada@example.com"), &context,
                                     [&](bool ok) { updated = ok; });
        QTRY_VERIFY(updated.has_value());
        QCOMPARE(text(harness, "profileName"), QStringLiteral("ZED"));
        QCOMPARE(harness.find(QStringLiteral("currencyChip"))->property("text").toString(),
                 QStringLiteral("NGN"));

        // Settings and back: the count stays without another request.
        const int requests = propertyRequests(server);
        // Returning from settings must leave the number of property requests as it was, whatever
        // it was before. Opening the page afresh does ask again, as
        // profileCountsTheAccountsProperties shows.
        harness.click(harness.find(QStringLiteral("settingsButton")));
        QVERIFY(harness.waitFor(QStringLiteral("settingsPage")));
        harness.click(harness.find(QStringLiteral("backButton")));
        QVERIFY(harness.waitFor(QStringLiteral("profilePage")));
        QCOMPARE(propertyRequests(server), requests);
    }

    // With nothing stored the app starts on the onboarding page, which leads to no profile, so the
    // page is pushed by name. The final check covers requests of every kind, not just those for
    // properties.
    void withoutAnAddressNothingIsAsked()
    {
        ScriptedHttpServer server;
        AppHarness harness({server.root(), {}, {}});
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        harness.app().navigator()->push(QLatin1String(screens::ProfilePage), {}, nullptr, {});
        QVERIFY(harness.waitFor(QStringLiteral("profilePage")));
        QCOMPARE(harness.find(QStringLiteral("emailRow"))->property("title").toString(),
                 QStringLiteral("Not Available"));
        QCOMPARE(text(harness, "propertyCount"), QStringLiteral("0 Properties"));
        QVERIFY(server.requests().isEmpty());
    }

    void switchesPersistAcrossReopeningAndLogout()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openSettings(harness);
        // First run: notifications off, ads on, dark (nothing stored).
        QTRY_VERIFY(harness.app().theme()->isDark());
        QVERIFY(!switchOn(harness, "alertsEntry"));
        QVERIFY(switchOn(harness, "adsEntry"));
        QVERIFY(switchOn(harness, "darkModeEntry"));
        // A null value means the key was never written, so the states checked above are defaults
        // and not leftovers from an earlier run.
        QVERIFY(!harness.preferences().value(QStringLiteral("alerts")).value);

        // Both rows go through focused() because a click needs the row's centre inside the window,
        // and settings can be taller than that.
        harness.click(focused(harness, "alertsEntry"));
        harness.click(focused(harness, "adsEntry"));
        QTRY_VERIFY(switchOn(harness, "alertsEntry"));
        QVERIFY(!switchOn(harness, "adsEntry"));
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("alerts")).value, QVariant(true));
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("ads")).value, QVariant(false));
        harness.click(focused(harness, "darkModeEntry"));
        QTRY_VERIFY(!harness.app().theme()->isDark());
        // The "theme" key holds true for dark, so false here is the light choice.
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("theme")).value, QVariant(false));

        // Leaves settings and comes back within the same run, to see that the page shows the new
        // choices and not the defaults again.
        harness.click(harness.find(QStringLiteral("backButton")));
        harness.click(harness.waitFor(QStringLiteral("settingsButton")));
        QVERIFY(harness.waitFor(QStringLiteral("settingsPage")));
        QTRY_VERIFY(switchOn(harness, "alertsEntry"));
        QVERIFY(!switchOn(harness, "adsEntry"));
        QVERIFY(!switchOn(harness, "darkModeEntry"));

        // Long press: signed out, the login page alone; the three choices stay.
        auto* stack = harness.window()->findChild<QQuickItem*>(QStringLiteral("stack"));
        // The button's position is worked out once, further down. While the stack is still busy
        // with a page change that position could go stale, and the press would land beside the
        // button.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QQuickItem* logout = focused(harness, "logoutButton");
        const QPoint centre =
            logout->mapToScene(QPointF(logout->width() / 2, logout->height() / 2)).toPoint();
        // Pressed without a release: the login page has to appear while the button is still held.
        // The release comes afterwards, so that no mouse button stays down in the window.
        QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(harness.app().navigator()->depth(), 1);
        QVERIFY(!harness.find(QStringLiteral("loginBackButton")));
        QVERIFY(!harness.app().auth()->signedIn());
        // Signing out removes the stored address, which would otherwise sign the account in at the
        // next start. The checks that follow show that it leaves the other keys alone.
        QTRY_VERIFY(!harness.preferences().value(QLatin1String(AuthService::kEmailKey)).value);
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("alerts")).value, QVariant(true));
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("ads")).value, QVariant(false));
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("theme")).value, QVariant(false));
    }

    // click() presses and releases at once, the opposite of the held press in the test above.
    // Nothing may change but the message: same depth, same page, still signed in.
    void aShortPressOnlySaysHow()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openSettings(harness);
        const int depth = harness.app().navigator()->depth();
        harness.click(focused(harness, "logoutButton"));
        QTRY_COMPARE(harness.app().messageBar()->text(), QStringLiteral("Long press to log out"));
        QCOMPARE(harness.app().messageBar()->kind(), MessageBar::Kind::Plain);
        QVERIFY(harness.app().auth()->signedIn());
        QCOMPARE(harness.app().navigator()->depth(), depth);
        QVERIFY(harness.find(QStringLiteral("settingsPage")));
    }

    void entriesDoWhatTheySay()
    {
        // Declared before the harness, so it is already there when the app starts and is destroyed
        // after it.
        LogWatcher log;
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openSettings(harness);
        const int depth = harness.app().navigator()->depth();
        // Inert: nothing opens, nothing is shown.
        for (const char* inert : {"changePasswordEntry", "privacyEntry", "termsEntry"}) {
            QQuickItem* entry = focused(harness, inert);
            harness.click(entry);
        }
        // Of the three inert rows this one is disabled as well, which is why the Tab test expects
        // to pass over it but to reach the other two.
        QVERIFY(!harness.find(QStringLiteral("changePasswordEntry"))->isEnabled());
        QCOMPARE(harness.app().navigator()->depth(), depth);
        QVERIFY(harness.urls().opened.isEmpty());
        QVERIFY(!harness.app().messageBar()->isVisible());

        harness.click(focused(harness, "communityEntry"));
        harness.click(focused(harness, "supportEntry"));
        // Compares the whole list, so order and number count too: one address per click, community
        // first.
        QCOMPARE(harness.urls().opened,
                 (QList<QUrl>{harness.app().communityUrl(), harness.app().supportUrl()}));
        // From here on opening an address reports failure, as on a desktop with no program for it.
        // The page has to stay where it is and the failure has to reach the log.
        harness.urls().answer = false;
        harness.click(focused(harness, "supportEntry"));
        QVERIFY(log.contains(QStringLiteral("Could not launch ") +
                             harness.app().supportUrl().toString()));
        QVERIFY(harness.find(QStringLiteral("settingsPage")));

        // "Profile": the update account page above, with the way back.
        harness.click(focused(harness, "profileEntry"));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        harness.click(harness.waitFor(QStringLiteral("backButton")));
        QVERIFY(harness.waitFor(QStringLiteral("settingsPage")));
        QCOMPARE(harness.app().navigator()->depth(), depth);
    }

    // A desktop with no program for a link: the click says so and offers the address to copy,
    // on every screen that opens one.
    void linksWithoutAHandlerSaySoAndOfferACopy_data()
    {
        // "settings" is a marker that takes the signed-in path; the other values are page names
        // handed straight to the navigator. The flag chooses which of the app's two addresses is
        // expected.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("community");
        QTest::newRow("settings: community") << "settings"
                                             << "communityEntry" << true;
        QTest::newRow("settings: support") << "settings"
                                           << "supportEntry" << false;
        QTest::newRow("login: support") << "LoginPage"
                                        << "supportLink" << false;
        QTest::newRow("sign-up: support") << "SignupPage"
                                          << "supportLink" << false;
    }
    void linksWithoutAHandlerSaySoAndOfferACopy()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(bool, community);
        AppHarness harness({m_server.root(), {}, {}});
        if (screen == QLatin1String("settings")) {
            signIn(harness, m_email, m_password);
            openSettings(harness);
        } else {
            harness.app().navigator()->replaceAll(screen);
        }
        harness.urls().answer = false;
        // The clipboard belongs to the whole process, not to the harness. Three of the four rows
        // copy the same support address, so without clearing it a broken copy could pass on what
        // an earlier row left.
        QGuiApplication::clipboard()->clear();
        harness.click(focused(harness, qPrintable(control)));
        const QString address =
            (community ? harness.app().communityUrl() : harness.app().supportUrl()).toString();
        MessageBar* bar = harness.app().messageBar();
        QTRY_COMPARE(bar->text(), QStringLiteral("Could not open %1: no program on this computer "
                                                 "opens it.")
                                      .arg(address));
        QCOMPARE(bar->kind(), MessageBar::Kind::Failure);
        QQuickItem* copy = harness.waitFor(QStringLiteral("messageBarAction"));
        QVERIFY(copy);
        QCOMPARE(copy->property("text").toString(), QStringLiteral("Copy address"));
        harness.click(copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QCOMPARE(bar->text(), QStringLiteral("Address copied."));
        // Once the address is copied the bar no longer offers the button.
        QCOMPARE(bar->actionText(), QString());
    }

    void everyEntryIsReachableWithTabAndNamedByItsLabel()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openSettings(harness);
        QStringList reached;
        // Twenty presses are an upper bound with room for controls beyond the ten expected ones.
        // Focus may come round again, so names already seen are skipped, as are items without a
        // name. The order of the rows isn't checked.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            QQuickItem* focused = harness.window()->activeFocusItem();
            if (!focused || focused->objectName().isEmpty() ||
                reached.contains(focused->objectName()))
                continue;
            reached << focused->objectName();
            const QString label = focused->property("text").toString();
            // No interface means there is no name to compare, so the item still counts as reached.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focused);
            if (a && !label.isEmpty()) // icon-only buttons carry their own name
                QCOMPARE(a->text(QAccessible::Name), label);
        }
        for (const char* entry :
             {"profileEntry", "darkModeEntry", "alertsEntry", "adsEntry", "communityEntry",
              "supportEntry", "appInfoEntry", "privacyEntry", "termsEntry", "logoutButton"})
            QVERIFY2(reached.contains(QLatin1String(entry)), entry);
        QVERIFY(!reached.contains(QStringLiteral("changePasswordEntry")));
        // Space on a focused switch row flips it.
        QQuickItem* ads = harness.find(QStringLiteral("adsEntry"));
        const bool before = ads->property("on").toBool();
        ads->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QTRY_COMPARE(ads->property("on").toBool(), !before);
        // The key press has to store the choice as a click does, not just turn the switch on
        // screen.
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("ads")).value, QVariant(!before));
    }

    // A screen reader meets the three switches as check boxes with their state, and its toggle
    // action flips them; the other rows stay buttons.
    void switchesAreCheckBoxesForScreenReaders()
    {
        // As with a screen reader running from the start: the toolkit then gives every control
        // its own role as it is made, over a role the view asked for.
        QAccessible::setActive(true);
        // A failed check returns from the test early, so the guard is what switches accessibility
        // off again for the tests that follow. It is declared before the harness and therefore
        // runs after the harness is gone.
        const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openSettings(harness);
        for (const char* entry : {"darkModeEntry", "alertsEntry", "adsEntry"}) {
            QQuickItem* item = harness.find(QLatin1String(entry));
            QVERIFY2(item, entry);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(a, entry);
            QCOMPARE(a->role(), QAccessible::CheckBox);
            QVERIFY2(a->state().checkable, entry);
            const bool before = switchOn(harness, entry);
            // The state's flags are bit-fields, which can't bind to the references QCOMPARE takes;
            // bool() makes a plain copy.
            QCOMPARE(bool(a->state().checked), before);
            QAccessibleActionInterface* actions = a->actionInterface();
            QVERIFY2(actions, entry);
            QVERIFY2(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()),
                     qPrintable(actions->actionNames().join(u',')));
            actions->doAction(QAccessibleActionInterface::toggleAction());
            QTRY_COMPARE(switchOn(harness, entry), !before);
            // state() returns a snapshot, so it is asked for again after the action. Page and
            // screen reader must agree on the new value.
            QCOMPARE(bool(QAccessible::queryAccessibleInterface(item)->state().checked), !before);
        }
        QAccessibleInterface* community =
            QAccessible::queryAccessibleInterface(harness.find(QStringLiteral("communityEntry")));
        QVERIFY(community);
        QCOMPARE(community->role(), QAccessible::Button);
        QVERIFY(!community->state().checkable);
    }

    // In the dark theme the about box darkens the page behind it; a light overlay turned the
    // dark page grey.
    void aboutBoxDimsTheDarkPageDarker()
    {
        AppHarness harness({m_server.root(), {{QStringLiteral("theme"), true}}, {}});
        signIn(harness, m_email, m_password);
        // Waits until the colours are exactly the dark ones, so the first picture isn't taken
        // partway through a change of theme.
        QTRY_VERIFY(harness.app().palette()->colors() == darkMode());
        openSettings(harness);
        // A corner of the page, clear of the dialog at any window size.
        const QPoint corner(4, harness.window()->height() - 4);
        const QColor before = harness.window()->grabWindow().pixelColor(corner);
        harness.click(focused(harness, "appInfoEntry"));
        QVERIFY(harness.waitFor(QStringLiteral("aboutName")));
        QObject* box = harness.window()->findChild<QObject*>(QStringLiteral("aboutBox"));
        QVERIFY(box);
        // "opened" turns true once the box has finished appearing. A picture taken earlier could
        // catch the overlay half faded in.
        QTRY_VERIFY(box->property("opened").toBool());
        const QColor after = harness.window()->grabWindow().pixelColor(corner);
        // Equal lightness fails too, so an overlay that does nothing is caught. A corner going
        // from 0.12 to 0.06 passes, while 0.12 to 0.50 fails and prints both colours.
        QVERIFY2(after.lightnessF() < before.lightnessF(),
                 qPrintable(before.name() + QStringLiteral(" became ") + after.name()));
    }

    void aboutBoxShowsTheProgramAndEveryLicence()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        openSettings(harness);
        harness.click(focused(harness, "appInfoEntry"));
        QVERIFY(harness.waitFor(QStringLiteral("aboutName")));
        QCOMPARE(text(harness, "aboutName"), QStringLiteral("Domivo"));
        QCOMPARE(text(harness, "aboutVersion"), QStringLiteral("Version 1.0.0"));
        QVERIFY(!text(harness, "aboutLegal").isEmpty());
        // The program's icon heads the box (a wrong resource path leaves an empty space).
        QTRY_COMPARE(harness.find(QStringLiteral("aboutIcon"))->property("status").toInt(),
                     1 /* Image.Ready */);
        harness.click(harness.find(QStringLiteral("viewLicensesButton")));
        // Waits for the list that the previous click opens, then picks its first entry.
        harness.click(harness.waitFor(QStringLiteral("license0")));
        QTRY_VERIFY(text(harness, "licenseText")
                        .contains(QLatin1String("GNU LESSER GENERAL PUBLIC LICENSE")));

        // Every component's full text is bundled.
        AboutBoxInfo info;
        // Phrase i is looked for in the text of component i, so the order must match the component
        // list. A fifth component needs its phrase at the same place, or the size check fails.
        const QStringList phrases{"GNU GENERAL PUBLIC LICENSE", "Redistribution and use",
                                  "Permission is hereby granted", "Apache License"};
        QCOMPARE(info.components().size(), phrases.size());
        for (int i = 0; i < phrases.size(); ++i)
            QVERIFY2(info.licenseText(i).contains(phrases[i]), qPrintable(phrases[i]));
        // An index one past the end, here 4, gives an empty text.
        QVERIFY(info.licenseText(phrases.size()).isEmpty());
    }
};

// Supplies main(), which creates the application object and runs the test slots. The .moc include
// below is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(ProfileSettingsTest)
#include "tst_profile_settings.moc"
