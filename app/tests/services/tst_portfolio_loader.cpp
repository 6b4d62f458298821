/*
 * Runs the portfolio loader through whole loads, first against a real server process and then
 * against a scripted server whose answers the test chooses. In each test an API client is built on
 * the shared network manager, a loader on that client, and signal spies are attached before the
 * load starts so that no signal is missed. The loader asks for the property list first, then sends
 * one lessee request per property within its in-flight limit. It ends in a finished signal
 * carrying the entries, in a failed signal carrying a message, or silently when cancelled. Answers
 * queued on the scripted server are used up in request order before its standing answer applies,
 * so the order of queueing and sending matters.
 */
#include "reply_fixtures.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/portfolio_loader.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// The whole rent book at once: every property, then their lessees a few requests at a time.
class PortfolioLoaderTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

private slots:
    // Fills a real server through its own calls, keeps the expected lessee count per property id,
    // then checks the loaded portfolio against both that table and the list the server gave.
    void loadsEveryPropertyWithItsLessees()
    {
        ServerProcess server;
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString email = QStringLiteral("portfolio@example.com");
        QVERIFY(server.signUp(email, QStringLiteral("pass word"), QStringLiteral("P")));
        const QString token = server.logIn(email, QStringLiteral("pass word"));
        // Lessee counts per property, in the order the properties are added; one has none.
        const QList<int> counts{3, 0, 1, 2, 4, 1};
        // The index at the end of each name is the key back into the counts once the server has
        // assigned ids. It is read back as a single digit, so the list must stay at ten properties
        // or fewer.
        for (qsizetype p = 0; p < counts.size(); ++p) {
            const std::string name = "Property " + std::to_string(p);
            Json reply = server.call(QStringLiteral("properties.php"),
                                     Json{{"action", "add_property"},
                                          {"user_email", email.toStdString()},
                                          {"property_type", "Apartment"},
                                          {"property_name", name},
                                          {"renewal_period", "Monthly"},
                                          {"renewal_amount", 1500},
                                          {"address", "1 Quay"}},
                                     token);
            QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
        }
        // The ids needed for adding lessees come from this list. It is taken before any lessee
        // exists, which matters for the comparison further down.
        const Json listed = server.call(
            QStringLiteral("properties.php"),
            Json{{"action", "get_properties"}, {"user_email", email.toStdString()}}, token);
        const auto properties = propertiesFromList(listed.at("properties"));
        QVERIFY(properties && properties->size() == counts.size());
        QHash<QString, int> expected;
        for (qsizetype p = 0; p < properties->size(); ++p) {
            const Property& property = properties->at(p);
            // Reads the count from the name, not from the position, so the server may list in any
            // order: "Property 4" ends in 4 and gets counts[4], which is 4 lessees.
            const int count = counts.at(property.propertyName.back().digitValue());
            expected[property.id] = count;
            for (int l = 0; l < count; ++l) {
                const Json reply = server.call(QStringLiteral("lessees.php"),
                                               Json{{"action", "add_lessee"},
                                                    {"property_id", property.id.toStdString()},
                                                    {"name", "Zoë " + std::to_string(l)},
                                                    {"occupation", ""},
                                                    {"phone", "555"},
                                                    {"email", ""},
                                                    {"unit_info", "Flat"},
                                                    {"note", ""},
                                                    {"rent_due_date", "2027-01-01"},
                                                    {"renewal_date", "2028-01-01"}},
                                               token);
                QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
            }
        }

        ApiService api(&m_network, server.root());
        api.setToken(token);
        PortfolioLoader loader(&api);
        // With six properties and a limit of two, the load can only complete if finished requests
        // make room for the remaining ones.
        loader.setMaxInFlight(2);
        QSignalSpy finished(&loader, &PortfolioLoader::finished);
        QSignalSpy failed(&loader, &PortfolioLoader::failed);
        QSignalSpy progress(&loader, &PortfolioLoader::progressChanged);
        loader.start(email);
        QVERIFY(finished.isEmpty()); // never from inside start()
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20'000);
        QVERIFY(failed.isEmpty());
        const auto portfolio = finished.first().first().value<QList<PortfolioLoader::Entry>>();
        QCOMPARE(portfolio.size(), properties->size());
        for (qsizetype p = 0; p < portfolio.size(); ++p) {
            // The server's order; the record as listed now, with its lessees counted.
            Property listedBefore = properties->at(p);
            // The earlier list predates the lessees, so its three counts may be out of date.
            // Taking them from the loaded record leaves the comparison to cover the other fields
            // and the order.
            listedBefore.lesseeCount = portfolio[p].property.lesseeCount;
            listedBefore.overdueCount = portfolio[p].property.overdueCount;
            listedBefore.dueSoonCount = portfolio[p].property.dueSoonCount;
            QCOMPARE(portfolio[p].property, listedBefore);
            // The -1 makes a missing count fail even for the property that expects 0 lessees.
            QCOMPARE(portfolio[p].property.lesseeCount.value_or(-1),
                     expected.value(portfolio[p].property.id));
            QCOMPARE(portfolio[p].lessees.size(), expected.value(portfolio[p].property.id));
            for (const Lessee& l : portfolio[p].lessees)
                QCOMPARE(l.propertyId, portfolio[p].property.id);
        }
        // One request for the list and one for each of the six properties makes 7; the property
        // without lessees is asked about as well. Both progress values must end at that same 7.
        QCOMPARE(loader.requestsSent(), 1 + int(counts.size()));
        QCOMPARE(progress.last().at(0).toInt(), 1 + int(counts.size()));
        QCOMPARE(progress.last().at(1).toInt(), 1 + int(counts.size()));
        QVERIFY(!loader.isRunning());
    }

    // With lessee answers that never come, exactly the allowed number of requests go out, and the
    // first failure ends the load without sending the rest.
    void sendsAFewAtATimeAndStopsAtTheFirstFailure()
    {
        ScriptedHttpServer server;
        // Silence is the standing answer, so only the queued property list is ever delivered and
        // each lessee request can end only by the short transfer timeout.
        ScriptedHttpServer::Answer never;
        never.silent = true;
        server.answerWith(never);
        ScriptedHttpServer::Answer properties;
        properties.body = replies::properties(10);
        server.queue({properties});
        ApiService api(&m_network, server.root());
        api.setTransferTimeout(std::chrono::milliseconds(300));
        PortfolioLoader loader(&api);
        loader.setMaxInFlight(3);
        QSignalSpy finished(&loader, &PortfolioLoader::finished);
        QSignalSpy failed(&loader, &PortfolioLoader::failed);
        loader.start(QStringLiteral("a@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10'000);
        // The house number is left open, since any of the three requests in flight may be the
        // first to time out.
        QVERIFY2(failed.first().first().toString().startsWith(
                     QLatin1String("Loading the lessees of \"House ")),
                 qPrintable(failed.first().first().toString()));
        // The two other requests in flight time out too, before a probe sent now does; their
        // failures must not send the rest.
        bool probed = false;
        // The probe meets the same silence, so its callback runs when it times out.
        QObject context;
        api.post(QStringLiteral("probe.php"), Json::object(), &context,
                 [&](const Json&) { probed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(probed, 10'000);
        // Five requests reach the server: the list, three for lessees and the probe. The other
        // seven of the ten properties are never asked about. The loader's own count leaves out the
        // probe and stays at 4.
        QCOMPARE(server.requests().size(), 1 + 3 + 1);
        QCOMPARE(loader.requestsSent(), 1 + 3);
        QVERIFY(finished.isEmpty());
        QVERIFY(!loader.isRunning());
    }

    // Each row breaks one stage of the load. Where the property list itself is unusable, the
    // lessee body stays empty because the load ends before asking for it.
    void unusableRepliesFailTheLoad_data()
    {
        QTest::addColumn<QByteArray>("propertiesBody");
        QTest::addColumn<QByteArray>("lesseesBody");
        QTest::addColumn<QString>("message");
        QTest::newRow("properties refused")
            << QByteArray(R"({"success":false,"message":"Unauthorized"})") << QByteArray()
            << QStringLiteral("Loading the properties failed: Unauthorized");
        QTest::newRow("no property list")
            << QByteArray(R"({"success":true})") << QByteArray()
            << QStringLiteral("The server's list of properties is not usable: the reply has no "
                              "\"properties\"");
        QTest::newRow("no lessee list")
            << replies::properties(1) << QByteArray(R"({"success":true})")
            << QStringLiteral("The server's list of lessees of \"House 1\" is not usable: the "
                              "reply has no \"lessees\"");
        // The reply is valid JSON with a list in it, but its entry 5 is a number; the message must
        // name the index of the bad entry, here 0.
        QTest::newRow("a lessee that does not read")
            << replies::properties(1) << QByteArray(R"({"success":true,"lessees":[5]})")
            << QStringLiteral("The server's list of lessees of \"House 1\" is not usable: "
                              "lessee 0: a lessee must be a JSON object");
    }
    void unusableRepliesFailTheLoad()
    {
        QFETCH(QByteArray, propertiesBody);
        QFETCH(QByteArray, lesseesBody);
        QFETCH(QString, message);
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer first;
        first.body = propertiesBody;
        ScriptedHttpServer::Answer second;
        second.body = lesseesBody;
        // Queue order matches request order: the property list takes the first body, and the
        // single lessee request of a one-property list takes the second.
        server.queue({first, second});
        ApiService api(&m_network, server.root());
        PortfolioLoader loader(&api);
        QSignalSpy finished(&loader, &PortfolioLoader::finished);
        QSignalSpy failed(&loader, &PortfolioLoader::failed);
        loader.start(QStringLiteral("a@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10'000);
        QCOMPARE(failed.first().first().toString(), message);
        QVERIFY(finished.isEmpty());
    }

    // A cancelled load says nothing more, and its late answers do not leak into the next load.
    void cancelledLoadStaysSilent()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer slow;
        slow.body = R"({"success":true,"lessees":[]})";
        // The delay keeps the lessee requests unanswered long enough for the cancel to come while
        // they are in flight.
        slow.delayMs = 200;
        server.answerWith(slow);
        ScriptedHttpServer::Answer properties;
        properties.body = replies::properties(4);
        ScriptedHttpServer::Answer secondProperties;
        secondProperties.body = replies::properties(2);
        server.queue({properties});
        ApiService api(&m_network, server.root());
        PortfolioLoader loader(&api);
        loader.setMaxInFlight(2);
        QSignalSpy finished(&loader, &PortfolioLoader::finished);
        QSignalSpy failed(&loader, &PortfolioLoader::failed);
        QSignalSpy progress(&loader, &PortfolioLoader::progressChanged);
        loader.start(QStringLiteral("a@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(progress.size(), 1, 10'000); // the property list arrived
        loader.cancel();
        QVERIFY(!loader.isRunning());
        // Both lessee requests must have reached the server before the next answer is queued;
        // otherwise one of them could take the property list meant for the second load.
        QTRY_COMPARE(server.requests().size(), 1 + 2); // the answer queued next is the new load's
        server.queue({secondProperties});
        loader.start(QStringLiteral("a@example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10'000);
        // Two entries show that the result belongs to the second load, as the cancelled one had
        // four properties.
        QCOMPARE(finished.first().first().value<QList<PortfolioLoader::Entry>>().size(), 2);
        QVERIFY(failed.isEmpty());
    }
};

// Network replies and timeouts need an event loop but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(PortfolioLoaderTest)
#include "tst_portfolio_loader.moc"
