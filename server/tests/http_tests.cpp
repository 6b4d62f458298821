// The server over real HTTP on a loopback port, with a real SQLite file.
#include "support.h"
#include "tls_cert.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <gtest/gtest.h>
#include <mutex>
#include <regex>
#include <sqlite3.h>
#include <sys/socket.h>

namespace domivo::test {
namespace {

// These two accounts and this password are shared by the tests below. The addresses are written in
// lower case, the form in which the server returns them, so a test that logs in with different
// case or padding can compare the answer with the constant directly.
const std::string kAlice = "alice@example.com";
const std::string kBob = "bob@example.com";
const std::string kPassword = "correct horse";

// All tests of this fixture share one server, one database file and the sessions of two users.
// Rows, account settings and the server's clock therefore carry over from one test to the next. A
// test that changes a shared user's name or currency, or moves the clock, has to put it back, and
// a test that counts rows needs an account of its own.
class Api : public testing::Test
{
protected:
    // GoogleTest calls this once, before the first test of the suite. The directory has to exist
    // before the server starts, because the database path lies inside it, and the two users can
    // only be created once the server answers.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        s_server = new TestServer("sqlite:" + (s_dir->path() / "api.db").string());
        s_alice = s_server->signupAndLogin(kAlice, kPassword, "Alice");
        s_bob = s_server->signupAndLogin(kBob, kPassword, "Bob");
    }
    static void TearDownTestSuite()
    {
        // The reverse of the order of creation: the server works on a file inside the directory,
        // so it has to go first.
        delete s_server;
        delete s_dir;
    }

    // Returns only the parsed body. Tests that also check the status code or the headers use post
    // on the server instead.
    static Json call(const std::string& endpoint, const Json& body, const std::string& token)
    {
        return s_server->call(endpoint, body, token);
    }

    // The e-mail address must be that of the token's own user, since the server answers 403 when a
    // token is used with somebody else's address. The failure is reported with EXPECT because the
    // ASSERT macros work only in functions that return void, and this one returns the new id.
    static std::int64_t addProperty(const std::string& token, const std::string& email,
                                    const std::string& name)
    {
        const Json r = call("properties",
                            {{"action", "add_property"},
                             {"user_email", email},
                             {"property_type", "House"},
                             {"property_name", name},
                             {"renewal_period", "Monthly"},
                             {"renewal_amount", 1500.0},
                             {"address", "1 Main St"}},
                            token);
        EXPECT_EQ(r["success"], true) << r.dump();
        return r["property"]["id"].get<std::int64_t>();
    }

    // Builds a valid body for both add_lessee and update_lessee. The property id is passed as Json
    // so that a caller can send it as a string or as a number; the server takes both. For
    // update_lessee the caller still has to add "lessee_id", which this function leaves out.
    static Json lesseeBody(const std::string& action, const Json& propertyId,
                           const std::string& name)
    {
        return {{"action", action},
                {"property_id", propertyId},
                {"name", name},
                {"occupation", "Teacher"},
                {"phone", "+1 555 0100"},
                {"email", "t@example.com"},
                {"unit_info", "Unit 4"},
                {"note", ""},
                {"rent_due_date", "2026-03-01"},
                {"renewal_date", "2027-03-01"}};
    }

    // Sends the property id as a string but reads the lessee id back as a number, which is the mix
    // of types the lessee endpoint is expected to support.
    static std::int64_t addLessee(const std::string& token, std::int64_t propertyId,
                                  const std::string& name)
    {
        const Json r =
            call("lessees", lesseeBody("add_lessee", std::to_string(propertyId), name), token);
        EXPECT_EQ(r["success"], true) << r.dump();
        return r["lessee"]["lessee_id"].get<std::int64_t>();
    }

    // Returns the reply as unparsed text, for checks that parsing would blur: whether two replies
    // are identical byte for byte, and how a number is written.
    static std::string rawBody(const std::string& endpoint, const Json& body,
                               const std::string& token)
    {
        return s_server->post(endpoint, body, token).body;
    }

    // Static because GoogleTest makes a new fixture object for each test, while these have to last
    // for the whole suite. They are valid only between SetUpTestSuite and TearDownTestSuite.
    static inline TempDir* s_dir = nullptr;
    static inline TestServer* s_server = nullptr;
    static inline std::string s_alice;
    static inline std::string s_bob;
};

// Checks the shape that failures have in common: the status, the JSON content type, "success" set
// to false and a message that is not empty. A failed ASSERT in here leaves only this function and
// the calling test runs on, so the context string is what tells the reader of the log which
// request was meant.
void expectFailure(const HttpResult& r, unsigned status, const std::string& context)
{
    EXPECT_EQ(r.status, status) << context << ": " << r.body;
    EXPECT_EQ(r.headers.at("content-type"), "application/json; charset=utf-8") << context;
    const Json j = r.json();
    ASSERT_TRUE(j.is_object()) << context << ": " << r.body;
    EXPECT_EQ(j["success"], false) << context;
    ASSERT_TRUE(j["message"].is_string()) << context;
    EXPECT_FALSE(j["message"].get<std::string>().empty()) << context;
}

// Runs a table of requests one after another against the shared server. The order of the rows is
// part of the test: the lessee is updated first, then deleted, and the same delete sent again must
// find nothing and answer 404.
TEST_F(Api, EveryActionAnswersItsSuccessAndMainFailures)
{
    const auto house = addProperty(s_alice, kAlice, "Table house");
    const auto lessee = addLessee(s_alice, house, "Tenant");
    const std::string p = std::to_string(house);
    // Takes the body by value, so each row gets its own changed copy and the template stays valid
    // for the rows after it. An existing member is replaced and a missing one is added.
    auto withMember = [](Json body, const std::string& key, const Json& value) {
        body[key] = value;
        return body;
    };

    struct Case
    {
        std::string endpoint;
        Json body;
        // When false, the row is sent with an empty token. That is how the table shows both that
        // signing up and logging in need no session and that update_user does.
        bool authorised;
        unsigned status;
        std::string message; // expected text contained in "message"; empty: success
    };
    // A body that is accepted as it stands. The rejected property rows below differ from it in a
    // single member, so the expected message can only come from that member. The line break in the
    // address is deliberate: it is allowed there, while a tab in the property name is refused.
    const Json property = {{"action", "add_property"},     {"user_email", kAlice},
                           {"property_type", "Apartment"}, {"property_name", "Flat 2"},
                           {"renewal_period", "Yearly"},   {"renewal_amount", 2500.5},
                           {"address", "Line 1\nLine 2"}};
    const Json add = lesseeBody("add_lessee", p, "New tenant");
    // Carries the lessee id as a number; a later row sends the same id as a string and expects the
    // same success.
    const Json update = withMember(lesseeBody("update_lessee", p, "Renamed"), "lessee_id", lessee);
    // One character more than the 200 that the name may have. The note in a later row does the
    // same with 2001 characters against a limit of 2000.
    const std::string longName(201, 'x');
    const std::vector<Case> cases = {
        // auth.php
        {"auth",
         {{"action", "signup"},
          {"email", "new@example.com"},
          {"password", "secret1"},
          {"name", " New "}},
         false,
         201,
         ""},
        {"auth",
         {{"action", "signup"},
          {"email", "ALICE@example.com"},
          {"password", "secret1"},
          {"name", "A"}},
         false,
         409,
         "already exists"},
        {"auth",
         {{"action", "signup"}, {"email", "no-at-sign"}, {"password", "secret1"}, {"name", "A"}},
         false,
         400,
         "e-mail address"},
        {"auth",
         {{"action", "signup"},
          {"email", "short@example.com"},
          {"password", "12345"},
          {"name", "A"}},
         false,
         400,
         "at least 6"},
        {"auth",
         {{"action", "signup"},
          {"email", "blank@example.com"},
          {"password", "secret1"},
          {"name", "   "}},
         false,
         400,
         "\"name\" must not be empty"},
        {"auth",
         {{"action", "signup"}, {"email", "noname@example.com"}, {"password", "secret1"}},
         false,
         400,
         "Missing \"name\""},
        {"auth",
         {{"action", "login"}, {"email", kAlice}, {"password", "wrong password"}},
         false,
         401,
         "Invalid e-mail or password."},
        {"auth",
         {{"action", "login"}, {"email", "nobody@example.com"}, {"password", kPassword}},
         false,
         401,
         "Invalid e-mail or password."},
        {"auth", {{"action", "login"}, {"email", kAlice}}, false, 400, "Missing \"password\""},
        {"auth",
         {{"action", "update_user"}, {"email", kAlice}, {"name", "Alice A"}, {"currency", "NGN"}},
         true,
         200,
         ""},
        {"auth",
         {{"action", "update_user"}, {"email", kAlice}, {"name", "Alice"}, {"currency", "EUR"}},
         true,
         400,
         "USD, NGN"},
        {"auth",
         {{"action", "update_user"}, {"email", kAlice}, {"name", "Alice"}, {"currency", "USD"}},
         false,
         401,
         "log in"},
        // properties.php
        {"properties", {{"action", "get_properties"}, {"user_email", kAlice}}, true, 200, ""},
        {"properties", {{"action", "get_properties"}}, true, 400, "Missing \"user_email\""},
        {"properties", property, true, 201, ""},
        {"properties", withMember(property, "property_type", "Castle"), true, 400,
         "House, Apartment, Vehicle"},
        {"properties", withMember(property, "renewal_period", "Weekly"), true, 400,
         "Daily, Monthly, Quarterly, Yearly"},
        {"properties", withMember(property, "renewal_amount", 0), true, 400, "greater than 0"},
        {"properties", withMember(property, "renewal_amount", -5.5), true, 400, "greater than 0"},
        {"properties", withMember(property, "renewal_amount", "1500"), true, 400,
         "must be a number"},
        {"properties", withMember(property, "renewal_amount", 1e13), true, 400, "too large"},
        {"properties", withMember(property, "property_name", longName), true, 400, "at most 200"},
        {"properties", withMember(property, "property_name", "tab\there"), true, 400,
         "control characters"},
        // lessees.php
        {"lessees", {{"action", "get_lessees"}, {"property_id", p}}, true, 200, ""},
        {"lessees", {{"action", "get_lessees"}, {"property_id", house}}, true, 200, ""},
        {"lessees",
         {{"action", "get_lessees"}, {"property_id", "999999"}},
         true,
         404,
         "Property not found"},
        {"lessees",
         {{"action", "get_lessees"}, {"property_id", "abc"}},
         true,
         400,
         "positive whole number"},
        {"lessees", add, true, 201, ""},
        {"lessees", withMember(add, "rent_due_date", "2026-02-30"), true, 400, "yyyy-MM-dd"},
        {"lessees", withMember(add, "renewal_date", "01/02/2026"), true, 400, "yyyy-MM-dd"},
        {"lessees", withMember(add, "note", std::string(2001, 'n')), true, 400, "at most 2000"},
        {"lessees", withMember(add, "phone", 5550100), true, 400, "must be a string"},
        {"lessees", update, true, 200, ""},
        {"lessees", withMember(update, "lessee_id", std::to_string(lessee)), true, 200, ""},
        {"lessees", withMember(update, "property_id", "999999"), true, 404, "Lessee not found"},
        {"lessees", {{"action", "delete_lessee"}, {"lessee_id", lessee}}, true, 200, ""},
        {"lessees",
         {{"action", "delete_lessee"}, {"lessee_id", lessee}},
         true,
         404,
         "Lessee not found"},
        {"lessees", {{"action", "delete_lessee"}}, true, 400, "Missing \"lessee_id\""},
    };
    for (const auto& c : cases) {
        const std::string context = c.endpoint + " " + c.body.dump();
        // An empty string stands for no session.
        const HttpResult r = s_server->post(c.endpoint, c.body, c.authorised ? s_alice : "");
        EXPECT_EQ(r.status, c.status) << context << " -> " << r.body;
        const Json j = r.json();
        ASSERT_TRUE(j.is_object()) << context;
        // An empty expected text marks a row that should succeed. Otherwise the text only has to
        // occur somewhere in the message, so the wording around it may change without breaking the
        // row.
        if (c.message.empty()) {
            EXPECT_EQ(j["success"], true) << context << " -> " << r.body;
        } else {
            EXPECT_EQ(j["success"], false) << context;
            EXPECT_NE(j.value("message", "").find(c.message), std::string::npos)
                << context << " -> " << r.body;
        }
    }
    // One row above renamed Alice to "Alice A" and set her currency to NGN. Both are put back,
    // because the login test expects "Alice" and "USD" and the tests share the account.
    call("auth",
         {{"action", "update_user"}, {"email", kAlice}, {"name", "Alice"}, {"currency", "USD"}},
         s_alice);
}

// The address is sent with spaces around it and in mixed case. The login must still find the
// account, and the reply must show the address in its stored form.
TEST_F(Api, LoginReplyCarriesTheUserRecordAndATokenButNoPassword)
{
    const HttpResult r = s_server->post(
        "auth", {{"action", "login"}, {"email", "  ALICE@Example.com "}, {"password", kPassword}});
    ASSERT_EQ(r.status, 200u) << r.body;
    const Json j = r.json();
    EXPECT_EQ(j["success"], true);
    EXPECT_TRUE(j["message"].is_string());
    const Json& user = j["user"];
    EXPECT_TRUE(user["id"].is_number_integer());
    EXPECT_EQ(user["name"], "Alice");
    EXPECT_EQ(user["user_email"], kAlice);
    EXPECT_EQ(user["currency"], "USD");
    EXPECT_FALSE(user.contains("password"));
    EXPECT_FALSE(user.contains("password_hash"));
    // Searches the whole reply text and not just known members, so a password hash would be
    // noticed under whatever key it appeared.
    EXPECT_EQ(r.body.find("argon2"), std::string::npos);
    ASSERT_TRUE(j["token"].is_string());
    // The forged tokens in other tests are 43 characters long for this reason: they have the right
    // length, so it is their value that gets them refused.
    EXPECT_EQ(j["token"].get<std::string>().size(), 43u);
    EXPECT_NE(j["token"], s_alice); // every login starts a new session
}

// Uses a new account, so that the expected number of properties is exact whatever other tests have
// added for Alice and Bob.
TEST_F(Api, ListsKeepInsertionOrderAndTheClientsJsonTypes)
{
    const std::string token = s_server->signupAndLogin("lists@example.com", kPassword, "Lists");
    // The names are chosen so that sorting would show. Alphabetical order would give Alpha, Mike,
    // Zulu and the reverse would give Zulu, Mike, Alpha; only the order of insertion gives Zulu,
    // Alpha, Mike.
    const auto first = addProperty(token, "lists@example.com", "Zulu");
    addProperty(token, "lists@example.com", "Alpha");
    addProperty(token, "lists@example.com", "Mike");
    // The raw text is kept beside the parsed form because the check on the amount further down
    // depends on how the number is written.
    const std::string raw = rawBody(
        "properties", {{"action", "get_properties"}, {"user_email", "Lists@Example.com"}}, token);
    const Json j = Json::parse(raw);
    ASSERT_EQ(j["properties"].size(), 3u);
    std::vector<std::string> names;
    for (const auto& p : j["properties"]) {
        names.push_back(p["property_name"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zulu", "Alpha", "Mike"}));
    const Json& p = j["properties"][0];
    EXPECT_EQ(p["id"], first);
    EXPECT_TRUE(p["id"].is_number_integer());
    // The id is sent under two names, "id" and "property_id", and both must hold the same number.
    // Lessees follow the same pattern with "lessee_id".
    EXPECT_EQ(p["property_id"], first);
    EXPECT_EQ(p["user_email"], "lists@example.com");
    EXPECT_EQ(p["property_type"], "House");
    EXPECT_EQ(p["renewal_period"], "Monthly");
    EXPECT_TRUE(p["renewal_amount"].is_number());
    // After parsing, 1500 and 1500.0 compare as equal, so only the text can show that the amount
    // keeps its decimal point.
    EXPECT_NE(raw.find("\"renewal_amount\":1500.0"), std::string::npos) << raw;
    EXPECT_TRUE(p["address"].is_string());
    EXPECT_TRUE(std::regex_match(p["created_at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    // Again neither sorted nor reversed. With three rows, checking the first and the last is
    // enough: sorting would put Amy first, and sorting backwards would put Amy last.
    for (const char* name : {"Zed", "Amy", "Max"}) {
        addLessee(token, first, name);
    }
    const Json l =
        call("lessees", {{"action", "get_lessees"}, {"property_id", std::to_string(first)}}, token);
    ASSERT_EQ(l["lessees"].size(), 3u);
    EXPECT_EQ(l["lessees"][0]["name"], "Zed");
    EXPECT_EQ(l["lessees"][2]["name"], "Max");
    const Json& lessee = l["lessees"][0];
    EXPECT_TRUE(lessee["id"].is_number_integer());
    EXPECT_TRUE(lessee["lessee_id"].is_number_integer());
    EXPECT_EQ(lessee["lessee_id"], lessee["id"]);
    EXPECT_EQ(lessee["property_id"], first);
    EXPECT_EQ(lessee["occupation"], "Teacher");
    EXPECT_EQ(lessee["email"], "t@example.com");
    EXPECT_EQ(lessee["unit_info"], "Unit 4");
    EXPECT_EQ(lessee["note"], "");
    EXPECT_EQ(lessee["rent_due_date"], "2026-03-01");
    EXPECT_EQ(lessee["renewal_date"], "2027-03-01");
    EXPECT_TRUE(lessee["created_at"].is_string());
}

// Takes a picture of Alice's data, lets Bob try to read and change it, and then compares. A
// request that names her e-mail address is answered with 403. A request that names one of her ids
// is answered with 404, the same status as for an id that does not exist, so Bob cannot find out
// which ids are in use.
TEST_F(Api, OneLandlordCanNeitherSeeNorChangeAnothersData)
{
    const auto house = addProperty(s_alice, kAlice, "Alice's house");
    const auto tenant = addLessee(s_alice, house, "Alice's tenant");
    const auto bobsHouse = addProperty(s_bob, kBob, "Bob's house");
    const std::string h = std::to_string(house);

    const Json aliceProperties = {{"action", "get_properties"}, {"user_email", kAlice}};
    const Json aliceLessees = {{"action", "get_lessees"}, {"property_id", h}};
    const std::string propertiesBefore = rawBody("properties", aliceProperties, s_alice);
    const std::string lesseesBefore = rawBody("lessees", aliceLessees, s_alice);
    // Only the user record is compared, since the login reply as a whole also holds a token that
    // is new every time.
    const std::string loginBefore =
        s_server->post("auth", {{"action", "login"}, {"email", kAlice}, {"password", kPassword}})
            .json()["user"]
            .dump();

    struct Attempt
    {
        std::string endpoint;
        Json body;
        unsigned status;
    };
    // Here the target property really is Bob's, and only the lessee belongs to Alice. A server
    // that checked the property but not the lessee would let him take over her tenant.
    Json moveTenant = lesseeBody("update_lessee", std::to_string(bobsHouse), "Stolen");
    moveTenant["lessee_id"] = tenant;
    // The plainer case: both the property and the lessee are Alice's, and Bob tries to change the
    // record where it is.
    Json changeTenant = lesseeBody("update_lessee", h, "Changed");
    changeTenant["lessee_id"] = tenant;
    // Ids appear both as numbers and as strings, and Alice's address also appears with a space and
    // capitals, so that no other spelling of the same value gets past the ownership check.
    const std::vector<Attempt> attempts = {
        {"properties", aliceProperties, 403},
        {"properties", {{"action", "get_properties"}, {"user_email", " ALICE@example.com"}}, 403},
        {"properties",
         {{"action", "add_property"},
          {"user_email", kAlice},
          {"property_type", "House"},
          {"property_name", "Planted"},
          {"renewal_period", "Daily"},
          {"renewal_amount", 1},
          {"address", ""}},
         403},
        {"auth",
         {{"action", "update_user"}, {"email", kAlice}, {"name", "Hacked"}, {"currency", "NGN"}},
         403},
        {"lessees", aliceLessees, 404},
        {"lessees", {{"action", "get_lessees"}, {"property_id", house}}, 404},
        {"lessees", lesseeBody("add_lessee", h, "Planted"), 404},
        {"lessees", changeTenant, 404},
        {"lessees", moveTenant, 404},
        {"lessees", {{"action", "delete_lessee"}, {"lessee_id", tenant}}, 404},
        {"lessees", {{"action", "delete_lessee"}, {"lessee_id", std::to_string(tenant)}}, 404},
    };
    for (const auto& a : attempts) {
        const HttpResult r = s_server->post(a.endpoint, a.body, s_bob);
        expectFailure(r, a.status, "bob: " + a.body.dump());
        // Her user name, her house and her tenant all begin with "Alice", so this one search shows
        // whether a refusal repeats any of these names.
        EXPECT_EQ(r.body.find("Alice"), std::string::npos) << r.body;
    }
    // The same requests without any token or with a forged one are refused as well.
    for (const auto& a : attempts) {
        // Of the attempts, only update_user goes to this endpoint. That it needs a session is
        // already covered by the table in the test of all actions.
        if (a.endpoint == "auth") {
            continue;
        }
        expectFailure(s_server->post(a.endpoint, a.body, ""), 401, "no token");
        expectFailure(s_server->post(a.endpoint, a.body, std::string(43, 'A')), 401, "forged");
    }

    // A refusal alone does not prove that nothing was written. The replies must be byte for byte
    // what they were before the attempts.
    EXPECT_EQ(rawBody("properties", aliceProperties, s_alice), propertiesBefore);
    EXPECT_EQ(rawBody("lessees", aliceLessees, s_alice), lesseesBefore);
    EXPECT_EQ(
        s_server->post("auth", {{"action", "login"}, {"email", kAlice}, {"password", kPassword}})
            .json()["user"]
            .dump(),
        loginBefore);
    // Looks at the other end of the attempted move: had the tenant been reassigned, it would now
    // be listed under Bob's house.
    const Json bobs =
        call("lessees", {{"action", "get_lessees"}, {"property_id", bobsHouse}}, s_bob);
    EXPECT_TRUE(bobs["lessees"].empty()) << bobs.dump();
}

// Uses a separate account with two sessions, so that ending one session can be told apart from
// ending all sessions of the user, and so that the shared tokens of Alice and Bob stay usable for
// other tests.
TEST_F(Api, LogoutEndsExactlyTheCallersSession)
{
    const std::string email = "logout@example.com";
    const std::string here = s_server->signupAndLogin(email, kPassword, "Leaving");
    const std::string elsewhere =
        s_server->login(email, kPassword); // the same user, another machine
    const Json list = {{"action", "get_properties"}, {"user_email", email}};
    const Json logout = {{"action", "logout"}};

    const HttpResult r = s_server->post("auth", logout, here);
    EXPECT_EQ(r.status, 200u) << r.body;
    // Compares the complete reply, so an additional member would fail the test too.
    EXPECT_EQ(r.json(), Json::parse(R"({"success":true,"message":"Logged out"})"));
    expectFailure(s_server->post("properties", list, here), 401, "logged-out token");
    // The first logout removed the session, so the second one is a request without a valid token
    // and gets 401, not a repeated success.
    expectFailure(s_server->post("auth", logout, here), 401, "logging out twice");
    // The user's other session and other users' sessions go on.
    EXPECT_EQ(s_server->post("properties", list, elsewhere).status, 200u);
    EXPECT_EQ(
        s_server
            ->post("properties", {{"action", "get_properties"}, {"user_email", kAlice}}, s_alice)
            .status,
        200u);
    EXPECT_EQ(
        s_server->post("properties", {{"action", "get_properties"}, {"user_email", kBob}}, s_bob)
            .status,
        200u);
    // Without a valid token there is nothing to end.
    expectFailure(s_server->post("auth", logout), 401, "no token");
    expectFailure(s_server->post("auth", logout, std::string(43, 'A')), 401, "unknown token");
    // Only auth.php knows the action.
    expectFailure(s_server->post("properties", logout, elsewhere), 400, "wrong endpoint");
    // The logout sent to the wrong endpoint carried this token. The session must have survived
    // that refusal.
    EXPECT_EQ(s_server->post("properties", list, elsewhere).status, 200u);
}

// Two limits are tested by moving the server's clock: one on the time since a token was last used,
// and one on its total age. The clock belongs to the shared server, so each part ends by moving it
// back by exactly the amount it went forward.
TEST_F(Api, TokensExpireWhenIdleAndAfterTheirLifetime)
{
    const Json list = {{"action", "get_properties"}, {"user_email", kBob}};
    const std::string idle = s_server->login(kBob, kPassword);
    s_server->advanceClock(6 * 24 * 3600);
    EXPECT_EQ(s_server->post("properties", list, idle).status, 200u); // use pushes it forward
    s_server->advanceClock(6 * 24 * 3600);
    // The token is now 12 days old but was last used 6 days ago. Accepting it shows that use
    // renews the idle time; counted from the login, 12 days would be more than the 8 idle days
    // refused below.
    EXPECT_EQ(s_server->post("properties", list, idle).status, 200u);
    s_server->advanceClock(8 * 24 * 3600);
    expectFailure(s_server->post("properties", list, idle), 401, "idle for 8 days");
    // Undoes the 6 + 6 + 8 days from above. By the clock the token would now be fresh again, so
    // the 401 that follows shows that the session was really removed and not merely judged too
    // old.
    s_server->advanceClock(-20 * 24 * 3600);
    expectFailure(s_server->post("properties", list, idle), 401, "deleted once expired");

    const std::string busy = s_server->login(kBob, kPassword);
    // Uses the token on days 6, 12, 18 and 24, so it is never idle for more than 6 days, a gap
    // that was shown above to be acceptable.
    for (int day = 6; day < 30; day += 6) {
        s_server->advanceClock(6 * 24 * 3600);
        EXPECT_EQ(s_server->post("properties", list, busy).status, 200u) << "day " << day;
    }
    // The fifth step brings the age to 30 days. The last use is again only 6 days back, so the
    // refusal can only come from the total age.
    s_server->advanceClock(6 * 24 * 3600);
    expectFailure(s_server->post("properties", list, busy), 401, "past 30 days");
    // Four steps in the loop and one after it, 6 days each, make the 30 days that are taken back
    // here.
    s_server->advanceClock(-30 * 24 * 3600);
}

// Has its own account because a paused account cannot log in, and other tests still need to log in
// as Alice and Bob.
TEST_F(Api, RepeatedLoginFailuresPauseTheAccount)
{
    const std::string email = "throttled@example.com";
    s_server->signupAndLogin(email, kPassword, "T");
    const Json wrong = {{"action", "login"}, {"email", email}, {"password", "not it"}};
    // Each of the five failures is still answered with the normal 401. The pause shows from the
    // sixth attempt on, which is why the right password comes next.
    for (int i = 0; i < 5; ++i) {
        expectFailure(s_server->post("auth", wrong), 401, "attempt " + std::to_string(i));
    }
    // Now even the right password is refused until the window has passed.
    const HttpResult locked =
        s_server->post("auth", {{"action", "login"}, {"email", email}, {"password", kPassword}});
    expectFailure(locked, 429, "locked");
    EXPECT_NE(locked.body.find("Too many failed logins"), std::string::npos);
    // Unknown addresses are paused the same way, so the pause tells nothing about accounts.
    const Json ghost = {{"action", "login"}, {"email", "ghost@example.com"}, {"password", "x"}};
    // The replies in this loop are not looked at; they are sent to use up the attempts, and the
    // sixth request after it is the one that is checked.
    for (int i = 0; i < 5; ++i) {
        s_server->post("auth", ghost);
    }
    expectFailure(s_server->post("auth", ghost), 429, "unknown address");

    // Sixteen minutes are enough for the pause to be over. The same amount is taken back at the
    // end, so later tests see the clock unchanged.
    s_server->advanceClock(16 * 60);
    EXPECT_NO_THROW(s_server->login(email, kPassword));
    s_server->advanceClock(-16 * 60);
}

// Sends input that does not fit the protocol at several levels: the body, the path, the types of
// the members, the headers and the method. Each must give a JSON failure, and at the end the same
// server has to answer an ordinary request.
TEST_F(Api, MalformedRequestsGetAJsonFailureAndTheServerStaysUp)
{
    const auto port = s_server->port();
    // 200,000 bytes in all, which is more than 64 KiB. The nested body in the table has only
    // 60,000 bytes, so it stays below that size, is read, and is refused by its content with 400.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case
    {
        std::string target;
        std::string body;
        unsigned status;
    };
    // These requests carry no token, so the table also shows the order of the checks. A numeric
    // user_email gives 401 here, because the missing session is noticed first; the same body gives
    // 400 in the next table, where a token is sent. A path with ".." in it is not resolved to the
    // other endpoint but answered with 404.
    const std::vector<Case> cases = {
        {"/domivo/zelto/properties.php", "not json", 400},
        {"/domivo/zelto/properties.php", "", 400},
        {"/domivo/zelto/properties.php", "[1,2,3]", 400},
        {"/domivo/zelto/properties.php", "\"get_properties\"", 400},
        {"/domivo/zelto/properties.php", std::string(30000, '[') + std::string(30000, ']'), 400},
        // Larger than 64 KiB on an endpoint with imports: refused unread without a session.
        {"/domivo/zelto/lessees.php", deep, 401},
        {"/domivo/zelto/auth.php", std::string(1024 * 1024, ' '), 413},
        {"/domivo/zelto/auth.php", R"({"action":5})", 400},
        {"/domivo/zelto/auth.php", R"({"action":"drop_tables"})", 400},
        {"/domivo/zelto/auth.php",
         R"({"action":"get_properties","user_email":"alice@example.com"})", 400},
        {"/domivo/zelto/auth.php",
         "{\"action\":\"login\",\"email\":\"\xff\xfe\",\"password\":\"x\"}", 400},
        {"/domivo/zelto/auth.php", R"({"action":"login","email":["a"],"password":"x"})", 400},
        {"/domivo/zelto/auth.php",
         R"({"action":"login","email":"alice@example.com\u0000x","password":"x"})", 401},
        {"/domivo/zelto/properties.php", R"({"action":"get_properties","user_email":5})", 401},
        {"/domivo/zelto/nothing.php", "{}", 404},
        {"/domivo/zelto/auth.php/../properties.php", "{}", 404},
    };
    for (const auto& c : cases) {
        // Bodies over the limit are refused from their Content-Length, before they are read;
        // the client still sends all of it and then reads the reply.
        const HttpResult r = httpRequest(port, "POST", c.target, c.body);
        // Some bodies are up to a megabyte long, so only their first 60 characters go into the
        // failure text.
        expectFailure(r, c.status, c.target + " " + c.body.substr(0, 60));
    }

    // Wrong types behind a valid token.
    struct Typed
    {
        std::string endpoint;
        std::string body;
    };
    // Written as text and not built as Json, since some of the values could not be sent otherwise:
    // 1e400 is beyond the range of a double. The long run of nines does not fit into 64 bits, and
    // "12abc" begins with a valid number, so it would pass a parser that stops at the first
    // letter.
    const std::vector<Typed> typed = {
        {"properties", R"({"action":"get_properties","user_email":5})"},
        {"properties", R"({"action":"get_properties","user_email":null})"},
        {"lessees", R"({"action":"get_lessees","property_id":1.5})"},
        {"lessees", R"({"action":"get_lessees","property_id":-3})"},
        {"lessees", R"({"action":"get_lessees","property_id":"12abc"})"},
        {"lessees", R"({"action":"get_lessees","property_id":true})"},
        {"lessees", R"({"action":"get_lessees","property_id":"99999999999999999999999"})"},
        {"lessees", R"({"action":"delete_lessee","lessee_id":{"$gt":0}})"},
        {"properties",
         R"({"action":"add_property","user_email":"alice@example.com","property_type":"House","property_name":"x","renewal_period":"Daily","renewal_amount":1e400,"address":""})"},
    };
    for (const auto& t : typed) {
        const HttpResult r = httpRequest(port, "POST", "/domivo/zelto/" + t.endpoint + ".php",
                                         t.body, {{"Authorization", "Bearer " + s_alice}});
        expectFailure(r, 400, t.body);
    }

    // Not HTTP at all, oversized headers, wrong methods.
    const std::string garbage = rawExchange(port, "HELLO\r\n\r\n");
    EXPECT_NE(garbage.find("400"), std::string::npos) << garbage;
    EXPECT_NE(garbage.find("\"success\":false"), std::string::npos) << garbage;
    expectFailure(httpRequest(port, "POST", "/domivo/zelto/auth.php", "{}",
                              {{"X-Filler", std::string(16 * 1024, 'x')}}),
                  431, "huge header");
    const HttpResult get = httpRequest(port, "GET", "/domivo/zelto/auth.php", "");
    expectFailure(get, 405, "GET on an action endpoint");
    // HTTP asks that a 405 reply name the methods that are allowed.
    EXPECT_EQ(get.headers.at("allow"), "POST");
    expectFailure(httpRequest(port, "DELETE", "/domivo/contact.html", ""), 405, "DELETE page");
    expectFailure(httpRequest(port, "GET", "/", ""), 404, "root");

    // Still serving.
    const Json ok =
        call("properties", {{"action", "get_properties"}, {"user_email", kAlice}}, s_alice);
    EXPECT_EQ(ok["success"], true);
}

TEST_F(Api, ServesTheSupportPage)
{
    const HttpResult page = httpRequest(s_server->port(), "GET", "/domivo/contact.html", "");
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<h1>Domivo support</h1>"), std::string::npos);
    const HttpResult head = httpRequest(s_server->port(), "HEAD", "/domivo/contact.html", "");
    EXPECT_EQ(head.status, 200u);
    // A reply to HEAD has no body but must announce the length that GET would deliver, so it is
    // compared with the page fetched above.
    EXPECT_EQ(head.headers.at("content-length"), std::to_string(page.body.size()));
}

// Seconds until the server closes a connection that sent `bytes` and then nothing more.
double secondsUntilClosed(std::uint16_t port, const std::string& bytes)
{
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket socket(ioc);
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    const timeval limit{20, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const auto start = std::chrono::steady_clock::now();
    asio::write(socket, asio::buffer(bytes));
    boost::system::error_code ec;
    char buf[512];
    // Whatever the server sends is thrown away. The loop ends at the first error, which is also
    // how the end of the connection is reported, so a reply sent before closing does not stop the
    // clock early.
    while (!ec) {
        socket.read_some(asio::buffer(buf), ec);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Covers two ways of protecting the server's resources: time limits for clients that stop sending,
// and a limit on waiting password hashes. Both run against one server with settings that make the
// limits easy to reach.
TEST(Limits, StalledClientsAreCutOffAndAFullHashQueueAnswersBusy)
{
    TempDir dir;
    server::ServerOptions options;
    options.idleTimeout = std::chrono::seconds(1);
    options.headerTimeout = std::chrono::seconds(1);
    options.bodyTimeout = std::chrono::seconds(1);
    // With no room in the queue, a login is turned away at once, so the test does not need to
    // produce real load.
    options.maxPendingHashes = 0;
    TestServer server("sqlite:" + (dir.path() / "limits.db").string(), options);
    // One stall for each stage of a request: before the first byte, in the headers and in the
    // body. The last one announces 100 bytes and sends only four. All three time limits are set to
    // one second, so the same bounds fit every row.
    const std::vector<std::string> stalls = {
        "",                                                    // connects, says nothing
        "POST /domivo/zelto/auth.php HTTP/1.1\r\nHost: x\r\n", // headers never end
        "POST /domivo/zelto/auth.php HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a\"", // body stops
    };
    for (const auto& bytes : stalls) {
        const double seconds = secondsUntilClosed(server.port(), bytes);
        // The bounds sit around the one-second limit. The lower one shows that the server waited
        // and did not drop the connection immediately; the upper one leaves room for a slow
        // machine.
        EXPECT_GT(seconds, 0.5) << bytes;
        EXPECT_LT(seconds, 5.0) << bytes;
    }
    // No such account exists, and yet the answer is 503 and not 401, so the full queue is reported
    // before the login is decided.
    const HttpResult busy =
        server.post("auth", {{"action", "login"}, {"email", "a@b.c"}, {"password", "x"}});
    expectFailure(busy, 503, "hash queue full");
    // Actions that hash nothing are not held back.
    expectFailure(
        server.post("properties", {{"action", "get_properties"}, {"user_email", "a@b.c"}}), 401,
        "no token");
}

// The status tells how far a request got. The login in the body is for an account that does not
// exist, so 401 means that the action ran, while 421 means that the request was turned away
// because of its Host header.
TEST(HostHeader, PlainLoopbackAnswersOnlyRequestsAddressedToIt)
{
    TempDir dir;
    server::ServerOptions options;
    // Adds a name to the accepted ones, as for a proxy in front of the server. The last host in
    // the accepted list below shows that this name needs no port.
    options.allowedHosts = {"rent.example.com"};
    TestServer server("sqlite:" + (dir.path() / "host.db").string(), options);
    const auto port = std::to_string(server.port());
    const std::string body = R"({"action":"login","email":"x@example.com","password":"whatever"})";
    // Names a web page could have pointed at 127.0.0.1: refused before any action runs.
    for (const std::string& host :
         std::vector<std::string>{"evil.example:" + port, "evil.example", "127.0.0.1",
                                  "127.0.0.1:1", "localhost.:" + port}) {
        const HttpResult r =
            httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", body, {{"Host", host}});
        expectFailure(r, 421, host);
        EXPECT_NE(r.json()["message"].get<std::string>().find("localhost"), std::string::npos);
        // After a refusal of this kind the server must also announce that it will not reuse the
        // connection.
        EXPECT_EQ(r.headers.at("connection"), "close") << host;
    }
    expectFailure(httpRequest(server.port(), "GET", "/domivo/contact.html", "",
                              {{"Host", "evil.example:" + port}}),
                  421, "support page");
    // What Qt, curl and browsers send for this server, and the proxy's name.
    for (const std::string& host : std::vector<std::string>{
             "127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port, "rent.example.com"}) {
        expectFailure(
            httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", body, {{"Host", host}}),
            401, host);
    }
    // No Host at all, or two of them.
    const std::string post =
        "POST /domivo/zelto/auth.php HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n";
    // The second value begins with a host that would be accepted on its own. It is refused all the
    // same, so a valid first line does not make up for a second one.
    for (const std::string& hosts :
         {std::string(), "Host: 127.0.0.1:" + port + "\r\nHost: evil.example\r\n"}) {
        const std::string reply = rawExchange(server.port(), post + hosts + "\r\n" + body);
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 421 ")) << reply;
        EXPECT_NE(reply.find("\"success\":false"), std::string::npos) << reply;
    }
}

// The caps are set to two so that the third creation already fails, and the purge timer to a tenth
// of a second so that the last part of the test need not wait long.
TEST(Limits, AccountsHoldAtMostTheirLimitsAndStaleRowsArePurged)
{
    TempDir dir;
    const std::string path = (dir.path() / "caps.db").string();
    server::ServerOptions options;
    options.policy.maxPropertiesPerUser = 2;
    options.policy.maxLesseesPerProperty = 2;
    options.purgeInterval = std::chrono::milliseconds(100);
    TestServer server("sqlite:" + path, options);
    const std::string email = "caps@example.com";
    const std::string token = server.signupAndLogin(email, kPassword, "Caps");
    // The same body is sent three times. Equal names are accepted, so the third request fails
    // because of the cap and not as a duplicate.
    Json property = {{"action", "add_property"},
                     {"user_email", email},
                     {"property_type", "House"},
                     {"property_name", "P"},
                     {"renewal_period", "Monthly"},
                     {"renewal_amount", 10},
                     {"address", ""}};
    const Json first = server.call("properties", property, token);
    ASSERT_EQ(first["success"], true) << first.dump();
    EXPECT_EQ(server.post("properties", property, token).status, 201u);
    const HttpResult full = server.post("properties", property, token);
    expectFailure(full, 403, "third property");
    EXPECT_EQ(full.json()["message"], "You have reached the limit of 2 properties.");

    const auto id = first["property"]["id"].get<std::int64_t>();
    // Sends the property id as a number and leaves the optional texts empty, which the server
    // accepts.
    Json lessee = {{"action", "add_lessee"},
                   {"property_id", id},
                   {"name", "L"},
                   {"occupation", ""},
                   {"phone", ""},
                   {"email", ""},
                   {"unit_info", ""},
                   {"note", ""},
                   {"rent_due_date", "2026-01-01"},
                   {"renewal_date", "2027-01-01"}};
    EXPECT_EQ(server.post("lessees", lessee, token).status, 201u);
    EXPECT_EQ(server.post("lessees", lessee, token).status, 201u);
    const HttpResult crowded = server.post("lessees", lessee, token);
    expectFailure(crowded, 403, "third lessee");
    EXPECT_EQ(crowded.json()["message"], "This property has reached the limit of 2 lessees.");
    // The cap must not change the answer for a property that the caller does not own. Otherwise
    // the reply would show that the id exists.
    lessee["property_id"] = id + 1000; // not the caller's: still the plain 404
    expectFailure(server.post("lessees", lessee, token), 404, "unknown property");

    // The server's timer deletes sessions once they have expired.
    const auto tokens = [&path] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM tokens", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const int n = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return n;
    };
    // Signing up and logging in left exactly one session, which gives the later zero its meaning.
    EXPECT_EQ(tokens(), 1);
    // One day more than the 30 after which a session ends even when it is in use.
    server.advanceClock(31 * 24 * 3600);
    // The deadline is measured on the real steady clock, which the moved server clock does not
    // affect. The purge timer runs beside the test, so the row count is polled until it reaches
    // zero; a purge that never comes ends the wait after ten seconds and fails the check below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tokens() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(tokens(), 0);
}

TEST(Resilience, AFailingHandlerClosesItsConnectionAndTheServerGoesOn)
{
    TempDir dir;
    // The log function refers to these variables, and the server's threads call it. They are
    // declared before the server and are therefore destroyed after it, so the function never sees
    // them gone.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<bool> thrown{false};
    // The log throws once, from inside a request's handler on a request thread.
    auto log = std::make_shared<server::RequestLog>([&](std::string_view line) {
        // The order of the two conditions matters: the flag is touched only for a line about the
        // contact page, so other log lines do not use up the single failure. exchange returns the
        // old value, so exactly one caller sees false and throws, even if two threads arrive
        // together.
        if (line.find("contact.html") != std::string_view::npos && !thrown.exchange(true)) {
            throw std::runtime_error("log sink failed");
        }
        // Request threads can log at the same time, so the list needs a lock. It is taken after
        // the throw, which therefore happens without the lock being held.
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    TestServer server("sqlite:" + (dir.path() / "resilience.db").string(), {}, log);
    // The handler fails before the client has its reply, so the client sees a broken connection
    // and not an HTTP error.
    EXPECT_ANY_THROW(httpRequest(server.port(), "GET", "/domivo/contact.html", ""));
    EXPECT_TRUE(thrown);
    // Every request thread still serves (connections go to the threads in turn).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(httpRequest(server.port(), "GET", "/domivo/contact.html", "").status, 200u);
    }
    // The server is still running and may be logging, so the lines are read under the same lock.
    // Exactly one of them must report both that a handler failed and the text of the exception.
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("a handler failed") != std::string::npos &&
                                       l.find("log sink failed") != std::string::npos;
                            }),
              1)
        << testing::PrintToString(lines);
}

// Plays a client that ignores a refusal and goes on sending. The test has two phases: first it
// reads the complete reply up to the end of the server's side, then it writes until the connection
// breaks, and measures how long that takes.
TEST(Limits, AClientThatKeepsSendingAfterARefusalIsCutOffAfterTheLingerTime)
{
    namespace asio = boost::asio;
    TempDir dir;
    server::ServerOptions options;
    options.lingerTimeout = std::chrono::seconds(1);
    TestServer server("sqlite:" + (dir.path() / "linger.db").string(), options);
    asio::io_context ioc;
    asio::ip::tcp::socket socket(ioc);
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    // Announces 100,000,000 bytes but sends only the headers, so the refusal can rest on nothing
    // but the Content-Length. The Host carries the port, since the server would otherwise answer
    // 421 and not 413.
    const std::string head =
        "POST /domivo/zelto/auth.php HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
        "\r\nContent-Length: 100000000\r\n\r\n";
    asio::write(socket, asio::buffer(head));
    // The refusal comes whole, then the end of the server's side.
    std::string reply;
    boost::system::error_code ec;
    char buf[4096];
    while (!ec) {
        reply.append(buf, socket.read_some(asio::buffer(buf), ec));
    }
    // A clean end of the stream and not a reset. A reset could make the client lose a reply that
    // it had not read yet.
    EXPECT_EQ(ec, asio::error::eof);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 413 ")) << reply;
    EXPECT_NE(reply.find("\"success\":false"), std::string::npos) << reply;
    // The server reads what keeps coming for the linger time, then closes for good.
    const auto start = std::chrono::steady_clock::now();
    // One such block every 10 milliseconds comes to roughly 400 KB in a second, far less than the
    // announced length. The connection therefore ends because of the time limit and not because
    // the body is complete.
    const std::string chunk(4096, ' ');
    // The variable still holds the end-of-stream error from reading; without this the loop would
    // not start.
    ec = {};
    while (!ec && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        asio::write(socket, asio::buffer(chunk), ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Which of the two errors a write gets depends on how far the closing has progressed, so both
    // are accepted. If the loop had ended at its own ten-second limit, there would be no error and
    // this check would fail.
    EXPECT_TRUE(ec == asio::error::connection_reset || ec == asio::error::broken_pipe) << ec;
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 5.0);
}

TEST(Limits, AccountCreationIsLimitedPerClientAddress)
{
    TempDir dir;
    TestServer server("sqlite:" + (dir.path() / "signups.db").string());
    // The last argument chooses the address the client connects from, so one machine can appear as
    // two different clients.
    const auto signup = [&server](const std::string& email, const std::string& from) {
        const Json body = {
            {"action", "signup"}, {"email", email}, {"password", kPassword}, {"name", "N"}};
        return httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", body.dump(), {}, from);
    };
    // Creates ten accounts, the number that one address may create with the default settings.
    for (int i = 0; i < 10; ++i) {
        const std::string email = "s" + std::to_string(i) + "@example.com";
        EXPECT_EQ(signup(email, "127.0.0.1").status, 201u) << email;
        if (i == 0) {
            // Refused sign-ups create nothing and are not counted.
            EXPECT_EQ(signup(email, "127.0.0.1").status, 409u);
        }
    }
    const HttpResult refused = signup("s10@example.com", "127.0.0.1");
    expectFailure(refused, 429, "eleventh account");
    // The remaining minutes depend on when the test runs, so the pattern accepts any number there.
    // It must match the whole message, not just a part of it.
    EXPECT_TRUE(std::regex_match(refused.json()["message"].get<std::string>(),
                                 std::regex("Too many accounts were created from this address\\. "
                                            "Try again in [0-9]+ minutes?\\.")))
        << refused.body;
    expectFailure(
        server.post("auth",
                    {{"action", "login"}, {"email", "s10@example.com"}, {"password", kPassword}}),
        401, "the refused account does not exist");
    // A header naming another client is not believed unless the server was told to.
    const Json spoofed = {
        {"action", "signup"}, {"email", "s11@example.com"}, {"password", kPassword}, {"name", "N"}};
    // The default server ignores this header. If it were believed, the request would count for a
    // new address and succeed with 201.
    expectFailure(httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", spoofed.dump(),
                              {{"X-Real-IP", "192.0.2.9"}}),
                  429, "spoofed address");
    // Another client is not held back by this one.
    EXPECT_EQ(signup("elsewhere@example.com", "127.0.0.2").status, 201u);
    // Once the hour is over the address may create accounts again.
    server.advanceClock(3600);
    EXPECT_EQ(signup("s10@example.com", "127.0.0.1").status, 201u);
}

// Here the connections all come from the local machine, and the configured header says which
// client each one stands for. With a limit of one account, the second sign-up for the same client
// already fails.
TEST(Limits, BehindALocalProxyTheSignupLimitCountsTheAddressItNames)
{
    TempDir dir;
    server::ServerOptions options;
    options.clientAddressHeader = "X-Real-IP";
    options.policy.maxSignupsPerAddress = 1;
    TestServer server("sqlite:" + (dir.path() / "proxied.db").string(), options);
    const auto signup = [&server](const std::string& email, const std::string& client) {
        const Json body = {
            {"action", "signup"}, {"email", email}, {"password", kPassword}, {"name", "N"}};
        return httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", body.dump(),
                           {{"X-Real-IP", client}})
            .status;
    };
    EXPECT_EQ(signup("a@example.com", "192.0.2.1"), 201u);
    EXPECT_EQ(signup("b@example.com", "192.0.2.1"), 429u);
    EXPECT_EQ(signup("c@example.com", "192.0.2.2"), 201u);
    // One IPv6 host usually holds a whole /64.
    EXPECT_EQ(signup("d@example.com", "2001:db8:1:2::10"), 201u);
    // Shares the first four groups, 2001:db8:1:2, with the address before it and so counts as the
    // same client, although the rest differs. The next address has 3 in the fourth group and
    // counts as a new one.
    EXPECT_EQ(signup("e@example.com", "2001:db8:1:2:ffff::1"), 429u);
    EXPECT_EQ(signup("f@example.com", "2001:db8:1:3::10"), 201u);
}

// The limit in the message must be the configured one and be written in a readable unit: 8 * 1024
// appears as "8 KiB", while 1500 is no whole number of KiB and appears as "1,500 bytes".
TEST(Limits, TheTooLargeReplyNamesTheConfiguredLimit)
{
    TempDir dir;
    struct Case
    {
        std::size_t limit;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {64 * 1024, "64 KiB"},
        {8 * 1024, "8 KiB"},
        {2 * 1024 * 1024, "2 MiB"},
        {1500, "1,500 bytes"},
    };
    for (const auto& c : cases) {
        server::ServerOptions options;
        options.maxBodyBytes = c.limit;
        // The servers use the same database file one after another. Each is destroyed at the end
        // of its round, before the next one opens the file.
        TestServer server("sqlite:" + (dir.path() / "body.db").string(), options);
        // One byte over the limit gets 413, while a body of exactly the limit is read and gets
        // 400, since spaces alone are not JSON. For 8 KiB that means 8193 and 8192 bytes. The two
        // requests together fix the limit to the byte.
        const std::string over = std::string(c.limit + 1, ' ');
        const HttpResult r = httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", over);
        expectFailure(r, 413, c.shown);
        EXPECT_EQ(r.json()["message"], "The request body is too large (at most " + c.shown + ").");
        // Just under the limit the body is read and judged as JSON.
        const std::string under = std::string(c.limit, ' ');
        expectFailure(httpRequest(server.port(), "POST", "/domivo/zelto/auth.php", under), 400,
                      c.shown + " under");
    }
}

// Connects in the order that TLS needs: the TCP connection, then the handshake, then the HTTP
// request. These calls throw when they fail, so a certificate that the client does not accept ends
// the test at the handshake.
TEST(Tls, ServesHttpsWithTheGivenCertificate)
{
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    TempDir dir;
    writeSelfSignedCertificate(dir.path() / "cert.pem", dir.path() / "key.pem");
    server::ServerOptions options;
    options.tlsCertFile = (dir.path() / "cert.pem").string();
    options.tlsKeyFile = (dir.path() / "key.pem").string();
    TestServer server("sqlite:" + (dir.path() / "tls.db").string(), options);

    asio::io_context ioc;
    asio::ssl::context ctx(asio::ssl::context::tls_client);
    // The certificate is self-signed, so no authority vouches for it. The client is given the
    // certificate itself as the one to trust and can then verify the server with verification
    // switched on.
    ctx.load_verify_file(options.tlsCertFile);
    ctx.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
    beast::get_lowest_layer(stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    stream.handshake(asio::ssl::stream_base::client);
    http::request<http::string_body> req(http::verb::post, "/domivo/zelto/auth.php", 11);
    // Has no port, which the server answers with 421 over plain HTTP. Over TLS the request is
    // expected to reach the login.
    req.set(http::field::host, "127.0.0.1");
    req.body() = R"({"action":"login","email":"x@example.com","password":"whatever"})";
    // Sets the Content-Length from the body, so it has to come after the body is assigned.
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    EXPECT_EQ(res.result_int(), 401u);
    EXPECT_NE(res.body().find("Invalid e-mail or password."), std::string::npos);

    // Plain HTTP to the TLS port gets nothing useful back.
    const std::string plain =
        rawExchange(server.port(), "GET /domivo/contact.html HTTP/1.1\r\n\r\n");
    // Whether the server replies with an error or just closes is left open. It only matters that
    // the page is not delivered over an unencrypted connection.
    EXPECT_EQ(plain.find("Domivo support"), std::string::npos);
}

} // namespace
} // namespace domivo::test
