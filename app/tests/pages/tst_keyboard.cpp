/*
 * Runs the whole program against a live server process, sends keys to its window and checks which
 * page, focus or load results. The server, the account, the session token and the property id are
 * set up once in initTestCase and shared by the tests, while a test that needs the program builds
 * its own through openHome and drops it on return. Most then go to the property page with
 * openDetail, let the page transition end and press a key. What must happen is polled for; what
 * must not happen is compared right after the key. Rows added by one test stay on the server for
 * the next, so counts are compared with a number read earlier in the same test.
 */
#include "app_harness.h"
#include "components/shortcut_keys.h"
#include "pages/properties/home_page.h"
#include "pages/properties/property_detail_page.h"
#include "pages/properties/property_list_model.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

// The keys as a person presses them. Test key events reach the window synchronously, and a
// shortcut acts (a push, a load request) before they return: what did not happen at once did not
// happen at all.
void press(QQuickWindow* window, const QString& keys)
{
    // PortableText makes the strings mean the same in every locale, so "Ctrl+N" is parsed alike
    // wherever the test runs.
    QTest::keySequence(window, QKeySequence::fromString(keys, QKeySequence::PortableText));
}

// With no page on top the name is empty, so a comparison fails with a readable message instead of
// crashing on a null item.
QString topName(AppHarness& harness)
{
    QQuickItem* top = harness.topPage();
    return top ? top->objectName() : QString();
}

// The editor (TextInput) of a FormField.
QQuickItem* editorOf(QQuickItem* field)
{
    // Active focus sits on the inner editor, not on the field around it, so focus checks need this
    // item. A null field gives null, and so does a field without an "input" property, because an
    // invalid QVariant converts to a null pointer.
    return field ? field->property("input").value<QQuickItem*>() : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase; if that one
// fails, the others do not run. A slot ending in _data supplies the rows for the slot of the same
// name.
class KeyboardTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // The same account serves the direct server calls and the sign-in through the program, so what
    // the tests add shows up in the program's lists.
    const QString m_email = QStringLiteral("keys@example.com");
    const QString m_password = QStringLiteral("keys pass");
    // Empty until initTestCase logs in; call() sends it with each request, so call() is of use
    // only after that.
    QString m_token;
    // Kept as text, the form in which addLessee sends it.
    QString m_propertyId;

    // Talks to the server without going through the program. This lets a test change data while a
    // page is open, so that only a reload can show the change.
    [[nodiscard]] Json call(const char* endpoint, const Json& request) const
    {
        return m_server.call(QString::fromLatin1(endpoint), request, m_token);
    }

    // Returns a bool rather than using QVERIFY inside: QVERIFY only returns from the function it
    // stands in, so a failure here would not stop the test that called it.
    bool addProperty(const char* name)
    {
        return ApiService::isSuccess(
            call("properties.php", Json{{"action", "add_property"},
                                        {"user_email", m_email.toStdString()},
                                        {"property_type", "House"},
                                        {"property_name", name},
                                        {"renewal_period", "Yearly"},
                                        {"renewal_amount", 5000},
                                        {"address", "5 Key Street"}}));
    }

    // Needs m_propertyId, so it works only after initTestCase has read the id. The new lessee
    // belongs to that property whatever page the program shows.
    bool addLessee(const char* name)
    {
        return ApiService::isSuccess(
            call("lessees.php", Json{{"action", "add_lessee"},
                                     {"property_id", m_propertyId.toStdString()},
                                     {"name", name},
                                     {"occupation", ""},
                                     {"phone", "555"},
                                     {"email", ""},
                                     {"unit_info", "Unit"},
                                     {"note", ""},
                                     {"rent_due_date", "2030-01-01"},
                                     {"renewal_date", "2031-01-01"}}));
    }

    // The program signed in, on the home page with its list, the window active (shortcuts go
    // to the focus window only).
    std::unique_ptr<AppHarness> openHome(bool signIn = true)
    {
        // The caller's local variable owns the program, so it is torn down when the test returns,
        // also when a QVERIFY returns early.
        auto harness = std::make_unique<AppHarness>(AppHarness::Options{m_server.root()});
        harness->window()->requestActivate();
        // Each failure in here gives null, which callers must check before using the harness.
        if (!QTest::qWaitForWindowActive(harness->window()))
            return nullptr;
        // Without sign-in the program stays on the page it started with; a caller that needs a
        // certain screen goes there through the navigator.
        if (!signIn)
            return harness;
        if (!harness->signInToHome(m_email, m_password))
            return nullptr;
        return harness;
    }

    // From the home page to the detail page of the one property.
    static PropertyDetailPageState* openDetail(AppHarness& harness)
    {
        auto* home = harness.waitFor(QStringLiteral("homePage"))->findChild<HomePageState*>();
        // Row 0 has to be the property in m_propertyId: refreshReloads adds a lessee to that id
        // and expects the page opened here to count it.
        home->openProperty(0);
        QQuickItem* page = harness.waitFor(QStringLiteral("propertyDetailPage"));
        auto* state = page ? page->findChild<PropertyDetailPageState*>() : nullptr;
        // Waits up to 20 seconds for the first load to end, so callers can read counts and cards
        // at once. Null means the page did not come up or did not finish loading.
        if (!state || !QTest::qWaitFor([&] { return !state->isLoading(); }, 20'000))
            return nullptr;
        // Loading may end while the page is still sliding in, so the transition is waited for
        // separately.
        waitForStack(harness);
        return state;
    }

    // A StackView is busy while a transition runs, and then two pages are on the move. The result
    // is dropped on purpose: after 5 seconds the test goes on and its own checks decide.
    static void waitForStack(AppHarness& harness)
    {
        auto* stack = harness.window()->findChild<QQuickItem*>(QStringLiteral("stack"));
        (void)QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        // start() reports a problem as text, so an empty string is success. The steps below depend
        // on each other: account, token, property, id, lessee.
        QVERIFY(m_server.start().isEmpty());
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Keys")));
        m_token = m_server.logIn(m_email, m_password);
        QVERIFY(!m_token.isEmpty());
        QVERIFY(addProperty("Key House"));
        const Json reply = call("properties.php", Json{{"action", "get_properties"},
                                                       {"user_email", m_email.toStdString()}});
        // The account has just one property at this point, so index 0 is the Key House added
        // above. The id arrives as a number and is turned into text.
        m_propertyId = QString::number(reply["properties"][0]["id"].get<qint64>());
        QVERIFY(addLessee("First Tenant"));
    }

    // The sequences come from the platform's standard bindings, with our additions.
    void sequences()
    {
        ShortcutKeys keys;
        QVERIFY(keys.find().contains(QStringLiteral("Ctrl+F")));
        QVERIFY(keys.add().contains(QStringLiteral("Ctrl+N")));
        // The order matters here, not just the presence: helpListsTheShortcuts expects the row to
        // read "F5, Ctrl+R".
        QCOMPARE(keys.refresh().first(), QStringLiteral("F5"));
        QVERIFY(keys.refresh().contains(QStringLiteral("Ctrl+R")));
        QVERIFY(keys.back().contains(QStringLiteral("Alt+Left")));
        QVERIFY(keys.preferences().contains(QStringLiteral("Ctrl+,")));
        // A platform may already bind Ctrl+, by itself; the addition must not list it twice, which
        // contains() alone would not notice.
        QCOMPARE(keys.preferences().count(QStringLiteral("Ctrl+,")), 1);
        QVERIFY(keys.quit().contains(QStringLiteral("Ctrl+Q")));
        QVERIFY(keys.help().contains(QStringLiteral("F1")));
    }

    void findFocusesTheSearchField()
    {
        auto harness = openHome();
        QVERIFY(harness);
        QQuickItem* homeSearch = editorOf(harness->find(QStringLiteral("searchField")));
        // The field must start without focus, or the check after Ctrl+F would pass even if the key
        // did nothing.
        QVERIFY(homeSearch && !homeSearch->hasActiveFocus());
        press(harness->window(), QStringLiteral("Ctrl+F"));
        QTRY_VERIFY(homeSearch->hasActiveFocus());

        QVERIFY(openDetail(*harness));
        // The home page stays on the stack below with a search field of its own, so the two
        // editors are kept apart.
        QQuickItem* detailSearch = editorOf(harness->find(QStringLiteral("lesseeSearchField")));
        QVERIFY(detailSearch);
        // Puts the focus on a known item outside the search field, so that only the shortcut can
        // move it there.
        harness->find(QStringLiteral("renewalTimeline"))->forceActiveFocus();
        press(harness->window(), QStringLiteral("Ctrl+F"));
        QTRY_VERIFY(detailSearch->hasActiveFocus());
        // Also shows that the covered home page did not answer the same key.
        QVERIFY(!homeSearch->hasActiveFocus());
    }

    void newAddsWhatTheScreenLists()
    {
        auto harness = openHome();
        QVERIFY(harness);
        press(harness->window(), QStringLiteral("Ctrl+N"));
        QVERIFY(harness->waitFor(QStringLiteral("addPropertyPage")));
        // Goes back by the navigator rather than by a key, so this test does not depend on the
        // back shortcut.
        harness->app().navigator()->pop();
        QVERIFY(harness->waitFor(QStringLiteral("homePage")));
        waitForStack(*harness);

        QVERIFY(openDetail(*harness));
        press(harness->window(), QStringLiteral("Ctrl+N"));
        QVERIFY(harness->waitFor(QStringLiteral("addLesseePage")));
        waitForStack(*harness);
        // The add page has nothing to add; the screens below must not answer for it.
        const int depth = harness->app().navigator()->depth();
        press(harness->window(), QStringLiteral("Ctrl+N"));
        // The depth shows a page pushed on top, the name below shows one put in its place.
        // Comparing without a wait is enough, since a push would have happened before press()
        // returned.
        QCOMPARE(harness->app().navigator()->depth(), depth);
        QCOMPARE(topName(*harness), QStringLiteral("addLesseePage"));
    }

    // F5 and Ctrl+R load again: what was added on the server meanwhile shows.
    void refreshReloads()
    {
        auto harness = openHome();
        QVERIFY(harness);
        auto* home = harness->find(QStringLiteral("homePage"))->findChild<HomePageState*>();
        // Read before the server is changed. In a full run this is 1, for Key House alone, so F5
        // has to bring it to 2.
        const int before = home->properties()->rowCount();
        QVERIFY(addProperty("Refreshed House"));
        press(harness->window(), QStringLiteral("F5"));
        QTRY_COMPARE(home->properties()->rowCount(), before + 1);

        auto* detail = openDetail(*harness);
        QVERIFY(detail);
        const int lessees = detail->totalLessees();
        // The open page has no part in this call, so its count stays as it was until Ctrl+R loads
        // again.
        QVERIFY(addLessee("Second Tenant"));
        press(harness->window(), QStringLiteral("Ctrl+R"));
        QTRY_COMPARE(detail->totalLessees(), lessees + 1);

        // On a screen above, the detail page does not load.
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QVERIFY(harness->waitFor(QStringLiteral("addLesseePage")));
        waitForStack(*harness);
        // Made only after the transition, so that it counts nothing but what F5 causes. A load
        // would change the loading state before press() returned, hence a count of 0 proves that
        // none began.
        QSignalSpy loads(detail, &PropertyDetailPageState::loadingChanged);
        press(harness->window(), QStringLiteral("F5"));
        QCOMPARE(loads.count(), 0);

        harness->app().navigator()->replaceAll(QStringLiteral("ProfilePage"));
        QQuickItem* count = harness->waitFor(QStringLiteral("propertyCount"));
        QVERIFY(count);
        // Waits for the profile page's own first load. Without it, the number checked further down
        // could come from that load and not from F5. With before at 1, the text starts with 2 here
        // and must read "3 Properties" after the refresh.
        QTRY_VERIFY(count->property("text").toString().startsWith(QString::number(before + 1)));
        QVERIFY(addProperty("Third House"));
        press(harness->window(), QStringLiteral("F5"));
        QTRY_COMPARE(count->property("text").toString(),
                     QStringLiteral("%1 Properties").arg(before + 2));
    }

    void backAndEscape()
    {
        auto harness = openHome();
        QVERIFY(harness);
        QVERIFY(openDetail(*harness));
        press(harness->window(), QStringLiteral("Alt+Left"));
        QTRY_COMPARE(topName(*harness), QStringLiteral("homePage"));
        // The name changes as soon as the page is popped; the transition still has to end before
        // the next key.
        waitForStack(*harness);
        // The home page has no back control: nothing happens.
        press(harness->window(), QStringLiteral("Alt+Left"));
        // Depth 1 means the home page is alone on the stack, so the second Alt+Left removed
        // nothing.
        QCOMPARE(harness->app().navigator()->depth(), 1);

        QVERIFY(openDetail(*harness));
        // Escape in a text field belongs to the field.
        QQuickItem* search = editorOf(harness->find(QStringLiteral("lesseeSearchField")));
        search->forceActiveFocus();
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        // Checked at once, because a pop would already have changed the top page when keyClick
        // returns.
        QCOMPARE(topName(*harness), QStringLiteral("propertyDetailPage"));
        // An open dialog takes Escape for itself.
        harness->click(harness->waitFor(QStringLiteral("lesseeCard")));
        QObject* dialog =
            harness->window()->findChild<QObject*>(QStringLiteral("lesseeDetailsDialog"));
        QVERIFY(dialog);
        // "opened" turns true only when the dialog's enter transition is over, so Escape is sent
        // to a dialog that is fully shown.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(topName(*harness), QStringLiteral("propertyDetailPage"));
        // Outside any field, Escape goes back.
        harness->find(QStringLiteral("renewalTimeline"))->forceActiveFocus();
        // The search field held the focus earlier and would keep Escape for itself; with the chart
        // focused, the key reaches the page.
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        QTRY_COMPARE(topName(*harness), QStringLiteral("homePage"));
    }

    void preferencesOpensSettingsWhenSignedIn()
    {
        auto harness = openHome();
        QVERIFY(harness);
        press(harness->window(), QStringLiteral("Ctrl+,"));
        QVERIFY(harness->waitFor(QStringLiteral("settingsPage")));
        waitForStack(*harness);
        // Taken with the settings page on top: a second Ctrl+, must not stack another one over it.
        const int depth = harness->app().navigator()->depth();
        press(harness->window(), QStringLiteral("Ctrl+,"));
        QCOMPARE(harness->app().navigator()->depth(), depth);

        // A second program runs beside the first, which is still open. openHome activates the new
        // window, and from here on the keys are sent to that one.
        auto signedOut = openHome(false);
        QVERIFY(signedOut);
        signedOut->app().navigator()->replaceAll(QStringLiteral("LoginPage"));
        QVERIFY(signedOut->waitFor(QStringLiteral("loginPage")));
        press(signedOut->window(), QStringLiteral("Ctrl+,"));
        QCOMPARE(topName(*signedOut), QStringLiteral("loginPage"));
    }

    void helpListsTheShortcuts()
    {
        auto harness = openHome();
        QVERIFY(harness);
        QVERIFY(openDetail(*harness));
        press(harness->window(), QStringLiteral("F1"));
        QObject* dialog = harness->window()->findChild<QObject*>(QStringLiteral("shortcutsDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The rows are Repeater delegates in the overlay: found through the item tree.
        QStringList keys;
        // A breadth-first walk: items are taken from the front and their children added at the
        // back until none is left. findChild follows QObject parents, which delegates need not
        // share with their visual parent.
        QList<QQuickItem*> pending{harness->window()->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == QLatin1String("shortcutKeys"))
                keys << item->property("text").toString();
            pending << item->childItems();
        }
        // Each text must match a whole row, so "F5, Ctrl+R" is one row with both keys, not two
        // rows.
        for (const char* expected : {"Ctrl+F", "Ctrl+N", "F5, Ctrl+R", "Ctrl+,", "F1", "Ctrl+Q"})
            QVERIFY2(keys.contains(QString::fromLatin1(expected)), qPrintable(keys.join(" | ")));
        // The row for going back may hold further keys of the platform, so it is searched for a
        // part of its text. Exactly one row may name Alt+Left.
        QVERIFY2(keys.filter(QStringLiteral("Alt+Left")).size() == 1, qPrintable(keys.join(" | ")));
        // While it is open, the page's shortcuts wait; Escape closes it and stays on the page.
        press(harness->window(), QStringLiteral("Ctrl+N"));
        QCOMPARE(topName(*harness), QStringLiteral("propertyDetailPage"));
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(topName(*harness), QStringLiteral("propertyDetailPage"));
    }

    void quitEndsTheProgram()
    {
        // Quitting has to work before anyone has signed in, so the sign-in is left out.
        auto harness = openHome(false);
        QVERIFY(harness);
        QQmlEngine* engine = qmlEngine(harness->window());
        QVERIFY(engine);
        // The test keeps running: only the engine's request is observed.
        QObject::disconnect(engine, &QQmlEngine::quit, nullptr, nullptr);
        // Has to come after the disconnect, which removes every receiver of the quit signal and
        // would remove this spy too.
        QSignalSpy quit(engine, &QQmlEngine::quit);
        press(harness->window(), QStringLiteral("Ctrl+Q"));
        QTRY_COMPARE(quit.count(), 1);
    }

    // Enter does what Space and a click do, on each kind of control.
    void enterActivatesTheFocusedControl_data()
    {
        // Both columns hold object names: the control that gets the focus, and the page that must
        // appear after Return.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opens");
        QTest::newRow("floating button") << "addPropertyButton"
                                         << "addPropertyPage";
        QTest::newRow("top bar button") << "profileButton"
                                        << "profilePage";
        QTest::newRow("property card") << "propertyCard"
                                       << "propertyDetailPage";
    }
    void enterActivatesTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, opens);
        auto harness = openHome();
        QVERIFY(harness);
        QQuickItem* item = harness->waitFor(control);
        QVERIFY(item);
        // Gives the focus with the reason it would have if the user had arrived by Tab, as a
        // keyboard user does.
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness->window(), Qt::Key_Return);
        QVERIFY(harness->waitFor(opens));
    }

    // A link (the chart filter's Clear) and a settings row, by Enter too.
    void enterOnLinksAndRows()
    {
        auto harness = openHome();
        QVERIFY(harness);
        auto* detail = openDetail(*harness);
        QVERIFY(detail);
        // Chooses the bar through the page's state, so the test needs no position in the chart.
        // The Clear link is there only while a bar is chosen.
        detail->selectTimelineBar(0);
        QQuickItem* clear = harness->waitFor(QStringLiteral("clearTimelineFilterButton"));
        QVERIFY(clear);
        clear->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness->window(), Qt::Key_Return);
        // An index of -1 means that no bar is selected, so Return on the link did clear the
        // filter.
        QCOMPARE(detail->timeline()->selectedIndex(), -1);

        harness->app().navigator()->push(QStringLiteral("SettingsPage"));
        QQuickItem* profile = harness->waitFor(QStringLiteral("profileEntry"));
        QVERIFY(profile);
        waitForStack(*harness);
        profile->forceActiveFocus(Qt::TabFocusReason);
        // Key_Enter is the key on the number pad, which Qt tells apart from Key_Return used above;
        // controls have to accept both.
        QTest::keyClick(harness->window(), Qt::Key_Enter);
        QVERIFY(harness->waitFor(QStringLiteral("updateAccountPage")));
    }

    // Tab follows the page from top to bottom: the chart, its filter's Clear when shown, the
    // search field, the first card.
    void tabOrderOnThePropertyPage()
    {
        auto harness = openHome();
        QVERIFY(harness);
        auto* detail = openDetail(*harness);
        QVERIFY(detail);
        QQuickItem* chart = harness->find(QStringLiteral("renewalTimeline"));
        QQuickItem* search = editorOf(harness->find(QStringLiteral("lesseeSearchField")));
        QVERIFY(chart && search);
        chart->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness->window(), Qt::Key_Tab);
        // The focus is on the editor inside the search field, so the field itself is not a stop of
        // its own. No bar is chosen yet, and Clear is skipped.
        QCOMPARE(harness->window()->activeFocusItem(), search);
        QTest::keyClick(harness->window(), Qt::Key_Tab);
        QCOMPARE(harness->window()->activeFocusItem()->objectName(), QStringLiteral("lesseeCard"));
        // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier. Two steps back lead from
        // the card over the search field to the chart.
        QTest::keyClick(harness->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(harness->window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(harness->window()->activeFocusItem(), chart);

        // With a bar chosen, its Clear comes between.
        QTest::keyClick(harness->window(), Qt::Key_Space);
        // Space on the focused chart has just chosen a bar, so the next stop is the Clear link and
        // the search field moves one further.
        QTest::keyClick(harness->window(), Qt::Key_Tab);
        QCOMPARE(harness->window()->activeFocusItem()->objectName(),
                 QStringLiteral("clearTimelineFilterButton"));
        QTest::keyClick(harness->window(), Qt::Key_Tab);
        QCOMPARE(harness->window()->activeFocusItem(), search);
    }

    // --- forms: the caret in the first field, then in the first field in error ---

    void formFocus_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("first");    // the field with the caret when the form opens
        QTest::addColumn<QStringList>("fill"); // filled before submitting
        QTest::addColumn<QString>("submit");
        QTest::addColumn<QString>("inError"); // the caret after the failed validation

        // Only the email is filled, so the password is the first field in error and the caret must
        // land there. The next three rows work alike: the fields before the expected one are
        // filled, and that one is left empty.
        QTest::newRow("login") << "LoginPage" << false << "emailField" << QStringList{"emailField"}
                               << "loginButton"
                               << "passwordField";
        QTest::newRow("sign-up") << "SignupPage" << false << "nameField"
                                 << QStringList{"nameField", "emailField"} << "createAccountButton"
                                 << "passwordField";
        QTest::newRow("add property")
            << "AddPropertyPage" << true << "nameField" << QStringList{"nameField"} << "addButton"
            << "addressField";
        QTest::newRow("add lessee") << "AddLesseePage" << true << "lesseeNameField"
                                    << QStringList{"lesseeNameField"} << "submitLesseeButton"
                                    << "phoneField";
        // This form opens with the account's data in it, so there is nothing to fill. formFocus
        // empties the name instead, which makes the first field also the one in error.
        QTest::newRow("update account")
            << "UpdateAccount" << true << "nameField" << QStringList{} << "updateAccountButton"
            << "nameField";
    }
    void formFocus()
    {
        QFETCH(QString, screen);
        QFETCH(bool, signedIn);
        QFETCH(QString, first);
        QFETCH(QStringList, fill);
        QFETCH(QString, submit);
        QFETCH(QString, inError);

        auto harness = openHome(signedIn);
        QVERIFY(harness);
        // This page belongs to a property, so it is reached by the button on the property page and
        // not by its name alone.
        if (screen == QLatin1String("AddLesseePage")) {
            QVERIFY(openDetail(*harness));
            harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        } else if (signedIn) {
            harness->app().navigator()->push(screen);
        } else {
            // Signed-out screens replace the whole stack, so no start page is left underneath.
            harness->app().navigator()->replaceAll(screen);
        }
        QQuickItem* firstField = harness->waitFor(first);
        QVERIFY(firstField);
        waitForStack(*harness);
        // Polled, as the caret may be placed only once the transition is over.
        QTRY_VERIFY(editorOf(firstField)->hasActiveFocus());

        // One text serves all the fields: it is shaped like an email address, so it passes as an
        // email and is also good enough for a name.
        for (const QString& name : fill)
            harness->type(harness->find(name), QStringLiteral("a@b.cd"));
        if (screen == QLatin1String("UpdateAccount"))
            harness->type(firstField, QString()); // the name it came with, removed
        QQuickItem* button = harness->find(submit);
        QVERIFY(button);
        harness->click(button);
        QQuickItem* errorField = harness->find(inError);
        // The message is awaited before the caret, so a failure tells whether the validation or
        // the move of the focus went wrong.
        QTRY_VERIFY(!AppHarness::fieldError(errorField).isEmpty());
        QTRY_VERIFY(editorOf(errorField)->hasActiveFocus());
    }
};

// Supplies main() with the application object that windows and key events need. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
