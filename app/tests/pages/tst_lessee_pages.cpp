/*
 * Checks the lessee screens at three levels: bare state objects and models, states wired to
 * services against a scripted HTTP server, and the running program driven by clicks and keys. The
 * helpers at the top build JSON records, canned replies and fixtures around one pinned clock, so
 * that status and date figures are fixed numbers. A data function fills a table, and the slot of
 * the same name runs once per row with objects of its own. The tests against the real server share
 * one process and one owner account, so those that need a property create it under a name of its
 * own.
 */
#include "app_harness.h"
#include "log_watcher.h"
#include "models/lessee_status.h"
#include "pages/lessees/add_lessee_page.h"
#include "pages/lessees/lessee_details_dialog.h"
#include "pages/lessees/lessee_list_model.h"
#include "pages/lessees/status_colors.h"
#include "pages/lessees/update_lessee.h"
#include "pages/properties/home_page.h"
#include "pages/properties/property_detail_page.h"
#include "pages/properties/property_list_model.h"
#include "pages/routes.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "theme/palette_blend.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtQuickTest/quicktest.h>
#include <cmath>

namespace {

// 10 March 2027, 10:00 local time: the instant the date rules are checked at.
QDateTime pinnedNow()
{
    // The hour matters as much as the date. Renewal days count from their midnight, so the next
    // day is 14 hours away and makes 0 whole days left. Pinned at midnight instead, the same
    // renewal would be 1 day away and the status boundaries tested below would shift.
    return QDateTime(QDate(2027, 3, 10), QTime(10, 0));
}

// Builds one complete lessee record as a list reply carries it. An occupation or email left out
// becomes JSON null, which the details dialog shows as "Not specified". The id is a Json value, so
// a test can pass the number 42 or the text "42" and check that the type survives.
Json lessee(const char* name, const char* phone, const char* unit, const char* renewal,
            std::optional<const char*> occupation = {}, std::optional<const char*> email = {},
            Json id = 1)
{
    Json l = Json::object();
    l["lessee_id"] = id;
    l["property_id"] = "7";
    l["name"] = name;
    // Both branches are wrapped in Json on purpose: a bare nullptr beside a character pointer
    // would make the whole expression a null character pointer instead of a JSON null.
    l["occupation"] = occupation ? Json(*occupation) : Json(nullptr);
    l["phone"] = phone;
    l["email"] = email ? Json(*email) : Json(nullptr);
    l["unit_info"] = unit;
    l["note"] = "";
    // The same due date stands in every record; the dialog test expects it back as 5/1/2027 and
    // the update requests as 2027-01-05.
    l["rent_due_date"] = "2027-01-05";
    l["renewal_date"] = renewal;
    l["created_at"] = "2027-01-05 09:00:00";
    return l;
}

// The text of a named item inside another ("<missing>" when there is none).
QString childText(QQuickItem* parent, const char* name)
{
    // A null parent is accepted too, so a card that did not appear ends in a readable comparison
    // failure instead of a crash.
    QQuickItem* child = parent ? parent->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    return child ? child->property("text").toString() : QStringLiteral("<missing>");
}

QByteArray lesseesReply(const Json& list)
{
    // The two pairs become one object with the members success and lessees; an empty array stays
    // an empty list, which is how a property without tenants is played.
    return QByteArray::fromStdString(Json{{"success", true}, {"lessees", list}}.dump());
}

// Five tenants of one property, with renewals around the pinned day.
Json fixtureLessees()
{
    // At the pinned time Ada and Dana are overdue, Bola is due soon, and Chen and Émile are
    // current. The order counts, since tests compare names in list order and the call test expects
    // the first card to be Ada's. Chen's unit starts with a blank so that a search for " flat" can
    // tell it from "Flat 1".
    return Json::array({
        lessee("Ada Obi", "+234 803 111", "Flat 1", "2027-03-11", "Nurse", "ada@mail.ng", 1),
        lessee("Bola Ade", "0803-222", "Flat 2", "2027-03-18", {}, {}, 2),
        lessee("Chen Li", "555 0100", " Flat 3", "2027-03-19", "Teacher", {}, 3),
        lessee("Dana Cole", "(555) 0199", "Garage", "2027-03-07", {}, "Dana@Example.com", 4),
        lessee("Émile Zola", "+33 1 44", "Studio", "2028-01-01", "Writer", {}, 5),
    });
}

Property fixtureProperty()
{
    // The id matches the property_id that lessee() writes. The type "Apartment" decides which unit
    // label the add form shows, and the 1500 is what each tenant adds to the revenue figure.
    Property p;
    p.id = QStringLiteral("7");
    p.propertyType = QStringLiteral("Apartment");
    p.propertyName = QStringLiteral("Harbour View");
    p.renewalPeriod = QStringLiteral("Monthly");
    p.renewalAmount = 1500;
    p.address = QStringLiteral("1 Quay");
    return p;
}

// The program's services against a scripted server, with the clock pinned.
std::unique_ptr<AppContext> contextFor(const ScriptedHttpServer& server)
{
    // The context is given just the server's address, so the server object has to live as long as
    // requests are made. Besides the clock, the platform parts are left as they are by default;
    // FormFixture below replaces the stores as well.
    AppSettings settings;
    settings.serverRoot = server.root();
    AppContext::Platform platform;
    platform.clock = std::make_unique<FixedClock>(pinnedNow());
    return std::make_unique<AppContext>(settings, std::move(platform));
}

// A lessee form as the detail page opens it, on top of the stack, without a view: the program's
// services against `root` with a settings file and keyring entry of their own and the clock
// pinned. The add form is for property `id`; the update form for lessee `id` of property "7".
struct FormFixture
{
    // The order of these members is the order of safe teardown: they are destroyed from the last
    // to the first, so the spy and the form go before the context they refer to, and the directory
    // with the settings file goes last.
    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<LesseeFormState> form;
    std::unique_ptr<QSignalSpy> bars;
    // Borrowed from the context, which owns it; it is valid only while the context lives.
    Navigator* navigator = nullptr;

    // Builds the services, puts the detail page and then the form's page on the navigator, and
    // hands the form its record. The id becomes the property's in an add form and the lessee's in
    // an update form, so a test can pass one that the server does not know.
    FormFixture(const QUrl& root, bool update, qint64 id = 7)
    {
        AppSettings settings;
        settings.serverRoot = root;
        AppContext::Platform platform;
        // The settings file lies in the temporary directory, so it disappears with the fixture and
        // no two fixtures read each other's settings.
        platform.preferences =
            std::make_unique<SettingsPreferencesStore>(dir.filePath(QStringLiteral("Domivo.conf")));
        // A fresh UUID in the entry's name keeps a sign-in made here apart from those of other
        // fixtures and other runs, which may use the same keyring.
        platform.credentials = std::make_unique<KeychainCredentialStore>(
            QStringLiteral("Domivo-test-") + QUuid::createUuid().toString(QUuid::Id128));
        platform.clock = std::make_unique<FixedClock>(pinnedNow());
        context = std::make_unique<AppContext>(settings, std::move(platform));
        // The spy is attached before the form does anything, so that an index into it counts
        // message bars from the first one on.
        bars = std::make_unique<QSignalSpy>(context->messageBar(), &MessageBar::shown);
        navigator = context->navigator();
        // This page lies under the form and is where a successful save or deletion has to land.
        // With it in place, a test can tell one pop from two by the current page.
        navigator->push(QStringLiteral("PropertyDetailPage"));
        if (update) {
            navigator->push(QStringLiteral("UpdateLessee"));
            auto state = std::make_unique<UpdateLesseeState>();
            state->attach(*context);
            // The record is complete, so the result of fromMap can be dereferenced unchecked; a
            // record lacking fields would not give a lessee.
            state->setLessee(
                *Lessee::fromMap(lessee("Ann", "0803", "Flat 2", "2028-01-01", {}, {}, id)));
            form = std::move(state);
        } else {
            navigator->push(QStringLiteral("AddLesseePage"));
            auto state = std::make_unique<AddLesseePageState>();
            state->attach(*context);
            Property property = fixtureProperty();
            // Replaces the id of the copied record, so that the add request names a property of
            // the caller's choice while the type and amounts stay those of the fixture.
            property.id = QString::number(id);
            state->setPropertyRecord(property);
            // Name, phone and unit are the three required fields. With them filled, a press on
            // save gets past the form's own checks and reaches the network.
            state->setName(QStringLiteral("Kemi"));
            state->setPhone(QStringLiteral("0803 555"));
            state->setUnitInfo(QStringLiteral("Flat 9"));
            form = std::move(state);
        }
        // Comes last, once the services and the record are in place, the order the other tests
        // that start a form also keep.
        form->start();
    }

    // Signs the program in, as the screens are reached; false when that did not happen in time.
    bool signIn(const QString& email, const QString& password)
    {
        // The callback is tied to this local object and does nothing; the outcome is read from the
        // service's own state while the event loop runs. After 20 seconds without a sign-in the
        // wait gives up and returns false.
        QObject waiting;
        context->auth()->login(email, password, &waiting, [](const LoginResult&) {});
        return QTest::qWaitFor([&] { return context->auth()->signedIn(); }, 20'000);
    }

    // Covers saving and deleting together, so that tests which mix the two presses need a single
    // check.
    [[nodiscard]] bool busy() const { return form->isLoading() || form->isDeleting(); }
    // The shown signal carries the text as its first argument and the kind as its second. The
    // index has to be below the number of bars seen so far, so callers wait for that number before
    // they read.
    [[nodiscard]] QString bar(qsizetype i) const { return bars->at(i).at(0).toString(); }
    [[nodiscard]] MessageBar::Kind barKind(qsizetype i) const
    {
        return bars->at(i).at(1).value<MessageBar::Kind>();
    }
};

// A page state with its services, the scripted server and the pinned clock, without a view.
struct DetailFixture
{
    // The page is declared last and so destroyed first, while the context it is attached to and
    // the server behind that still exist.
    ScriptedHttpServer server;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<PropertyDetailPageState> page;

    explicit DetailFixture(const QByteArray& reply)
    {
        // The answer is set before start(), which sends the first load. The constructor returns
        // with that load still running, so tests wait for isLoading() to turn false before they
        // look at the list.
        server.answerWith({200, "application/json", reply});
        context = contextFor(server);
        page = std::make_unique<PropertyDetailPageState>();
        page->attach(*context);
        page->setPropertyRecord(fixtureProperty());
        page->start();
    }

    // Reads the names through the model's rows, as a view would, so both the filter and the order
    // of the rows are part of what a comparison checks.
    [[nodiscard]] QStringList shownNames() const
    {
        QStringList names;
        auto* model = page->lessees();
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->data(model->index(i), LesseeListModel::NameRole).toString();
        return names;
    }
    // The row is not checked here; it has to be one the current filter shows, since the rows are
    // those of the filtered model.
    [[nodiscard]] QVariant role(int row, int role) const
    {
        auto* model = page->lessees();
        return model->data(model->index(row), role);
    }
};

} // namespace

// Lets an answer be a column of a test table. The macro specialises a Qt template, so it stands at
// global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(ScriptedHttpServer::Answer)

class LesseePagesTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // The account that initTestCase() signs up on the real server. Its token is kept beside it for
    // requests made directly, while the harness signs in through the screens with the same email
    // and password.
    const QString m_email = QStringLiteral("owner@example.com");
    const QString m_password = QStringLiteral("owner pass");
    QString m_token;

    // Sends a request past the program straight to the real server. The token is a parameter
    // rather than the owner's by default, so that a test can ask the same thing as another user.
    [[nodiscard]] Json call(const char* endpoint, const Json& request, const QString& token) const
    {
        return m_server.call(QString::fromLatin1(endpoint), request, token);
    }

    // A property of the owner on the real server; its id.
    QString addProperty(const char* type, const char* name)
    {
        // The id is not taken from this reply but looked up by name in the owner's list
        // afterwards. The first match wins, so a name used twice on the shared server could give
        // the id of an older property.
        Json reply = call("properties.php",
                          Json{{"action", "add_property"},
                               {"user_email", m_email.toStdString()},
                               {"property_type", type},
                               {"property_name", name},
                               {"renewal_period", "Monthly"},
                               {"renewal_amount", 1200},
                               {"address", "9 Test Road"}},
                          m_token);
        // An empty string stands for failure here and at the end, and callers check for it,
        // because a QVERIFY in a helper would leave just the helper and not the test.
        if (!ApiService::isSuccess(reply))
            return {};
        reply = call("properties.php",
                     Json{{"action", "get_properties"}, {"user_email", m_email.toStdString()}},
                     m_token);
        // The id is read as a number and returned as text, the form in which the lessee requests
        // carry a property_id.
        for (const Json& p : reply["properties"])
            if (p["property_name"] == name)
                return QString::number(p["id"].get<qint64>());
        return {};
    }

    // The program signed in as the owner, on the detail page of the named property.
    std::unique_ptr<AppHarness> openDetail(const QString& propertyName)
    {
        // These options name no clock, so the screens run on the real date. Tests that open a page
        // this way compare with what the page showed before, not with fixed days.
        auto harness = std::make_unique<AppHarness>(AppHarness::Options{m_server.root()});
        // The null result has to be checked by the caller before the harness is used; it covers a
        // failed sign-in as well as a property that was not found.
        if (!harness->openPropertyNamed(harness->signInToHome(m_email, m_password), propertyName))
            return nullptr;
        return harness;
    }

    // The details dialog of the card, fully open (its controls stand still), then its edit
    // button; returns once the update page is up and the dialog has gone.
    static bool openUpdatePage(AppHarness& harness, const QString& expectedName = {})
    {
        // Opens the dialog of the card that waitFor() finds, so callers that mean a particular
        // tenant either have one card on the page or pass the expected name.
        harness.click(harness.waitFor(QStringLiteral("lesseeCard")));
        // Looked up as a QObject from the window, because a Qt Quick popup is not an item and a
        // search for items would not find it.
        QObject* dialog =
            harness.window()->findChild<QObject*>(QStringLiteral("lesseeDetailsDialog"));
        if (!dialog || !QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000))
            return false;
        QQuickItem* name = harness.find(QStringLiteral("detailsName"));
        // An empty expected name skips the comparison. Otherwise a wrong or missing name ends the
        // helper before the edit button is pressed, so the update page never opens for the wrong
        // tenant.
        if (!expectedName.isEmpty() && (!name || name->property("text").toString() != expectedName))
            return false;
        harness.click(harness.waitFor(QStringLiteral("editLesseeButton")));
        return harness.waitFor(QStringLiteral("updateLesseePage")) &&
               QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 5000);
    }

    // The property's card at the top of the page is on screen, below the top bar.
    static bool headerInView(AppHarness& harness)
    {
        QQuickItem* card = harness.find(QStringLiteral("propertyHeaderCard"));
        QQuickItem* list = harness.find(QStringLiteral("lesseeList"));
        if (!card || !list)
            return false;
        // Both rectangles are brought to scene coordinates before they are compared. The card has
        // to lie wholly inside the list's area, so a card scrolled up by a few pixels already
        // counts as out of view.
        const QRectF view = list->mapRectToScene(list->boundingRect());
        return view.contains(card->mapRectToScene(card->boundingRect()));
    }

    // Waits for the page item and takes the state object that lives inside it. The pointer belongs
    // to the page and is null when the page did not appear in time.
    static PropertyDetailPageState* detailState(AppHarness& harness)
    {
        QQuickItem* page = harness.waitFor(QStringLiteral("propertyDetailPage"));
        return page ? page->findChild<PropertyDetailPageState*>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Runs once before the tests. start() reports a problem as text, so an empty string means
        // the server is up. If a check fails here, Qt Test skips the test functions, none of which
        // would have an account to work with.
        QVERIFY(m_server.start().isEmpty());
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Owner")));
        m_token = m_server.logIn(m_email, m_password);
        QVERIFY(!m_token.isEmpty());
    }

    // --- status display, shared by the cards and the dialog ---

    void statusMappings_data()
    {
        // Colours are compared as 0xAARRGGBB numbers. Each background is the text colour with the
        // alpha byte 0x1A, which is 26 of 255 or about a tenth, so 0xFFFF5252 goes with
        // 0x1AFF5252.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("color");
        QTest::addColumn<uint>("background");
        QTest::newRow("due") << "due"
                             << "OVERDUE" << 0xFFFF5252u << 0x1AFF5252u;
        QTest::newRow("near_due") << "near_due"
                                  << "DUE SOON" << 0xFFFFAB40u << 0x1AFFAB40u;
        QTest::newRow("current") << "current"
                                 << "CURRENT" << 0xFF69F0AEu << 0x1A69F0AEu;
        // The capital letter is the point of this row: status keys match exactly, so "Due" is as
        // unknown as an empty status and gets the grey pair instead of the red one.
        QTest::newRow("other") << "Due"
                               << "UNKNOWN" << 0xFF9E9E9Eu << 0x1A9E9E9Eu;
        QTest::newRow("empty") << ""
                               << "UNKNOWN" << 0xFF9E9E9Eu << 0x1A9E9E9Eu;
    }
    void statusMappings()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(uint, color);
        QFETCH(uint, background);
        QCOMPARE(lesseestatus::text(status), text);
        QCOMPARE(statuscolors::color(status).rgba(), color);
        QCOMPARE(statuscolors::backgroundColor(status).rgba(), background);
    }

    void formatsAndLetters()
    {
        // Day and month carry no leading zeros, and the time plays no part: one minute before
        // midnight still gives the same day. In the second case the time is invalid, which
        // QDateTime turns into midnight on a valid date.
        QCOMPARE(lesseestatus::formatDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59))),
                 QStringLiteral("5/3/2025"));
        QCOMPARE(lesseestatus::formatDate(QDateTime(QDate(2026, 12, 31), QTime())),
                 QStringLiteral("31/12/2026"));
        // The letter is raised to upper case beyond ASCII, and an empty name gives a question mark
        // rather than an empty circle.
        QCOMPARE(LesseeListModel::initialOf(QStringLiteral("émile")), QStringLiteral("É"));
        QCOMPARE(LesseeListModel::initialOf(QString()), QStringLiteral("?"));
        // This letter takes two UTF-16 units, so code that took the first QChar as the initial
        // would return half a character.
        QCOMPARE(LesseeListModel::initialOf(QStringLiteral("𝒜da")), QStringLiteral("𝒜"));
        // The form's tiles use another format than the cards: the month's name and a day of two
        // digits, where the cards would show 5/3/2026.
        QCOMPARE(LesseeFormState::tileText(QDateTime(QDate(2026, 3, 5), QTime(8, 0))),
                 QStringLiteral("March 05, 2026"));
    }

    // --- the detail page's list, search and figures ---

    void searchAndFigures_data()
    {
        // Each row names the lessees that a query has to leave, in list order. Name, unit, phone,
        // occupation and email are all searched, and no row expects a hit through another field
        // than the one it names.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty: all")
            << "" << QStringList{"Ada Obi", "Bola Ade", "Chen Li", "Dana Cole", "Émile Zola"};
        QTest::newRow("name, any case") << "ADE" << QStringList{"Bola Ade"};
        QTest::newRow("unit") << "garage" << QStringList{"Dana Cole"};
        // The query is not trimmed. " flat" matches " Flat 3" alone, although "Flat 1" and "Flat
        // 2" would match too if the blank were dropped.
        QTest::newRow("leading blank is kept") << " flat" << QStringList{"Chen Li"};
        // Phones are compared as text with their punctuation: "(555)" finds "(555) 0199" but not
        // "555 0100".
        QTest::newRow("phone as stored") << "(555)" << QStringList{"Dana Cole"};
        QTest::newRow("occupation when present") << "teach" << QStringList{"Chen Li"};
        QTest::newRow("email when present, any case") << "dana@example" << QStringList{"Dana Cole"};
        QTest::newRow("non-ASCII name") << "émile" << QStringList{"Émile Zola"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void searchAndFigures()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        DetailFixture f(lesseesReply(fixtureLessees()));
        // The search is applied to a list that has arrived; without this wait the query would run
        // over an empty model and the load would then replace its result.
        QTRY_VERIFY(!f.page->isLoading());
        f.page->_onSearchChanged(query);
        QCOMPARE(f.shownNames(), names);
        // The count that the page displays has to follow the filtered rows, unlike totalLessees()
        // below.
        QCOMPARE(f.page->lessees()->count(), names.size());
        // The figures come from every lessee, whatever the search shows.
        QCOMPARE(f.page->totalLessees(), 5);
        // Five lessees at the property's 1,500 make 7,500. The records carry no amount of their
        // own, so the figure depends on their number and the property alone.
        QCOMPARE(f.page->revenueText(), QStringLiteral("$7,500.00"));
        QCOMPARE(f.page->overdueCount(), 2); // tomorrow (0 days) and 3 days ago
        QCOMPARE(f.page->dueSoonCount(), 1); // 8 calendar days ahead: 7 days left
        QCOMPARE(f.page->renewalLine(), QStringLiteral("Monthly Renewal • $1,500.00"));
        QCOMPARE(f.page->revenueTitle(), QStringLiteral("Monthly Revenue"));
    }

    void statusAndDaysLeftBoundaries_data()
    {
        // Days left are whole days from the pinned 10:00 to the renewal's midnight, cut towards
        // zero. 11 March is 14 hours off and gives 0; 7 March lies 3 days and 10 hours back and
        // gives -3, not -4. Overdue is 0 or less, due soon runs from 1 to 7, and from 8 on a
        // tenant is current.
        QTest::addColumn<QString>("renewal");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chip");
        QTest::newRow("tomorrow: overdue, 0 days") << "2027-03-11"
                                                   << "OVERDUE"
                                                   << "0 Days Left";
        QTest::newRow("3 days past") << "2027-03-07"
                                     << "OVERDUE"
                                     << "-3 Days Left";
        // Together with the next row this fixes the upper edge: 18 March is 7 days and some hours
        // away and still due soon, while 19 March gives 8 and is current.
        QTest::newRow("8 days ahead: 7 left") << "2027-03-18"
                                              << "DUE SOON"
                                              << "7 Days Left";
        // An empty text stands for no chip, as a current tenant shows no count of days.
        QTest::newRow("9 days ahead: current") << "2027-03-19"
                                               << "CURRENT"
                                               << "";
        QTest::newRow("2 days ahead: 1 left") << "2027-03-12"
                                              << "DUE SOON"
                                              << "1 Days Left";
    }
    void statusAndDaysLeftBoundaries()
    {
        QFETCH(QString, renewal);
        QFETCH(QString, status);
        QFETCH(QString, chip);
        // Holds the bytes for the call below: lessee() takes a plain character pointer, which has
        // to stay valid until the record has been built.
        const QByteArray date = renewal.toLatin1();
        DetailFixture f(lesseesReply(Json::array({lessee("One", "1", "A", date.constData())})));
        QTRY_VERIFY(!f.page->isLoading());
        QCOMPARE(f.role(0, LesseeListModel::StatusTextRole).toString(), status);
        QCOMPARE(f.role(0, LesseeListModel::DaysLeftChipRole).toString(), chip);
        // The dialog shows the same status at the same instant.
        auto* details = f.page->_showLesseeDetails(0);
        QVERIFY(details);
        QCOMPARE(details->statusLine(), QStringLiteral("Rent Status: ") + status);
        QCOMPARE(details->statusColor(),
                 f.role(0, LesseeListModel::StatusColorRole).value<QColor>());
    }

    void emptyPropertyShowsZeroFigures()
    {
        // An empty list is a successful load, so the figures are shown as zeros. This is a
        // different case from a load that failed, where the page shows no figures.
        DetailFixture f(lesseesReply(Json::array()));
        QTRY_VERIFY(!f.page->isLoading());
        QCOMPARE(f.page->totalLessees(), 0);
        QCOMPARE(f.page->revenueText(), QStringLiteral("$0.00"));
        QCOMPARE(f.page->overdueCount(), 0);
        QCOMPARE(f.page->dueSoonCount(), 0);
    }

    // A reload replaces the filtered rows with the whole list but leaves the query text alone. So
    // after it the page holds "ada" as its query and still shows five rows, and code that reads
    // searchQuery() must not take it as proof that the filter is applied.
    void reloadShowsEveryLesseeUntilTheFieldChanges()
    {
        DetailFixture f(lesseesReply(fixtureLessees()));
        QTRY_VERIFY(!f.page->isLoading());
        f.page->_onSearchChanged(QStringLiteral("ada"));
        QCOMPARE(f.page->lessees()->count(), 1);
        f.page->_loadLessees();
        // Checked before the event loop runs again, so the flag has to be set inside
        // _loadLessees() itself. The first load reports through isLoading(), later ones through
        // isRefreshing().
        QVERIFY(f.page->isRefreshing());
        QTRY_VERIFY(!f.page->isRefreshing());
        QCOMPARE(f.page->lessees()->count(), 5);
        QCOMPARE(f.page->searchQuery(), QStringLiteral("ada"));
    }

    void newestLoadWins()
    {
        DetailFixture f(lesseesReply(Json::array()));
        QTRY_VERIFY(!f.page->isLoading());
        // An older load answers late with the old list; the newer one answers first.
        f.server.queue({{200, "application/json",
                         lesseesReply(Json::array({lessee("Old", "1", "A", "2028-01-01")})), 400},
                        {200, "application/json",
                         lesseesReply(Json::array({lessee("Old", "1", "A", "2028-01-01"),
                                                   lessee("New", "2", "B", "2028-01-01")}))}});
        // Created after the first load has ended, so it counts just the two loads started below.
        QSignalSpy finished(f.context->network(), &QNetworkAccessManager::finished);
        // The two calls follow each other without a wait. The first takes the queued answer that
        // is held back for 400 ms, the second the one sent at once, so the replies arrive in the
        // reverse order of the requests.
        f.page->_loadLessees();
        f.page->_loadLessees();
        QTRY_COMPARE(finished.size(), 2);
        // Answers reach their callers in the order they came: once a request of our own is
        // answered, the late answer has been handled too.
        bool answered = false;
        QObject context;
        // What the server makes of this action does not matter; the callback sets the flag for any
        // answer. The local object above is its context and has to live until the flag is set.
        f.context->api()->post(QStringLiteral("lessees.php"), Json{{"action", "ping"}}, &context,
                               [&](const Json&) { answered = true; });
        QTRY_VERIFY(answered);
        // Had the late answer been taken, the list would hold "Old" alone. The check after it
        // makes sure that an ignored answer does not leave the page refreshing.
        QCOMPARE(f.shownNames(), QStringList({"Old", "New"}));
        QVERIFY(!f.page->isRefreshing());
    }

    void unusableReplyLeavesLoadingAndKeepsTheList_data()
    {
        // Four ways for a reply with status 200 to be of no use: the list is absent, is an object,
        // holds a record without its required fields, or comes with a success that is not the
        // boolean true.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no lessees") << QByteArray(R"({"success":true})");
        QTest::newRow("not a list") << QByteArray(R"({"success":true,"lessees":{"a":1}})");
        QTest::newRow("a bad record")
            << QByteArray(R"({"success":true,"lessees":[{"name":"No phone"}]})");
        // The list in this reply is valid and empty, so if the number 1 passed as true, the five
        // lessees would vanish and the counts below would be 0.
        QTest::newRow("success is 1") << QByteArray(R"({"success":1,"lessees":[]})");
    }
    void unusableReplyLeavesLoadingAndKeepsTheList()
    {
        QFETCH(QByteArray, reply);
        DetailFixture f(lesseesReply(fixtureLessees()));
        QTRY_VERIFY(!f.page->isLoading());
        // Replaces the standing answer after the first load went through, so the fixture starts
        // with five good lessees and the bad reply meets a page that has something to lose.
        f.server.answerWith({200, "application/json", reply});
        f.page->_loadLessees();
        QTRY_VERIFY(!f.page->isRefreshing());
        QCOMPARE(f.page->totalLessees(), 5);
        QCOMPARE(f.page->lessees()->count(), 5);
    }

    // A first load that fails is not an empty property: the page says what failed, offers
    // Retry, and shows no figures, chart or export until a load succeeds.
    void failedFirstLoadSaysWhatFailed_data()
    {
        // Each row pairs an answer with the whole text of the card. The opening words are the same
        // in the three rows; what follows is the server's own message if it sent a usable one, and
        // otherwise a text of the page.
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("not reached") << ScriptedHttpServer::Answer{.reset = true}
                                     << "Could not load the lessees: the server cannot be reached.";
        QTest::newRow("refused")
            << ScriptedHttpServer::
                   Answer{503, "application/json",
                          R"({"success":false,"message":"The database is not available, try again shortly."})"}
            << "Could not load the lessees: The database is not available, try again shortly.";
        QTest::newRow("unusable list")
            << ScriptedHttpServer::Answer{200, "application/json",
                                          R"({"success":true,"lessees":{"a":1}})"}
            << "Could not load the lessees: the server's answer could not be read.";
    }
    void failedFirstLoadSaysWhatFailed()
    {
        QFETCH(ScriptedHttpServer::Answer, answer);
        QFETCH(QString, text);
        ScriptedHttpServer server;
        server.answerWith(answer);
        // The options hold the clock by unique pointer, so they cannot be copied and are moved
        // into the harness; they are not to be read after that.
        AppHarness::Options options{server.root()};
        options.clock = std::make_unique<FixedClock>(pinnedNow());
        AppHarness harness(std::move(options));
        // Opens the page directly through the router, without signing in or passing the home page,
        // since the scripted server asks for no account.
        routes::openPropertyDetail(*harness.app().navigator(), fixtureProperty());
        PropertyDetailPageState* state = detailState(harness);
        QVERIFY(state);
        QQuickItem* card = harness.waitFor(QStringLiteral("loadFailureCard"));
        QVERIFY(card);
        QCOMPARE(childText(card, "failureText"), text);
        // find() gives null for an element that is not shown, and the element's name is passed as
        // the failure text so that a failing run tells which of the five was there.
        for (const char* hidden : {"lesseesEmpty", "statCards", "renewalTimeline",
                                   "lesseeSearchField", "refreshFailureBanner"})
            QVERIFY2(!harness.find(QLatin1String(hidden)), hidden);
        // The export button differs from the elements above: it stays on the page and is merely
        // disabled.
        QVERIFY(!harness.find(QStringLiteral("exportCsvButton"))->isEnabled());

        // Retry, with the server back: the list, its figures and the export.
        server.answerWith({200, "application/json", lesseesReply(fixtureLessees())});
        harness.click(harness.find(QStringLiteral("retryButton")));
        QTRY_COMPARE(state->lessees()->count(), 5);
        QTRY_VERIFY(!harness.find(QStringLiteral("loadFailureCard")));
        // The header grew (the figures came): the page still shows its top, not the first card.
        QTRY_VERIFY(headerInView(harness));
        QVERIFY(harness.find(QStringLiteral("statCards")));
        QVERIFY(harness.find(QStringLiteral("renewalTimeline")));
        QVERIFY(harness.find(QStringLiteral("exportCsvButton"))->isEnabled());
    }

    // A reload that fails keeps the list and says so over it, by the button and by F5, until a
    // reload succeeds.
    void failedRefreshKeepsTheListAndSaysSo()
    {
        ScriptedHttpServer server;
        server.answerWith({200, "application/json", lesseesReply(fixtureLessees())});
        AppHarness::Options options{server.root()};
        options.clock = std::make_unique<FixedClock>(pinnedNow());
        AppHarness harness(std::move(options));
        routes::openPropertyDetail(*harness.app().navigator(), fixtureProperty());
        PropertyDetailPageState* state = detailState(harness);
        // The failure below has to hit a page that has already loaded once; a first load that
        // fails shows a card in place of the list, not a banner over it.
        QTRY_COMPARE(state->lessees()->count(), 5);
        QVERIFY(!harness.find(QStringLiteral("refreshFailureBanner")));
        QTRY_VERIFY(headerInView(harness));

        // The time in the text is when the shown list was loaded, 10:00 by the pinned clock, which
        // is what makes the whole sentence comparable.
        const QString text = QStringLiteral("Could not refresh: the server cannot be reached. "
                                            "Showing the list from 10:00.");
        server.answerWith({.reset = true});
        harness.click(harness.find(QStringLiteral("refreshButton")));
        QQuickItem* banner = harness.waitFor(QStringLiteral("refreshFailureBanner"));
        QVERIFY(banner);
        QCOMPARE(childText(banner, "failureBannerText"), text);
        // The rows, the figures and the export stay usable: the old list is still real data,
        // unlike after a failed first load.
        QCOMPARE(state->lessees()->count(), 5);
        QVERIFY(harness.find(QStringLiteral("statCards")));
        QVERIFY(harness.find(QStringLiteral("exportCsvButton"))->isEnabled());

        // The banner's Retry with the server back clears it; F5 with the server gone again
        // brings it back.
        server.answerWith({200, "application/json", lesseesReply(fixtureLessees())});
        harness.click(harness.find(QStringLiteral("failureBannerRetry")));
        QTRY_VERIFY(!harness.find(QStringLiteral("refreshFailureBanner")));
        server.answerWith({.reset = true});
        // Sent to the window and not to an item, so the shortcut has to work wherever the focus
        // happens to be.
        QTest::keyClick(harness.window(), Qt::Key_F5);
        QVERIFY(harness.waitFor(QStringLiteral("refreshFailureBanner")));
        QCOMPARE(state->lessees()->count(), 5);
    }

    // Scrolled to its end, the list leaves room for the floating button: no card (its status
    // chips sit at the button's side) and not the overdue badge lie under it, narrow or wide,
    // and while a message bar lifts the button.
    void theListEndsClearOfTheFloatingButton_data()
    {
        // 360 and 1400 are the narrow and the wide layout. Two lessees make a short list and
        // twelve a long one, and the message bar lifts the button higher over the list's end.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lessees");
        QTest::addColumn<bool>("messageBar");
        QTest::newRow("360, two") << 360 << 2 << false;
        QTest::newRow("360, two, message bar") << 360 << 2 << true;
        QTest::newRow("360, twelve, message bar") << 360 << 12 << true;
        QTest::newRow("1400, twelve") << 1400 << 12 << false;
        QTest::newRow("1400, twelve, message bar") << 1400 << 12 << true;
    }
    void theListEndsClearOfTheFloatingButton()
    {
        QFETCH(int, width);
        QFETCH(int, lessees);
        QFETCH(bool, messageBar);
        Json list = Json::array();
        // The first has a renewal in September and the second one on 1 March, nine days before the
        // pinned day, so even two tenants include an overdue one. Ids start at 1 and do not
        // repeat.
        for (int i = 0; i < lessees; ++i) // every other one overdue
            list.push_back(lessee("Tenant", "555", "Flat", i % 2 ? "2027-03-01" : "2027-09-01", {},
                                  {}, i + 1));
        ScriptedHttpServer server;
        server.answerWith({200, "application/json", lesseesReply(list)});
        AppHarness::Options options{server.root()};
        options.clock = std::make_unique<FixedClock>(pinnedNow());
        AppHarness harness(std::move(options));
        // The window gets its size before the page opens, so the page is laid out for this width
        // from the start.
        harness.window()->resize(width, 760);
        routes::openPropertyDetail(*harness.app().navigator(), fixtureProperty());
        PropertyDetailPageState* state = detailState(harness);
        QTRY_COMPARE(state->lessees()->count(), lessees);
        if (messageBar)
            harness.app().messageBar()->show(QStringLiteral("Lessee added successfully!"),
                                             MessageBar::Kind::Success);
        QTest::qWait(400); // the button's move above the bar
        QQuickItem* view = harness.find(QStringLiteral("lesseeList"));
        QQuickItem* button = harness.find(QStringLiteral("addLesseeButton"));
        QVERIFY(view && button);
        // Scrolls after the bar and the button have come to rest, because the room left at the
        // list's end may depend on where the button stands.
        AppHarness::scrollToEnd(view);
        const auto rect = [](QQuickItem* item) {
            return item->mapRectToScene(item->boundingRect());
        };
        const QRectF viewport = rect(view);
        // The cards share one object name, so a search by name would give a single one. Instead
        // the tree of items under the list is walked level by level and every visible match inside
        // the viewport is collected.
        QList<QQuickItem*> checked;
        QList<QQuickItem*> pending{view};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            pending << item->childItems();
            const bool wanted = item->objectName() == QLatin1String("lesseeCard") ||
                                item->objectName() == QLatin1String("overdueBadge");
            // Cards that the list keeps outside its visible area are left out, since they cannot
            // lie under the button on screen.
            if (wanted && item->isVisible() && viewport.intersects(rect(item)))
                checked << item;
        }
        // Without this the loop below would pass on an empty collection, for example if the object
        // names changed.
        QVERIFY(!checked.isEmpty());
        for (QQuickItem* item : std::as_const(checked))
            QVERIFY2(!rect(item).intersects(rect(button)),
                     qPrintable(QStringLiteral("%1 %2 under the button at %3; view %4 %5 %6 %7")
                                    .arg(item->objectName())
                                    .arg(rect(item).bottom())
                                    .arg(rect(button).top())
                                    .arg(view->property("contentY").toReal())
                                    .arg(view->property("contentHeight").toReal())
                                    .arg(view->property("originY").toReal())
                                    .arg(view->height())));
    }

    // --- the details dialog's call action ---

    void telAddresses_data()
    {
        // The blank becomes %20, the star %2A and the hash %23, while plus, brackets and hyphen
        // stay. Unescaped, the hash would start the URL's fragment, and the number dialled would
        // end at *123.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("address");
        QTest::newRow("blanks") << "+1 (555) 123-4567"
                                << "tel:+1%20(555)%20123-4567";
        QTest::newRow("plain digits") << "08031234567"
                                      << "tel:08031234567";
        QTest::newRow("hash and star") << "*123#"
                                       << "tel:%2A123%23";
    }
    void telAddresses()
    {
        QFETCH(QString, phone);
        QFETCH(QString, address);
        // The fully encoded form is compared because the default text of a QUrl may show some
        // escapes decoded and hide a difference.
        QCOMPARE(LesseeDetailsDialogState::telUrl(phone).toString(QUrl::FullyEncoded), address);
    }

    void callGoesThroughTheLauncher()
    {
        Lessee l = *Lessee::fromMap(lessee("Ada", "+1 555 0100", "A", "2028-01-01"));
        // Records the URL instead of starting a program. The dialog state gets just a pointer to
        // it, so it is declared first and outlives the dialog state.
        RecordingUrlLauncher urls;
        LesseeDetailsDialogState details(l, pinnedNow(), &urls);
        details.call();
        QCOMPARE(urls.opened.size(), 1);
        QCOMPARE(urls.opened.first().toString(QUrl::FullyEncoded),
                 QStringLiteral("tel:+1%20555%200100"));
        // A launcher that accepts the address leaves the problem text empty; the next test covers
        // one that refuses.
        QCOMPARE(details.callProblem(), QString());
    }

    // A desktop without a dialler: the dialog says so and offers the number to copy.
    void callWithoutADiallerOffersTheNumber()
    {
        ScriptedHttpServer server;
        server.answerWith({200, "application/json", lesseesReply(fixtureLessees())});
        AppHarness harness({server.root()});
        // Makes the harness's launcher report that nothing could open the address. It is set
        // before the call button is pressed, since the dialog judges by the launcher's result.
        harness.urls().answer = false;
        routes::openPropertyDetail(*harness.app().navigator(), fixtureProperty());
        harness.click(harness.waitFor(QStringLiteral("lesseeCard")));
        QObject* dialog =
            harness.window()->findChild<QObject*>(QStringLiteral("lesseeDetailsDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(!harness.find(QStringLiteral("callProblem")));
        // Emptied first, so that the number found there later can only come from the copy button
        // and not from an earlier run.
        QGuiApplication::clipboard()->clear();
        harness.click(harness.find(QStringLiteral("callButton")));
        QQuickItem* problem = harness.waitFor(QStringLiteral("callProblemText"));
        QVERIFY(problem);
        QCOMPARE(problem->property("text").toString(),
                 QStringLiteral("No program on this computer can call +234 803 111."));
        harness.click(harness.find(QStringLiteral("copyPhoneButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("+234 803 111"));
        QCOMPARE(harness.find(QStringLiteral("copyPhoneButton"))->property("text").toString(),
                 QStringLiteral("Number copied"));
        // Neither the failed call nor the copying closes the dialog, so the user can still read
        // the number.
        QVERIFY(dialog->property("opened").toBool());
    }

    void detailsRows()
    {
        Lessee l = *Lessee::fromMap(lessee("ada", "1", "", "2028-01-01"));
        // No launcher is passed, as this test reads rows and never calls.
        LesseeDetailsDialogState details(l, pinnedNow(), nullptr);
        QCOMPARE(details.initial(), QStringLiteral("A"));
        QCOMPARE(details.occupation(), QStringLiteral("Not specified"));
        QCOMPARE(details.email(), QStringLiteral("Not specified"));
        QCOMPARE(details.unit(), QString()); // empty, not "Not specified"
        QCOMPARE(details.lastRentDate(), QStringLiteral("5/1/2027"));
        QCOMPARE(details.leaseRenewal(), QStringLiteral("1/1/2028"));
    }

    // --- the lessee forms: requests on a scripted server ---

    void formRequests_data()
    {
        // The body is compared byte for byte, so the order of the members and the type of the id
        // are part of the check, not just the values.
        QTest::addColumn<bool>("update");
        QTest::addColumn<Json>("lesseeId");
        QTest::addColumn<QByteArray>("body");
        // The renewal is 365 days after 10 March 2027, not the same day a year later: 29 February
        // 2028 falls between, so it ends on 9 March 2028.
        QTest::newRow("add: members in order, empty texts sent, 365 days later")
            << false << Json()
            << QByteArray(R"({"action":"add_lessee","property_id":"7","name":"","occupation":"",)"
                          R"("phone":"","email":"","unit_info":"","note":"",)"
                          R"("rent_due_date":"2027-03-10","renewal_date":"2028-03-09"})");
        // The id goes back exactly as it was received, as 42 or as "42". The dates are those of
        // the record, sent unchanged because the form did not touch them.
        QTest::newRow("update: a number id stays a number")
            << true << Json(42)
            << QByteArray(R"({"action":"update_lessee","property_id":"7","lessee_id":42,)"
                          R"("name":"","occupation":"","phone":"","email":"","unit_info":"",)"
                          R"("note":"","rent_due_date":"2027-01-05","renewal_date":"2028-01-01"})");
        QTest::newRow("update: a text id stays text")
            << true << Json("42")
            << QByteArray(R"({"action":"update_lessee","property_id":"7","lessee_id":"42",)"
                          R"("name":"","occupation":"","phone":"","email":"","unit_info":"",)"
                          R"("note":"","rent_due_date":"2027-01-05","renewal_date":"2028-01-01"})");
    }
    void formRequests()
    {
        QFETCH(bool, update);
        QFETCH(Json, lesseeId);
        QFETCH(QByteArray, body);
        ScriptedHttpServer server;
        auto owned = contextFor(server);
        AppContext& context = *owned;
        // Declared after the context and so destroyed before it, since the form is attached to its
        // services.
        std::unique_ptr<LesseeFormState> form;
        if (update) {
            auto state = std::make_unique<UpdateLesseeState>();
            state->attach(context);
            Json record = lessee("Ann", "1", "Flat", "2028-01-01", {}, {}, lesseeId);
            // A note that is not empty at first, so the empty note in the expected body shows that
            // clearing a field is sent and not skipped.
            record["note"] = "old";
            state->setLessee(*Lessee::fromMap(record));
            QCOMPARE(state->title(), QStringLiteral("Ann's details"));
            form = std::move(state);
        } else {
            auto state = std::make_unique<AddLesseePageState>();
            state->attach(context);
            state->setPropertyRecord(fixtureProperty());
            QCOMPARE(state->renewalText(), QStringLiteral("March 09, 2028"));
            form = std::move(state);
        }
        form->start();
        // Entries of blanks pass the required rules and go out trimmed, as empty texts.
        for (const char* field : {"name", "occupation", "phone", "email", "unitInfo", "note"})
            form->setProperty(field, QStringLiteral("   "));
        form->_addLessee();
        QCOMPARE(form->nameError(), QString());
        // Loading has to start within the call itself, before any event is handled, because that
        // is what holds back a second press.
        QVERIFY(form->isLoading());
        QTRY_COMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().body, body);
        if (update) {
            // A form whose save went through sends nothing more: the deletion from a fresh one.
            QTRY_VERIFY(!form->isLoading());
            auto state = std::make_unique<UpdateLesseeState>();
            state->attach(context);
            state->setLessee(
                *Lessee::fromMap(lessee("Ann", "1", "Flat", "2028-01-01", {}, {}, lesseeId)));
            state->start();
            state->_deleteLessee();
            QTRY_COMPARE(server.requests().size(), 2);
            // dump() writes the id as JSON, so the text id comes with its quotes and the number
            // without them.
            QCOMPARE(server.requests().at(1).body,
                     QByteArray(R"({"action":"delete_lessee","lessee_id":)") +
                         QByteArray::fromStdString(lesseeId.dump()) + "}");
        }
    }

    // A refusal or a network error: the form stays as typed, says what failed, is free again,
    // and the same press tries once more.
    void saveFailuresKeepTheForm_data()
    {
        // The six rows cross the three actions with a refusal by the real server and a dropped
        // connection. A bar text that ends in a blank is a beginning, to which the form adds a
        // reason; the other texts are complete.
        QTest::addColumn<bool>("realServer"); // else a scripted one that drops the connection
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("bar");
        QTest::newRow("add, refused by the server")
            << true << false << false << QStringLiteral("Failed to add lessee");
        QTest::newRow("update, refused by the server")
            << true << true << false << QStringLiteral("Failed to update lessee: ");
        QTest::newRow("delete, refused by the server")
            << true << true << true << QStringLiteral("Failed to delete lessee: ");
        QTest::newRow("add, network error")
            << false << false << false << QStringLiteral("Failed to add lessee");
        QTest::newRow("update, network error")
            << false << true << false << QStringLiteral("Failed to update lessee: Network error: ");
        QTest::newRow("delete, network error")
            << false << true << true << QStringLiteral("Failed to delete lessee: Network error: ");
    }
    void saveFailuresKeepTheForm()
    {
        QFETCH(bool, realServer);
        QFETCH(bool, update);
        QFETCH(bool, deleting);
        QFETCH(QString, bar);
        ScriptedHttpServer dropping;
        ScriptedHttpServer::Answer reset;
        reset.reset = true;
        // The scripted server is set up in every row but reached only when the real one is not
        // used.
        dropping.answerWith(reset);
        // No property or lessee of the real server has this id.
        FormFixture f(realServer ? m_server.root() : dropping.root(), update, 987'654'321);
        // Needed for the refusals to be about the unknown id: without an account the real server
        // would have another ground to refuse.
        if (realServer)
            QVERIFY(f.signIn(m_email, m_password));
        // Created after the sign-in, whose own request would otherwise be counted and make the
        // count of 1 below wrong.
        QSignalSpy answered(f.context->network(), &QNetworkAccessManager::finished);
        const QString name = f.form->name();
        const int depth = f.navigator->depth();
        const auto press = [&] { deleting ? f.form->_deleteLessee() : f.form->_addLessee(); };

        press();
        QVERIFY(f.busy());
        // Up to 20 seconds, as some rows wait for the real server. The bar is the last sign of the
        // outcome, so the state of the form is read after it.
        QTRY_COMPARE_WITH_TIMEOUT(f.bars->size(), 1, 20'000);
        // Where the text ends in a blank, the server's reason follows it.
        QVERIFY2(bar.endsWith(u' ') ? f.bar(0).startsWith(bar) && f.bar(0).size() > bar.size()
                                    : f.bar(0) == bar,
                 qPrintable(f.bar(0)));
        QCOMPARE(f.barKind(0), MessageBar::Kind::Failure);
        // One press makes one request even when it fails: the form does not repeat it by itself.
        QCOMPARE(answered.size(), 1);
        QVERIFY(!f.busy());
        QCOMPARE(f.navigator->depth(), depth);
        // The form is still the top page with its typed name, so nothing has to be entered again.
        QVERIFY(f.form->isOnTop());
        QCOMPARE(f.form->name(), name);

        // Shows that the failure released the form: a busy flag left set, or a form marked as
        // finished, would swallow this press and no second bar would come.
        press();
        QVERIFY(f.busy());
        QTRY_COMPARE_WITH_TIMEOUT(f.bars->size(), 2, 20'000);
        QCOMPARE(answered.size(), 2);
        QCOMPARE(f.navigator->depth(), depth);
    }

    // The answer comes once the form is no longer on top. A form that has left never pops or
    // messages what stands there now, even the same kind of form opened in its place. A form
    // that another screen covers (a reminder's property opened over it) shows the outcome once
    // it is on top again; a save that went through closes it then and is never sent again.
    void answersAfterTheFormLostTheTop_data()
    {
        // Three ways to lose the top, each with a save that succeeds and one that is refused. The
        // move happens while the request is on its way.
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("saved");
        for (const char* move : {"back", "back and reopened", "covered"}) {
            QTest::addRow("%s, saved", move) << QString::fromLatin1(move) << true;
            QTest::addRow("%s, refused", move) << QString::fromLatin1(move) << false;
        }
    }
    void answersAfterTheFormLostTheTop()
    {
        QFETCH(QString, move);
        QFETCH(bool, saved);
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer answer;
        answer.body = saved ? QByteArray(R"({"success":true})")
                            : QByteArray(R"({"success":false,"message":"Database is down"})");
        // Long enough for the navigation below to happen before the answer; with an immediate one
        // the form could still be on top when it is handled.
        answer.delayMs = 300;
        server.answerWith(answer);
        FormFixture f(server.root(), false);
        f.form->_addLessee();
        // The request has to have reached the server before the form is moved, or the test would
        // not be about a late answer.
        QTRY_COMPARE(server.requests().size(), 1);

        // Applies to "back" and to "back and reopened" alike. The fixture still owns the form's
        // state, so the old form lives on and receives its answer although its page has left the
        // stack.
        if (move.startsWith(u"back"))
            f.navigator->pop();
        if (move == u"back and reopened")
            f.navigator->push(QStringLiteral("AddLesseePage"));
        if (move == u"covered")
            f.navigator->push(QStringLiteral("PropertyDetailPage"));
        // Taken after the move, so the comparisons below ask whether the late answer changed the
        // stack the user sees now.
        const int depth = f.navigator->depth();
        const QString page = f.navigator->currentPage();
        // The form becomes free once its answer is handled, wherever it stands, which is the
        // moment to check that it kept quiet.
        QTRY_VERIFY_WITH_TIMEOUT(!f.busy(), 10'000);
        QCOMPARE(f.navigator->depth(), depth);
        QCOMPARE(f.navigator->currentPage(), page);
        QCOMPARE(f.bars->size(), 0);

        if (move == u"covered") {
            f.navigator->pop(); // the covering screen closes
            QTRY_COMPARE(f.bars->size(), 1);
            if (saved) {
                // The depth was taken with three pages: detail, form and the covering one. The pop
                // above removes the covering page and the saved form then closes itself, which
                // makes two fewer and leaves the detail page on top.
                QCOMPARE(f.navigator->depth(), depth - 2);
                QCOMPARE(f.navigator->currentPage(), QStringLiteral("PropertyDetailPage"));
                QCOMPARE(f.bars->size(), 1);
                QCOMPARE(f.bar(0), QStringLiteral("Lessee added successfully!"));
                QCOMPARE(f.barKind(0), MessageBar::Kind::Success);
            } else {
                QVERIFY(f.form->isOnTop());
                QCOMPARE(f.bars->size(), 1);
                QCOMPARE(f.bar(0), QStringLiteral("Failed to add lessee"));
                QCOMPARE(f.barKind(0), MessageBar::Kind::Failure);
            }
        }
        // Pressed only after a success, since a refused form may rightly send again. The saved one
        // ignores the press, so the request count stays at 1 in all six rows.
        if (saved) {
            f.form->_addLessee();
            QVERIFY(!f.busy());
        }
        QCOMPARE(server.requests().size(), 1);
    }

    // However the presses come, one save sends one request.
    void oneSaveSendsOnce_data()
    {
        // The second column is a small script: "save" and "delete" press the buttons, and
        // "answered" waits for the message bar, so the press after it meets a form that has
        // finished but still exists.
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("presses");
        QTest::newRow("save twice at once") << false << "save save";
        QTest::newRow("save again as the saved page leaves") << false << "save answered save";
        QTest::newRow("update again as the saved page leaves") << true << "save answered save";
        QTest::newRow("delete while saving") << true << "save delete";
        QTest::newRow("save while deleting") << true << "delete save";
        QTest::newRow("delete again as the page leaves") << true << "delete answered delete";
    }
    void oneSaveSendsOnce()
    {
        QFETCH(bool, update);
        QFETCH(QString, presses);
        ScriptedHttpServer server;
        // No answer is scripted, so the server gives its default one, which the form takes as
        // success; the kind of the bar below depends on that.
        FormFixture f(server.root(), update);
        // Presses that follow without "answered" between them run before any event is handled, so
        // the second finds the first still under way.
        for (const QString& press : presses.split(u' ')) {
            if (press == u"answered")
                QTRY_COMPARE(f.bars->size(), 1);
            else if (press == u"save")
                f.form->_addLessee();
            else
                f.form->_deleteLessee();
        }
        QTRY_COMPARE(f.bars->size(), 1);
        QCOMPARE(f.barKind(0), MessageBar::Kind::Success);
        QVERIFY(!f.busy());
        // Landing on the detail page shows that the form was popped once. A second pop would have
        // taken the detail page off as well.
        QCOMPARE(f.navigator->currentPage(), QStringLiteral("PropertyDetailPage"));
        QCOMPARE(server.requests().size(), 1);
    }

    void requiredFieldsAndDates()
    {
        ScriptedHttpServer server;
        auto owned = contextFor(server);
        AppContext& context = *owned;
        AddLesseePageState form;
        form.attach(context);
        form.setPropertyRecord(fixtureProperty());
        form.start();
        // The form is still empty, and the three errors have to appear together, not one for each
        // press. Nothing is sent, which the last line of the test confirms for the whole test.
        form._addLessee();
        QCOMPARE(form.nameError(), QStringLiteral("Name is required"));
        QCOMPARE(form.phoneError(), QStringLiteral("Phone number is required"));
        QCOMPARE(form.unitError(), QStringLiteral("This field is required"));
        QVERIFY(!form.isLoading());
        QCOMPARE(form._getUnitInfoLabel(), QStringLiteral("Flat/Apartment Number"));

        // The pickers' limits and what a chosen day does.
        QCOMPARE(form.firstSelectableDay(), QStringLiteral("2000-01-01"));
        QCOMPARE(form.lastSelectableDay(), QStringLiteral("2100-01-01"));
        QSignalSpy dates(&form, &LesseeFormState::datesChanged);
        // Choosing the day already shown emits no signal and leaves the 10:00 of the pinned clock
        // in place. A day that really changes is stored at midnight, as the later checks show.
        form.chooseRentDueDay(QStringLiteral("2027-03-10")); // the day shown: nothing changes
        QCOMPARE(dates.size(), 0);
        QCOMPARE(form.rentDueDate().time(), QTime(10, 0));
        // Both limits are inclusive, so the refused days lie exactly one day outside. A refused
        // choice keeps the old date and emits nothing.
        form.chooseRentDueDay(QStringLiteral("1999-12-31")); // before the first day: refused
        form.chooseRenewalDay(QStringLiteral("2100-01-02")); // past the last day: refused
        QCOMPARE(dates.size(), 0);
        // A tenant who moved in last month and is behind: both days lie in the past.
        form.chooseRentDueDay(QStringLiteral("2027-02-01"));
        QCOMPARE(form.rentDueDate(), QDateTime(QDate(2027, 2, 1), QTime(0, 0)));
        // The first selectable day itself is accepted, even though it lies before the rent due
        // day: the form sets no order between the two dates.
        form.chooseRenewalDay(QStringLiteral("2000-01-01"));
        QCOMPARE(form.renewalDate(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        form.chooseRenewalDay(QStringLiteral("2027-04-01"));
        QCOMPARE(form.renewalDate(), QDateTime(QDate(2027, 4, 1), QTime(0, 0)));
        QCOMPARE(form.renewalText(), QStringLiteral("April 01, 2027"));
        QVERIFY(server.requests().isEmpty());
    }

    void unitLabelsByType_data()
    {
        // The label and the example follow from the property's type by exact match. A type that is
        // not known gets the general wording, and so does "house" in lower case.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("House") << "House"
                               << "House Address/Number *"
                               << "e.g., 123 Main Street, Unit A";
        QTest::newRow("Apartment") << "Apartment"
                                   << "Flat/Apartment Number *"
                                   << "e.g., Apt 4B, Floor 2";
        QTest::newRow("Vehicle") << "Vehicle"
                                 << "Vehicle Plate Number *"
                                 << "e.g., ABC-1234";
        QTest::newRow("other") << "Boat"
                               << "Unit Information *"
                               << "Enter unit details";
        QTest::newRow("case matters") << "house"
                                      << "Unit Information *"
                                      << "Enter unit details";
    }
    void unitLabelsByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QString, hint);
        // Used without attaching services or starting it: the texts depend on the property record
        // alone.
        AddLesseePageState form;
        Property p = fixtureProperty();
        p.propertyType = type;
        form.setPropertyRecord(p);
        QCOMPARE(form.unitLabel(), label);
        QCOMPARE(form.unitHint(), hint);
        // Screen readers get the same words as the visible label, including the star that marks a
        // required field.
        QCOMPARE(form.unitAccessibleName(), label);
    }

    // --- the real server: what the forms send comes back unchanged, and only to its owner ---

    void serverRoundTripAndIsolation()
    {
        const QString propertyId = addProperty("House", "Round Trip House");
        QVERIFY(!propertyId.isEmpty());
        // 2000 characters, so that a note cut short on its way or in storage would show in the
        // size compared below.
        const std::string note(2000, 'n');
        Json add = Json::object();
        add["action"] = "add_lessee";
        add["property_id"] = propertyId.toStdString();
        // Letters from several scripts, and punctuation in the phone and unit, have to come back
        // exactly as they were sent.
        add["name"] = "Zoë Ōkubo 王芳";
        add["occupation"] = "";
        add["phone"] = "+81 (3) 1234-5678";
        add["email"] = "";
        add["unit_info"] = "Haus 2, Straße 5";
        add["note"] = note;
        add["rent_due_date"] = "2027-03-10";
        add["renewal_date"] = "2028-03-09";
        QVERIFY(ApiService::isSuccess(call("lessees.php", add, m_token)));
        // Kept as one constant request, sent with the owner's token and later with another user's,
        // so that the token is the one difference between the two answers.
        const Json get{{"action", "get_lessees"}, {"property_id", propertyId.toStdString()}};
        Json reply = call("lessees.php", get, m_token);
        QVERIFY(ApiService::isSuccess(reply));
        QCOMPARE(reply["lessees"].size(), size_t(1));
        const auto l = Lessee::fromMap(reply["lessees"][0]);
        QVERIFY(l);
        QCOMPARE(l->name, QStringLiteral("Zoë Ōkubo 王芳"));
        QCOMPARE(l->phone, QStringLiteral("+81 (3) 1234-5678"));
        QCOMPARE(l->unitInfo, QStringLiteral("Haus 2, Straße 5"));
        QCOMPARE(l->note.size(), 2000);
        // An empty occupation has to come back as an empty string. A null from the server would
        // give "absent" and fail, which tells the two apart.
        QCOMPARE(l->occupation.value_or(QStringLiteral("absent")), QString());
        QCOMPARE(l->renewalDate.date(), QDate(2028, 3, 9));

        // Another landlord names this property and this lessee: nothing to read or change.
        QVERIFY(m_server.signUp(QStringLiteral("other@example.com"), QStringLiteral("other pass"),
                                QStringLiteral("Other")));
        const QString other =
            m_server.logIn(QStringLiteral("other@example.com"), QStringLiteral("other pass"));
        Json theirs = call("lessees.php", get, other);
        // Either outcome is accepted, a refusal or an empty list; what counts is that the other
        // user sees no record.
        QVERIFY(!ApiService::isSuccess(theirs) || theirs["lessees"].empty());
        // A copy of the add request that the server accepted before, so its fields are valid and a
        // refusal comes from who is asking.
        Json update = add;
        update["action"] = "update_lessee";
        update["lessee_id"] = reply["lessees"][0]["lessee_id"];
        update["name"] = "Taken Over";
        QVERIFY(!ApiService::isSuccess(call("lessees.php", update, other)));
        QVERIFY(!ApiService::isSuccess(
            call("lessees.php",
                 Json{{"action", "delete_lessee"}, {"lessee_id", update["lessee_id"]}}, other)));
        // Read again with the owner's token: two refusals would mean little if the record had
        // changed or gone all the same.
        reply = call("lessees.php", get, m_token);
        QCOMPARE(reply["lessees"].size(), size_t(1));
        QVERIFY(reply["lessees"][0]["name"] == Json("Zoë Ōkubo 王芳"));
    }

    // --- the screens, end to end against the real server ---

    void addEditDeleteThroughTheScreens()
    {
        // One long story in which each step needs the state left by the one before: no lessee, one
        // added, renamed, then deleted. The number of message bars grows from 1 to 3 along the
        // way.
        QVERIFY(!addProperty("Vehicle", "Screen Van").isEmpty());
        auto harness = openDetail(QStringLiteral("Screen Van"));
        QVERIFY(harness);
        // Fetched once and used to the end. The forms open over the detail page and the program
        // comes back to this same page, so the pointer stays valid.
        PropertyDetailPageState* detail = detailState(*harness);
        QVERIFY(detail);
        QTRY_VERIFY(!detail->isLoading());
        QVERIFY(harness->waitFor(QStringLiteral("lesseesEmpty")));
        QVERIFY(!harness->find(QStringLiteral("overdueBadge")));

        // Back from the add page without saving: no reload.
        QSignalSpy requests(harness->app().network(), &QNetworkAccessManager::finished);
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QVERIFY(harness->waitFor(QStringLiteral("addLesseePage")));
        harness->click(harness->waitFor(QStringLiteral("backButton")));
        QVERIFY(harness->waitFor(QStringLiteral("propertyDetailPage")));
        QCOMPARE(requests.size(), 0);

        // Add: the empty form refuses, a filled one saves and the list reloads.
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QVERIFY(harness->waitFor(QStringLiteral("addLesseePage")));
        QQuickItem* unit = harness->waitFor(QStringLiteral("unitField"));
        QCOMPARE(unit->property("label").toString(), QStringLiteral("Vehicle Plate Number *"));
        // The first press meets three empty fields and has to stay on this page; the same button
        // is pressed again once they are filled.
        harness->click(harness->waitFor(QStringLiteral("submitLesseeButton")));
        QTRY_COMPARE(AppHarness::fieldError(harness->find(QStringLiteral("lesseeNameField"))),
                     QStringLiteral("Name is required"));
        QCOMPARE(AppHarness::fieldError(harness->find(QStringLiteral("phoneField"))),
                 QStringLiteral("Phone number is required"));
        QCOMPARE(AppHarness::fieldError(unit), QStringLiteral("This field is required"));
        harness->type(harness->find(QStringLiteral("lesseeNameField")), QStringLiteral("Kemi"));
        harness->type(harness->find(QStringLiteral("phoneField")), QStringLiteral("0803 555"));
        harness->type(unit, QStringLiteral("KJA-123"));
        // Attached after the refused press, so the first bar it records is the one for the
        // successful save.
        QSignalSpy bars(harness->app().messageBar(), &MessageBar::shown);
        harness->click(harness->find(QStringLiteral("submitLesseeButton")));
        QVERIFY(harness->waitFor(QStringLiteral("propertyDetailPage")));
        QTRY_COMPARE(bars.size(), 1);
        QCOMPARE(bars.first().first().toString(), QStringLiteral("Lessee added successfully!"));
        harness->app().messageBar()->hide(); // as its time runs out: it covers the bottom edge
        // The new total proves the reload: the add form reports success by itself, but this number
        // comes from a list fetched afterwards.
        QTRY_COMPARE(detail->totalLessees(), 1);
        QQuickItem* card = harness->waitFor(QStringLiteral("lesseeCard"));
        QVERIFY(card);
        // Added today with a renewal 365 days on: current, no days-left chip.
        QCOMPARE(harness->find(QStringLiteral("statusChip"))->property("text").toString(),
                 QStringLiteral("CURRENT"));
        QVERIFY(!harness->find(QStringLiteral("daysLeftChip")));
        QCOMPARE(harness->find(QStringLiteral("lesseesLine"))->property("text").toString(),
                 QStringLiteral("Lessees (1)"));

        // The dialog, then the update page; a changed name saves.
        QVERIFY(openUpdatePage(*harness, QStringLiteral("Kemi")));
        QQuickItem* name = harness->waitFor(QStringLiteral("lesseeNameField"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("Kemi"));
        // The typed text takes the place of "Kemi"; the name expected on the card is exactly "Kemi
        // Ade".
        harness->type(name, QStringLiteral("Kemi Ade"));
        harness->click(harness->find(QStringLiteral("submitLesseeButton")));
        QVERIFY(harness->waitFor(QStringLiteral("propertyDetailPage")));
        QTRY_COMPARE(bars.size(), 2);
        QCOMPARE(bars.last().first().toString(), QStringLiteral("Lessee Updated successfully!"));
        harness->app().messageBar()->hide();
        // During the reload the name item may be gone for a moment. The empty string stands in for
        // it, so the comparison is tried again instead of reading from a null item.
        QTRY_COMPARE(harness->find(QStringLiteral("lesseeName"))
                         ? harness->find(QStringLiteral("lesseeName"))->property("text").toString()
                         : QString(),
                     QStringLiteral("Kemi Ade"));

        // Back from the update page without saving still reloads.
        const auto before = requests.size();
        QVERIFY(openUpdatePage(*harness));
        harness->app().navigator()->pop(); // the back action
        QTRY_VERIFY(requests.size() > before);

        // Delete: "No" keeps it; "Delete Now" removes it.
        QVERIFY(openUpdatePage(*harness));
        QObject* confirm =
            harness->window()->findChild<QObject*>(QStringLiteral("deleteConfirmDialog"));
        QVERIFY(confirm);
        // Used twice, since the dialog is opened once to refuse and once to confirm. It waits for
        // "opened" because the buttons may still move while the dialog appears.
        const auto confirmOpen = [&] {
            harness->click(harness->waitFor(QStringLiteral("deleteLesseeButton")));
            return QTest::qWaitFor([&] { return confirm->property("opened").toBool(); }, 5000);
        };
        QVERIFY(confirmOpen());
        harness->click(harness->waitFor(QStringLiteral("deleteNoButton")));
        // Waits until the dialog is gone before the button behind it is pressed again, and the
        // update page has to be still there.
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QVERIFY(harness->find(QStringLiteral("updateLesseePage")));
        QVERIFY(confirmOpen());
        harness->click(harness->waitFor(QStringLiteral("deleteNowButton")));
        QVERIFY(harness->waitFor(QStringLiteral("propertyDetailPage")));
        QTRY_COMPARE(bars.size(), 3);
        QCOMPARE(bars.last().first().toString(), QStringLiteral("Lessee deleted successfully!"));
        QTRY_COMPARE(detail->totalLessees(), 0);
    }

    // A double click on Save, as a hurried hand gives it, stores one lessee.
    void doubleClickOnSaveStoresOneLessee()
    {
        const QString propertyId = addProperty("Apartment", "Double Click Flats");
        QVERIFY(!propertyId.isEmpty());
        auto harness = openDetail(QStringLiteral("Double Click Flats"));
        QVERIFY(harness);
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QVERIFY(harness->waitFor(QStringLiteral("addLesseePage")));
        harness->type(harness->waitFor(QStringLiteral("lesseeNameField")), QStringLiteral("Tobi"));
        harness->type(harness->find(QStringLiteral("phoneField")), QStringLiteral("0803 777"));
        harness->type(harness->find(QStringLiteral("unitField")), QStringLiteral("4C"));
        QQuickItem* save = harness->find(QStringLiteral("submitLesseeButton"));
        QVERIFY(save);
        QSignalSpy bars(harness->app().messageBar(), &MessageBar::shown);
        harness->click(save);
        // Sent straight to the window at the button's centre, whatever state the form is in by
        // then. That is how the second half of a double click arrives, right after the first press
        // has started the save.
        QTest::mouseClick(
            harness->window(), Qt::LeftButton, Qt::NoModifier,
            save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint());
        QVERIFY(harness->waitFor(QStringLiteral("propertyDetailPage")));
        QTRY_COMPARE(bars.size(), 1);
        QCOMPARE(bars.first().first().toString(), QStringLiteral("Lessee added successfully!"));

        // Asks the server itself, since a second record could be stored without the page having
        // shown it yet.
        const Json reply = call(
            "lessees.php",
            Json{{"action", "get_lessees"}, {"property_id", propertyId.toStdString()}}, m_token);
        QVERIFY(ApiService::isSuccess(reply));
        QCOMPARE(reply["lessees"].size(), size_t(1));
    }

    void pickerCancelKeepsAndConfirmChanges()
    {
        QVERIFY(!addProperty("House", "Picker House").isEmpty());
        auto harness = openDetail(QStringLiteral("Picker House"));
        QVERIFY(harness);
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QQuickItem* page = harness->waitFor(QStringLiteral("addLesseePage"));
        QVERIFY(page);
        auto* form = page->findChild<AddLesseePageState*>();
        QVERIFY(form);
        // The starting text is read from the form, because the harness runs on the real date and
        // the default renewal differs from day to day.
        const QString shown = form->renewalText();
        QQuickItem* tile = harness->waitFor(QStringLiteral("renewalTile"));
        // Enter on the focused tile opens the picker; Escape cancels it.
        tile->forceActiveFocus();
        QTest::keyClick(harness->window(), Qt::Key_Return);
        QVERIFY(harness->waitFor(QStringLiteral("pickerGrid")));
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        QTRY_VERIFY(!harness->find(QStringLiteral("pickerGrid")));
        QCOMPARE(form->renewalText(), shown);
        // Open again, one week on with the keyboard, confirm with Enter.
        tile->forceActiveFocus();
        // The space bar has to open the picker as Enter did above. Focus is given to the tile
        // again so that the key reaches it after the cancelled picker.
        QTest::keyClick(harness->window(), Qt::Key_Space);
        QVERIFY(harness->waitFor(QStringLiteral("pickerGrid")));
        // One row down in the month grid is the same weekday a week later, hence the 7 days added
        // to the first date below.
        QTest::keyClick(harness->window(), Qt::Key_Down);
        QTest::keyClick(harness->window(), Qt::Key_Return);
        QTRY_VERIFY(!harness->find(QStringLiteral("pickerGrid")));
        QCOMPARE(form->renewalDate().date(),
                 QDate::fromString(shown, QStringLiteral("MMMM dd, yyyy")).addDays(7));
        // A picked day is stored at midnight, without the time of day that the default renewal may
        // carry.
        QCOMPARE(form->renewalDate().time(), QTime(0, 0));
    }

    // One field style: the date tiles are as tall as the text fields and their texts start
    // where the fields' texts start. After a failed save from the bottom of a short window, the
    // first field in error is scrolled fully into view, below the top bar.
    void formFieldsLineUpAndTheFirstErrorComesIntoView()
    {
        QVERIFY(!addProperty("House", "Aligned House").isEmpty());
        auto harness = openDetail(QStringLiteral("Aligned House"));
        QVERIFY(harness);
        // Narrow and short enough that the form has to scroll, which puts the name field out of
        // sight when the save button at the bottom is pressed.
        harness->window()->resize(360, 560);
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QQuickItem* page = harness->waitFor(QStringLiteral("addLesseePage"));
        QVERIFY(page);
        QQuickItem* name = harness->waitFor(QStringLiteral("lesseeNameField"));
        QQuickItem* tile = harness->find(QStringLiteral("rentDueTile"));
        QVERIFY(name && tile);
        // The field is made of parts: the frame is compared with the tile's outline and the input
        // with the tile's text, since the two start at different distances from the edge.
        auto* nameInput = name->property("input").value<QQuickItem*>();
        auto* nameFrame = name->property("frame").value<QQuickItem*>();
        auto* tileText = tile->findChild<QQuickItem*>(QStringLiteral("dateTileText"));
        QVERIFY(nameInput && nameFrame && tileText);
        QCOMPARE(tile->height(), 56.0);
        QCOMPARE(nameFrame->height(), 56.0);
        QCOMPARE(tile->mapToScene({0, 0}).x(), nameFrame->mapToScene({0, 0}).x());
        QCOMPARE(tile->width(), nameFrame->width());
        QCOMPARE(tileText->mapToScene({0, 0}).x(), nameInput->mapToScene({0, 0}).x());

        harness->click(harness->find(QStringLiteral("submitLesseeButton")));
        QTRY_VERIFY(!AppHarness::fieldError(name).isEmpty());
        // The first field in error also gets the keyboard focus, so the user can type at once.
        QTRY_VERIFY(nameInput->hasActiveFocus());
        // Climbs from the field to the scrolling area around it. The class is asked for by name
        // because QQuickFlickable is a private type of Qt Quick.
        QQuickItem* view = name->parentItem();
        while (view && !view->inherits("QQuickFlickable"))
            view = view->parentItem();
        QVERIFY(view);
        auto* topBar = page->property("header").value<QQuickItem*>();
        QVERIFY(topBar);
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Tried repeatedly, as the scrolling may take a moment. The whole field has to be inside,
        // not just its upper edge.
        QTRY_VERIFY2(sceneRect(view).contains(sceneRect(name)),
                     qPrintable(QStringLiteral("field at %1, view from %2")
                                    .arg(sceneRect(name).top())
                                    .arg(sceneRect(view).top())));
        QVERIFY(sceneRect(name).top() >= sceneRect(topBar).bottom());
    }

    // Back past the first day that can be chosen, the cursor lies on a day outside the limits:
    // its digit stays readable (a filled disc in the outline colour hid it).
    void pickerShowsTheDigitOfADayItCannotChoose()
    {
        QVERIFY(!addProperty("House", "Month Back House").isEmpty());
        auto harness = openDetail(QStringLiteral("Month Back House"));
        QVERIFY(harness);
        harness->click(harness->waitFor(QStringLiteral("addLesseeButton")));
        QQuickItem* page = harness->waitFor(QStringLiteral("addLesseePage"));
        QVERIFY(page);
        harness->click(harness->waitFor(QStringLiteral("rentDueTile")));
        QVERIFY(harness->waitFor(QStringLiteral("pickerGrid")));
        // The page may hold a picker for each date under the same object name, so the one that is
        // visible after the click is taken.
        QObject* picker = nullptr;
        for (QObject* candidate : page->findChildren<QObject*>(QStringLiteral("datePicker")))
            if (candidate->property("visible").toBool())
                picker = candidate;
        QVERIFY(picker);
        const QString first = picker->property("firstDay").toString();
        // Gives the day as yyyy-mm-dd text. In that form the order of the letters is the order of
        // the dates, so the comparisons with the first day can work on strings.
        const auto cursorDay = [&] {
            return picker->property("cursor").toDateTime().date().toString(Qt::ISODate);
        };
        // A year at a time: the first day lies decades back.
        for (int i = 0; i < 200 && cursorDay() >= first; ++i)
            QTest::keyClick(harness->window(), Qt::Key_PageUp, Qt::ShiftModifier);
        QVERIFY(cursorDay() < first);
        QQuickItem* cell = nullptr;
        // The assignment inside the check is meant: the cell for the cursor's day may be created a
        // moment later, so the search is repeated and keeps what it finds.
        QTRY_VERIFY((cell = harness->find(QStringLiteral("day-") + cursorDay())));
        auto* digit = cell->findChild<QQuickItem*>(QStringLiteral("dayText"));
        QVERIFY(digit);
        QCOMPARE(digit->property("text").toString(),
                 QString::number(QDate::fromString(cursorDay(), Qt::ISODate).day()));
        // What the eye sees: the cell's fill over the picker's card, the digit over that.
        const auto over = [](const QColor& top, const QColor& bottom) {
            const float a = top.alphaF();
            return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                                    top.greenF() * a + bottom.greenF() * (1 - a),
                                    top.blueF() * a + bottom.blueF() * (1 - a));
        };
        // Relative luminance: each channel is made linear and then weighted by how bright the eye
        // finds it, green most and blue least. Black gives 0 and white 1.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const QColor card = harness->app().palette()->colors().surfaceContainerHigh;
        // The order of the layers matters: the fill goes over the card first, and the digit over
        // that result, because the digit is seen against the filled cell.
        const QColor under = over(cell->property("color").value<QColor>(), card);
        const QColor shown = over(digit->property("color").value<QColor>(), under);
        const double la = luminance(shown), lb = luminance(under);
        // The lighter of the two goes on top, so the ratio is at least 1. Equal colours give 1,
        // and black on white gives 1.05 / 0.05 = 21.
        const double ratio = (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        // A digit in the colour of its own disc would give 1 and fail. The message names both
        // blended colours, so a failure can be judged without opening the picker.
        QVERIFY2(ratio >= 2.0, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(shown.name(), under.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
};

// Starts the application object and runs the slots in the order they are declared. The include
// after it is needed because the class with Q_OBJECT stands in a source file, so its generated
// code has to be compiled here.
QTEST_MAIN(LesseePagesTest)
#include "tst_lessee_pages.moc"
