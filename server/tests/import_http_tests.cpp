// The import's body cap over real HTTP: what is refused is refused from the request line and
// headers alone, before the client sends its body.
#include "support.h"

#include <gtest/gtest.h>

namespace domivo::test {
namespace {

// Checks the size limits on request bodies against one running server with a SQLite file in a
// temporary directory. The suite set-up starts the server, logs one user in and adds one property;
// both tests share these through the static members. The first test sends headers that announce a
// large body and expects the refusal without sending any of it. The second sends whole bodies, so
// an import above 64 KiB gets through while another action of that size is turned down.
constexpr const char* kPassword = "import-password";

class ImportBodies : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>();
        s_server = std::make_unique<TestServer>("sqlite:" + (s_dir->path() / "cap.db").string());
        s_token = s_server->signupAndLogin("cap@example.com", kPassword, "Cap");
        s_property = s_server->call("properties",
                                    {{"action", "add_property"},
                                     {"user_email", "cap@example.com"},
                                     {"property_type", "House"},
                                     {"property_name", "Cap Court"},
                                     {"renewal_period", "Monthly"},
                                     {"renewal_amount", 1000},
                                     {"address", "x"}},
                                    s_token)["property"]["id"];
    }
    static void TearDownTestSuite()
    {
        // The server goes before the directory, because its database file lies in there and is in
        // use while the server runs.
        s_server.reset();
        s_dir.reset();
    }

    // Headers only, as a client that waits to be allowed to send its body: the answer must come
    // without it.
    static std::string headersOnly(const std::string& path, std::uint64_t length,
                                   const std::string& token, bool expectContinue = false)
    {
        std::string head =
            "POST /domivo/zelto/" + path +
            " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s_server->port()) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
            "\r\n";
        // An empty token leaves the header out altogether, which is how the "no token" case asks
        // without a session.
        if (!token.empty()) {
            head += "Authorization: Bearer " + token + "\r\n";
        }
        if (expectContinue) {
            head += "Expect: 100-continue\r\n";
        }
        // The extra CRLF makes the blank line that ends the headers. Nothing follows it, so a
        // server that waited for the announced bytes would give no answer here.
        return rawExchange(s_server->port(), head + "\r\n");
    }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::unique_ptr<TestServer> s_server;
    static inline std::string s_token;
    static inline std::int64_t s_property = 0;
};

TEST_F(ImportBodies, LargeBodiesAreRefusedFromTheirHeaders)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    struct Case
    {
        const char* what;
        std::string path;
        std::uint64_t length;
        bool signedIn;
        const char* status;
        const char* says;
    };
    // Each length isolates one reason for refusal. 48 MiB + 1 is a single byte over the import
    // cap, with a valid token. 2 MiB is far below that cap, so without a token only the missing
    // session can explain the 401, and with one only the endpoint's own 64 KiB limit can explain
    // the 413.
    const Case cases[] = {
        {"beyond the import cap", "lessees.php", 48 * kMiB + 1, true, "413", "at most 48 MiB"},
        {"no token", "lessees.php", 2 * kMiB, false, "401", "log in again"},
        {"an endpoint without imports", "auth.php", 2 * kMiB, true, "413", "at most 64 KiB"},
        {"payments", "payments.php", 2 * kMiB, true, "413", "at most 64 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = headersOnly(c.path, c.length, c.signedIn ? s_token : "");
        // "HTTP/1.1 " takes nine characters and the status three, hence twelve.
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << answer;
        EXPECT_NE(answer.find(c.says), std::string::npos) << answer;
    }
    // A client that asks before sending is told no, never "100 Continue".
    const std::string asked = headersOnly("lessees.php", 2 * kMiB, "wrong-token", true);
    EXPECT_EQ(asked.substr(0, 12), "HTTP/1.1 401") << asked;
    EXPECT_EQ(asked.find("100 Continue"), std::string::npos);
}

TEST_F(ImportBodies, AnImportLargerThanOtherRequestsIsReadAndImported)
{
    Json rows = Json::array();
    for (int i = 0; i < 1500; ++i) {
        // Rows are numbered 2 to 1501, and names, phones and units all differ. The e-mail is the
        // same throughout and must not make a row count as a duplicate, since "skip" would then
        // bring the imported count below 1500.
        rows.push_back({{"row", i + 2},
                        {"name", "Tenant " + std::to_string(i)},
                        {"occupation", "Engineer"},
                        {"phone", "+234 800 " + std::to_string(100000 + i)},
                        {"email", "tenant@example.com"},
                        {"unit_info", "Flat " + std::to_string(i)},
                        {"note", std::string(40, 'n')},
                        {"rent_due_date", "2026-01-01"},
                        {"renewal_date", "2027-01-01"}});
    }
    const Json body = {{"action", "import_lessees"},
                       {"property_id", s_property},
                       {"lessees", rows},
                       {"request_id", "0f1c2a3e-0b1d-4c5e-9f80-1a2b3c4d5e6f"},
                       {"on_duplicate", "skip"}};
    // Guards the test itself: a body within 64 KiB would pass under the ordinary limit and prove
    // nothing about imports.
    ASSERT_GT(body.dump().size(), 64u * 1024);
    const HttpResult reply = s_server->post("lessees", body, s_token);
    EXPECT_EQ(reply.status, 201u) << reply.body.substr(0, 300);
    EXPECT_EQ(reply.json()["imported"], 1500);

    // The same size for any other action on that endpoint is refused once it is read.
    const Json other = {{"action", "add_lessee"},
                        {"property_id", s_property},
                        {"name", "Padded"},
                        {"note", std::string(70 * 1024, 'x')}};
    // The note alone is 71,680 bytes, over the limit of 65,536 before the other fields are added.
    const HttpResult refused = s_server->post("lessees", other, s_token);
    EXPECT_EQ(refused.status, 413u);
    EXPECT_NE(refused.body.find("at most 64 KiB"), std::string::npos) << refused.body;
}

} // namespace
} // namespace domivo::test
