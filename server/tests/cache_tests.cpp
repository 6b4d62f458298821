// The reply cache and what several servers on one database promise with it: a write on one is
// seen by the next read on any other, and a logout on one is honoured by all. Two servers with
// caches share one database (a PostgreSQL database, or one SQLite file), beside a third without
// a cache whose answers are the truth.
#include "actions/reply_cache.h"
#include "support.h"

#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace domivo::test {
namespace {

const std::string kEmail = "landlord@example.com";
const std::string kPassword = "correct horse";
const std::string kToday = "2026-03-15";

// Runs SQL on the database behind the servers, as another program would (an operator, or a bulk
// import written as plain statements): nothing of the server's own code moves the version.
std::string rawSql(const std::string& url, const std::string& sql)
{
    std::string first;
    if (url.starts_with("sqlite:")) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(url.substr(7).c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const auto keepFirst = [](void* out, int, char** values, char**) {
            auto& s = *static_cast<std::string*>(out);
            if (s.empty() && values[0] != nullptr) {
                s = values[0];
            }
            return 0;
        };
        const std::string script = "PRAGMA foreign_keys = ON;" + sql;
        EXPECT_EQ(sqlite3_exec(db, script.c_str(), keepFirst, &first, &error), SQLITE_OK)
            << (error != nullptr ? error : "") << "\n"
            << sql;
        sqlite3_free(error);
        sqlite3_close(db);
        return first;
    }
    PGconn* conn = PQconnectdb(url.c_str());
    EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult* r = PQexec(conn, sql.c_str());
    const auto status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << PQerrorMessage(conn) << "\n"
        << sql;
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) {
        first = PQgetvalue(r, 0, 0);
    }
    PQclear(r);
    PQfinish(conn);
    return first;
}

server::ServerOptions withoutCache()
{
    server::ServerOptions o;
    o.replyCacheBytes = 0;
    return o;
}

// Servers A and B (with caches) and T (without) on one database, and a landlord's book: a daily
// property whose lessee falls further behind every day, and a monthly one.
class SharedDatabase : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        if (GetParam() == "sqlite") {
            m_dir = std::make_unique<TempDir>();
            m_url = "sqlite:" + (m_dir->path() / "shared.db").string();
        } else {
            auto& cluster = PgCluster::instance();
            ASSERT_FALSE(cluster.url().empty()) << cluster.error();
            m_url = cluster.freshDatabase();
        }
        a = std::make_unique<TestServer>(m_url);
        b = std::make_unique<TestServer>(m_url);
        truth = std::make_unique<TestServer>(m_url, withoutCache());
        token = a->signupAndLogin(kEmail, kPassword, "Landlord");
        daily = addProperty("Kiosk", "Daily", 10.0);
        monthly = addProperty("Flat", "Monthly", 1200.0);
        behind = addLessee(daily, "Ada", "2026-03-01");
        current = addLessee(monthly, "Ben", "2026-03-20");
        paymentId = call(*a, "payments", payment(current, 120'000, 1))["payment"]["id"];
    }

    static Json call(TestServer& s, const std::string& endpoint, const Json& body,
                     const std::string& token)
    {
        const HttpResult r = s.post(endpoint, body, token);
        EXPECT_EQ(r.json().value("success", false), true)
            << endpoint << " " << body.dump() << " -> " << r.body;
        return r.json();
    }
    Json call(TestServer& s, const std::string& endpoint, const Json& body)
    {
        return call(s, endpoint, body, token);
    }

    std::int64_t addProperty(const std::string& name, const std::string& period, double amount)
    {
        return call(*a, "properties",
                    {{"action", "add_property"},
                     {"user_email", kEmail},
                     {"property_type", "House"},
                     {"property_name", name},
                     {"renewal_period", period},
                     {"renewal_amount", amount},
                     {"address", "1 High St"}})["property"]["id"];
    }

    static Json lessee(std::int64_t property, const std::string& name, const std::string& renewal)
    {
        return {{"property_id", property},
                {"name", name},
                {"occupation", ""},
                {"phone", ""},
                {"email", ""},
                {"unit_info", "Unit 1"},
                {"note", ""},
                {"rent_due_date", renewal},
                {"renewal_date", renewal}};
    }

    std::int64_t addLessee(std::int64_t property, const std::string& name,
                           const std::string& renewal)
    {
        Json body = lessee(property, name, renewal);
        body["action"] = "add_lessee";
        return call(*a, "lessees", body)["lessee"]["id"];
    }

    static Json payment(std::int64_t lesseeId, std::int64_t amount, int n)
    {
        char request[40];
        std::snprintf(request, sizeof request, "7d1c2a9e-1b2c-4d3e-8f40-%012d", n);
        return {{"action", "record_payment"},
                {"lessee_id", lesseeId},
                {"amount_minor", amount},
                {"paid_on", kToday},
                {"method", "Cash"},
                {"request_id", request},
                {"today", kToday}};
    }

    // Every read the cache may answer, as the program sends them.
    [[nodiscard]] std::vector<std::pair<std::string, Json>> reads() const
    {
        return {
            {"properties",
             {{"action", "get_properties"}, {"user_email", kEmail}, {"today", kToday}}},
            {"properties", {{"action", "get_properties"}, {"user_email", kEmail}}},
            {"properties", {{"action", "get_portfolio_summary"}, {"today", kToday}}},
            {"lessees", {{"action", "get_lessees"}, {"property_id", daily}, {"today", kToday}}},
            {"lessees", {{"action", "get_lessees"}, {"property_id", monthly}, {"today", kToday}}},
            {"lessees", {{"action", "get_attention_list"}, {"today", kToday}, {"limit", 50}}},
            {"payments", {{"action", "get_payments"}, {"today", kToday}}},
        };
    }

    // What `s` answers to every read, twice over so that a cache has them in hand.
    std::vector<std::string> answers(TestServer& s)
    {
        std::vector<std::string> out;
        for (const auto& [endpoint, body] : reads()) {
            const HttpResult first = s.post(endpoint, body, token);
            const HttpResult second = s.post(endpoint, body, token);
            EXPECT_EQ(first.body, second.body) << body.dump();
            out.push_back(first.body);
        }
        return out;
    }

    std::unique_ptr<TempDir> m_dir;
    std::string m_url;
    std::unique_ptr<TestServer> a;
    std::unique_ptr<TestServer> b;
    std::unique_ptr<TestServer> truth;
    std::string token;
    std::int64_t daily = 0;
    std::int64_t monthly = 0;
    std::int64_t behind = 0;
    std::int64_t current = 0;
    std::int64_t paymentId = 0;
};

INSTANTIATE_TEST_SUITE_P(Stores, SharedDatabase, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Each way the book can change, made through server A or straight in the database, is seen by
// B's next read of anything it had kept.
TEST_P(SharedDatabase, AWriteOnOneServerIsSeenByTheNextReadOnTheOther)
{
    struct Write
    {
        std::string name;
        std::function<void()> make;
    };
    const std::vector<Write> writes = {
        {"add_property", [&] { addProperty("Shop", "Yearly", 5000.0); }},
        {"add_lessee", [&] { addLessee(monthly, "Cy", "2026-03-10"); }},
        {"update_lessee",
         [&] {
             Json body = lessee(monthly, "Ben Renamed", "2026-03-20");
             body["action"] = "update_lessee";
             body["lessee_id"] = current;
             call(*a, "lessees", body);
         }},
        {"record_payment", [&] { call(*a, "payments", payment(behind, 3'000, 2)); }},
        {"void_payment",
         [&] {
             call(*a, "payments",
                  {{"action", "void_payment"}, {"payment_id", paymentId}, {"reason", "Bounced"}});
         }},
        {"update_user (currency)",
         [&] {
             call(*a, "auth",
                  {{"action", "update_user"},
                   {"email", kEmail},
                   {"name", "Landlord"},
                   {"currency", "NGN"}});
         }},
        {"delete_lessee",
         [&] {
             call(*a, "lessees", {{"action", "delete_lessee"}, {"lessee_id", current}});
         }},
        {"lessees inserted in bulk by plain SQL, without their owner",
         [&] {
             const std::string p = std::to_string(daily);
             rawSql(m_url,
                    "BEGIN; INSERT INTO lessees(property_id, name, occupation, phone, email, "
                    "unit_info, note, rent_due_date, renewal_date, created_at) VALUES (" +
                        p +
                        ", 'Dee', '', '', '', '', '', '2026-03-05', '2026-03-05', "
                        "'2026-03-01 10:00:00'), (" +
                        p +
                        ", 'Eve', '', '', '', '', '', '2026-03-16', '2026-03-16', "
                        "'2026-03-01 10:00:00'); COMMIT;");
         }},
        {"a rent changed by plain SQL",
         [&] {
             rawSql(m_url, "UPDATE properties SET renewal_amount = 12.5 WHERE id = " +
                               std::to_string(daily));
         }},
        {"a property deleted by plain SQL (its lessees and payments go with it)",
         [&] { rawSql(m_url, "DELETE FROM properties WHERE id = " + std::to_string(daily)); }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.name);
        const auto before = answers(*truth);
        EXPECT_EQ(answers(*b), before);
        write.make();
        const auto after = answers(*truth);
        EXPECT_NE(after, before) << "the write changed no reply, so it proves nothing";
        EXPECT_EQ(answers(*b), after);
        EXPECT_EQ(answers(*a), after);
    }
}

TEST_P(SharedDatabase, ALogoutOnOneServerIsHonouredAtOnceByTheOther)
{
    const std::string other = a->login(kEmail, kPassword);
    const Json list = {{"action", "get_properties"}, {"user_email", kEmail}, {"today", kToday}};
    ASSERT_EQ(b->post("properties", list, other).status, 200u);
    ASSERT_EQ(b->post("properties", list, other).status, 200u); // kept by B now
    ASSERT_EQ(a->post("auth", {{"action", "logout"}}, other).status, 200u);
    const HttpResult refused = b->post("properties", list, other);
    EXPECT_EQ(refused.status, 401u);
    EXPECT_EQ(refused.json()["success"], false);
    // The kept reply still serves the session that is still open.
    EXPECT_EQ(b->post("properties", list, token).status, 200u);
}

// A reply kept for one landlord is never another's, even for the same request body.
TEST_P(SharedDatabase, TheSameRequestFromAnotherLandlordGetsTheirOwnBook)
{
    const Json summary = {{"action", "get_portfolio_summary"}, {"today", kToday}};
    const Json mine = call(*b, "properties", summary);
    ASSERT_EQ(call(*b, "properties", summary), mine);
    const std::string theirs = b->signupAndLogin("other@example.com", kPassword, "Other");
    const Json other = call(*b, "properties", summary, theirs);
    EXPECT_EQ(mine["properties"], 2);
    EXPECT_EQ(other["properties"], 0);
}

// A request without "today" is reckoned on the server's day: when that moves on, so does the
// reply, although nothing in the book changed.
TEST_P(SharedDatabase, ARequestWithoutTodayFollowsTheServersDay)
{
    const auto before = answers(*b);
    EXPECT_EQ(before, answers(*truth));
    b->advanceClock(24 * 3600);
    truth->advanceClock(24 * 3600);
    const auto after = answers(*truth);
    EXPECT_NE(after[1], before[1]); // get_properties without "today": the daily arrears grew
    EXPECT_EQ(answers(*b), after);
}

TEST(SharedPostgres, ATransactionMovesTheBookVersionOnceHoweverManyRowsItWrites)
{
    auto& cluster = PgCluster::instance();
    ASSERT_FALSE(cluster.url().empty()) << cluster.error();
    const std::string url = cluster.freshDatabase();
    TestServer s(url);
    s.signupAndLogin(kEmail, kPassword, "Landlord");
    const auto version = [&] {
        return std::stoll(rawSql(url, "SELECT version FROM book_versions"));
    };
    const auto start = version();
    rawSql(url, "INSERT INTO properties(user_id, property_type, property_name, renewal_period, "
                "renewal_amount, address, created_at) SELECT 1, 'House', 'P' || n, 'Monthly', 10, "
                "'', now() FROM generate_series(1, 500) n");
    EXPECT_EQ(version(), start + 1);
    rawSql(url, "BEGIN; UPDATE properties SET renewal_amount = 11; DELETE FROM properties WHERE "
                "id % 2 = 0; COMMIT;");
    EXPECT_EQ(version(), start + 2);
    // A change undone with its savepoint leaves the version as it was, and the next one moves it.
    rawSql(url, "BEGIN; SAVEPOINT s; UPDATE properties SET renewal_amount = 12; ROLLBACK TO "
                "SAVEPOINT s; COMMIT;");
    EXPECT_EQ(version(), start + 2);
    rawSql(url, "BEGIN; SAVEPOINT s; UPDATE properties SET renewal_amount = 12; ROLLBACK TO "
                "SAVEPOINT s; UPDATE properties SET renewal_amount = 13; COMMIT;");
    EXPECT_EQ(version(), start + 3);
}

TEST(ReplyCache, KeepsOneReplyPerUserAndKeyForItsVersion)
{
    server::ReplyCache cache(1 << 20);
    cache.store(1, "list", 5, "five");
    cache.store(2, "list", 5, "someone else's");
    EXPECT_EQ(cache.find(1, "list", 5), "five");
    EXPECT_EQ(cache.find(2, "list", 5), "someone else's");
    EXPECT_EQ(cache.find(1, "other", 5), std::nullopt);

    // A request that read an older version than the one kept reads afresh and keeps nothing
    // over the newer reply; one that read a newer version drops the old reply.
    EXPECT_EQ(cache.find(1, "list", 4), std::nullopt);
    cache.store(1, "list", 4, "four");
    EXPECT_EQ(cache.find(1, "list", 5), "five");
    EXPECT_EQ(cache.find(1, "list", 6), std::nullopt);
    EXPECT_EQ(cache.entries(), 1u);
    EXPECT_EQ(cache.find(1, "list", 5), std::nullopt);
    cache.store(1, "list", 6, "six");
    EXPECT_EQ(cache.find(1, "list", 6), "six");
}

TEST(ReplyCache, DropsTheLeastRecentlyUsedBeyondItsCapacity)
{
    const std::string body(900, 'x'); // seven fit, with what each entry costs besides
    server::ReplyCache cache(8 * 1024);
    for (int i = 0; i < 5; ++i) {
        cache.store(1, "k" + std::to_string(i), 1, body);
    }
    EXPECT_EQ(cache.entries(), 5u);
    EXPECT_TRUE(cache.find(1, "k0", 1)); // now the most recently used
    for (int i = 5; i < 10; ++i) {
        cache.store(1, "k" + std::to_string(i), 1, body);
        EXPECT_LE(cache.bytes(), 8u * 1024);
    }
    EXPECT_TRUE(cache.find(1, "k0", 1));
    EXPECT_FALSE(cache.find(1, "k1", 1));
    EXPECT_FALSE(cache.find(1, "k3", 1));
    EXPECT_TRUE(cache.find(1, "k4", 1));
    EXPECT_TRUE(cache.find(1, "k9", 1));

    // A reply larger than a quarter of the cache is not kept, and takes no other's place.
    const std::size_t before = cache.entries();
    cache.store(2, "huge", 1, std::string(2 * 1024 + 1, 'y'));
    EXPECT_FALSE(cache.find(2, "huge", 1));
    EXPECT_EQ(cache.entries(), before);
}

} // namespace
} // namespace domivo::test
