/*
 * Drives the home page through a real window and checks what its cards, search, notices and
 * reloads show, and which requests they cause. Most cases share one server process, filled once
 * before the first case with four properties of one owner; cases that write or need other data
 * sign up accounts of their own, so those four stay countable. The usual path is to build a
 * harness, sign in or start from a stored login, fetch the page's state object, wait until it
 * stops loading, then read the model or the items on screen. Failure and retry cases use a
 * scripted server instead, whose queued answers come first and whose standing answer serves what
 * follows. Refresh-at-start cases do their early work in a callback given to the harness, before
 * the window and its page exist.
 */
#include "app_harness.h"
#include "components/emoji_images.h"
#include "connection_counter.h"
#include "log_watcher.h"
#include "models/property_vocabulary.h"
#include "pages/properties/add_property_page.h"
#include "pages/properties/home_page.h"
#include "pages/properties/property_list_model.h"
#include "platform/credential_store.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "services/properties_ahead.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>

namespace {

// The text of a named item inside another ("<missing>" when there is none).
QString childText(QQuickItem* parent, const char* name)
{
    // A null parent takes the same path as an absent child, so a failed lookup shows up as a
    // readable mismatch in the comparison and not as a crash.
    QQuickItem* child = parent ? parent->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    // An item that exists but has no text property gives an empty string, which keeps it apart
    // from "<missing>".
    return child ? child->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

// The home page and its property cards, against the real server and scripted replies.
class HomePageTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // Set by initTestCase once the owner is logged in; addProperty sends it, so it can only be
    // called after that.
    QString m_token;
    const QString m_email = QStringLiteral("owner@example.com");
    const QString m_password = QStringLiteral("owner pass");

    // Adds one Monthly property to the owner's account by talking to the server directly, past the
    // program. It is meant for initTestCase: cardTexts expects exactly four rows, so a call from
    // another case would upset it.
    void addProperty(const char* type, const char* name, double amount, const char* address)
    {
        const Json reply = m_server.call(QStringLiteral("properties.php"),
                                         Json{{"action", "add_property"},
                                              {"user_email", m_email.toStdString()},
                                              {"property_type", type},
                                              {"property_name", name},
                                              {"renewal_period", "Monthly"},
                                              {"renewal_amount", amount},
                                              {"address", address}},
                                         m_token);
        // A failed check here records the failure and returns from this helper alone; the calling
        // function carries on with its next statement.
        QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
    }

    // The program signed in as the owner, with the home page as its only screen.
    static void signIn(AppHarness& harness, const QString& email, const QString& password)
    {
        // Stays empty until the login answers. Having a value therefore means "answered", with
        // success or with an error message alike.
        std::optional<QString> result;
        QObject context;
        harness.app().auth()->login(email, password, &context,
                                    [&](const LoginResult& r) { result = r.message; });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 20'000);
        // The page is opened whatever the login gave, even after the 20 second wait ran out. A
        // failed sign-in is not reported here; it shows in the caller's later checks on the page.
        harness.app().navigator()->replaceAll(QStringLiteral("HomePage"));
    }

    // The saved secret, in the real keyring, as a login leaves it.
    static void storeSecret(AppContext& app, const QString& email, const QString& password)
    {
        // Three states in one variable: no value while the write runs, an empty string when it
        // succeeded, and the error text when it did not. Hence the two checks at the end, first
        // for an answer and then for an empty one.
        std::optional<QString> error;
        QObject context;
        // The secret is kept under the email as a small JSON object with one member, the password,
        // and not as the bare password text.
        app.credentials()->write(
            email, QString::fromStdString(Json{{"password", password.toStdString()}}.dump()),
            &context, [&](const CredentialStore::Result& r) { error = r.error; });
        QVERIFY(QTest::qWaitFor([&] { return error.has_value(); }, 10'000));
        QCOMPARE(*error, QString());
    }

    // Waits for the page item and then looks for the state object among its children. Null means
    // the page did not appear or holds no such object. The page owns the result, so the pointer is
    // good only while that page stays open; a case that closes the page has to hold it in a
    // QPointer.
    static HomePageState* homeState(AppHarness& harness)
    {
        QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
        return page ? page->findChild<HomePageState*>() : nullptr;
    }

    // One get_properties of our own to the scripted server, waited for.
    static Json callScripted(ScriptedHttpServer& server)
    {
        // A network manager separate from the program's, so this request does not show in a spy on
        // the harness's network. The scripted server does record it among its requests.
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        std::optional<Json> reply;
        QObject context;
        api.post(QStringLiteral("properties.php"), Json{{"action", "get_properties"}}, &context,
                 [&](const Json& r) { reply = r; });
        (void)QTest::qWaitFor([&] { return reply.has_value(); }, 10'000);
        // Without an answer in 10 seconds this is a null Json, the same type as a reply, so
        // callers that only need the request to be sent can ignore it.
        return reply.value_or(Json());
    }

    // The names in row order, as the model holds them after the search has narrowed it. Comparing
    // the list checks the filter, the order and the number of rows in one step.
    static QStringList shownNames(HomePageState* state)
    {
        QStringList names;
        auto* model = state->properties();
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->data(model->index(i), PropertyListModel::PropertyNameRole).toString();
        return names;
    }

private slots:
    // Qt Test runs this once before the first case and skips the cases if it fails. The order of
    // the four additions matters, since cardTexts refers to the properties by row: 0 is the house,
    // 1 the apartment, 2 and 3 the vehicles.
    void initTestCase()
    {
        // The start reports a problem as text, so an empty string is the success value.
        QVERIFY(m_server.start().isEmpty());
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Owner")));
        m_token = m_server.logIn(m_email, m_password);
        // Checked before the first property is added, because the additions are sent with this
        // token.
        QVERIFY(!m_token.isEmpty());
        addProperty("House", "Maple Cottage", 1500, "12 Elm Road, Springfield 45001");
        // Chosen for two edge cases: an amount with a fraction, and an address of 49 characters,
        // longer than the 35 a card shows.
        addProperty("Apartment", "Harbour View", 2500.5,
                    "Flat 4B, 221 Baker Street, Marylebone, London NW1");
        addProperty("Vehicle", "Red Camry", 80, "Toyota Camry 2020, Red");
        addProperty("Vehicle", "Warehouse Van", 10, "Ford Transit");
    }

    // Expected card texts by model row. The amount is grouped in thousands and keeps one decimal
    // even for whole numbers, so 1500 becomes "$1,500.0" and 80 becomes "$80.0".
    void cardTexts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("typeLine");
        QTest::addColumn<QString>("amountLine");
        QTest::addColumn<QString>("address");
        QTest::newRow("house") << 0 << "🏠"
                               << "House • Monthly"
                               << "$1,500.0 per period"
                               << "12 Elm Road, Springfield 45001";
        // The first 27 characters of this address end after "Street, ", so the cut at 35 leaves
        // eight letters of the next word, "Marylebo", and then three dots.
        QTest::newRow("apartment, address cut at 35") << 1 << "🏢"
                                                      << "Apartment • Monthly"
                                                      << "$2,500.5 per period"
                                                      << "Flat 4B, 221 Baker Street, Marylebo...";
        QTest::newRow("vehicle") << 2 << "🚗"
                                 << "Vehicle • Monthly"
                                 << "$80.0 per period"
                                 << "Toyota Camry 2020, Red";
        QTest::newRow("second vehicle") << 3 << "🚗"
                                        << "Vehicle • Monthly"
                                        << "$10.0 per period"
                                        << "Ford Transit";
    }
    // Reads the texts through the model's roles and not from the drawn items, so layout and
    // eliding play no part here. Each row of the table signs in afresh.
    void cardTexts()
    {
        QFETCH(int, row);
        QFETCH(QString, symbol);
        QFETCH(QString, typeLine);
        QFETCH(QString, amountLine);
        QFETCH(QString, address);
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        // The model is filled by a reply that arrives later; reading rows before loading ends
        // would find an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        auto* model = state->properties();
        // Guards the row index used next, and also fails if some other case has added to or
        // removed from the owner's account.
        QCOMPARE(model->rowCount(), 4);
        const QModelIndex index = model->index(row);
        QCOMPARE(model->data(index, PropertyListModel::TypeSymbolRole).toString(), symbol);
        QCOMPARE(model->data(index, PropertyListModel::TypeLineRole).toString(), typeLine);
        QCOMPARE(model->data(index, PropertyListModel::AmountLineRole).toString(), amountLine);
        QCOMPARE(model->data(index, PropertyListModel::ShortAddressRole).toString(), address);
    }

    // Each shown card's badge shows its type's emoji, as the picture every card shares; the
    // narrow card's badge and the wide one's alike.
    void badgesShowTheTypesEmoji_data()
    {
        // One width on either side of the 700 pixel limit that gridAboveSevenHundred checks, so
        // both card layouts are built.
        QTest::addColumn<int>("width");
        QTest::newRow("grid") << 1100;
        QTest::newRow("one column") << 360;
    }
    void badgesShowTheTypesEmoji()
    {
        QFETCH(int, width);
        AppHarness harness({m_server.root(), {}, {}});
        // Resized before signing in, so that the page is laid out at this width from the start.
        harness.window()->resize(width, 760);
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QQuickItem* view = harness.waitFor(QStringLiteral("propertyGrid"));
        QVERIFY(view);
        QTRY_VERIFY(view->property("count").toInt() == 4);
        QTest::qWait(50); // the delegates' layout
        // Counts the badges really examined; the loop below passes over anything else without
        // failing.
        int badges = 0;
        // A breadth-first walk over childItems, the visual tree. A view's delegates hang there
        // below its content item, where a search through QObject children may not reach them.
        QList<QQuickItem*> pending{view};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            pending << item->childItems();
            if (item->objectName() != QLatin1String("cardBadge") || !item->isVisible())
                continue;
            // Reached only for visible badges. One belonging to a layout that is not in use at
            // this width is skipped, although its children were still queued.
            ++badges;
            // The picture is expected as the badge's first child. Taking it with value(0) gives
            // null for an empty badge, which the next check turns into a plain failure.
            QQuickItem* picture = item->childItems().value(0);
            QVERIFY(picture);
            const QString source = picture->property("source").toUrl().toString();
            QVERIFY2(source.startsWith(QStringLiteral("image://emoji/")), qPrintable(source));
            QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
            const QString symbol = QUrl::fromPercentEncoding(source.section(u'/', 4).toUtf8());
            // Only tests that the symbol is one of the three in use. Which property gets which
            // symbol is checked in cardTexts.
            QVERIFY2(QStringList({QStringLiteral("🏠"), QStringLiteral("🏢"), QStringLiteral("🚗")})
                         .contains(symbol),
                     qPrintable(symbol));
        }
        // Without this the case would pass when no badge was visible at all.
        QVERIFY(badges > 0);
    }

    // The pictures' provider draws a short text at a sane size, and refuses anything else.
    void emojiPicturesRefuseWhatTheyCannotDraw_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("side"); // 0: refused
        // The same kind of id in percent-encoded and, in the next row, in plain form: the provider
        // has to take both.
        QTest::newRow("emoji") << QStringLiteral("24/%F0%9F%8F%A0") << 30;
        QTest::newRow("decoded emoji") << QStringLiteral("40/🚗") << 50;
        QTest::newRow("no size") << QStringLiteral("🏠") << 0;
        QTest::newRow("size not a number") << QStringLiteral("big/🏠") << 0;
        QTest::newRow("zero size") << QStringLiteral("0/🏠") << 0;
        QTest::newRow("huge size") << QStringLiteral("5000/🏠") << 0;
        QTest::newRow("no text") << QStringLiteral("24/") << 0;
        // Seventeen characters are too many, while a single emoji such as the house takes two
        // UTF-16 units.
        QTest::newRow("long text") << QStringLiteral("24/") + QString(17, u'x') << 0;
    }
    void emojiPicturesRefuseWhatTheyCannotDraw()
    {
        QFETCH(QString, id);
        QFETCH(int, side);
        EmojiImages images;
        // An impossible size to start with, so that the check below can tell whether the provider
        // wrote to it.
        QSize size(-1, -1);
        const QImage image = images.requestImage(id, &size, {});
        // A refused id gives a null image, whose width is 0, so the same comparison serves both
        // kinds of row.
        QCOMPARE(image.width(), side);
        // For a refused id the size must be left as it was, at -1.
        QCOMPARE(size.width(), side > 0 ? side : -1);
        if (side == 0)
            return;
        // An image of the right size could still be fully transparent. The scan looks for one
        // pixel with some opacity and stops at the first it finds.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    // Pictures drawn ahead are the ones the requests get (the same image, not drawn again), and
    // look as those drawn on request; what the provider refuses is not drawn ahead either.
    void emojiPicturesDrawnAheadAreTheOnesShown()
    {
        const QString house = QStringLiteral("🏠");
        // Two texts and two sizes, of which only the house at 27 can be drawn. The overlong text
        // and the size of 5000 are there to show that preparing them leaves nothing behind for the
        // requests at the end.
        EmojiImages::prepare({house, QString(17, u'x')}, {27, 5000});
        EmojiImages images;
        QSize size;
        // Asked for once encoded and once decoded. Both spellings have to lead to the same stored
        // picture.
        const QImage first = images.requestImage(QStringLiteral("27/%F0%9F%8F%A0"), &size, {});
        const QImage again = images.requestImage(QStringLiteral("27/🏠"), &size, {});
        QCOMPARE(size, QSize(33, 33));
        // Copies of a QImage that share their data have the same cache key, while a second drawing
        // would get a new one even with equal pixels. Equal keys therefore prove reuse.
        QCOMPARE(first.cacheKey(), again.cacheKey());
        // Here the pixels are compared: the shared picture must look exactly like one drawn on the
        // spot at the same size.
        QCOMPARE(first, EmojiImages::draw(house, 27));
        QVERIFY(images.requestImage(QStringLiteral("5000/🏠"), &size, {}).isNull());
        QVERIFY(images.requestImage(QStringLiteral("27/") + QString(17, u'x'), &size, {}).isNull());
    }

    // An account of its own: the currency it changes is seen by no other case, whatever order
    // they run in or however this one ends.
    void cardsFollowTheCurrency()
    {
        const QString email = QStringLiteral("currency@example.com");
        const QString password = QStringLiteral("currency pass");
        QVERIFY(m_server.signUp(email, password, QStringLiteral("Payer")));
        const QString token = m_server.logIn(email, password);
        QVERIFY(!token.isEmpty());
        // Added straight on the server before the program signs in, so the first list the page
        // loads already holds it.
        const Json added = m_server.call(QStringLiteral("properties.php"),
                                         Json{{"action", "add_property"},
                                              {"user_email", email.toStdString()},
                                              {"property_type", "House"},
                                              {"property_name", "Only House"},
                                              {"renewal_period", "Yearly"},
                                              {"renewal_amount", 1500},
                                              {"address", "1 Coin Lane"}},
                                         token);
        QVERIFY2(ApiService::isSuccess(added), added.dump().c_str());

        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, email, password);
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        // Gives an empty string unless the model has exactly one row, so a list of the wrong
        // length fails the comparison and no missing row is read.
        auto amount = [state] {
            auto* model = state->properties();
            return model->rowCount() == 1
                       ? model->data(model->index(0), PropertyListModel::AmountLineRole).toString()
                       : QString();
        };
        QCOMPARE(amount(), QStringLiteral("$1,500.0 per period"));
        // No value means not answered yet, and false means refused; the two checks after the call
        // tell these apart.
        std::optional<bool> updated;
        QObject context;
        harness.app().auth()->update(QStringLiteral("Payer"), QStringLiteral("NGN"), email,
                                     &context, [&](bool ok) { updated = ok; });
        QTRY_VERIFY(updated.has_value());
        QVERIFY(*updated);
        // Compared without a further wait and without asking for a reload: the amount stays 1500
        // and only its symbol changes, so the model has to put the new currency into its text by
        // itself.
        QCOMPARE(amount(), QStringLiteral("₦1,500.0 per period"));
    }

    // The type is matched exactly. Anything but the three known spellings falls back to the house,
    // including "vehicle" in small letters.
    void typeSymbols_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("House") << "House"
                               << "🏠";
        QTest::newRow("Apartment") << "Apartment"
                                   << "🏢";
        QTest::newRow("Vehicle") << "Vehicle"
                                 << "🚗";
        QTest::newRow("other") << "Office"
                               << "🏠";
        QTest::newRow("case matters") << "vehicle"
                                      << "🏠";
    }
    void typeSymbols()
    {
        QFETCH(QString, type);
        QFETCH(QString, symbol);
        // The shared vocabulary and the add page each offer this mapping. Both are asked, so that
        // a change to one cannot leave the add page showing a different symbol from the cards.
        QCOMPARE(vocabulary::typeSymbol(type), symbol);
        QCOMPARE(AddPropertyPageState::typeSymbol(type), symbol);
    }

    // The limit applies to the text before the dots. A length of 35 is shown as it is, while 36
    // becomes 35 characters and three dots, 38 in all and so longer than the input.
    void addressCut_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");
        QTest::newRow("35 shown whole") << 35 << 35;
        QTest::newRow("36 cut to 35 and dots") << 36 << 38;
        QTest::newRow("empty") << 0 << 0;
    }
    void addressCut()
    {
        QFETCH(int, length);
        QFETCH(int, shown);
        QCOMPARE(PropertyListModel::shortAddress(QString(length, QLatin1Char('a'))).size(), shown);
    }

    // Works through one search field in sequence, each step starting from what the last one left.
    // Typing has to replace the earlier text, since "USEbaker" would match nothing.
    void searchFiltersAsTyped()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QQuickItem* search = harness.waitFor(QStringLiteral("searchField"));
        QVERIFY(search);
        // The clear button belongs to a query, so it must be absent while the field is empty.
        QVERIFY(!harness.find(QStringLiteral("clearSearchButton")));

        // "use" is in the type House and in the name "Warehouse Van"; capitals match the same.
        harness.type(search, QStringLiteral("USE"));
        QCOMPARE(shownNames(state), QStringList({"Maple Cottage", "Warehouse Van"}));
        // The button has appeared although the search still has results; the one in the empty
        // state, used further down, is a separate item.
        QVERIFY(harness.find(QStringLiteral("clearSearchButton")));
        // The address is searched; the amount and period are not.
        harness.type(search, QStringLiteral("baker"));
        QCOMPARE(shownNames(state), QStringList({"Harbour View"}));
        harness.type(search, QStringLiteral("monthly"));
        // All four properties are Monthly, so an empty result shows that the period is left out of
        // the search.
        QVERIFY(shownNames(state).isEmpty());
        QTRY_COMPARE(harness.find(QStringLiteral("emptyTitle"))->property("text").toString(),
                     QStringLiteral("No results found"));
        // Clearing from the empty state has to reset the query itself and bring back the whole
        // list, which the next two checks look at separately.
        harness.click(harness.find(QStringLiteral("clearSearchEmptyButton")));
        QCOMPARE(shownNames(state).size(), 4);
        QCOMPARE(state->searchQuery(), QString());
        // One blank matches only texts that hold a blank.
        harness.type(search, QStringLiteral(" "));
        // All four names hold a blank, so the whole list remains. The blank counts as a real query
        // and is not trimmed away.
        QCOMPARE(shownNames(state),
                 QStringList({"Maple Cottage", "Harbour View", "Red Camry", "Warehouse Van"}));
        harness.type(search, QStringLiteral("x"));
        // None of the four has an x in its name, type or address.
        QVERIFY(shownNames(state).isEmpty());
    }

    // The two widths sit directly on either side of the limit: 700 still has one column and 701
    // already has three, with no two-column step between.
    void gridAboveSevenHundred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("700: one column") << 700 << 1;
        QTest::newRow("701: three columns") << 701 << 3;
    }
    void gridAboveSevenHundred()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        AppHarness harness({m_server.root(), {}, {}});
        // Set before signing in, so the grid is created at the width under test.
        harness.window()->setWidth(width);
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QQuickItem* grid = harness.waitFor(QStringLiteral("propertyGrid"));
        QCOMPARE(grid->property("columns").toInt(), columns);
    }

    // Each card shows its four lines whole, at every width: in the grid's narrow band a compact
    // card, in one column a card as tall as its content (a long name wraps, the rest stay in).
    void cardsShowTheirLinesWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("360") << 360;
        QTest::newRow("700") << 700;
        QTest::newRow("701") << 701;
        QTest::newRow("820") << 820;
        QTest::newRow("950") << 950;
        QTest::newRow("1280") << 1280;
    }
    void cardsShowTheirLinesWhole()
    {
        QFETCH(int, width);
        const QString email = QStringLiteral("long.names@example.com");
        const QString password = QStringLiteral("long pass");
        // The function runs once for each width against the same server. The flag makes the
        // account and its single long property in the first run only; otherwise the sign-up would
        // be repeated and further cards added.
        static bool seeded = false;
        if (!seeded) {
            QVERIFY(m_server.signUp(email, password, QStringLiteral("Long")));
            const QString token = m_server.logIn(email, password);
            const Json reply = m_server.call(
                QStringLiteral("properties.php"),
                Json{{"action", "add_property"},
                     {"user_email", email.toStdString()},
                     {"property_type", "Apartment"},
                     {"property_name", "The Old Harbour View Apartments and Gardens, Block C, "
                                       "East Wing, Upper Floors, beside the Marina"},
                     {"renewal_period", "Quarterly"},
                     {"renewal_amount", 999999999},
                     {"address", "Flat 4B, 221 Baker Street, Marylebone, London NW1 6XE"}},
                token);
            QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
            // Set last, after the property was accepted, so a run that failed earlier does not
            // count as having made the data.
            seeded = true;
        }
        AppHarness harness({m_server.root(), {}, {}});
        harness.window()->resize(width, 800);
        signIn(harness, email, password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QQuickItem* card = harness.waitFor(QStringLiteral("propertyCard"));
        QVERIFY(card);
        // An item can exist before its layout has given it a size, and an empty rectangle would
        // make the containment checks below meaningless.
        QTRY_VERIFY(card->width() > 0 && card->height() > 0);
        // The card and its lines each have their own coordinates. Mapping both to the scene makes
        // their rectangles comparable.
        const QRectF cardRect = card->mapRectToScene(card->boundingRect());
        for (const char* name : {"cardName", "cardType", "cardAmount", "cardAddress"}) {
            QQuickItem* line = nullptr;
            // If several items have this name, the last one found is used; if there is none, the
            // pointer stays null and the next check names the missing line.
            for (QQuickItem* item : card->findChildren<QQuickItem*>(QLatin1String(name)))
                line = item;
            QVERIFY2(line, name);
            const QRectF rect = line->mapRectToScene(line->boundingRect());
            // Touching the card's edge still counts as inside; reaching beyond it fails, with the
            // name of the line as the message.
            QVERIFY2(cardRect.contains(rect), name);
            // The type line and the amount whole; the shortened address may still be cut with an
            // ellipsis where it is wider than the card.
            if (qstrcmp(name, "cardType") == 0 || qstrcmp(name, "cardAmount") == 0)
                QVERIFY2(!line->property("truncated").toBool(), name);
        }
        QQuickItem* name = card->findChild<QQuickItem*>(QStringLiteral("cardName"));
        // The same limit as in gridAboveSevenHundred. In the grid the cards are compact and a long
        // name may be cut, so nothing is asked of it there.
        if (width <= 700) // one column: the whole name
            QVERIFY(!name->property("truncated").toBool());
    }

    // A message bar never hides the floating button, whatever the width.
    void messageBarKeepsClearOfTheFloatingButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("360") << 360;
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
    }
    void messageBarKeepsClearOfTheFloatingButton()
    {
        QFETCH(int, width);
        AppHarness harness({m_server.root(), {}, {}});
        harness.window()->resize(width, 700);
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        // The sentence is doubled to make the bar long, so that it needs much room even in the
        // widest window.
        harness.app().messageBar()->show(
            QStringLiteral("Something went wrong, try again. Something went wrong, try again."),
            MessageBar::Kind::Failure);
        QQuickItem* bar = harness.waitFor(QStringLiteral("messageBar"));
        QQuickItem* button = harness.find(QStringLiteral("addPropertyButton"));
        QVERIFY(bar && button);
        const auto rect = [](QQuickItem* item) {
            return item->mapRectToScene(item->boundingRect());
        };
        // Both are checked in one condition because the bar fades in while the button moves away.
        // Full opacity marks the end of the fade, so a gap seen halfway through does not count.
        QTRY_VERIFY(!rect(bar).intersects(rect(button)) && bar->opacity() == 1.0);
        // The button may not escape the bar by leaving the window through the bottom.
        QVERIFY(rect(button).bottom() <= harness.window()->height());
        // Once the bar goes, the button returns to its corner.
        harness.app().messageBar()->hide();
        // With the window 700 high the button's lower edge comes to rest at 684, 16 pixels above
        // the bottom. The wait allows for the movement back.
        QTRY_COMPARE(rect(button).bottom(), harness.window()->height() - 16.0);
    }

    // Scrolled to its end, the list leaves room for the floating button, also while a message
    // bar lifts it: no card lies under the button.
    void theListEndsClearOfTheFloatingButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("messageBar");
        QTest::newRow("360") << 360 << false;
        QTest::newRow("360, message bar") << 360 << true;
        QTest::newRow("1400, message bar") << 1400 << true;
    }
    void theListEndsClearOfTheFloatingButton()
    {
        QFETCH(int, width);
        QFETCH(bool, messageBar);
        AppHarness harness({m_server.root(), {}, {}});
        harness.window()->resize(width, 760);
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        if (messageBar)
            harness.app().messageBar()->show(QStringLiteral("Property added successfully!"),
                                             MessageBar::Kind::Success);
        // A fixed wait, because without a message bar the button does not move and there would be
        // no change to wait for.
        QTest::qWait(400); // the button's move above the bar
        QQuickItem* view = harness.waitFor(QStringLiteral("propertyGrid"));
        QQuickItem* button = harness.find(QStringLiteral("addPropertyButton"));
        QVERIFY(view && button);
        // Only at the end of the list can cards not be scrolled any further away from the button,
        // so this is the position that matters.
        AppHarness::scrollToEnd(view);
        const auto rect = [](QQuickItem* item) {
            return item->mapRectToScene(item->boundingRect());
        };
        // Counts the cards compared, so that the check after the walk can reject a run in which
        // none was in view.
        int cards = 0;
        QList<QQuickItem*> pending{view};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            pending << item->childItems();
            // Delegates outside the visible part of the view may still exist, and comparing those
            // with the button would say nothing about what the user sees.
            if (item->objectName() != QLatin1String("propertyCard") || !item->isVisible() ||
                !rect(view).intersects(rect(item)))
                continue;
            ++cards;
            QVERIFY2(!rect(item).intersects(rect(button)),
                     qPrintable(item->property("name").toString()));
        }
        QVERIFY(cards > 0);
    }

    void emptyAccountShowsTheEmptyState()
    {
        QVERIFY(m_server.signUp(QStringLiteral("empty@example.com"), QStringLiteral("empty pass"),
                                QStringLiteral("Empty")));
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, QStringLiteral("empty@example.com"), QStringLiteral("empty pass"));
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QTRY_COMPARE(harness.find(QStringLiteral("emptyTitle"))->property("text").toString(),
                     QStringLiteral("No Property Added"));
        // This button goes with a search that found nothing. An account without properties has its
        // own title and no query to clear.
        QVERIFY(!harness.find(QStringLiteral("clearSearchEmptyButton")));
        QVERIFY(harness.find(QStringLiteral("addPropertyButton")));
    }

    void failedLoadsAreRetriedUntilOneSucceeds()
    {
        ScriptedHttpServer server;
        // No password is held, so each attempt is one get_properties: two network failures (a
        // proxy's error page, a reset), then success.
        server.queue(
            {{502, "text/html", "<h1>bad gateway</h1>"}, {500, "text/html", "<h1>down</h1>"}});
        // The standing answer, used once the two queued ones are spent. The third attempt is thus
        // the first to succeed.
        server.answerWith({200, "application/json",
                           R"({"success":true,"properties":[{"id":1,"user_email":"a@b.c",)"
                           R"("property_type":"House","property_name":"Late","renewal_period":)"
                           R"("Daily","renewal_amount":5,"address":"x","created_at":)"
                           R"("2025-01-31 14:05:00"}]})"});
        // The stored email and user data let the program start as signed in, without passing the
        // login page.
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {}});
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        // While attempts fail and are repeated, the spinner is what the page shows.
        QVERIFY(harness.find(QStringLiteral("homeBusy")));
        // The long limit leaves room for the waits planned between the three attempts.
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 15'000);
        QCOMPARE(shownNames(state), QStringList({"Late"}));
        // The list's attempts; the portfolio summary follows a list that loaded.
        const auto attempts = std::count_if(server.requests().cbegin(), server.requests().cend(),
                                            [](const ScriptedHttpServer::Request& r) {
                                                return !r.body.contains("get_portfolio_summary");
                                            });
        // Two queued failures and one success. A fourth would mean that the page kept asking after
        // its list had arrived.
        QCOMPARE(attempts, 3);
        QVERIFY(!state->unreachable());
    }

    void unreachableServerSaysSoAndCanBeTriedNow()
    {
        ScriptedHttpServer server;
        server.answerWith({503, "text/html", "<h1>maintenance</h1>"});
        // A long wait, so that only "Try now" can bring the next attempt.
        AppHarness::Options options{
            server.root(),
            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
            {}};
        // Both delays are one hour, so no attempt planned by the program itself can fall within
        // the test, and the request counts below are exact.
        options.retry = AppSettings::Retry{std::chrono::hours(1), std::chrono::hours(1)};
        AppHarness harness(std::move(options));
        HomePageState* state = homeState(harness);
        QTRY_VERIFY(state->unreachable());
        QQuickItem* notice = harness.waitFor(QStringLiteral("unreachableNotice"));
        QVERIFY(notice);
        QCOMPARE(childText(notice, "failureText"),
                 QStringLiteral("Could not load your properties: the server cannot be reached."));
        // Only the beginning is compared, as the time that follows depends on when the test runs.
        QVERIFY(state->nextAttemptText().startsWith(QStringLiteral("Next attempt at ")));
        // The notice in place of the spinner, not under it.
        QVERIFY(!harness.find(QStringLiteral("homeBusy")));
        QVERIFY(!harness.find(QStringLiteral("exportCsvButton"))->isEnabled());
        QCOMPARE(server.requests().size(), 1);
        // While the attempt asked for runs (its answer held back), the notice stays and says so.
        server.queue({{503, "text/html", "<h1>maintenance</h1>", 600}});
        // The queued answer is held back for 600 milliseconds. The server counts the request when
        // it comes in, so the checks after the count of 2 look at the page while the attempt is
        // still running.
        harness.click(harness.waitFor(QStringLiteral("tryNowButton")));
        QTRY_COMPARE(server.requests().size(), 2);
        QVERIFY(harness.find(QStringLiteral("unreachableNotice")));
        QVERIFY(!harness.find(QStringLiteral("homeBusy")));
        // Disabled while the attempt runs, so a second click cannot start another beside it.
        QVERIFY(!harness.find(QStringLiteral("tryNowButton"))->isEnabled());
        QTRY_VERIFY(state->unreachable());
        // Loading ends only when a list has arrived, and a failed attempt does not end it. This is
        // why other cases can wait for it to turn false before they read the model.
        QVERIFY(state->isLoading());
        QVERIFY(harness.find(QStringLiteral("tryNowButton"))->isEnabled());
    }

    // With the list on screen, a reload that fails (F5 with the server gone) keeps the list and
    // says so over it, until a reload succeeds.
    void failedRefreshKeepsTheListAndSaysSo()
    {
        ScriptedHttpServer server;
        server.answerWith({200, "application/json",
                           R"({"success":true,"properties":[{"id":1,"user_email":"a@b.c",)"
                           R"("property_type":"House","property_name":"Kept","renewal_period":)"
                           R"("Daily","renewal_amount":5,"address":"x","created_at":)"
                           R"("2025-01-31 14:05:00"}]})"});
        AppHarness::Options options{
            server.root(),
            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
            {}};
        // Only Retry brings the next attempt.
        options.retry = AppSettings::Retry{std::chrono::hours(1), std::chrono::hours(1)};
        // The banner names the time of the list on screen. A fixed clock makes that 12:04,
        // whatever the real time.
        options.clock = std::make_unique<FixedClock>(QDateTime(QDate(2027, 3, 10), QTime(12, 4)));
        AppHarness harness(std::move(options));
        HomePageState* state = homeState(harness);
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(!harness.find(QStringLiteral("refreshFailureBanner")));

        // From here on the server resets connections, the failure of a server that has gone away.
        server.answerWith({.reset = true});
        QTest::keyClick(harness.window(), Qt::Key_F5);
        QQuickItem* banner = harness.waitFor(QStringLiteral("refreshFailureBanner"));
        QVERIFY(banner);
        QCOMPARE(childText(banner, "failureBannerText"),
                 QStringLiteral("Could not refresh: the server cannot be reached. Showing the "
                                "list from 12:04."));
        // The failed reload must leave the model untouched, and the card must still be on screen,
        // not just in the data.
        QCOMPARE(shownNames(state), QStringList{"Kept"});
        QVERIFY(harness.find(QStringLiteral("propertyCard")));

        // An empty list makes the effect of the retry visible: the banner goes and the old entry
        // disappears with it.
        server.answerWith({200, "application/json", R"({"success":true,"properties":[]})"});
        harness.click(harness.find(QStringLiteral("failureBannerRetry")));
        QTRY_VERIFY(!harness.find(QStringLiteral("refreshFailureBanner")));
        QVERIFY(shownNames(state).isEmpty());
    }

    // The three ways a saved login turns out to be unusable: refused when the page refreshes it,
    // refused already at start, or without a stored password, in which case the list request is
    // what gets refused.
    void refusedSavedLoginOpensTheLoginPage_data()
    {
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<bool>("ahead"); // refreshed at start, answered before the page asks
        // The server refuses the refresh login outright (a changed password).
        QTest::newRow("refresh login refused") << true << false;
        QTest::newRow("refresh at start refused") << true << true;
        // The keyring lost the secret: no refresh, and the server refuses the list.
        QTest::newRow("secret gone, list refused") << false << false;
    }
    void refusedSavedLoginOpensTheLoginPage()
    {
        QFETCH(bool, withPassword);
        QFETCH(bool, ahead);
        ScriptedHttpServer server;
        server.answerWith({401, "application/json",
                           R"({"success":false,"message":"Invalid email or password"})"});
        // Declared out here but created in the callback, since it needs the message bar of the
        // program that the harness is still building. Creating it after the harness was built
        // could miss the message.
        std::unique_ptr<QSignalSpy> shown;
        AppHarness harness(
            {server.root(),
             {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
              {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
             {},
             [&](AppContext& app) {
                 shown = std::make_unique<QSignalSpy>(app.messageBar(), &MessageBar::shown);
                 if (withPassword)
                     storeSecret(app, QStringLiteral("a@b.c"), QStringLiteral("old pass"));
                 if (!ahead)
                     return;
                 // The refresh is carried to its end here, so that the page later meets a refusal
                 // already known and not one still under way.
                 std::optional<AuthService::Refresh> outcome;
                 app.auth()->refreshAhead({}, [&](AuthService::Refresh r) { outcome = r; });
                 QTRY_VERIFY(outcome);
                 QCOMPARE(*outcome, AuthService::Refresh::Refused);
             }});
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        // One message and no more, although the refusal may have been noticed before the page was
        // there to show it.
        QTRY_COMPARE(shown->size(), 1);
        QCOMPARE(shown->first().first().toString(),
                 QLatin1String(HomePageState::kSavedLoginInvalid));
        // With a password held the first request is the refresh login; without one the program
        // asks for the list directly.
        QCOMPARE(server.requests().first().body.contains("\"login\""), withPassword);
        // One refused login is all it takes (each counts towards the server's throttle).
        QCOMPARE(std::count_if(server.requests().cbegin(), server.requests().cend(),
                               [](const auto& r) { return r.body.contains("\"login\""); }),
                 withPassword ? 1 : 0);
        // A refused login is dropped for good: the session is over and the stored email is gone,
        // so the next start would not try it again.
        QVERIFY(!harness.app().auth()->signedIn());
        QVERIFY(!harness.preferences().textValue(QStringLiteral("user_email")).value);
    }

    // The stored login's refresh is sent before the window loads; the home page's list follows
    // that login, with no login of its own, on the connection the login went through.
    void storedLoginIsRefreshedAheadOnOneConnection()
    {
        // Stands between the program and the real server. It notes each request's action together
        // with the number of the connection it came on, counted from 0.
        ConnectionCounter relay(m_server.root());
        AppHarness harness({relay.root(),
                            {{QStringLiteral("user_email"), m_email},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"Owner"})")}},
                            {},
                            [&](AppContext& app) {
                                storeSecret(app, m_email, m_password);
                                std::optional<AuthService::Refresh> outcome;
                                // Kept apart from the outcome, as having sent the refresh and
                                // having its answer are two separate moments.
                                bool sent = false;
                                app.auth()->refreshAhead(
                                    [&] { sent = true; },
                                    [&](AuthService::Refresh r) { outcome = r; });
                                // Sent before the window, and so its home page, exists.
                                QTRY_VERIFY(sent);
                                QTRY_COMPARE(relay.actions().size(), 1);
                                QTRY_VERIFY_WITH_TIMEOUT(outcome, 10'000);
                                QCOMPARE(*outcome, AuthService::Refresh::Refreshed);
                                // Still only one action after the answer: this call refreshes the
                                // login and does not ask for the list.
                                QCOMPARE(relay.actions().size(), 1);
                            }});
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QCOMPARE(state->totalCount(), 4);
        using Seen = QList<std::pair<QByteArray, int>>;
        // The portfolio summary that follows the list is a read too, on the same connection.
        QTRY_COMPARE_WITH_TIMEOUT(relay.actions().size(), 3, 10'000);
        // The exact sequence matters. A second login or a list before the login would change the
        // entries, and a new connection would change the numbers from 0.
        QCOMPARE(relay.actions(),
                 Seen({{"login", 0}, {"get_properties", 0}, {"get_portfolio_summary", 0}}));
        QCOMPARE(relay.connections().size(), 1);
    }

    // With the stored login's refresh done at start, the list is asked for at once; the home
    // page takes that list instead of asking, once and only in the session it was asked in.
    void pageTakesTheListAskedForAtStart_data()
    {
        QTest::addColumn<bool>("signInAgain"); // logout and login between the list and the page
        QTest::newRow("taken") << false;
        QTest::newRow("signed in again in between: dropped") << true;
    }
    void pageTakesTheListAskedForAtStart()
    {
        QFETCH(bool, signInAgain);
        ConnectionCounter relay(m_server.root());
        // Counts how often the list was asked for. The actions are held in a local first, so that
        // both iterators belong to the same container.
        const auto listsAsked = [&relay] {
            const auto actions = relay.actions();
            return std::count_if(actions.cbegin(), actions.cend(),
                                 [](const auto& a) { return a.first == "get_properties"; });
        };
        AppHarness harness({relay.root(),
                            {{QStringLiteral("user_email"), m_email},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"Owner"})")}},
                            {},
                            [&](AppContext& app) {
                                storeSecret(app, m_email, m_password);
                                std::optional<AuthService::Refresh> outcome;
                                // Refreshes the login and then asks for the list. The callback
                                // reports on the login alone, so the list request has to be waited
                                // for separately.
                                app.propertiesAhead()->refreshThenLoad(
                                    {}, [&](AuthService::Refresh r) { outcome = r; });
                                QTRY_VERIFY_WITH_TIMEOUT(outcome, 10'000);
                                QCOMPARE(*outcome, AuthService::Refresh::Refreshed);
                                // Asked for before the window, and so its home page, exists.
                                QTRY_COMPARE(listsAsked(), 1);
                                if (!signInAgain)
                                    return;
                                QTest::qWait(100); // its answer is in
                                // The same user signs in again, but it is a new session. A list
                                // asked for in the earlier one may not be shown in it.
                                app.auth()->logout();
                                std::optional<LoginResult> login;
                                QObject context;
                                app.auth()->login(m_email, m_password, &context,
                                                  [&](const LoginResult& r) { login = r; });
                                QTRY_VERIFY_WITH_TIMEOUT(login, 10'000);
                                QVERIFY(login->signedIn());
                            }});
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QCOMPARE(state->totalCount(), 4);
        // One request when the early list was taken. Two when it was dropped, the second being the
        // page's own.
        QCOMPARE(listsAsked(), signInAgain ? 2 : 1);
        // The early list went on the refresh login's connection.
        using Seen = QList<std::pair<QByteArray, int>>;
        QCOMPARE(relay.actions().mid(0, 2), Seen({{"login", 0}, {"get_properties", 0}}));
        // The page's next load asks for itself: the early list served once.
        const auto before = listsAsked();
        // A reload after the early list has been used. Exactly one more request shows that the
        // list is not handed out a second time.
        state->retryNow();
        QTRY_COMPARE_WITH_TIMEOUT(listsAsked(), before + 1, 10'000);
        QTRY_VERIFY(!state->isLoading() && !state->unreachable());
        QCOMPARE(state->totalCount(), 4);
    }

    // The list asked for at start fails (at once, or while the page waits for it): the page asks
    // itself, as it would have without it. One that comes late still serves the page.
    void failedListAskedAtStartMakesThePageAsk_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs"); // longer than the page takes to be built
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("listsAsked");
        QTest::newRow("answered, page waits for it") << 200 << 1500 << "Early" << 1;
        QTest::newRow("failed before the page asks") << 503 << 0 << "Asked" << 2;
        QTest::newRow("failed while the page waits") << 503 << 1500 << "Asked" << 2;
    }
    void failedListAskedAtStartMakesThePageAsk()
    {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(QString, shown);
        QFETCH(int, listsAsked);
        // Builds a complete reply with a single property. Its name is the only difference between
        // the answers, so the name on screen tells which of them the page used.
        const auto list = [](const char* name) {
            const Json property{{"id", 1},
                                {"user_email", "a@b.c"},
                                {"property_type", "House"},
                                {"property_name", name},
                                {"renewal_period", "Daily"},
                                {"renewal_amount", 5},
                                {"address", "x"},
                                {"created_at", "2025-01-31 14:05:00"}};
            const Json reply{{"success", true}, {"properties", Json::array({property})}};
            return QByteArray::fromStdString(reply.dump());
        };
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer early{status, "application/json",
                                         status == 200 ? list("Early")
                                                       : QByteArray("<h1>maintenance</h1>")};
        // Long enough for the page to be built and waiting before the answer comes; with 0 the
        // answer is in before the page exists.
        early.delayMs = delayMs;
        // The order is what the test rests on: the first request is the refresh login and the
        // second the early list. Whatever comes after them gets the standing answer with "Asked".
        server.queue({{200, "application/json",
                       R"({"success":true,"user":{"name":"A","user_email":"a@b.c"},)"
                       R"("token":"tok-1"})"},
                      early});
        server.answerWith({200, "application/json", list("Asked")});
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {},
                            [&](AppContext& app) {
                                storeSecret(app, QStringLiteral("a@b.c"), QStringLiteral("pass"));
                                std::optional<AuthService::Refresh> outcome;
                                app.propertiesAhead()->refreshThenLoad(
                                    {}, [&](AuthService::Refresh r) { outcome = r; });
                                QTRY_VERIFY(outcome);
                                QCOMPARE(*outcome, AuthService::Refresh::Refreshed);
                                // Both requests have reached the server, though the early list's
                                // answer may still be held back.
                                QTRY_COMPARE(server.requests().size(), 2);
                                if (delayMs == 0)
                                    QTest::qWait(100); // its answer is in
                            }});
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QCOMPARE(shownNames(state), QStringList{shown});
        const auto& requests = server.requests();
        QCOMPARE(std::count_if(requests.cbegin(), requests.cend(),
                               [](const auto& r) { return r.body.contains("get_properties"); }),
                 listsAsked);
        // When the early list fails, the page asks again with the login it has, so the count of
        // logins stays at one.
        QCOMPARE(std::count_if(requests.cbegin(), requests.cend(),
                               [](const auto& r) { return r.body.contains("\"login\""); }),
                 1);
    }

    void malformedListStopsWithoutRetry()
    {
        ScriptedHttpServer server;
        // A successful status and reply, but the one property lacks its email and other members.
        // The failure is in reading the answer, so trying again unasked would bring the same
        // result.
        server.answerWith(
            {200, "application/json",
             R"({"success":true,"properties":[{"id":1,"property_name":"No email"}]})"});
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {}});
        // In place before the wait for the page, during which the reply can arrive and be logged.
        LogWatcher log;
        HomePageState* state = homeState(harness);
        QTRY_VERIFY(log.contains(QStringLiteral("properties reply not usable")));
        // Handled: a planned retry would show now.
        QVERIFY(!state->unreachable());
        QCOMPARE(server.requests().size(), 1);
        // No list was accepted, so the page still counts as loading although nothing is under way
        // or planned.
        QVERIFY(state->isLoading());
        // Not a spinner for ever: what failed, and Retry, which loads again.
        QQuickItem* notice = harness.waitFor(QStringLiteral("unreachableNotice"));
        QVERIFY(notice);
        QCOMPARE(childText(notice, "failureText"),
                 QStringLiteral("Could not load your properties: the server's answer could not "
                                "be read."));
        QVERIFY(!harness.find(QStringLiteral("homeBusy")));
        harness.click(harness.find(QStringLiteral("tryNowButton")));
        // The retry button is the only way to a second request here, which also shows that the
        // page can still load after an unusable answer.
        QTRY_COMPARE(server.requests().size(), 2);
    }

    void attemptsStopWhenThePageCloses()
    {
        ScriptedHttpServer server;
        server.answerWith({503, "text/html", "<h1>maintenance</h1>"});
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {}});
        // Empties itself when the object is destroyed, which is how the test learns that the page
        // has really gone.
        QPointer<HomePageState> state = homeState(harness);
        QVERIFY(state);
        // A second request proves that the page is repeating its attempts. Closing it before that
        // would not show that a running series gets stopped.
        QTRY_VERIFY(server.requests().size() >= 2); // retrying
        harness.app().navigator()->replaceAll(QStringLiteral("LoginPage"));
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        // The page can outlive the change of screen for a moment. Counting starts only after its
        // state is destroyed, as that is what must end the attempts.
        QTRY_VERIFY(state.isNull());
        // Requests of our own: the server takes them in order, so the first one's answer comes
        // after any attempt that was already on its way, and nothing may come between the next.
        (void)callScripted(server);
        const auto seen = server.requests().size();
        (void)callScripted(server);
        // Just our own second request was added. One leftover attempt between the two would make
        // the difference 2.
        QCOMPARE(server.requests().size(), seen + 1);
    }

    // The delay doubles from one second: the fifth is 1000 x 16 = 16000. The sixth would be 32000
    // and is held at 30000. For the 60th the doubled value would not fit 64 bits, so the limit has
    // to work at counts that large as well.
    void retryDelaysGrowToThirtySeconds()
    {
        const AppSettings::Retry retry; // the program's own
        QCOMPARE(retry.delayAfter(1).count(), 1000);
        QCOMPARE(retry.delayAfter(2).count(), 2000);
        QCOMPARE(retry.delayAfter(5).count(), 16000);
        QCOMPARE(retry.delayAfter(6).count(), 30000);
        QCOMPARE(retry.delayAfter(60).count(), 30000);
    }

    void addingReloadsAndCardOpensDetail()
    {
        // An account of its own: the other cases count the owner's four properties.
        const QString email = QStringLiteral("adder@example.com");
        const QString password = QStringLiteral("adder pass");
        QVERIFY(m_server.signUp(email, password, QStringLiteral("Adder")));
        const QString token = m_server.logIn(email, password);
        // Writes to the server directly, past the program's own client, so the program has no way
        // of knowing about it until it loads the list again.
        const auto add = [&](const char* name) {
            const Json reply = m_server.call(QStringLiteral("properties.php"),
                                             Json{{"action", "add_property"},
                                                  {"user_email", email.toStdString()},
                                                  {"property_type", "House"},
                                                  {"property_name", name},
                                                  {"renewal_period", "Monthly"},
                                                  {"renewal_amount", 700},
                                                  {"address", "1 New Lane"}},
                                             token);
            QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
        };
        add("First Home");

        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, email, password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QCOMPARE(state->totalCount(), 1);
        // The summary that follows the first list has answered, so it is not counted below.
        const auto bandShown = [&] {
            QQuickItem* band = harness.find(QStringLiteral("portfolioBand"));
            return band && band->isVisible();
        };
        // The visible band shows that the summary has arrived. Only then is the spy below created,
        // otherwise this late reply would be counted with the reloads.
        QTRY_VERIFY_WITH_TIMEOUT(bandShown(), 10'000);
        QSignalSpy requests(harness.app().network(), &QNetworkAccessManager::finished);

        // Back from the add page without a result: no reload.
        harness.click(harness.find(QStringLiteral("addPropertyButton")));
        QVERIFY(harness.waitFor(QStringLiteral("addPropertyPage")));
        // Makes the list on screen out of date. Had closing the page without a result caused a
        // reload, its requests would raise the count of 3 checked below.
        add("Added Meanwhile");
        harness.app().navigator()->pop();
        // Back with true: the list loads again (a login, then the list) and shows it.
        harness.click(harness.waitFor(QStringLiteral("addPropertyButton")));
        QVERIFY(harness.waitFor(QStringLiteral("addPropertyPage")));
        harness.app().navigator()->pop(true);
        QTRY_COMPARE_WITH_TIMEOUT(state->totalCount(), 2, 10'000);
        // A login, the list, then the portfolio summary the list's arrival asks for.
        QTRY_COMPARE(requests.size(), 3);
        // The count could still grow after it reached 3, so it is checked again once a late
        // request has had time to finish.
        QTest::qWait(100);
        QCOMPARE(requests.size(), 3);

        // A write while another page is on top (here a lessee added through the program's own
        // client): back on top, the list loads again (a login, the list, then its summary) though
        // that page closed without a result.
        QTRY_VERIFY_WITH_TIMEOUT(!state->loadStatus()->busy(), 10'000);
        // Cleared only when the page is no longer busy, so that no reply from the previous reload
        // falls into the new count.
        requests.clear();
        harness.click(harness.waitFor(QStringLiteral("addPropertyButton")));
        QVERIFY(harness.waitFor(QStringLiteral("addPropertyPage")));
        // Reports writes made through the program's own client. The additions made directly on the
        // server do not pass through it.
        QSignalSpy written(harness.app().api(), &ApiService::bookChanged);
        QObject context;
        // The lessee is attached to the first property in the list, whose id comes from the
        // records the page has loaded. The reply itself is ignored, as the signal tells that the
        // write was made.
        harness.app().api()->postTyped(
            QStringLiteral("lessees.php"),
            Json{{"action", "add_lessee"},
                 {"property_id", state->allProperties().first().id.toStdString()},
                 {"name", "Ada Obi"},
                 {"occupation", ""},
                 {"phone", "+234 803 555"},
                 {"email", ""},
                 {"unit_info", "A"},
                 {"note", ""},
                 {"rent_due_date", "2027-01-01"},
                 {"renewal_date", "2027-01-01"}},
            &context, [](ApiService::Transport, const Json&) {});
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 10'000);
        QCOMPARE(written.first().at(0).toString(), QStringLiteral("add_lessee"));
        harness.app().navigator()->pop();
        // Four finished requests: the write itself, then the login, the list and the summary.
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 4, 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loadStatus()->busy(), 10'000);
        // Once: back again without a write, nothing is asked.
        harness.click(harness.waitFor(QStringLiteral("addPropertyButton")));
        QVERIFY(harness.waitFor(QStringLiteral("addPropertyPage")));
        harness.app().navigator()->pop();
        // Nothing is expected to happen, so there is no condition to wait for. The pause gives an
        // unwanted reload time to show in the count.
        QTest::qWait(300);
        QCOMPARE(requests.size(), 4);

        harness.click(harness.waitFor(QStringLiteral("propertyCard")));
        QQuickItem* detail = harness.waitFor(QStringLiteral("propertyDetailPage"));
        QVERIFY(detail);
        // The detail page receives the record itself.
        const QVariant argument = detail->property("property");
        // The type is checked first because a QVariant holding something else would be converted
        // by value(), giving a default record and a less telling failure in the next comparison.
        QCOMPARE(argument.metaType(), QMetaType::fromType<Property>());
        QCOMPARE(argument.value<Property>(), state->allProperties().first());
        QTRY_COMPARE(harness.find(QStringLiteral("topBarTitle"))->property("text").toString(),
                     state->allProperties().first().propertyName);
    }
};

// Creates the application object and runs the private slots in the order they are declared. The
// class is defined in this source file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(HomePageTest)
#include "tst_home_page.moc"
