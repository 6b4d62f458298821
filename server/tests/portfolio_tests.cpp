// The portfolio overview (get_portfolio_summary, get_attention_list, the cards' counts) over real
// HTTP, on a real SQLite file and a real PostgreSQL database, with portfolios of known answers.
#include "support.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace domivo::test {
namespace {

const std::string kAnn = "ann@example.com";
const std::string kBob = "bob@example.com";
const std::string kEmpty = "empty@example.com";
const std::string kPassword = "correct horse";
// Every payment is recorded as of this day; the reads ask about several.
const std::string kRecordedOn = "2026-02-28";

std::string uuid(int n)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "0b7e4c1d-2a3f-4e5d-9c6b-%012d", n);
    return buf;
}

// Ann's portfolio: three properties of mixed periods with lessees whose renewal dates, credit
// and payments make every figure of the overview differ, and one property without lessees. Bob
// has an overdue lessee of his own that must never show in Ann's figures.
struct Portfolio
{
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<TestServer> server;
    std::string ann;
    std::string bob;
    std::string empty;
    std::map<std::string, std::int64_t> lessees; // by first name
    std::map<std::string, std::int64_t> properties;

    Json call(const std::string& endpoint, const Json& body, const std::string& token) const
    {
        return server->call(endpoint, body, token);
    }

    std::int64_t addProperty(const std::string& token, const std::string& email,
                             const std::string& name, const std::string& period, double rent)
    {
        const Json r = call("properties",
                            {{"action", "add_property"},
                             {"user_email", email},
                             {"property_type", "House"},
                             {"property_name", name},
                             {"renewal_period", period},
                             {"renewal_amount", rent},
                             {"address", "1 Marina Road"}},
                            token);
        EXPECT_EQ(r["success"], true) << r.dump();
        return properties[name] = r["property"]["id"].get<std::int64_t>();
    }

    std::int64_t addLessee(const std::string& token, std::int64_t property, const std::string& name,
                           const std::string& renewal)
    {
        const Json r = call("lessees",
                            {{"action", "add_lessee"},
                             {"property_id", property},
                             {"name", name},
                             {"occupation", ""},
                             {"phone", ""},
                             {"email", ""},
                             {"unit_info", "Flat 2"},
                             {"note", ""},
                             {"rent_due_date", renewal},
                             {"renewal_date", renewal}},
                            token);
        EXPECT_EQ(r["success"], true) << r.dump();
        return lessees[name] = r["lessee"]["id"].get<std::int64_t>();
    }

    Json pay(const std::string& name, std::int64_t amount, const std::string& paidOn)
    {
        static int n = 0;
        const Json r = call("payments",
                            {{"action", "record_payment"},
                             {"lessee_id", lessees.at(name)},
                             {"amount_minor", amount},
                             {"paid_on", paidOn},
                             {"method", "Cash"},
                             {"request_id", uuid(++n)},
                             {"today", kRecordedOn}},
                            ann);
        EXPECT_EQ(r["success"], true) << r.dump();
        return r;
    }

    explicit Portfolio(const std::string& url)
        : dir(std::make_unique<TempDir>())
        , server(std::make_unique<TestServer>(url))
    {
        ann = server->signupAndLogin(kAnn, kPassword, "Ann");
        bob = server->signupAndLogin(kBob, kPassword, "Bob");
        empty = server->signupAndLogin(kEmpty, kPassword, "Empty");

        const auto marina = addProperty(ann, kAnn, "Marina Flats", "Monthly", 1500.0);
        addLessee(ann, marina, "Ada", "2026-01-31");
        addLessee(ann, marina, "Ben", "2026-02-28");
        addLessee(ann, marina, "Cy", "2026-02-01");
        pay("Cy", 160'000, "2026-01-20"); // one period: renews 1 March with 100.00 credit
        addLessee(ann, marina, "Dee", "2026-03-08");
        const Json voided = pay("Dee", 150'000, "2026-02-27");
        EXPECT_EQ(call("payments",
                       {{"action", "void_payment"},
                        {"payment_id", voided["payment"]["id"]},
                        {"reason", "bounced"},
                        {"today", kRecordedOn}},
                       ann)["restored"],
                  true);
        addLessee(ann, marina, "Eve", "2026-03-09");
        pay("Eve", 150'000, "2026-02-10"); // renews 9 April

        const auto hill = addProperty(ann, kAnn, "Hill House", "Quarterly", 300.30);
        addLessee(ann, hill, "Fay", "2025-09-15");
        pay("Fay", 35'030, "2025-09-20"); // renews 15 December 2025 with 50.00 credit
        addLessee(ann, hill, "Gus", "2026-01-20");

        const auto van = addProperty(ann, kAnn, "Van", "Daily", 50.0);
        addLessee(ann, van, "Hal", "2026-02-20");
        addLessee(ann, van, "Ida", "2026-02-24");
        pay("Ida", 13'000, "2026-01-15"); // two days: renews 26 February with 30.00 credit

        addProperty(ann, kAnn, "Plot", "Yearly", 1200.0);

        const auto bobs = addProperty(bob, kBob, "Bob's Block", "Monthly", 999.0);
        addLessee(bob, bobs, "Zed", "2026-01-01");
    }
};

struct Backend
{
    std::string name;
    std::string (*url)();
};

std::string sqliteUrl()
{
    static TempDir dir;
    return "sqlite:" + (dir.path() / "portfolio.db").string();
}

std::string postgresUrl()
{
    auto& cluster = PgCluster::instance();
    if (cluster.url().empty()) {
        ADD_FAILURE() << cluster.error();
        return {};
    }
    return cluster.freshDatabase();
}

class PortfolioOverview : public testing::TestWithParam<Backend>
{
protected:
    // One portfolio per backend, built once: the cases only read it.
    static Portfolio* portfolio(const Backend& backend)
    {
        static std::map<std::string, std::unique_ptr<Portfolio>> built;
        auto& p = built[backend.name];
        if (!p) {
            const std::string url = backend.url();
            if (url.empty()) {
                return nullptr;
            }
            p = std::make_unique<Portfolio>(url);
        }
        return p.get();
    }

    void SetUp() override
    {
        m_p = portfolio(GetParam());
        ASSERT_NE(m_p, nullptr);
    }

    Json summary(const std::string& today, const std::string& token) const
    {
        return m_p->call("properties", {{"action", "get_portfolio_summary"}, {"today", today}},
                         token);
    }

    Json attention(const Json& body, const std::string& token) const
    {
        Json request = body;
        request["action"] = "get_attention_list";
        return m_p->call("lessees", request, token);
    }

    // The names of one page, in order.
    std::vector<std::string> names(const Json& page) const
    {
        std::vector<std::string> out;
        for (const auto& l : page["lessees"]) {
            out.push_back(l["name"].get<std::string>());
        }
        return out;
    }

    Portfolio* m_p = nullptr;
};

TEST_P(PortfolioOverview, SummaryOnKnownDays)
{
    struct Case
    {
        std::string today;
        Json expected;
    };
    // 28 Feb 2026, the month's last day: Ada (anchor 31) owes Jan 31 and Feb 28; Ben renews
    // today; Cy renews tomorrow, which the cards already count as overdue (0 days left) though
    // nothing is owed yet; Fay's quarter started 75 days ago; Ida's two days are less her
    // credit. The month expects Ben's, Hal's and Ida's renewals; it took Eve's payment only
    // (Dee's was voided, Cy's and Ida's were paid in January).
    // 1 Mar 2026, the next month's first day: everyone owes one more period where one began.
    const Case cases[] = {
        {"2026-02-28",
         {{"success", true},
          {"properties", 4},
          {"lessees", 9},
          {"overdue", 7},
          {"due_soon", 1},
          {"collected_this_month_minor", 150'000},
          {"expected_this_month_minor", 150'000 + 5'000 + 5'000},
          {"arrears_minor", 562'060},
          {"arrears_by_age_minor", {300'000 + 150'000 + 45'000 + 12'000, 30'030, 25'030}},
          {"credit_minor", 18'000},
          {"currency", "USD"}}},
        {"2026-03-01",
         {{"success", true},
          {"properties", 4},
          {"lessees", 9},
          {"overdue", 7},
          {"due_soon", 1},
          {"collected_this_month_minor", 0},
          {"expected_this_month_minor", 150'000 + 150'000},
          {"arrears_minor", 712'060},
          {"arrears_by_age_minor", {300'000 + 150'000 + 140'000 + 50'000 + 17'000, 30'030, 25'030}},
          {"credit_minor", 18'000},
          {"currency", "USD"}}},
        // A month later Ada owes three periods and, with Ben, Hal and Ida, has moved to the
        // second age; Gus joins Fay in the third; Cy and Dee owe their first.
        {"2026-03-31",
         {{"success", true},
          {"properties", 4},
          {"lessees", 9},
          {"overdue", 8},
          {"due_soon", 0},
          {"collected_this_month_minor", 0},
          {"expected_this_month_minor", 150'000 + 150'000},
          {"arrears_minor", 1'492'090},
          {"arrears_by_age_minor",
           {140'000 + 150'000, 450'000 + 300'000 + 200'000 + 167'000, 55'060 + 30'030}},
          {"credit_minor", 18'000},
          {"currency", "USD"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today);
        EXPECT_EQ(summary(c.today, m_p->ann), c.expected);
    }
}

// Lessees with the same day, credit and terms, on one property or on several at the same rent,
// each count (a store may read them as one row with a count).
TEST_P(PortfolioOverview, LesseesAlikeInEverythingEachCount)
{
    Portfolio& p = *m_p;
    const std::string email = "twins@example.com";
    const std::string twins = p.server->signupAndLogin(email, kPassword, "Twins");
    const auto north = p.addProperty(twins, email, "North", "Monthly", 1000.0);
    const auto south = p.addProperty(twins, email, "South", "Monthly", 1000.0);
    const auto kiosk = p.addProperty(twins, email, "Kiosk", "Daily", 50.0);
    for (const auto property : {north, north, south, south}) {
        p.addLessee(twins, property, "Twin", "2026-02-10");
    }
    p.addLessee(twins, north, "Late", "2026-02-20");
    p.addLessee(twins, kiosk, "Stall", "2026-02-27");
    p.addLessee(twins, kiosk, "Stall", "2026-02-27");
    EXPECT_EQ(summary("2026-02-28", twins),
              (Json{{"success", true},
                    {"properties", 3},
                    {"lessees", 7},
                    {"overdue", 7},
                    {"due_soon", 0},
                    {"collected_this_month_minor", 0},
                    {"expected_this_month_minor", 5 * 100'000 + 2 * 5'000},
                    {"arrears_minor", 5 * 100'000 + 2 * 2 * 5'000},
                    {"arrears_by_age_minor", {5 * 100'000 + 2 * 2 * 5'000, 0, 0}},
                    {"credit_minor", 0},
                    {"currency", "USD"}}));
}

TEST_P(PortfolioOverview, EmptyPortfolioAndAnotherUsersData)
{
    const Json none = summary("2026-02-28", m_p->empty);
    EXPECT_EQ(none, (Json{{"success", true},
                          {"properties", 0},
                          {"lessees", 0},
                          {"overdue", 0},
                          {"due_soon", 0},
                          {"collected_this_month_minor", 0},
                          {"expected_this_month_minor", 0},
                          {"arrears_minor", 0},
                          {"arrears_by_age_minor", {0, 0, 0}},
                          {"credit_minor", 0},
                          {"currency", "USD"}}));
    const Json list = attention({{"today", "2026-02-28"}}, m_p->empty);
    EXPECT_EQ(list, (Json{{"success", true}, {"lessees", Json::array()}, {"next_after", nullptr}}));

    // Bob sees his one lessee and nothing of Ann's, whatever e-mail he names.
    const Json bob = summary("2026-02-28", m_p->bob);
    EXPECT_EQ(bob["properties"], 1);
    EXPECT_EQ(bob["lessees"], 1);
    EXPECT_EQ(bob["arrears_minor"], 2 * 99'900);
    EXPECT_EQ(names(attention({{"today", "2026-02-28"}}, m_p->bob)),
              std::vector<std::string>{"Zed"});
    const Json named = m_p->call(
        "properties", {{"action", "get_portfolio_summary"}, {"user_email", kAnn}}, m_p->bob);
    EXPECT_EQ(named["success"], false);
    EXPECT_EQ(attention({{"user_email", kAnn}}, m_p->bob)["success"], false);
    // Without a session there is nothing at all.
    EXPECT_EQ(summary("2026-02-28", "")["success"], false);
    EXPECT_EQ(attention({{"today", "2026-02-28"}}, "")["success"], false);
}

TEST_P(PortfolioOverview, AttentionListIsMostUrgentFirst)
{
    const Json page = attention({{"today", "2026-02-28"}}, m_p->ann);
    ASSERT_EQ(page["success"], true) << page.dump();
    // Days left, then arrears (most first): Ben and Cy both have 0 days left, Ben owes.
    // Eve (current) is not listed.
    EXPECT_EQ(names(page),
              (std::vector<std::string>{"Fay", "Gus", "Ada", "Hal", "Ida", "Ben", "Cy", "Dee"}));
    EXPECT_TRUE(page["next_after"].is_null());

    const Json& fay = page["lessees"][0];
    EXPECT_EQ(fay["id"], m_p->lessees.at("Fay"));
    EXPECT_EQ(fay["property_id"], m_p->properties.at("Hill House"));
    EXPECT_EQ(fay["property_name"], "Hill House");
    EXPECT_EQ(fay["days_left"], -75);
    EXPECT_EQ(fay["arrears_minor"], 25'030);
    EXPECT_EQ(fay["credit_minor"], 5'000);
    EXPECT_EQ(fay["renewal_date"], "2025-12-15");
    EXPECT_EQ(fay["anchor_day"], 15);
    EXPECT_EQ(fay["last_paid_on"], "2025-09-20");
    EXPECT_EQ(fay["unit_info"], "Flat 2");
    const Json& cy = page["lessees"][6];
    EXPECT_EQ(cy["days_left"], 0);
    EXPECT_EQ(cy["arrears_minor"], 0);
    EXPECT_EQ(page["lessees"][7]["days_left"], 7);
    EXPECT_TRUE(page["lessees"][7]["last_paid_on"].is_null()); // its one payment was voided
}

TEST_P(PortfolioOverview, PagesReturnEveryLesseeOnceInOrder)
{
    const std::vector<std::string> all{"Fay", "Gus", "Ada", "Hal", "Ida", "Ben", "Cy", "Dee"};
    for (const int limit : {1, 2, 3, 7, 8, 500}) {
        SCOPED_TRACE(limit);
        std::vector<std::string> seen;
        Json request = {{"today", "2026-02-28"}, {"limit", limit}};
        for (int pages = 0; pages < 20; ++pages) {
            const Json page = attention(request, m_p->ann);
            ASSERT_EQ(page["success"], true) << page.dump();
            ASSERT_LE(page["lessees"].size(), static_cast<std::size_t>(limit));
            for (const auto& name : names(page)) {
                seen.push_back(name);
            }
            if (page["next_after"].is_null()) {
                break;
            }
            ASSERT_EQ(page["lessees"].size(), static_cast<std::size_t>(limit));
            request["after"] = page["next_after"];
        }
        EXPECT_EQ(seen, all);
    }
}

TEST_P(PortfolioOverview, CardsCountTheirLessees)
{
    const Json list = m_p->call(
        "properties", {{"action", "get_properties"}, {"user_email", kAnn}, {"today", "2026-02-28"}},
        m_p->ann);
    ASSERT_EQ(list["success"], true) << list.dump();
    std::map<std::string, std::vector<std::int64_t>> counts;
    for (const auto& p : list["properties"]) {
        counts[p["property_name"]] = {p["lessee_count"], p["overdue_count"], p["due_soon_count"],
                                      p["arrears_minor"]};
    }
    EXPECT_EQ(counts, (std::map<std::string, std::vector<std::int64_t>>{
                          {"Marina Flats", {5, 3, 1, 450'000}},
                          {"Hill House", {2, 2, 0, 55'060}},
                          {"Van", {2, 2, 0, 57'000}},
                          {"Plot", {0, 0, 0, 0}}}));
}

TEST_P(PortfolioOverview, BadRequestsAreAnsweredWithAMessage)
{
    // A place in the list of another day, and one taken from a real page.
    const Json first = attention({{"today", "2026-02-28"}, {"limit", 2}}, m_p->ann);
    ASSERT_TRUE(first["next_after"].is_string()) << first.dump();
    const Json cases[] = {
        {{"action", "get_portfolio_summary"}, {"today", "2026-02-30"}},
        {{"action", "get_portfolio_summary"}, {"today", 20260228}},
        {{"action", "get_attention_list"}, {"today", "28/02/2026"}},
        {{"action", "get_attention_list"}, {"limit", 0}},
        {{"action", "get_attention_list"}, {"limit", 501}},
        {{"action", "get_attention_list"}, {"limit", -1}},
        {{"action", "get_attention_list"}, {"limit", 2.5}},
        {{"action", "get_attention_list"}, {"limit", "50"}},
        {{"action", "get_attention_list"}, {"after", 12}},
        {{"action", "get_attention_list"}, {"after", ""}},
        {{"action", "get_attention_list"}, {"after", "not a place"}},
        {{"action", "get_attention_list"}, {"after", "2026-02-28~8~0~1"}},  // beyond due soon
        {{"action", "get_attention_list"}, {"after", "2026-02-28~0~-1~1"}}, // negative arrears
        {{"action", "get_attention_list"}, {"after", "2026-02-28~0~0~1~"}},
        {{"action", "get_attention_list"}, {"after", "2026-02-28~-99999999~0~1"}},
        {{"action", "get_attention_list"}, {"today", "2026-03-01"}, {"after", first["next_after"]}},
    };
    for (const auto& body : cases) {
        SCOPED_TRACE(body.dump());
        const HttpResult r = m_p->server->post(
            body["action"] == "get_portfolio_summary" ? "properties" : "lessees", body, m_p->ann);
        EXPECT_EQ(r.status, 400u);
        const Json reply = r.json();
        EXPECT_EQ(reply["success"], false);
        EXPECT_FALSE(reply.value("message", "").empty());
    }
    // Each action lives on its own endpoint, like the others.
    EXPECT_EQ(m_p->server->post("lessees", {{"action", "get_portfolio_summary"}}, m_p->ann).status,
              400u);
}

INSTANTIATE_TEST_SUITE_P(Stores, PortfolioOverview,
                         testing::Values(Backend{"sqlite", sqliteUrl},
                                         Backend{"postgresql", postgresUrl}),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace domivo::test
