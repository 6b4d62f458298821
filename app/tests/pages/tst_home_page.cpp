#include "app_harness.h"
#include "home_page.h"
#include "property_list_model.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QNetworkAccessManager>
#include <QTest>

// The home page and its property cards, against the real server and scripted replies.
class HomePageTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    QString m_token;
    const QString m_email = QStringLiteral("owner@example.com");
    const QString m_password = QStringLiteral("owner pass");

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
        QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
    }

    // The program signed in as the owner, with the home page as its only screen.
    static void signIn(AppHarness& harness, const QString& email, const QString& password)
    {
        std::optional<QString> result;
        QObject context;
        harness.app().auth()->login(email, password, &context,
                                    [&](const QString& r) { result = r; });
        QTest::qWaitFor([&] { return result.has_value(); }, 20'000);
        harness.app().navigator()->replaceAll(QStringLiteral("HomePage"));
    }

    static HomePageState* homeState(AppHarness& harness)
    {
        QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
        return page ? page->findChild<HomePageState*>() : nullptr;
    }

    static QStringList shownNames(HomePageState* state)
    {
        QStringList names;
        auto* model = state->properties();
        for (int i = 0; i < model->rowCount(); ++i)
            names << model->data(model->index(i), PropertyListModel::PropertyNameRole).toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start().isEmpty());
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Owner")));
        m_token = m_server.logIn(m_email, m_password);
        QVERIFY(!m_token.isEmpty());
        addProperty("House", "Maple Cottage", 1500, "12 Elm Road, Springfield 45001");
        addProperty("Apartment", "Harbour View", 2500.5,
                    "Flat 4B, 221 Baker Street, Marylebone, London NW1");
        addProperty("Vehicle", "Red Camry", 80, "Toyota Camry 2020, Red");
        addProperty("Vehicle", "Warehouse Van", 10, "Ford Transit");
    }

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
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        auto* model = state->properties();
        QCOMPARE(model->rowCount(), 4);
        const QModelIndex index = model->index(row);
        QCOMPARE(model->data(index, PropertyListModel::TypeSymbolRole).toString(), symbol);
        QCOMPARE(model->data(index, PropertyListModel::TypeLineRole).toString(), typeLine);
        QCOMPARE(model->data(index, PropertyListModel::AmountLineRole).toString(), amountLine);
        QCOMPARE(model->data(index, PropertyListModel::ShortAddressRole).toString(), address);
    }

    void cardsFollowTheCurrency()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        auto amount = [state] {
            auto* model = state->properties();
            return model->data(model->index(0), PropertyListModel::AmountLineRole).toString();
        };
        QCOMPARE(amount(), QStringLiteral("$1,500.0 per period"));
        std::optional<bool> updated;
        QObject context;
        harness.app().auth()->update(QStringLiteral("Owner"), QStringLiteral("NGN"), m_email,
                                     &context, [&](bool ok) { updated = ok; });
        QTRY_VERIFY(updated.has_value());
        QVERIFY(*updated);
        QCOMPARE(amount(), QStringLiteral("₦1,500.0 per period"));
        // Put the account back for the other cases.
        updated.reset();
        harness.app().auth()->update(QStringLiteral("Owner"), QStringLiteral("USD"), m_email,
                                     &context, [&](bool ok) { updated = ok; });
        QTRY_VERIFY(updated.has_value());
        QVERIFY(*updated);
    }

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
        QCOMPARE(PropertyListModel::typeSymbol(type), symbol);
    }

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

    void searchFiltersAsTyped()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QQuickItem* search = harness.waitFor(QStringLiteral("searchField"));
        QVERIFY(search);
        QVERIFY(!harness.find(QStringLiteral("clearSearchButton")));

        // "use" is in the type House and in the name "Warehouse Van"; capitals match the same.
        harness.type(search, QStringLiteral("USE"));
        QCOMPARE(shownNames(state), QStringList({"Maple Cottage", "Warehouse Van"}));
        QVERIFY(harness.find(QStringLiteral("clearSearchButton")));
        // The address is searched; the amount and period are not.
        harness.type(search, QStringLiteral("baker"));
        QCOMPARE(shownNames(state), QStringList({"Harbour View"}));
        harness.type(search, QStringLiteral("monthly"));
        QVERIFY(shownNames(state).isEmpty());
        QTRY_COMPARE(harness.find(QStringLiteral("emptyTitle"))->property("text").toString(),
                     QStringLiteral("No results found"));
        harness.click(harness.find(QStringLiteral("clearSearchEmptyButton")));
        QCOMPARE(shownNames(state).size(), 4);
        QCOMPARE(state->searchQuery(), QString());
        // One blank matches only texts that hold a blank.
        harness.type(search, QStringLiteral(" "));
        QCOMPARE(shownNames(state),
                 QStringList({"Maple Cottage", "Harbour View", "Red Camry", "Warehouse Van"}));
        harness.type(search, QStringLiteral("x"));
        QVERIFY(shownNames(state).isEmpty());
    }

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
        harness.window()->setWidth(width);
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        QQuickItem* grid = harness.waitFor(QStringLiteral("propertyGrid"));
        QCOMPARE(grid->property("columns").toInt(), columns);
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
        QVERIFY(!harness.find(QStringLiteral("clearSearchEmptyButton")));
        QVERIFY(harness.find(QStringLiteral("addPropertyButton")));
    }

    void failedLoadsAreRetriedUntilOneSucceeds()
    {
        ScriptedHttpServer server;
        const QByteArray failure = R"({"success":false,"message":"busy"})";
        // No password is held, so each attempt is one get_properties: two failures, then success
        // after 1 s and 2 s of waiting.
        server.queue({{200, "application/json", failure}, {500, "text/html", "<h1>down</h1>"}});
        server.answerWith({200, "application/json",
                           R"({"success":true,"properties":[{"id":1,"user_email":"a@b.c",)"
                           R"("property_type":"House","property_name":"Late","renewal_period":)"
                           R"("Daily","renewal_amount":5,"address":"x","created_at":)"
                           R"("2025-01-31 14:05:00"}]})"});
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {}});
        HomePageState* state = homeState(harness);
        QVERIFY(state);
        QVERIFY(harness.find(QStringLiteral("homeBusy")));
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 15'000);
        QCOMPARE(shownNames(state), QStringList({"Late"}));
        QCOMPARE(server.requests().size(), 3);
    }

    void malformedListStopsWithoutRetry()
    {
        ScriptedHttpServer server;
        server.answerWith(
            {200, "application/json",
             R"({"success":true,"properties":[{"id":1,"property_name":"No email"}]})"});
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {}});
        HomePageState* state = homeState(harness);
        QTRY_COMPARE(server.requests().size(), 1);
        QTest::qWait(1500);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(state->isLoading());
    }

    void attemptsStopWhenThePageCloses()
    {
        ScriptedHttpServer server;
        server.answerWith({200, "application/json", R"({"success":false})"});
        AppHarness harness({server.root(),
                            {{QStringLiteral("user_email"), QStringLiteral("a@b.c")},
                             {QStringLiteral("user_data"), QStringLiteral(R"({"name":"A"})")}},
                            {}});
        QVERIFY(homeState(harness));
        QTRY_VERIFY(server.requests().size() >= 1);
        harness.app().navigator()->replaceAll(QStringLiteral("LoginPage"));
        QVERIFY(harness.waitFor(QStringLiteral("loginPage")));
        const auto seen = server.requests().size();
        QTest::qWait(2500);
        QCOMPARE(server.requests().size(), seen);
    }

    void retryDelaysGrowToThirtySeconds()
    {
        QCOMPARE(HomePageState::retryDelay(1).count(), 1000);
        QCOMPARE(HomePageState::retryDelay(2).count(), 2000);
        QCOMPARE(HomePageState::retryDelay(5).count(), 16000);
        QCOMPARE(HomePageState::retryDelay(6).count(), 30000);
        QCOMPARE(HomePageState::retryDelay(60).count(), 30000);
    }

    void addingReloadsAndCardOpensDetail()
    {
        AppHarness harness({m_server.root(), {}, {}});
        signIn(harness, m_email, m_password);
        HomePageState* state = homeState(harness);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10'000);
        const int before = state->totalCount();

        // Back from the add page without a result: no reload.
        harness.click(harness.find(QStringLiteral("addPropertyButton")));
        QVERIFY(harness.waitFor(QStringLiteral("addPropertyPage")));
        addProperty("House", "Added Meanwhile", 700, "1 New Lane");
        harness.app().navigator()->pop();
        QTest::qWait(1500);
        QCOMPARE(state->totalCount(), before);
        // Back with true: the list loads again and shows the new property.
        harness.click(harness.waitFor(QStringLiteral("addPropertyButton")));
        QVERIFY(harness.waitFor(QStringLiteral("addPropertyPage")));
        harness.app().navigator()->pop(true);
        QTRY_COMPARE_WITH_TIMEOUT(state->totalCount(), before + 1, 10'000);

        harness.click(harness.waitFor(QStringLiteral("propertyCard")));
        QQuickItem* detail = harness.waitFor(QStringLiteral("propertyDetailPage"));
        QVERIFY(detail);
        QCOMPARE(
            detail->property("property").toMap().value(QStringLiteral("propertyName")).toString(),
            QStringLiteral("Maple Cottage"));
    }
};

QTEST_MAIN(HomePageTest)
#include "tst_home_page.moc"
