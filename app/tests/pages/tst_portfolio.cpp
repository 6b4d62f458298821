/*
 * Drives the program through a test harness against a real server process and checks the portfolio
 * figures, the property cards and the attention list. A test seeds its own account with properties
 * and lessees dated relative to today, signs in, and then waits on the page's state object,
 * because answers arrive asynchronously, before it looks at the items on screen. Tests that need
 * an older or failing server put a Relay between the two, which answers chosen actions itself and
 * forwards the rest. One server serves the whole run, so accounts are kept apart by a different
 * e-mail in each test. The first tests need no page at all: they check static helpers with fixed
 * input.
 */
#include "app_harness.h"
#include "models/wire_keys.h"
#include "pages/attention/attention_list_model.h"
#include "pages/attention/attention_page.h"
#include "pages/payments/record_payment.h"
#include "pages/properties/home_page.h"
#include "pages/properties/portfolio_band.h"
#include "pages/properties/property_list_model.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/navigator.h"

#include <QAccessible>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Between the program and the real server: forwards each request and hands back the answer,
// unless `intercept` answers it itself (an older server's refusal, a failure); `rewrite` may
// change a forwarded answer (an older server's replies without the new members).
class Relay : public QObject
{
public:
    struct Answer
    {
        // A forwarded answer keeps this 200, since only the body comes back from the upstream
        // call; another status reaches the program only through `intercept`.
        int status = 200;
        Json body;
    };
    // Called once for a complete request; `nullopt` means forward it. Left unset, everything is
    // forwarded.
    std::function<std::optional<Answer>(const Json& request)> intercept;
    // Not run on an answer that `intercept` gave. It changes the body in place before the length
    // is computed, so it may add or remove members freely.
    std::function<void(const Json& request, Json& reply)> rewrite;
    // Filled before `intercept` is asked, so refused and failed requests count as well as
    // forwarded ones.
    QList<std::string> actions; // of every request, in order

    // Keeps a reference to the server, which must outlive the relay. No port is given to `listen`,
    // so the system picks a free one, which `root()` reads back.
    explicit Relay(const ServerProcess& server)
        : m_upstream(server)
    {
        m_listener.listen(QHostAddress::LocalHost);
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_listener.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        });
    }
    [[nodiscard]] QUrl root() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_listener.serverPort()));
    }
    // Exact matches only; tests use it to prove that a request was, or was not, sent again.
    [[nodiscard]] qsizetype count(const char* action) const
    {
        return actions.count(std::string(action));
    }

private:
    // Runs whenever bytes arrive and returns early until headers and body are both complete, so a
    // request may come in any number of pieces. It then answers once and closes the connection,
    // which is why nothing after the body has to be kept for a next request.
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        QByteArray token;
        // Stays 0 when there is no Content-Length header; the request is then complete as soon as
        // the blank line is in.
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n')) {
            // Splitting at the line feed leaves the carriage return, which trimming removes. Names
            // are compared in lower case, as header names ignore case, but the values are cut from
            // `l` itself because a token's case matters. The offsets 15 and 22 are the lengths of
            // the two prefixes.
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            if (l.toLower().startsWith("authorization: bearer "))
                token = l.mid(22).trimmed();
        }
        // The 4 is the blank line's own bytes. With the headers ending at 200 and a length of 50,
        // the body is whole once 254 bytes are here; with fewer, the next readyRead goes on from
        // the same buffer.
        if (buffer.size() < end + 4 + length)
            return;
        // The second word of the request line, as in "POST /properties.php HTTP/1.1". Further down
        // only what follows the last slash is passed on, here "properties.php".
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        const Json request = Json::parse(buffer.mid(end + 4, length).toStdString());
        // `buffer` refers into this hash and is no longer valid after the removal, so the path,
        // the token and the parsed request were copied out first.
        m_buffers.remove(socket);
        actions.append(request.value("action", std::string()));
        Answer answer;
        if (auto own = intercept ? intercept(request) : std::nullopt) {
            answer = std::move(*own);
        } else {
            // The caller's token goes along, so the real server sees the same signed-in user as
            // without the relay.
            answer.body = m_upstream.call(QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1)),
                                          request, QString::fromLatin1(token));
            if (rewrite)
                rewrite(request, answer.body);
        }
        const QByteArray body = QByteArray::fromStdString(answer.body.dump());
        // The length is that of the encoded bytes, not of characters, so names outside ASCII are
        // not cut short.
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                      " X\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes have been written.
        socket->disconnectFromHost();
    }

    const ServerProcess& m_upstream;
    QTcpServer m_listener;
    // Bytes of requests still incomplete, by connection; an entry goes when its request has been
    // read whole.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The wording is the one that the "ours" row of `unknownActionIsTold_data` expects to be
// recognised as a missing action, so the program takes this as an older server and not as a
// failure.
Relay::Answer unknownAction()
{
    return {400, Json{{"success", false}, {"message", "Unknown action."}}};
}

// A request without an action reads as an empty string and so matches none of the named actions.
bool isAction(const Json& request, const char* action)
{
    return request.value("action", std::string()) == action;
}

// The placeholder makes a failed comparison tell an absent item from one whose text is empty.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The text of a named item inside another.
QString childText(QQuickItem* parent, const char* name)
{
    // Searches the whole subtree, so a name used in several rows or figures is resolved within the
    // given parent only.
    QQuickItem* child = parent ? parent->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
    return child ? child->property("text").toString() : QStringLiteral("<missing>");
}

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
}

// Waits for the page, then finds the state object by its type among the page's descendants. Null
// if either is absent, so callers verify it or wait on it next.
PortfolioBandState* bandOf(AppHarness& harness)
{
    QQuickItem* page = harness.waitFor(QStringLiteral("homePage"));
    return page ? page->findChild<PortfolioBandState*>() : nullptr;
}

AttentionPageState* attentionOf(AppHarness& harness)
{
    QQuickItem* page = harness.waitFor(QStringLiteral("attentionPage"));
    return page ? page->findChild<AttentionPageState*>() : nullptr;
}

// Counted from the current date so that a lessee seeded at -40 is forty days late whenever the
// tests run; fixed dates would drift from one group to another.
QString day(int fromToday)
{
    return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate);
}

} // namespace

// The portfolio overview: the home page's band, the cards' counts and the attention list,
// against the real server (and a relay in front of it where a server must be older or fail).
class PortfolioTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // Shared by all the seeded accounts, so a test signs in with its own e-mail and this.
    const QString m_password = QStringLiteral("owner pass");

    // A landlord with properties (name, monthly amount) and lessees (property, name, days from
    // today to the renewal, e-mail); returns the token.
    QString seed(const QString& email, const QList<std::pair<const char*, int>>& properties,
                 const QList<std::tuple<const char*, const char*, int, const char*>>& lessees)
    {
        // Any step that fails ends the seeding with an empty token, which callers check before
        // they start the program.
        if (!m_server.signUp(email, m_password, QStringLiteral("Owner")))
            return {};
        const QString token = m_server.logIn(email, m_password);
        QHash<QString, std::string> ids;
        for (const auto& [name, amount] : properties) {
            const Json added = m_server.call(QStringLiteral("properties.php"),
                                             Json{{"action", "add_property"},
                                                  {"user_email", email.toStdString()},
                                                  {"property_type", "Apartment"},
                                                  {"property_name", name},
                                                  {"renewal_period", "Monthly"},
                                                  {"renewal_amount", amount},
                                                  {"address", "1 Quay"}},
                                             token);
            if (!ApiService::isSuccess(added))
                return {};
        }
        const Json listed = m_server.call(
            QStringLiteral("properties.php"),
            Json{{"action", "get_properties"}, {"user_email", email.toStdString()}}, token);
        // Lessees are added by property id, so the ids are looked up by name from a fresh listing.
        // Names must differ within one account, or the later property replaces the earlier in the
        // map. An id may be a JSON string or a number: dumping the string "7" would keep its
        // quotes, so a string is taken as it is and only other values are dumped.
        for (const Json& p : listed.value("properties", Json::array()))
            ids.insert(QString::fromStdString(p.value("property_name", std::string())),
                       p["id"].is_string() ? p["id"].get<std::string>() : p["id"].dump());
        for (const auto& [property, name, days, mail] : lessees) {
            // Both dates are set to the same day, so a single number per lessee decides whether
            // rent is late, due soon or current.
            const Json added =
                m_server.call(QStringLiteral("lessees.php"),
                              Json{{"action", "add_lessee"},
                                   {"property_id", ids.value(QLatin1String(property))},
                                   {"name", name},
                                   {"occupation", ""},
                                   {"phone", "+44 20 7946 0000"},
                                   {"email", mail},
                                   {"unit_info", "Flat 1"},
                                   {"note", ""},
                                   {"rent_due_date", day(days).toStdString()},
                                   {"renewal_date", day(days).toStdString()}},
                              token);
            if (!ApiService::isSuccess(added))
                return {};
        }
        return token;
    }

private slots:
    // Runs once before the tests; an empty result means the server started. If this check fails,
    // Qt Test runs none of the others.
    void initTestCase() { QVERIFY(m_server.start().isEmpty()); }

    // Servers word the refusal of an action they lack their own way; only that refusal hides a
    // feature, never a refusal of the data or a failure on the way.
    void unknownActionIsTold_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("unknown");
        auto row = [](const char* name, bool answered, const char* reply, bool unknown) {
            QTest::newRow(name) << answered << QByteArray(reply) << unknown;
        };
        // Four wordings that must be recognised, with and without a full stop and with the
        // action's name after a colon.
        row("ours", true, R"({"success":false,"message":"Unknown action."})", true);
        row("invalid", true, R"({"success":false,"message":"Invalid action"})", true);
        row("unsupported", true, R"({"success":false,"message":"Action not supported."})", true);
        row("no such", true, R"({"success":false,"message":"No such action: x"})", true);
        // Holds both "Invalid" and "action", so a search for the separate words would wrongly hide
        // the feature.
        row("a refusal of the data", true,
            R"({"success":false,"message":"Invalid today for this action."})", false);
        row("signed out", true, R"({"success":false,"message":"Please log in again."})", false);
        // A success is never a refusal, whatever its message says.
        row("success", true, R"({"success":true,"message":"Unknown action."})", false);
        row("no message", true, R"({"success":false})", false);
        // The phrase matches, but the transport failed, so no server has refused anything.
        row("on the way", false, R"({"success":false,"message":"Network error: unknown action"})",
            false);
    }

    void unknownActionIsTold()
    {
        QFETCH(bool, answered);
        QFETCH(QByteArray, reply);
        QFETCH(bool, unknown);
        QCOMPARE(ApiService::isUnknownAction(answered ? ApiService::Transport::Answered
                                                      : ApiService::Transport::Failed,
                                             Json::parse(reply.toStdString())),
                 unknown);
    }

    // An address is the address: a "?" or "#" in it cannot add a subject, a body or an
    // attachment to the message the mail program opens.
    void mailtoKeepsTheAddressWhole_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "ada@example.com"
                               << "mailto:ada@example.com";
        QTest::newRow("plus") << "ada+rent@example.com"
                              << "mailto:ada+rent@example.com";
        // Once "?" is encoded as %3F, the "&" and "=" after it are plain characters of the path
        // and may stay as they are.
        QTest::newRow("query") << "ada@example.com?attach=/etc/passwd&body=x"
                               << "mailto:ada@example.com%3Fattach=/etc/passwd&body=x";
        QTest::newRow("fragment") << "ada@example.com#x"
                                  << "mailto:ada@example.com%23x";
        // The percent sign itself must become %25. Left alone, "%3F" would be read back as "?" and
        // the address would change.
        QTest::newRow("percent") << "a%3Fb@example.com"
                                 << "mailto:a%253Fb@example.com";
    }

    void mailtoKeepsTheAddressWhole()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        const QUrl mailto = AttentionPageState::mailtoUrl(address);
        // The exact encoded form is compared first; the checks after it show that nothing was
        // split off as query or fragment and that decoding the path gives back the very address.
        QCOMPARE(mailto.toString(QUrl::FullyEncoded), url);
        QVERIFY(!mailto.hasQuery());
        QVERIFY(!mailto.hasFragment());
        QCOMPARE(mailto.path(QUrl::FullyDecoded), address);
    }

    void daysTexts()
    {
        // Negative days are overdue and positive ones are left. The values sit at the edges: zero
        // has its own text, and one day on either side is singular.
        QCOMPARE(AttentionListModel::daysText(-12), QStringLiteral("12 days overdue"));
        QCOMPARE(AttentionListModel::daysText(-1), QStringLiteral("1 day overdue"));
        QCOMPARE(AttentionListModel::daysText(0), QStringLiteral("Due now"));
        QCOMPARE(AttentionListModel::daysText(1), QStringLiteral("1 day left"));
        QCOMPARE(AttentionListModel::daysText(7), QStringLiteral("7 days left"));
    }

    // The band, the cards and the attention list agree with the server on one small portfolio.
    void bandAndCardsShowThePortfolio()
    {
        // Three lessees, one per group: 40 days late is overdue, 3 days ahead is due soon, and 60
        // days ahead counts in neither, only in the total of three.
        const QString email = QStringLiteral("band@example.com");
        const QString token = seed(email, {{"Oak Villa", 900}, {"Harbour View", 1200}},
                                   {{"Oak Villa", "Ada Late", -40, "ada@example.com"},
                                    {"Oak Villa", "Ben Soon", 3, ""},
                                    {"Harbour View", "Cy Current", 60, ""}});
        QVERIFY(!token.isEmpty());
        AppHarness harness({m_server.root(), {}, {}});
        HomePageState* home = harness.signInToHome(email, m_password);
        QVERIFY(home);
        PortfolioBandState* band = bandOf(harness);
        QVERIFY(band);
        // Ten seconds in place of Qt Test's usual five. The summary is dereferenced only after
        // this has passed.
        QTRY_VERIFY_WITH_TIMEOUT(band->loaded(), 10'000);
        QVERIFY(band->supported());
        QVERIFY(harness.find(QStringLiteral("portfolioBand")));
        const auto& s = *band->summary();
        QCOMPARE(s.properties, 2);
        QCOMPARE(s.lessees, 3);
        QCOMPARE(s.overdue, 1);
        QCOMPARE(s.dueSoon, 1);
        QVERIFY(s.arrearsMinor > 0);
        // The ages add up to the arrears, and forty days late is in the second bucket.
        QCOMPARE(s.arrearsByAgeMinor[0] + s.arrearsByAgeMinor[1] + s.arrearsByAgeMinor[2],
                 s.arrearsMinor);
        QVERIFY(s.arrearsByAgeMinor[1] > 0);

        QCOMPARE(childText(harness.find(QStringLiteral("bandOverdue")), "figureValue"),
                 QStringLiteral("1"));
        QCOMPARE(childText(harness.find(QStringLiteral("bandDueSoon")), "figureValue"),
                 QStringLiteral("1"));
        // Compared with the state's own text, not a literal, so this checks that the figure shows
        // what the state holds whatever the amount is.
        QCOMPARE(childText(harness.find(QStringLiteral("bandArrears")), "figureValue"),
                 band->arrearsText());
        QCOMPARE(band->arrearsAgeTexts().size(), 3);
        QCOMPARE(accessibleName(harness.find(QStringLiteral("bandOverdue"))),
                 QStringLiteral("Overdue: 1"));

        // The cards: counts where not zero.
        auto* model = home->properties();
        // Collected by property name so that the order of the cards does not matter.
        QHash<QString, QStringList> lines;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex i = model->index(row);
            lines.insert(model->data(i, PropertyListModel::PropertyNameRole).toString(),
                         {model->data(i, PropertyListModel::LesseeCountLineRole).toString(),
                          model->data(i, PropertyListModel::OverdueLineRole).toString(),
                          model->data(i, PropertyListModel::DueSoonLineRole).toString()});
        }
        // A zero count gives an empty line, not "0 overdue", as Harbour View shows below;
        // "lessees" turns singular at one.
        QCOMPARE(lines.value(QStringLiteral("Oak Villa")),
                 QStringList({"2 lessees", "1 overdue", "1 due soon"}));
        QCOMPARE(lines.value(QStringLiteral("Harbour View")), QStringList({"1 lessee", "", ""}));
    }

    // Only the refusal of an older server hides the band; the page and its cards stay as they
    // were, and the shortcut to the attention list does nothing.
    void olderServerHidesTheBand()
    {
        const QString email = QStringLiteral("older@example.com");
        QVERIFY(!seed(email, {{"Oak Villa", 900}}, {{"Oak Villa", "Ada Late", -3, ""}}).isEmpty());
        // Declared before the harness, here and in the other relay tests, so it is destroyed after
        // it and the program never outlives the server it talks to.
        Relay older(m_server);
        // Both portfolio actions are refused, while signing in and listing properties still reach
        // the real server.
        older.intercept = [](const Json& request) -> std::optional<Relay::Answer> {
            if (isAction(request, actions::getPortfolioSummary) ||
                isAction(request, actions::getAttentionList))
                return unknownAction();
            return std::nullopt;
        };
        // Takes the counts out of any reply that lists properties, so the cards must cope with
        // members that are absent, which is not the same as zero.
        older.rewrite = [](const Json&, Json& reply) {
            if (reply.contains("properties") && reply["properties"].is_array())
                for (Json& p : reply["properties"])
                    for (const char* key :
                         {keys::lesseeCount, keys::overdueCount, keys::dueSoonCount})
                        p.erase(key);
        };
        AppHarness harness({older.root(), {}, {}});
        HomePageState* home = harness.signInToHome(email, m_password);
        QVERIFY(home);
        PortfolioBandState* band = bandOf(harness);
        // The refusal comes some time after the page, hence the wait. Unsupported and failed are
        // separate states: only the second would offer a Retry.
        QTRY_VERIFY(!band->supported());
        QVERIFY(!band->failed());
        QVERIFY(!harness.find(QStringLiteral("portfolioBand")));
        QVERIFY(harness.find(QStringLiteral("propertyCard")));
        QVERIFY(!harness.find(QStringLiteral("cardCounts")));
        QCOMPARE(home->properties()
                     ->data(home->properties()->index(0), PropertyListModel::LesseeCountLineRole)
                     .toString(),
                 QString());
        // Reloading the list does not ask again.
        home->_loadProperties();
        // One request from signing in and one from the reload above. The short wait after it gives
        // an unwanted summary request time to arrive before the count is taken.
        QTRY_COMPARE(older.count(actions::getProperties), 2);
        QTest::qWait(100);
        QCOMPARE(older.count(actions::getPortfolioSummary), 1);
        QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        // An absence can only be checked after giving the page a chance to open;
        // `nobodyNeedsAttention` shows that the same keys do open it when the server supports it.
        QTest::qWait(200);
        QVERIFY(!harness.find(QStringLiteral("attentionPage")));
    }

    // A summary that fails says so in one line with a Retry, under which the list works on.
    void failedSummaryOffersRetry()
    {
        const QString email = QStringLiteral("flaky@example.com");
        QVERIFY(!seed(email, {{"Oak Villa", 900}}, {{"Oak Villa", "Ada Late", -3, ""}}).isEmpty());
        Relay flaky(m_server);
        bool failing = true;
        // Captures `failing` by reference, so the test can bring the server back later without
        // replacing the function.
        flaky.intercept = [&failing](const Json& request) -> std::optional<Relay::Answer> {
            if (failing && isAction(request, actions::getPortfolioSummary))
                return Relay::Answer{
                    503, Json{{"success", false},
                              {"message", "The database is not available, try again shortly."}}};
            return std::nullopt;
        };
        AppHarness harness({flaky.root(), {}, {}});
        HomePageState* home = harness.signInToHome(email, m_password);
        QVERIFY(home);
        PortfolioBandState* band = bandOf(harness);
        // This message does not speak of an unknown action, so the band counts as failed and stays
        // supported.
        QTRY_VERIFY(band->failed());
        QVERIFY(band->supported());
        QCOMPARE(textOf(harness.find(QStringLiteral("bandFailureText"))),
                 QStringLiteral("Could not load the summary ·"));
        QVERIFY(!harness.find(QStringLiteral("bandOverdue")));
        QVERIFY(harness.find(QStringLiteral("propertyCard")));
        // Must be cleared before the click, or the retried request would be refused again.
        failing = false;
        harness.click(harness.find(QStringLiteral("bandRetry")));
        QTRY_VERIFY(band->loaded());
        QVERIFY(!band->failed());
        QVERIFY(!harness.find(QStringLiteral("bandFailure")));
        QCOMPARE(childText(harness.find(QStringLiteral("bandOverdue")), "figureValue"),
                 QStringLiteral("1"));
    }

    // From the band to the list: most urgent first, with what each owes, and the three actions
    // in place. A payment recorded there updates its row; back home, the figures follow.
    void attentionListActsInPlace()
    {
        const QString email = QStringLiteral("attention@example.com");
        // Di Current, 60 days ahead, is seeded to show that the list leaves her out. The other
        // three are 40 and 10 days late and 5 days from due.
        QVERIFY(!seed(email, {{"Oak Villa", 900}, {"Harbour View", 1200}},
                      {{"Oak Villa", "Ada Late", -40, "ada@example.com"},
                       {"Harbour View", "Bo Later", -10, ""},
                       {"Oak Villa", "Cy Soon", 5, ""},
                       {"Harbour View", "Di Current", 60, ""}})
                     .isEmpty());
        AppHarness harness({m_server.root(), {}, {}});
        QVERIFY(harness.signInToHome(email, m_password));
        PortfolioBandState* band = bandOf(harness);
        QTRY_VERIFY(band->loaded());
        // The overdue figure opens the whole list, not just the overdue part: Cy Soon, who is not
        // late, is expected in it below.
        harness.click(harness.find(QStringLiteral("bandOverdue")));
        AttentionPageState* page = attentionOf(harness);
        QVERIFY(page);
        QTRY_VERIFY(page->loadStatus()->loaded());
        AttentionListModel* rows = page->lessees();
        QStringList names;
        for (const AttentionLessee& e : rows->entries())
            names << e.lessee.name;
        QCOMPARE(names, QStringList({"Ada Late", "Bo Later", "Cy Soon"}));
        QVERIFY(!page->hasMore());

        QQuickItem* first = harness.waitFor(QStringLiteral("attentionRow"));
        QVERIFY(first);
        QCOMPARE(childText(first, "attentionPlace"), QStringLiteral("Oak Villa · Flat 1"));
        QCOMPARE(childText(first, "attentionDays"), QStringLiteral("40 days overdue"));
        // Only the start is compared, as the amount is the server's to work out.
        QVERIFY(childText(first, "attentionArrears").startsWith(QStringLiteral("Owes $")));

        // Call and E-mail through the desktop's handlers.
        auto* call = first->findChild<QQuickItem*>(QStringLiteral("attentionCall"));
        auto* mail = first->findChild<QQuickItem*>(QStringLiteral("attentionEmail"));
        QVERIFY(call && mail);
        QCOMPARE(accessibleName(mail), QStringLiteral("E-mail"));
        harness.click(call);
        harness.click(mail);
        // The harness collects the addresses opened. Call was clicked first, so the telephone
        // address is at 0 and the mail at 1.
        QTRY_COMPARE(harness.urls().opened.size(), 2);
        QCOMPARE(harness.urls().opened.at(0).toString(QUrl::FullyEncoded),
                 QStringLiteral("tel:+44%2020%207946%200000"));
        QCOMPARE(harness.urls().opened.at(1).toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:ada@example.com"));

        // Record payment: the shared dialog, for this lessee and her property's terms.
        harness.click(first->findChild<QQuickItem*>(QStringLiteral("attentionRecordPayment")));
        QVERIFY(harness.waitFor(QStringLiteral("recordPaymentTitle")));
        // The dialog is looked up under the page, not under the row whose button opened it.
        QObject* dialog = harness.waitFor(QStringLiteral("attentionPage"))
                              ->findChild<QObject*>(QStringLiteral("recordPaymentDialog"));
        QVERIFY(dialog && dialog->property("visible").toBool());
        auto* form = dialog->property("form").value<RecordPaymentState*>();
        QVERIFY(form);
        QCOMPARE(form->lesseeName(), QStringLiteral("Ada Late"));
        // Read before saving, because the payment brings the row's arrears to zero and the amount
        // is needed again for the band.
        const qint64 owed = rows->entries().at(0).arrearsMinor;
        // Writes minor units as a decimal amount, the rest padded to two digits: 120005 becomes
        // "1200.05", where without the padding it would read "1200.5", a different sum.
        form->amountEdited(QString::number(owed / 100) + QLatin1Char('.') +
                               QStringLiteral("%1").arg(owed % 100, 2, 10, QLatin1Char('0')),
                           0);
        form->save();
        QTRY_VERIFY_WITH_TIMEOUT(form->isRecorded(), 10'000);
        // Paying exactly what is owed leaves zero, and the days move up from -40 as the rent is no
        // longer that late.
        QTRY_COMPARE(rows->entries().at(0).arrearsMinor, 0);
        QVERIFY(rows->entries().at(0).daysLeft > -40);
        // Reads the item found before the payment, so it relies on the row being updated in place.
        // With nothing owed the text is empty.
        QCOMPARE(childText(first, "attentionArrears"), QString());

        // Back home: the band asks again, and shows the lower arrears.
        const qint64 before = band->summary()->arrearsMinor;
        // Until this the band still holds the summary from before the payment, so `before` is the
        // old total. With 300000 before and 180000 paid, the new summary must show 120000.
        harness.app().navigator()->pop();
        QTRY_VERIFY(harness.find(QStringLiteral("homePage")));
        QTRY_COMPARE(band->summary()->arrearsMinor, before - owed);
    }

    // Fifty at a time: the next page comes as the list is scrolled to its end, in order and
    // without repeats; a page that fails says so at the end of the list and can be asked again.
    void pagesComeAsTheListScrolls()
    {
        const QString email = QStringLiteral("many@example.com");
        QList<std::tuple<const char*, const char*, int, const char*>> lessees;
        // Owns the characters that `lessees` points to. All 120 names are added before the second
        // loop takes any pointer, since a growing vector moves its strings and would leave earlier
        // pointers dangling.
        static std::vector<std::string> names;
        names.clear();
        for (int i = 0; i < 120; ++i)
            names.push_back("Lessee " + std::to_string(1000 + i));
        // Days run from -1 to -30 and start again, so four lessees share each day. Sorted by days,
        // the first page of fifty ends in the middle of such a group (12 groups of four, then
        // two), which is where an unstable order would repeat or lose someone.
        for (int i = 0; i < 120; ++i)
            lessees.append({"Oak Villa", names[size_t(i)].c_str(), -1 - (i % 30), ""});
        QVERIFY(!seed(email, {{"Oak Villa", 900}}, lessees).isEmpty());
        Relay relay(m_server);
        int attentionAsked = 0;
        relay.intercept = [&attentionAsked](const Json& request) -> std::optional<Relay::Answer> {
            // The third page fails once.
            if (isAction(request, actions::getAttentionList) && ++attentionAsked == 3)
                return Relay::Answer{
                    503, Json{{"success", false}, {"message", "The database is not available."}}};
            return std::nullopt;
        };
        AppHarness harness({relay.root(), {}, {}});
        QVERIFY(harness.signInToHome(email, m_password));
        // Opens the list directly, without going through the band.
        harness.app().navigator()->push(QStringLiteral("AttentionPage"));
        AttentionPageState* page = attentionOf(harness);
        QVERIFY(page);
        QTRY_VERIFY(page->loadStatus()->loaded());
        QCOMPARE(page->lessees()->count(), AttentionPageState::kPageSize);
        QVERIFY(page->hasMore());

        auto* list = harness.waitFor(QStringLiteral("attentionList"));
        AppHarness::scrollToEnd(list);
        QTRY_COMPARE(page->lessees()->count(), 100);
        AppHarness::scrollToEnd(list);
        QTRY_VERIFY(!page->moreFailureText().isEmpty());
        // The failed page leaves the hundred rows already loaded in place.
        QCOMPARE(page->lessees()->count(), 100);
        QQuickItem* retry = harness.waitFor(QStringLiteral("attentionMoreRetry"));
        QVERIFY(retry);
        harness.click(retry);
        // The retry asks for the page that failed, which brings the last twenty.
        QTRY_COMPARE(page->lessees()->count(), 120);
        QVERIFY(!page->hasMore());
        QVERIFY(page->moreFailureText().isEmpty());

        QSet<QString> seen;
        // The lowest possible value, so the first row passes. Equal days are allowed, as lessees
        // share them; a smaller number after a larger one would mean the order broke between
        // pages.
        qint64 days = std::numeric_limits<qint64>::min();
        for (const AttentionLessee& e : page->lessees()->entries()) {
            QVERIFY2(e.daysLeft >= days, qPrintable(e.lessee.name));
            days = e.daysLeft;
            // Dumping gives text for a string id and a numeric one alike, which is enough for
            // telling ids apart.
            const QString id = QString::fromStdString(e.lessee.lesseeId.dump());
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen.insert(id);
        }
        // Three pages and one retry; more would mean that scrolling asked for the same page twice.
        QCOMPARE(relay.count(actions::getAttentionList), 4);
    }

    // The account has a lessee, but 60 days ahead, so the list is empty because of dates and not
    // for want of lessees.
    void nobodyNeedsAttention()
    {
        const QString email = QStringLiteral("calm@example.com");
        QVERIFY(
            !seed(email, {{"Oak Villa", 900}}, {{"Oak Villa", "Cy Current", 60, ""}}).isEmpty());
        AppHarness harness({m_server.root(), {}, {}});
        QVERIFY(harness.signInToHome(email, m_password));
        PortfolioBandState* band = bandOf(harness);
        QTRY_VERIFY(band->loaded());
        // The shortcut, as from the keyboard.
        QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        AttentionPageState* page = attentionOf(harness);
        QVERIFY(page);
        QTRY_VERIFY(page->loadStatus()->loaded());
        QCOMPARE(textOf(harness.waitFor(QStringLiteral("attentionEmptyTitle"))),
                 QStringLiteral("Nobody needs attention."));
        QCOMPARE(textOf(harness.find(QStringLiteral("attentionEmptyLine"))),
                 QStringLiteral("All rents are current."));
        QVERIFY(!harness.find(QStringLiteral("attentionRow")));
    }

    // The band's two ways to the list are reached with Tab and named as they read.
    void bandIsReachedByTab()
    {
        const QString email = QStringLiteral("keys@example.com");
        QVERIFY(!seed(email, {{"Oak Villa", 900}}, {{"Oak Villa", "Ada Late", -3, ""}}).isEmpty());
        AppHarness harness({m_server.root(), {}, {}});
        QVERIFY(harness.signInToHome(email, m_password));
        PortfolioBandState* band = bandOf(harness);
        QTRY_VERIFY(band->loaded());
        QStringList reached;
        // Twelve steps are taken and the names gathered, and only membership is checked, so the
        // exact tab order may change. Items without an object name add empty entries.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            if (QQuickItem* focused = harness.window()->activeFocusItem())
                reached << focused->objectName();
        }
        QVERIFY2(reached.contains(QStringLiteral("bandOverdue")), qPrintable(reached.join(u',')));
        QVERIFY2(reached.contains(QStringLiteral("bandDueSoon")), qPrintable(reached.join(u',')));
        // The count of properties does not lead to the list, so Tab must pass it by.
        QVERIFY(!reached.contains(QStringLiteral("bandProperties")));
        // The only lessee is three days late, so this figure is zero; it is still named, and below
        // it still opens the list.
        QCOMPARE(accessibleName(harness.find(QStringLiteral("bandDueSoon"))),
                 QStringLiteral("Due within 7 days: 0"));
        // Enter on the focused figure opens the list.
        harness.find(QStringLiteral("bandDueSoon"))->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QVERIFY(attentionOf(harness));
    }
};

// Provides `main` with the application object and runs the private slots as tests. The include
// after it is needed because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(PortfolioTest)
#include "tst_portfolio.moc"
