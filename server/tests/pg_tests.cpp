// The PostgreSQL store, on a throwaway cluster started for this program (pg-cluster.sh).
#include "store_contract.h"
#include "support.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

namespace domivo::test {
namespace {

std::string freshPostgres()
{
    auto& cluster = PgCluster::instance();
    if (cluster.url().empty()) {
        ADD_FAILURE() << cluster.error();
        return {};
    }
    return cluster.freshDatabase();
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         testing::Values(StoreBackend{"postgresql", freshPostgres}), backendName);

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
    ASSERT_TRUE(PgCluster::instance().runScript(url, fixturePath("postgres-v2.sql")));
    TestServer server(url);
    expectFixtureDataAfterUpgrade(server);
}

// Stops every process of the test cluster (SIGSTOP), as a frozen VM or a stuck disk would, until
// thaw() or the end of the scope, and at the latest after `longest` whatever the test does.
class FrozenCluster
{
public:
    explicit FrozenCluster(std::chrono::seconds longest)
        : m_pids(PgCluster::instance().processes())
    {
        for (const int pid : m_pids) {
            kill(pid, SIGSTOP);
        }
        m_watchdog = std::thread([this, longest] {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, longest, [this] { return m_thawed; });
            resume();
        });
    }
    ~FrozenCluster() { thaw(); }
    FrozenCluster(const FrozenCluster&) = delete;
    FrozenCluster& operator=(const FrozenCluster&) = delete;

    [[nodiscard]] std::size_t processCount() const { return m_pids.size(); }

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
    void resume()
    {
        for (const int pid : m_pids) {
            kill(pid, SIGCONT);
        }
    }

    std::vector<int> m_pids;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_thawed = false;
    std::thread m_watchdog;
};

struct Timed
{
    HttpResult result;
    double seconds = 0;
};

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
    ASSERT_EQ(server.post("properties", list, token).status, 200u);

    const double bound = 5.0; // the query limit, or the wait for a free database thread, and slack
    const std::string unavailable = "The database is not available, try again shortly.";
    {
        FrozenCluster frozen(12s);
        ASSERT_GE(frozen.processCount(), 2u);
        // More requests at once than there are database threads.
        std::vector<std::future<Timed>> lists;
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
        const Timed t = timed([&] { return server.post("properties", list, token); });
        EXPECT_EQ(t.result.status, 200u) << i << ": " << t.result.body;
        EXPECT_LT(t.seconds, bound);
    }
    EXPECT_EQ(server.post("auth", login).status, 200u);
}

} // namespace
} // namespace domivo::test
