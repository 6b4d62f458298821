// The PostgreSQL store, on a throwaway cluster started for this program (pg-cluster.sh).
#include "store_contract.h"
#include "support.h"

#include <regex>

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

} // namespace
} // namespace domivo::test
