/*
 * Builds the program with its QML window inside the test process and checks what each set of
 * stored preferences leads to. A test hands those preferences to AppHarness, with a credential
 * store and a hook where needed, then waits for pages by name and reads the services through
 * harness.app(). Pages and colours settle while the event loop runs, so checks on them poll with a
 * time limit. Signals that may come during loading are connected in the beforeLoad hook.
 */
#include "app_harness.h"
#include "pages/my_app.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "theme/dark_theme.h"
#include "theme/light_theme.h"
#include "theme/palette_blend.h"
#include "theme/theme_provider.h"

#include <QJSValue>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

// Start-up, the start gate, the theme and navigation, on the real QML engine.
class ShellTest : public QObject
{
    Q_OBJECT

    static QVariantMap storedLogin()
    {
        return {
            {QStringLiteral("user_email"), QStringLiteral("ada@example.com")},
            {QStringLiteral("user_data"),
             QStringLiteral(R"({"name":"Ada","currency":"USD","user_email":"ada@example.com"})")}};
    }

private slots:
    void firstStartShowsOnboardingAndTurnsDark()
    {
        AppHarness harness({});
        QVERIFY(harness.window());
        QCOMPARE(harness.window()->title(), QStringLiteral("Domivo"));
        // The first frames are light; the stored-theme load (nothing stored: dark) follows.
        QSignalSpy themeChanges(harness.app().theme(), &ThemeProvider::changed);
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        QVERIFY(QTest::qWaitFor([&] { return harness.app().theme()->isDark(); }, 5000));
        // isDark() can be true before the colours have arrived, so at this point a blend is either
        // running or already over. Which one is seen depends on timing.
        QVERIFY(harness.app().palette()->blending() ||
                harness.app().palette()->colors() == darkMode());
        QVERIFY(
            QTest::qWaitFor([&] { return harness.app().palette()->colors() == darkMode(); }, 2000));
        // Reading the default writes nothing.
        QVERIFY(!harness.preferences().value(QStringLiteral("theme")).value);
    }

    // Only an address together with a readable record leads to the home page. The last two rows
    // start from the full login and spoil one key each, so the outcome can be put down to that
    // key.
    void theStartGateDecides_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("page");
        QTest::newRow("nothing stored") << QVariantMap() << "onboardingPage";
        QTest::newRow("both keys") << storedLogin() << "homePage";
        QVariantMap onlyEmail = storedLogin();
        onlyEmail.remove(QStringLiteral("user_data"));
        QTest::newRow("only the address") << onlyEmail << "onboardingPage";
        QVariantMap badRecord = storedLogin();
        badRecord[QStringLiteral("user_data")] = QStringLiteral("not json");
        QTest::newRow("damaged record") << badRecord << "onboardingPage";
    }
    void theStartGateDecides()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, page);
        AppHarness harness({closedLoopbackRoot(), stored, {}});
        QVERIFY2(harness.waitFor(page), qPrintable(page));
        QCOMPARE(harness.app().navigator()->depth(), 1);
    }

    void startWithAnUnreadableKeyring()
    {
        // The stored address and record are there, the keyring is not: the home page shows,
        // and the window says the saved password could not be read.
        std::unique_ptr<QSignalSpy> shown;
        AppHarness::Options options{closedLoopbackRoot(), storedLogin(),
                                    std::make_unique<FailingCredentialStore>()};
        // The spy has to exist before the QML loads, because the message may be sent while the
        // harness is still being constructed. The hook fills `shown` by reference, so that pointer
        // is declared ahead of the harness and outlives it.
        options.beforeLoad = [&](AppContext& app) {
            shown = std::make_unique<QSignalSpy>(app.messageBar(), &MessageBar::shown);
        };
        AppHarness harness(std::move(options));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        QTRY_VERIFY(!shown->isEmpty());
        QVERIFY(shown->first().first().toString().startsWith(
            QLatin1String("Your saved password could not be read")));
        QVERIFY(harness.app().auth()->signedIn());
    }

    // The theme starts light, so the `false` row flips nothing and still expects one changed
    // signal: the signal does not imply a different theme. A value that is not a boolean is passed
    // over, leaving the light start and sending no signal.
    void storedThemeChoices_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("notifications");
        QTest::newRow("false stays light, notified once") << QVariant(false) << false << 1;
        QTest::newRow("true is dark") << QVariant(true) << true << 1;
        QTest::newRow("not a boolean: light, not notified") << QVariant("purple") << false << 0;
    }
    void storedThemeChoices()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, dark);
        QFETCH(int, notifications);
        int notified = 0;
        AppHarness harness(
            {closedLoopbackRoot(), {{QStringLiteral("theme"), stored}}, {}, [&](AppContext& app) {
                 QObject::connect(app.theme(), &ThemeProvider::changed, [&] { ++notified; });
             }});
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        QTRY_COMPARE(harness.app().theme()->isDark(), dark);
        QTRY_COMPARE(notified, notifications);
        QVERIFY(QTest::qWaitFor(
            [&] { return harness.app().palette()->colors() == (dark ? darkMode() : lightMode()); },
            2000));
    }

    void toggleStoresAndRebuildsTheGate()
    {
        AppHarness harness({closedLoopbackRoot(), storedLogin(), {}});
        QQuickItem* home = harness.waitFor(QStringLiteral("homePage"));
        QVERIFY(home);
        // QPointer turns null when the page is destroyed, which tells a rebuilt home page from the
        // old one. The wait for null comes first because a search by name right after the toggle
        // could still find the old page.
        QPointer<QQuickItem> firstHome(home);
        // The argument is the wanted state, true for dark, not a request to flip. The preference
        // is compared at once, so toggle() must have stored it before returning.
        harness.app().theme()->toggle(false);
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("theme")).value, QVariant(false));
        // The gate builds a fresh home page once the new login check finishes.
        QVERIFY(QTest::qWaitFor([&] { return firstHome.isNull(); }, 5000));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        harness.app().theme()->toggle(true);
        QCOMPARE(harness.preferences().boolValue(QStringLiteral("theme")).value, QVariant(true));
        QVERIFY(
            QTest::qWaitFor([&] { return harness.app().palette()->colors() == darkMode(); }, 2000));
    }

    // During a switch, what is on screen blends: the bar stays the brand blue throughout, and a
    // colour that differs between the palettes passes through the values between them.
    void theLiveThemeBlendsEveryColour()
    {
        AppHarness harness({closedLoopbackRoot(), {{QStringLiteral("theme"), false}}, {}});
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        PaletteBlend* palette = harness.app().palette();
        QVERIFY(QTest::qWaitFor([&] { return palette->colors() == lightMode(); }, 5000));
        // The Theme singleton as the screens see it, through bindings of a screen's own.
        QQmlComponent component(qmlEngine(harness.window()));
        // A QML singleton exists once per engine, so the component is made on the window's engine
        // to read the same Theme as the screens.
        component.setData("import QtQuick\nimport Domivo\n"
                          "QtObject { property color bar: Theme.bar; property color badge: "
                          "Theme.badge }",
                          QUrl());
        std::unique_ptr<QObject> theme(component.create());
        QVERIFY2(theme, qPrintable(component.errorString()));

        QList<QColor> bars, badges, backgrounds;
        const auto sample = [&] {
            bars << theme->property("bar").value<QColor>();
            badges << theme->property("badge").value<QColor>();
            backgrounds << harness.window()->color();
        };
        // Passing the QML object as context ends the connection when that object is destroyed,
        // before the harness goes. Otherwise a late signal could write to lists that no longer
        // exist.
        QObject::connect(palette, &PaletteBlend::colorsChanged, theme.get(), sample);
        harness.app().theme()->toggle(true);
        QVERIFY(QTest::qWaitFor([&] { return palette->colors() == darkMode(); }, 2000));

        QVERIFY(bars.size() >= 3);
        for (const QColor& bar : bars)
            QCOMPARE(bar.rgba(), 0xFF1E88E5u);
        // Red alone is compared, and strictly, so an end colour does not count as a blend. With
        // reds of 20 and 200, a red of 110 passes while 20 and 200 fail. If both palettes had a
        // red of 40, nothing could pass, so this suits only colours whose red differs.
        const auto strictlyBetween = [](const QColor& c, const QColor& a, const QColor& b) {
            return c.red() > std::min(a.red(), b.red()) && c.red() < std::max(a.red(), b.red());
        };
        QVERIFY(std::any_of(badges.begin(), badges.end(), [&](const QColor& c) {
            return strictlyBetween(c, lightMode().badge, darkMode().badge);
        }));
        QVERIFY(std::any_of(backgrounds.begin(), backgrounds.end(), [&](const QColor& c) {
            return strictlyBetween(c, lightMode().background, darkMode().background);
        }));
        // The badge binding must be up to date by the time the final signal reaches `sample`, or
        // the last entry would lag behind the palette.
        QCOMPARE(badges.last(), darkMode().badge);
    }

    // The depth goes 1, 2, 3, 2, 1: home, the update page, the login page, then back down twice.
    // The refused route must push nothing, or the first depth comparison would already fail.
    void namedRouteAndPopResults()
    {
        AppHarness harness({closedLoopbackRoot(), storedLogin(), {}});
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        Navigator* nav = harness.app().navigator();
        QVERIFY(!nav->pushNamed(QStringLiteral("/nowhere")));
        QVERIFY(nav->pushNamed(QStringLiteral("/update")));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        QCOMPARE(nav->depth(), 2);

        QVariant received;
        QObject owner;
        // The callback receives the value given to pop(). It is compared without a wait, so
        // delivery has to happen inside pop() itself, while `received`, captured by reference, is
        // still alive.
        nav->push(QStringLiteral("LoginPage"), {}, &owner,
                  [&](const QVariant& result) { received = result; });
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        nav->pop(true);
        QCOMPARE(received, QVariant(true));
        QVERIFY(harness.waitFor(QStringLiteral("updateAccountPage")));
        // The back control pops.
        harness.click(harness.waitFor(QStringLiteral("backButton")));
        QVERIFY(harness.waitFor(QStringLiteral("homePage")));
        QCOMPARE(nav->depth(), 1);
        nav->pop(); // the root stays
        QCOMPARE(nav->depth(), 1);
    }

    void messageBarShowsOverTheWindow()
    {
        AppHarness harness({});
        QVERIFY(harness.waitFor(QStringLiteral("onboardingPage")));
        harness.app().messageBar()->show(QStringLiteral("Hello"), MessageBar::Kind::Success);
        QQuickItem* bar = harness.waitFor(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QCOMPARE(harness.find(QStringLiteral("messageText"))->property("text").toString(),
                 QStringLiteral("Hello"));
        // A failure is the program's red accent, in both palettes.
        harness.app().messageBar()->show(QStringLiteral("Oops"), MessageBar::Kind::Failure);
        // `bar` was found for the first message and is read again for the second, so the item must
        // be kept and recoloured, not replaced. The compare retries because the colour may not
        // change at once.
        QTRY_COMPARE(bar->property("color").value<QColor>().rgba(), 0xFFFF5252u);
    }
};

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
