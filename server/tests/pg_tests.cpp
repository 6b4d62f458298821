// The PostgreSQL store, on a throwaway cluster started for this program (pg-cluster.sh).
#include "import_contract.h"
#include "ledger/ledger.h"
#include "store_contract.h"
#include "support.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace domivo::test {
namespace {

// Runs the shared store and import contracts on PostgreSQL, then tests what needs a real database
// server: two servers on one database, an upgrade in place, deletion in SQL and a database that
// stops answering. Each test takes its own database from the one shared cluster, so data does not
// leak between them. If the cluster did not start, the failure is recorded and an empty URL comes
// back, which the tests below check before they connect. FrozenCluster halts the whole cluster,
// not one database, so nothing else may use it meanwhile.
std::string freshPostgres()
{
    auto& cluster = PgCluster::instance();
    if (cluster.url().empty()) {
        ADD_FAILURE() << cluster.error();
        return {};
    }
    return cluster.freshDatabase();
}

// The function is handed over, not called: registration runs before main, and a database is wanted
// only once a test asks for one.
INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         testing::Values(StoreBackend{"postgresql", freshPostgres}), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ImportContract,
                         testing::Values(StoreBackend{"postgresql", freshPostgres}), backendName);

// Whatever one server writes the other must read from the database: the session is made through a
// and used on b, the property added through b and listed through a.
TEST(PostgresServers, SeveralInstancesShareOneDatabaseAndItsSessions)
{
    const std::string url = freshPostgres();
    ASSERT_FALSE(url.empty());
    TestServer a(url);
    TestServer b(url);
    const std::string token = a.signupAndLogin("shared@example.com", "password1", "Shared");
    const Json added = b.call("properties",
                              {{"action", "add_property"},
                               {"user_email", "shared@example.com"},
                               {"property_type", "Apartment"},
                               {"property_name", "Flat"},
                               {"renewal_period", "Quarterly"},
                               {"renewal_amount", 99.99},
                               {"address", "2 High St"}},
                              token);
    ASSERT_EQ(added["success"], true) << added.dump();
    const Json listed = a.call(
        "properties", {{"action", "get_properties"}, {"user_email", "shared@example.com"}}, token);
    ASSERT_EQ(listed["properties"].size(), 1u);
    EXPECT_EQ(listed["properties"][0]["renewal_amount"], 99.99);
    // regex_match must cover the whole string, so fractions of a second or a time zone at the end
    // would fail.
    EXPECT_TRUE(std::regex_match(listed["properties"][0]["created_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    // A session ended through one instance is over on the other as well.
    const std::string second = b.login("shared@example.com", "password1");
    EXPECT_EQ(a.post("auth", {{"action", "logout"}}, second).status, 200u);
    EXPECT_EQ(b.post("properties",
                     {{"action", "get_properties"}, {"user_email", "shared@example.com"}}, second)
                  .status,
              401u);
    EXPECT_EQ(b.post("properties",
                     {{"action", "get_properties"}, {"user_email", "shared@example.com"}}, token)
                  .status,
              200u);

    // Login throttling is kept in the database, so a second instance sees the first's count.
    const Json wrong = {{"action", "login"}, {"email", "shared@example.com"}, {"password", "nope"}};
    // Attempts 0, 2 and 4 go to a, 1 and 3 to b. Neither server sees all five, and b, which then
    // refuses even the right password, has seen just two itself.
    for (int i = 0; i < 5; ++i) {
        (i % 2 == 0 ? a : b).post("auth", wrong);
    }
    EXPECT_EQ(
        b.post("auth",
               {{"action", "login"}, {"email", "shared@example.com"}, {"password", "password1"}})
            .status,
        429u);
}

TEST(PostgresServers, UpgradeADatabaseFromBeforeTheLedgerInPlace)
{
    const std::string url = freshPostgres();
    ASSERT_FALSE(url.empty());
    // The old tables and rows have to be in place before the server is built on this database,
    // otherwise it would start on an empty one and there would be nothing to upgrade.
    ASSERT_TRUE(PgCluster::instance().runScript(url, fixturePath("postgres-v2.sql")));
    TestServer server(url);
    expectFixtureDataAfterUpgrade(server);
}

// Lost updates are what this looks for: every payment reads the lessee's renewal date and credit
// and moves them on, so two that started from the same state would drop one amount.
TEST(PostgresServers, ConcurrentPaymentsForOneLesseeThroughTwoServersAllCount)
{
    const std::string url = freshPostgres();
    ASSERT_FALSE(url.empty());
    server::ServerOptions options;
    options.workers = 8; // many transactions at once on each server
    TestServer a(url, options);
    TestServer b(url, options);
    const std::string email = "busy@example.com";
    const std::string token = a.signupAndLogin(email, "password1", "Busy");
    const Json property = a.call("properties",
                                 {{"action", "add_property"},
                                  {"user_email", email},
                                  {"property_type", "House"},
                                  {"property_name", "Towers"},
                                  {"renewal_period", "Monthly"},
                                  {"renewal_amount", 1000.0},
                                  {"address", "1 High St"}},
                                 token);
    const Json lessee = a.call("lessees",
                               {{"action", "add_lessee"},
                                {"property_id", property["property"]["id"]},
                                {"name", "Ada"},
                                {"occupation", ""},
                                {"phone", ""},
                                {"email", ""},
                                {"unit_info", ""},
                                {"note", ""},
                                {"rent_due_date", "2026-01-31"},
                                {"renewal_date", "2026-01-31"}},
                               token);
    const auto lesseeId = lessee["lessee"]["id"];
    const auto body = [&](int i, std::int64_t amount) {
        char request[40];
        // The number is padded to twelve digits, which gives a 36-character id that fits the
        // buffer with its terminator. Equal numbers give equal ids: the retries at the end depend
        // on that.
        std::snprintf(request, sizeof request, "0b7e3f52-9c1d-4e8a-b2f6-%012d", i);
        return Json{{"action", "record_payment"}, {"lessee_id", lesseeId}, {"amount_minor", amount},
                    {"paid_on", "2026-03-10"},    {"method", "Cash"},      {"request_id", request},
                    {"today", "2026-03-10"}};
    };

    constexpr int kPayments = 200;
    constexpr int kClients = 20;
    std::int64_t total = 0;
    std::vector<std::int64_t> amounts;
    for (int i = 0; i < kPayments; ++i) {
        // The sum comes to 6,594,594 minor units. At 100,000 a month that is 65 periods and 94,594
        // of credit, so the final check covers both the date and the remainder.
        amounts.push_back(30'000 + (i % 7) * 1'001); // 300.00 to 360.06: remainders vary
        total += amounts.back();
    }
    std::vector<std::future<std::vector<unsigned>>> clients;
    for (int c = 0; c < kClients; ++c) {
        // The async policy gives each client its own thread; the default could put the work off
        // until get() and run the clients in turn. The loop variable c is copied because it
        // changes while the threads run.
        clients.push_back(std::async(std::launch::async, [&, c] {
            std::vector<unsigned> statuses;
            // Client 3 sends payments 3, 23, 43 up to 183, ten in all. The step is even, so a
            // client stays with one server: even clients use a, odd ones b, ten clients on each.
            for (int i = c; i < kPayments; i += kClients) {
                TestServer& server = i % 2 == 0 ? a : b;
                statuses.push_back(server.post("payments", body(i, amounts[i]), token).status);
            }
            return statuses;
        }));
    }
    for (auto& client : clients) {
        for (const unsigned status : client.get()) {
            EXPECT_EQ(status, 201u);
        }
    }

    const Json listed =
        b.call("payments", {{"action", "get_payments"}, {"lessee_id", lesseeId}}, token);
    ASSERT_EQ(listed["payments"].size(), static_cast<std::size_t>(kPayments));
    // Applied one after another: each starts where the one before ended, and the receipt numbers
    // run without a gap.
    std::vector<Json> byId(listed["payments"].begin(), listed["payments"].end());
    // Sorting by id gives the order in which the payments were recorded, whatever order the list
    // comes in.
    std::sort(byId.begin(), byId.end(),
              [](const Json& x, const Json& y) { return x["id"] < y["id"]; });
    std::set<std::string> receipts;
    for (std::size_t i = 0; i < byId.size(); ++i) {
        receipts.insert(byId[i]["receipt_number"].get<std::string>());
        if (i > 0) {
            // Two payments computed from the same starting state would break this chain.
            EXPECT_EQ(byId[i]["renewal_before"], byId[i - 1]["renewal_after"]) << i;
            EXPECT_EQ(byId[i]["credit_before"], byId[i - 1]["credit_after"]) << i;
        }
    }
    // The set drops repeats, so its size shows 200 different numbers. As they are zero-padded,
    // text order is number order, and a first of 1 with a last of 200 leaves no room for a gap.
    EXPECT_EQ(receipts.size(), static_cast<std::size_t>(kPayments));
    EXPECT_EQ(*receipts.begin(), "R-2026-000001");
    EXPECT_EQ(*receipts.rbegin(), "R-2026-000200");

    // The whole sum paid at once must end on the same date and credit as the 200 single payments.
    // The last argument is the day of the month the renewals started on, the 31st.
    const auto expected = ledger::applyPayment(*ledger::parseDate("2026-01-31"), 0, total, 100'000,
                                               ledger::Period::Monthly, 31);
    const Json lessees = a.call(
        "lessees", {{"action", "get_lessees"}, {"property_id", property["property"]["id"]}}, token);
    EXPECT_EQ(lessees["lessees"][0]["renewal_date"], ledger::formatDate(expected.renewalAfter));
    EXPECT_EQ(lessees["lessees"][0]["credit_minor"], expected.creditAfter);

    // One request sent many times at once through both servers is recorded once.
    std::vector<std::future<unsigned>> retries;
    for (int i = 0; i < 10; ++i) {
        retries.push_back(std::async(std::launch::async, [&, i] {
            // The number kPayments (200) was not used above, where they ran from 0 to 199, so
            // exactly one of these ten can be new.
            return (i % 2 == 0 ? a : b).post("payments", body(kPayments, 5'000), token).status;
        }));
    }
    int created = 0;
    for (auto& r : retries) {
        const unsigned status = r.get();
        EXPECT_TRUE(status == 200u || status == 201u) << status;
        // 201 marks the request that recorded the payment, 200 a repeat answered from what is
        // already there.
        created += status == 201u ? 1 : 0;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(
        a.call("payments", {{"action", "get_payments"}, {"lessee_id", lesseeId}}, token)["payments"]
            .size(),
        static_cast<std::size_t>(kPayments + 1));
}

// Works on the store itself, without a server or HTTP. Two properties get one lessee and one
// payment each; the second pair is left alone as a control.
TEST(PostgresServers, DeletingAPropertyTakesItsPaymentsAndDeletingALesseeKeepsThem)
{
    const std::string url = freshPostgres();
    ASSERT_FALSE(url.empty());
    auto store = server::openStore(url)();
    const auto user = *store->createUser(
        server::NewUser{"a@example.com", "a@example.com", "A", "h", "2026-01-01 00:00:00"});
    std::int64_t properties[2] = {};
    std::int64_t lessees[2] = {};
    for (int i = 0; i < 2; ++i) {
        properties[i] =
            *store->addProperty(user, server::PropertyFields{"House", "P", "Monthly", 10, "A"},
                                "2026-01-01 00:00:00", 10);
        lessees[i] = *store->addLessee(
            user, properties[i],
            server::LesseeFields{"L", "", "", "", "", "", "2026-01-01", "2026-01-01"},
            "2026-01-01 00:00:00", 10);
        store->recordPayment(user, server::NewPayment{lessees[i], 500, "2026-01-01", "Cash", "", "",
                                                      std::to_string(i), "2026-01-01 00:00:00"});
    }
    ASSERT_TRUE(store->deleteLessee(user, lessees[0]));
    // Counts by property, since the first lessee no longer exists when this is used.
    const auto count = [&](std::int64_t property) {
        std::size_t n = 0;
        store->listPayments(user, server::PaymentFilter{0, property},
                            [&](const server::PaymentView&) { ++n; });
        return n;
    };
    EXPECT_EQ(count(properties[0]), 1u);
    // No action deletes a property; an operator (or a deleted account) does it in SQL.
    TempDir dir;
    const auto script = dir.path() / "delete.sql";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // script is run from the file.
    std::ofstream(script) << "DELETE FROM properties WHERE id = " << properties[0] << ";\n";
    ASSERT_TRUE(PgCluster::instance().runScript(url, script));
    EXPECT_EQ(count(properties[0]), 0u);
    EXPECT_EQ(count(properties[1]), 1u);
}

// Stops every process of the test cluster (SIGSTOP), as a frozen VM or a stuck disk would, until
// thaw() or the end of the scope, and at the latest after `longest` whatever the test does.
class FrozenCluster
{
public:
    // The list of processes is taken once, so those stopped here are the ones resumed later.
    explicit FrozenCluster(std::chrono::seconds longest)
        : m_pids(PgCluster::instance().processes())
    {
        for (const int pid : m_pids) {
            // SIGSTOP cannot be caught or ignored. The sockets stay open, so a client meets
            // silence rather than a closed connection, and only a time limit gets it out.
            kill(pid, SIGSTOP);
        }
        m_watchdog = std::thread([this, longest] {
            std::unique_lock lock(m_mutex);
            // The predicate covers spurious wake-ups and a thaw() that came before this wait
            // began. Either way out, thawed or timed out, leads to resume().
            m_wake.wait_for(lock, longest, [this] { return m_thawed; });
            resume();
        });
    }
    ~FrozenCluster() { thaw(); }
    FrozenCluster(const FrozenCluster&) = delete;
    FrozenCluster& operator=(const FrozenCluster&) = delete;

    [[nodiscard]] std::size_t processCount() const { return m_pids.size(); }

    // Returns after the watchdog has sent SIGCONT to the processes, and may be called again: the
    // thread is then no longer joinable. The lock is released before the join because the watchdog
    // needs it to leave its wait.
    void thaw()
    {
        {
            std::lock_guard lock(m_mutex);
            m_thawed = true;
        }
        m_wake.notify_all();
        if (m_watchdog.joinable()) {
            m_watchdog.join();
        }
    }

private:
    // Called on the watchdog thread alone. It reads m_pids without the lock, which holds as long
    // as nothing changes the list after construction.
    void resume()
    {
        for (const int pid : m_pids) {
            kill(pid, SIGCONT);
        }
    }

    std::vector<int> m_pids;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Guarded by m_mutex.
    bool m_thawed = false;
    std::thread m_watchdog;
};

struct Timed
{
    HttpResult result;
    double seconds = 0;
};

// Uses the steady clock, so an adjustment of the system time cannot distort the result. Time spent
// queued inside the server counts, the start of the calling thread does not.
template <typename Request> Timed timed(Request request)
{
    const auto start = std::chrono::steady_clock::now();
    Timed t;
    t.result = request();
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

TEST(PostgresServers, AFrozenDatabaseGetsA503InBoundedTimeAndServiceResumes)
{
    using namespace std::chrono_literals;
    const std::string url = freshPostgres();
    ASSERT_FALSE(url.empty());
    server::ServerOptions options;
    options.workers = 1; // one database connection: the second request must open a new one
    options.queueTimeout = 1s;
    TestServer server(url, options, nullptr, server::StoreOptions{1s, 2s});
    const std::string email = "frozen@example.com";
    const std::string token = server.signupAndLogin(email, "password1", "Frozen");
    const Json list = {{"action", "get_properties"}, {"user_email", email}};
    const Json login = {{"action", "login"}, {"email", email}, {"password", "password1"}};
    // Shows that the database connection works before the freeze, so the first failure below comes
    // from a connection that was already open.
    ASSERT_EQ(server.post("properties", list, token).status, 200u);

    const double bound = 5.0; // the query limit, or the wait for a free database thread, and slack
    const std::string unavailable = "The database is not available, try again shortly.";
    {
        // Twelve seconds outlast the checks inside: the simultaneous requests may take up to five
        // and the last one five more. With less, the watchdog could wake the database while a 503
        // is still expected.
        FrozenCluster frozen(12s);
        // An empty list would freeze nothing.
        ASSERT_GE(frozen.processCount(), 2u);
        // More requests at once than there are database threads.
        std::vector<std::future<Timed>> lists;
        // Three lists and the login make four requests for one database thread: those that find it
        // busy can wait one second at most.
        for (int i = 0; i < 3; ++i) {
            lists.push_back(std::async(std::launch::async, [&] {
                return timed([&] { return server.post("properties", list, token); });
            }));
        }
        auto loggingIn = std::async(
            std::launch::async, [&] { return timed([&] { return server.post("auth", login); }); });
        // Meanwhile the threads that serve sockets go on serving.
        std::this_thread::sleep_for(200ms);
        const Timed page =
            timed([&] { return httpRequest(server.port(), "GET", "/domivo/contact.html", ""); });
        EXPECT_EQ(page.result.status, 200u);
        EXPECT_LT(page.seconds, 1.0);

        for (auto& f : lists) {
            const Timed t = f.get();
            EXPECT_EQ(t.result.status, 503u) << t.result.body;
            // The message is the same whether the query ran out of time or the request never got a
            // database thread.
            EXPECT_EQ(t.result.json()["message"], unavailable) << t.result.body;
            EXPECT_EQ(t.result.json()["success"], false);
            EXPECT_LT(t.seconds, bound);
        }
        const Timed l = loggingIn.get();
        EXPECT_EQ(l.result.status, 503u) << l.result.body;
        EXPECT_LT(l.seconds, bound);
        // Still frozen: the connection that timed out was dropped, and opening a new one is
        // bounded too.
        const Timed again = timed([&] { return server.post("properties", list, token); });
        EXPECT_EQ(again.result.status, 503u) << again.result.body;
        EXPECT_EQ(again.result.json()["message"], unavailable);
        EXPECT_LT(again.seconds, bound);
    }

    // The database is back: served again straight away, on every thread.
    for (int i = 0; i < 4; ++i) {
        // Leaving the block above destroyed the FrozenCluster, which waits for its watchdog, so
        // the processes have been told to continue before the first of these requests.
        const Timed t = timed([&] { return server.post("properties", list, token); });
        EXPECT_EQ(t.result.status, 200u) << i << ": " << t.result.body;
        EXPECT_LT(t.seconds, bound);
    }
    EXPECT_EQ(server.post("auth", login).status, 200u);
}

} // namespace
} // namespace domivo::test
