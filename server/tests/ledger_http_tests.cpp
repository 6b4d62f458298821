// payments.php and the ledger's members of the lists, over real HTTP with a real SQLite file.
#include "support.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <sqlite3.h>
#include <thread>

namespace domivo::test {
namespace {

const std::string kAlice = "alice@example.com";
const std::string kBob = "bob@example.com";
const std::string kPassword = "correct horse";
// The tests send this date as "today" in place of the real clock, so balances and date limits come
// out the same on whatever day the suite runs.
const std::string kToday = "2026-03-10";

// Puts n into the last group, zero-padded to twelve digits: uuid(1) ends in -000000000001. The
// same n gives the same request id, which is how tests send a repeat. A new payment on the same
// account needs an n that no other test sharing that database has used there.
std::string uuid(int n)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "5f0c2a9e-1b2c-4d3e-8f40-%012d", n);
    return buf;
}

// Works on its own copy of body, so one good request can serve as the base for many variants and
// calls can be nested to change two fields. A null value removes the key altogether, so this
// helper tests a missing field and cannot send an explicit JSON null.
Json with(Json body, const std::string& key, const Json& value)
{
    if (value.is_null()) {
        body.erase(key);
    } else {
        body[key] = value;
    }
    return body;
}

// One request that must be refused, with the answer expected for it. The message is matched as a
// substring, so a case can name just the part that tells its refusal from the others.
struct Case
{
    Json body;
    unsigned status;
    std::string message; // contained in "message"
};

// One server and one database file serve the whole suite, so what a test records is still there
// for the next. Tests therefore add their own property and lessees, use request ids of their own,
// and open a separate account where they check a whole account's contents.
class Ledger : public testing::Test
{
protected:
    // Runs once, before the first test of the suite. The directory has to exist before the server,
    // whose database path lies inside it, and the server before the two accounts.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir();
        s_server = new TestServer("sqlite:" + (s_dir->path() / "ledger.db").string());
        s_alice = s_server->signupAndLogin(kAlice, kPassword, "Alice");
        s_bob = s_server->signupAndLogin(kBob, kPassword, "Bob");
    }
    // The reverse of the set-up: the server goes before the directory that holds its open database
    // file.
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_dir;
    }

    // Keeps the HTTP status, for tests that tell 201 from 200 or check a refusal. The sibling
    // call() gives just the JSON, for steps where the body says enough.
    static HttpResult post(const std::string& endpoint, const Json& body, const std::string& token)
    {
        return s_server->post(endpoint, body, token);
    }
    static Json call(const std::string& endpoint, const Json& body, const std::string& token)
    {
        return s_server->call(endpoint, body, token);
    }

    // The rent is given in whole currency units while payments are in minor units: the default
    // 1500.0 a month is matched by a payment of 150'000. The result is the id that the lessee and
    // list requests need.
    static std::int64_t addProperty(const std::string& token, const std::string& email,
                                    double rent = 1500.0, const std::string& period = "Monthly")
    {
        const Json r = call("properties",
                            {{"action", "add_property"},
                             {"user_email", email},
                             {"property_type", "House"},
                             {"property_name", "Marina Flats"},
                             {"renewal_period", period},
                             {"renewal_amount", rent},
                             {"address", "1 Marina Road"}},
                            token);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns one. The dumped reply shows why the request was refused.
        EXPECT_EQ(r["success"], true) << r.dump();
        return r["property"]["id"].get<std::int64_t>();
    }

    // The one date is sent both as the due date and as the renewal date, so the lessee starts with
    // nothing paid from that day on. Its day of the month matters too: a start on the 31st moves
    // to 28 February and then back to 31 March.
    static std::int64_t addLessee(const std::string& token, std::int64_t property,
                                  const std::string& renewal, const std::string& name = "Ada Obi")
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
        return r["lessee"]["id"].get<std::int64_t>();
    }

    // Builds the request without sending it, so a test can alter it through with(), send it twice
    // or expect its refusal. The paid_on argument can move the payment to another day, while
    // "today" stays fixed at kToday.
    static Json payment(std::int64_t lessee, std::int64_t amount, const std::string& request,
                        const std::string& paidOn = kToday)
    {
        return {{"action", "record_payment"},
                {"lessee_id", lessee},
                {"amount_minor", amount},
                {"paid_on", paidOn},
                {"method", "Bank transfer"},
                {"reference", "TRF-991"},
                {"note", "March"},
                {"request_id", request},
                {"today", kToday}};
    }

    // Reads the lessee back through the list of its property, so a test sees the stored state and
    // not just the reply to a payment. The today argument sets the day on which arrears are
    // counted. A lessee that is not in the list gives a null Json.
    static Json lesseeRow(const std::string& token, std::int64_t property, std::int64_t lessee,
                          const std::string& today = kToday)
    {
        const Json list =
            call("lessees",
                 {{"action", "get_lessees"}, {"property_id", property}, {"today", today}}, token);
        for (const auto& l : list["lessees"]) {
            if (l["id"] == lessee) {
                return l;
            }
        }
        return {};
    }

    static Json paymentsOf(const std::string& token, std::int64_t lessee)
    {
        return call("payments", {{"action", "get_payments"}, {"lessee_id", lessee}}, token);
    }

    // Each case fails with its status and message.
    static void expectCases(const std::vector<Case>& cases, const std::string& endpoint,
                            const std::string& token)
    {
        for (const auto& c : cases) {
            // The request goes into each failure text, since the cases share these few lines and a
            // line number alone would not tell which one failed.
            const std::string context = c.body.dump();
            const HttpResult r = post(endpoint, c.body, token);
            EXPECT_EQ(r.status, c.status) << context << " -> " << r.body;
            const Json j = r.json();
            // The default is true, so a reply without "success" fails the check instead of passing
            // as a refusal. In the same way a missing message becomes "", in which no expected
            // text is found.
            EXPECT_EQ(j.value("success", true), false) << context << " -> " << r.body;
            EXPECT_NE(j.value("message", "").find(c.message), std::string::npos)
                << context << " -> " << r.body;
        }
    }

    // Static, because gtest makes a new fixture object for each test while the server has to
    // outlast them. The two strings are the login tokens of the accounts.
    static inline TempDir* s_dir = nullptr;
    static inline TestServer* s_server = nullptr;
    static inline std::string s_alice;
    static inline std::string s_bob;
};

TEST_F(Ledger, BadPaymentsAreRefusedWithAMessageAndWriteNothing)
{
    const auto house = addProperty(s_alice, kAlice);
    const auto ada = addLessee(s_alice, house, "2026-01-31");
    // A lessee that exists but belongs to the other account, for the case where Alice tries to pay
    // into it.
    const auto bobs = addLessee(s_bob, addProperty(s_bob, kBob), "2026-01-31");
    // Valid as it stands. Each case below changes one field of it, so the refusal can come from
    // that field alone.
    const Json good = payment(ada, 150'000, uuid(1));
    // Limits are tried just past their edge: 101 characters where 100 pass, and 12 March where
    // "today" is the 10th and one day ahead is allowed. 1500.0 is refused although it is whole, as
    // it is written as a fraction. 10'000'000'000'001 is one over the size limit, while 10^13 gets
    // past that check and fails on the dates it would reach. The largest unsigned 64-bit value
    // would become -1 if it were forced into a signed one. Bob's lessee gets the same 404 as an id
    // that does not exist, so the reply does not reveal it.
    const std::vector<Case> cases = {
        {with(good, "amount_minor", 0), 400, "\"amount_minor\" must be greater than 0"},
        {with(good, "amount_minor", -500), 400, "greater than 0"},
        {with(good, "amount_minor", 1500.5), 400, "whole number of minor units"},
        {with(good, "amount_minor", 1500.0), 400, "whole number of minor units"},
        {with(good, "amount_minor", "150000"), 400, "whole number of minor units"},
        {with(good, "amount_minor", 10'000'000'000'001), 400, "too large"},
        {with(good, "amount_minor", 18'446'744'073'709'551'615ULL), 400, "too large"},
        {with(good, "amount_minor", nullptr), 400, "Missing \"amount_minor\""},
        // Past the dates the server keeps: 10^13 cents of a 1,500.00 monthly rent.
        {with(good, "amount_minor", 10'000'000'000'000), 400, "past the year 2100"},
        {with(good, "paid_on", "2026-02-30"), 400, "yyyy-MM-dd"},
        {with(good, "paid_on", "10/03/2026"), 400, "yyyy-MM-dd"},
        {with(good, "paid_on", 20260310), 400, "must be a string"},
        {with(good, "paid_on", "2026-03-12"), 400, "more than a day after today"},
        {with(good, "paid_on", "2027-03-10"), 400, "more than a day after today"},
        {with(good, "today", "2026-3-10"), 400, "\"today\" must be a date"},
        {with(good, "method", "Bitcoin"), 400, "Cash, Bank transfer, Card, Cheque, Mobile money"},
        {with(good, "method", nullptr), 400, "Missing \"method\""},
        {with(good, "reference", std::string(101, 'r')), 400, "at most 100"},
        {with(good, "reference", "two\nlines"), 400, "control characters"},
        {with(good, "note", std::string(501, 'n')), 400, "at most 500"},
        {with(good, "request_id", "not-a-uuid"), 400, "UUID"},
        {with(good, "request_id", nullptr), 400, "Missing \"request_id\""},
        {with(good, "lessee_id", "x1"), 400, "positive whole number"},
        {with(good, "lessee_id", bobs), 404, "Lessee not found."},
        {with(good, "lessee_id", 999'999), 404, "Lessee not found."},
        {with(good, "action", "record_payments"), 400, "Unknown action."},
    };
    expectCases(cases, "payments", s_alice);
    // The body is the valid one, so the empty token is the only reason left for the refusal.
    expectCases({{good, 401, "log in"}}, "payments", "");

    // A refusal must leave no trace: the renewal date, the credit and both lessees' payment lists
    // are as they were before the cases ran.
    const Json row = lesseeRow(s_alice, house, ada);
    EXPECT_EQ(row["renewal_date"], "2026-01-31");
    EXPECT_EQ(row["credit_minor"], 0);
    EXPECT_TRUE(row["last_paid_on"].is_null());
    EXPECT_EQ(paymentsOf(s_alice, ada)["payments"].size(), 0u);
    EXPECT_EQ(paymentsOf(s_bob, bobs)["payments"].size(), 0u);

    // The edges that pass: a day ahead of the program's today, and a UUID in braces.
    const HttpResult ahead = post(
        "payments", with(payment(ada, 1, "{" + uuid(2) + "}"), "paid_on", "2026-03-11"), s_alice);
    // One minor unit is the smallest amount allowed, and 11 March is the last day allowed when
    // today is the 10th.
    EXPECT_EQ(ahead.status, 201u) << ahead.body;
    // Without "today", the server's own date counts.
    const auto day = [](int offset) {
        // Rounding the clock down to whole days gives the current date in UTC, and the offset is
        // added before the split into year, month and day, so month and year ends come out right.
        const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
        const std::chrono::year_month_day d{now + std::chrono::days(offset)};
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                      static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
        return std::string(buf);
    };
    // Three days ahead rather than two, and yesterday rather than today in the next check, leave
    // room for midnight passing in between or for a server whose date is a day away from UTC. With
    // the server a day ahead, day(3) is still two days after its today.
    expectCases({{with(with(good, "today", nullptr), "paid_on", day(3)), 400,
                  "more than a day after today"}},
                "payments", s_alice);
    EXPECT_EQ(post("payments",
                   with(with(payment(ada, 1, uuid(3)), "today", nullptr), "paid_on", day(-1)),
                   s_alice)
                  .status,
              201u);
}

TEST_F(Ledger, ARecordedPaymentAnswersWithThePaymentAndTheLesseesNewBalance)
{
    const auto house = addProperty(s_alice, kAlice);
    const auto ada = addLessee(s_alice, house, "2026-01-31");
    // 200'000 against a monthly rent of 150'000 pays for one period and leaves 50'000, so a single
    // payment tests both the move of the date and the credit.
    const HttpResult r = post("payments", payment(ada, 200'000, uuid(10)), s_alice);
    ASSERT_EQ(r.status, 201u) << r.body;
    const Json j = r.json();
    EXPECT_EQ(j["success"], true);
    EXPECT_EQ(j["message"], "Payment recorded.");
    const Json& p = j["payment"];
    // The keys are gathered in the order in which the object holds them, and the comparison below
    // is exact: a field added, dropped or moved in the reply fails here.
    std::vector<std::string> keys;
    for (const auto& [key, value] : p.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "lessee_id",
                                              "property_id",
                                              "amount_minor",
                                              "currency",
                                              "paid_on",
                                              "method",
                                              "reference",
                                              "note",
                                              "receipt_number",
                                              "renewal_before",
                                              "renewal_after",
                                              "credit_before",
                                              "credit_after",
                                              "voided",
                                              "void_reason",
                                              "created_at",
                                              "lessee_name",
                                              "unit_info",
                                              "property_name",
                                              "property_address"}));
    EXPECT_TRUE(p["id"].is_number_integer());
    EXPECT_EQ(p["lessee_id"], ada);
    EXPECT_EQ(p["property_id"], house);
    EXPECT_EQ(p["amount_minor"], 200'000);
    EXPECT_EQ(p["currency"], "USD");
    EXPECT_EQ(p["paid_on"], kToday);
    EXPECT_EQ(p["method"], "Bank transfer");
    EXPECT_EQ(p["reference"], "TRF-991");
    // Only the form of the number is checked. Other tests record payments in the same database, so
    // the number itself can depend on which of them ran before.
    EXPECT_TRUE(
        std::regex_match(p["receipt_number"].get<std::string>(), std::regex(R"(R-2026-\d{6})")));
    EXPECT_EQ(p["renewal_before"], "2026-01-31");
    // One month on from 31 January is cut back to the last day of February, the 28th in 2026.
    EXPECT_EQ(p["renewal_after"], "2026-02-28");
    EXPECT_EQ(p["credit_before"], 0);
    EXPECT_EQ(p["credit_after"], 50'000);
    EXPECT_EQ(p["voided"], false);
    EXPECT_EQ(p["void_reason"], "");
    EXPECT_EQ(p["lessee_name"], "Ada Obi");
    EXPECT_EQ(p["unit_info"], "Flat 2");
    // The reply carries the lessee as the payment left it, so a client can show the new balance
    // without a second request.
    const Json& l = j["lessee"];
    EXPECT_EQ(l["renewal_date"], "2026-02-28");
    EXPECT_EQ(l["credit_minor"], 50'000);
    // On 10 March the period that started on 28 February is owed, less the credit.
    EXPECT_EQ(l["arrears_minor"], 100'000);
    EXPECT_EQ(l["last_paid_on"], kToday);

    // The same request again: the first payment, nothing new.
    const HttpResult again = post("payments", payment(ada, 200'000, uuid(10)), s_alice);
    // A repeat answers 200 where the first answered 201, so a client that lost the first reply can
    // retry and still learn whether something new was written.
    EXPECT_EQ(again.status, 200u) << again.body;
    // The whole payment is compared, including credit_before of 0. Had the repeat been applied
    // again, it would have started from a credit of 50'000.
    EXPECT_EQ(again.json()["payment"], p);
    EXPECT_NE(again.json()["message"].get<std::string>().find("already recorded"),
              std::string::npos);
    const auto other = addLessee(s_alice, house, "2026-01-31", "Ben");
    // An id counts as a repeat only if the details match. One minor unit more, or the same amount
    // for another lessee, is a conflict, and the checks after it show that neither lessee was
    // changed.
    expectCases({{payment(ada, 200'001, uuid(10)), 409,
                  "This payment was already recorded with other details."},
                 {payment(other, 200'000, uuid(10)), 409,
                  "This payment was already recorded with other details."}},
                "payments", s_alice);
    EXPECT_EQ(paymentsOf(s_alice, ada)["payments"].size(), 1u);
    EXPECT_EQ(lesseeRow(s_alice, house, ada)["renewal_date"], "2026-02-28");
    EXPECT_EQ(lesseeRow(s_alice, house, other)["renewal_date"], "2026-01-31");
}

TEST_F(Ledger, VoidingSaysWhetherTheDatesWentBack)
{
    const auto house = addProperty(s_alice, kAlice);
    const auto ada = addLessee(s_alice, house, "2026-01-31");
    // The two payments build on each other: the first moves the renewal from 31 January to 28
    // February, the second from there to 31 March. What voiding does depends on this order.
    const Json first = call("payments", payment(ada, 150'000, uuid(20)), s_alice)["payment"];
    const Json second = call("payments", payment(ada, 150'000, uuid(21)), s_alice)["payment"];
    // Both arguments are Json rather than typed values, so a case can pass text as the id. A null
    // reason is sent here as an explicit null, unlike with(), which drops the key; it still has to
    // be reported as missing.
    const auto voiding = [](const Json& id, const Json& reason) {
        return Json{{"action", "void_payment"}, {"payment_id", id}, {"reason", reason}};
    };
    // These must leave the first payment standing, as it is voided for real further down and that
    // has to succeed.
    expectCases({{voiding(first["id"], nullptr), 400, "Missing \"reason\""},
                 {voiding(first["id"], "   "), 400, "\"reason\" must not be empty"},
                 {voiding(first["id"], std::string(501, 'x')), 400, "at most 500"},
                 {voiding(999'999, "x"), 404, "Payment not found."},
                 {voiding("abc", "x"), 400, "positive whole number"}},
                "payments", s_alice);
    // Another account's payment is reported as not found, the same answer as for an id that does
    // not exist.
    expectCases({{voiding(first["id"], "mine"), 404, "Payment not found."}}, "payments", s_bob);

    // The second payment already moved the dates on from where this one left them, so voiding it
    // marks it but leaves the renewal at 31 March, and "restored" says so.
    const Json older = call("payments", voiding(first["id"], "Bounced"), s_alice);
    EXPECT_EQ(older["success"], true) << older.dump();
    EXPECT_EQ(older["restored"], false);
    EXPECT_NE(older["message"].get<std::string>().find("not the lessee's latest payment"),
              std::string::npos)
        << older.dump();
    EXPECT_EQ(older["payment"]["voided"], true);
    EXPECT_EQ(older["payment"]["void_reason"], "Bounced");
    EXPECT_EQ(older["lessee"]["renewal_date"], "2026-03-31");
    expectCases({{voiding(first["id"], "again"), 409, "already been voided"}}, "payments", s_alice);

    // Nothing was paid after this one, so its effect can be undone. The date returns to where this
    // payment found it, 28 February, and not to 31 January, although the first payment is void by
    // now.
    const Json latest = call("payments", voiding(second["id"], "Typed twice"), s_alice);
    EXPECT_EQ(latest["restored"], true) << latest.dump();
    EXPECT_NE(latest["message"].get<std::string>().find("back to 2026-02-28"), std::string::npos);
    EXPECT_EQ(latest["lessee"]["renewal_date"], "2026-02-28");
    const Json listed = paymentsOf(s_alice, ada);
    // Voided payments stay in the list with their reasons. Both were paid on the same day, and
    // they come in the order in which they were recorded.
    ASSERT_EQ(listed["payments"].size(), 2u);
    EXPECT_EQ(listed["payments"][0]["void_reason"], "Bounced");
    EXPECT_EQ(listed["payments"][1]["void_reason"], "Typed twice");
}

TEST_F(Ledger, PaymentListsAreByLesseeOrPropertyAndDays)
{
    const auto house = addProperty(s_alice, kAlice);
    const auto ada = addLessee(s_alice, house, "2026-01-31");
    const auto ben = addLessee(s_alice, house, "2026-01-31", "Ben");
    // Recorded with the newest date first, and with different amounts that serve as labels, so a
    // list in recording order would show 100, 200, 300 and fail.
    call("payments", payment(ada, 100, uuid(30), "2026-03-01"), s_alice);
    call("payments", payment(ben, 200, uuid(31), "2026-02-01"), s_alice);
    call("payments", payment(ada, 300, uuid(32), "2026-01-15"), s_alice);
    const auto amounts = [](const Json& reply) {
        std::vector<std::int64_t> out;
        for (const auto& p : reply["payments"]) {
            out.push_back(p["amount_minor"]);
        }
        return out;
    };
    // Oldest payment day first: 300 was paid on 15 January and 100 on 1 March. Ben's 200 is left
    // out here and appears between them in the property's list.
    EXPECT_EQ(amounts(paymentsOf(s_alice, ada)), (std::vector<std::int64_t>{300, 100}));
    const Json byProperty = {{"action", "get_payments"}, {"property_id", house}};
    EXPECT_EQ(amounts(call("payments", byProperty, s_alice)),
              (std::vector<std::int64_t>{300, 200, 100}));
    // Both ends of the range count: the payments of 1 February and 1 March lie exactly on the
    // limits and are kept, while 15 January falls out.
    EXPECT_EQ(
        amounts(call("payments", with(with(byProperty, "from", "2026-02-01"), "to", "2026-03-01"),
                     s_alice)),
        (std::vector<std::int64_t>{200, 100}));

    // A lessee and a property together are refused even though this lessee belongs to this
    // property. Half a date is refused too.
    expectCases({{with(byProperty, "lessee_id", ada), 400, "either"},
                 {with(byProperty, "from", "2026-02"), 400, "\"from\" must be a date"},
                 {{{"action", "get_payments"}, {"lessee_id", 999'999}}, 404, "Lessee not found."}},
                "payments", s_alice);
    // Bob asks with ids that exist, and gets the answers he would get if they did not.
    expectCases({{byProperty, 404, "Property not found."},
                 {{{"action", "get_payments"}, {"lessee_id", ada}}, 404, "Lessee not found."}},
                "payments", s_bob);
}

TEST_F(Ledger, WithoutAnIdThePaymentListIsTheWholeBookOfItsOwner)
{
    // An account of its own, because the list without an id covers everything its owner has, and
    // Alice's would include the payments of the other tests.
    const std::string token = s_server->signupAndLogin("book@example.com", kPassword, "Book");
    const Json book = {{"action", "get_payments"}};
    EXPECT_TRUE(call("payments", book, token)["payments"].empty());
    const auto house = addProperty(token, "book@example.com");
    const auto flat = addProperty(token, "book@example.com");
    const auto ada = addLessee(token, house, "2026-01-31");
    const auto ben = addLessee(token, flat, "2026-01-31", "Ben");
    // Checked before going on, because the lists below would otherwise fail without showing the
    // cause.
    const Json first = call("payments", payment(ada, 100, uuid(40), "2026-03-01"), token);
    ASSERT_EQ(first["success"], true) << first.dump();
    call("payments", payment(ben, 200, uuid(41), "2026-02-01"), token);
    call("payments", payment(ada, 300, uuid(42), "2026-01-15"), token);
    const Json all = call("payments", book, token);
    ASSERT_EQ(all["success"], true) << all.dump();
    std::vector<std::int64_t> amounts;
    for (const auto& p : all["payments"]) {
        amounts.push_back(p["amount_minor"]);
    }
    // Payments of the two properties are merged into one order by payment day: Ben's 200 from the
    // second property stands between Ada's two from the first.
    EXPECT_EQ(amounts, (std::vector<std::int64_t>{300, 200, 100}));
    // The limits miss a payment by one day at each end: 15 January lies before the 16th and 1
    // March after 28 February, which leaves just the 200.
    const Json ranged =
        call("payments", with(with(book, "from", "2026-01-16"), "to", "2026-02-28"), token);
    ASSERT_EQ(ranged["payments"].size(), 1u) << ranged.dump();
    EXPECT_EQ(ranged["payments"][0]["amount_minor"], 200);
    // Another landlord's book never holds them.
    for (const auto& p : call("payments", book, s_bob)["payments"]) {
        EXPECT_NE(p["lessee_id"], ada);
        EXPECT_NE(p["lessee_id"], ben);
    }
}

TEST_F(Ledger, ListsCarryBalancesOnTheProgramsDay)
{
    // A separate account, so that the property list holds exactly the two added here and can be
    // read by index.
    const std::string token = s_server->signupAndLogin("lists@example.com", kPassword, "Lists");
    const auto house = addProperty(token, "lists@example.com");
    const auto ada = addLessee(token, house, "2026-01-31");
    // Seen from 10 March, the three start dates cover the cases: Ada is behind, Ben's first period
    // starts in five days, and Cy's starts in April.
    const auto ben = addLessee(token, house, "2026-03-15", "Ben");
    const auto later = addLessee(token, house, "2026-04-01", "Cy");
    const auto yearly = addProperty(token, "lists@example.com", 300.30, "Yearly");
    const auto dee = addLessee(token, yearly, "2026-03-10", "Dee");
    // The ids 40 to 42 also appear in another test under another account. The balances expected
    // below need these payments to be recorded as new, so a request id has to count within its own
    // account.
    call("payments", payment(ada, 50'000, uuid(40), "2026-03-02"), token);
    call("payments", payment(ben, 10'000, uuid(41), "2026-02-27"), token);
    // 300.30 paid as 100.10 and 200.20 is paid in full, not "partly paid".
    call("payments", payment(dee, 10'010, uuid(42), "2026-03-09"), token);
    // In minor units the parts add up exactly: 10'010 + 20'020 = 30'030, one year's rent. A
    // difference of a single unit would leave the renewal at 10 March 2026 and the lessee in
    // arrears.
    const Json full = call("payments", payment(dee, 20'020, uuid(43), "2026-03-10"), token);
    EXPECT_EQ(full["payment"]["renewal_after"], "2027-03-10") << full.dump();
    EXPECT_EQ(full["lessee"]["arrears_minor"], 0);

    const Json lessees = call(
        "lessees", {{"action", "get_lessees"}, {"property_id", house}, {"today", kToday}}, token);
    // Checked before the rows are read by index. They are expected in the order Ada, Ben, Cy,
    // which is the order of adding, of names and of dates alike.
    ASSERT_EQ(lessees["lessees"].size(), 3u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : lessees["lessees"][0].items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "property_id", "name", "occupation", "phone", "email", "unit_info",
                        "note", "lessee_id", "rent_due_date", "renewal_date", "created_at",
                        "credit_minor", "anchor_day", "arrears_minor", "last_paid_on"}));
    // The day her periods return to, which a renewal clamped to a month's end no longer shows.
    EXPECT_EQ(lessees["lessees"][0]["anchor_day"], 31);
    EXPECT_EQ(lessees["lessees"][1]["anchor_day"], 15);
    // Ada: the periods of 31 Jan and 28 Feb, less 500.00 of credit.
    EXPECT_EQ(lessees["lessees"][0]["arrears_minor"], 250'000);
    // A payment smaller than the rent of 150'000 moves no date and stays as credit. It is taken
    // off the arrears: 2 × 150'000 - 50'000 = 250'000.
    EXPECT_EQ(lessees["lessees"][0]["credit_minor"], 50'000);
    EXPECT_EQ(lessees["lessees"][0]["last_paid_on"], "2026-03-02");
    // Ben's rent is not yet due on 10 March, so he owes nothing, and his 10'000 remains visible as
    // credit.
    EXPECT_EQ(lessees["lessees"][1]["arrears_minor"], 0);
    EXPECT_EQ(lessees["lessees"][1]["credit_minor"], 10'000);
    EXPECT_EQ(lessees["lessees"][2]["arrears_minor"], 0);
    EXPECT_TRUE(lessees["lessees"][2]["last_paid_on"].is_null());
    // A later day: Ben's period has started too, Ada owes a third.
    const Json april = lesseeRow(token, house, ada, "2026-04-01");
    // Three periods have begun by 1 April, on 31 January, 28 February and 31 March: 450'000 less
    // the credit of 50'000. Nothing was recorded in between; arrears are worked out for the day
    // asked about.
    EXPECT_EQ(april["arrears_minor"], 400'000);
    // Cy's first period starts on the very day asked about, and that day already counts as owed.
    EXPECT_EQ(lesseeRow(token, house, later, "2026-04-01")["arrears_minor"], 150'000);

    const Json properties =
        call("properties",
             {{"action", "get_properties"}, {"user_email", "lists@example.com"}, {"today", kToday}},
             token);
    ASSERT_EQ(properties["properties"].size(), 2u);
    const Json& flats = properties["properties"][0];
    EXPECT_EQ(flats["collected_this_month_minor"], 50'000); // Ben's payment was in February
    // The property's arrears are the sum over its lessees, and on this day Ada is the only one of
    // the three who owes.
    EXPECT_EQ(flats["arrears_minor"], 250'000);
    // Both of Dee's part payments fall in March, so the month shows their sum, 10'010 + 20'020.
    EXPECT_EQ(properties["properties"][1]["collected_this_month_minor"], 30'030);
    EXPECT_EQ(properties["properties"][1]["arrears_minor"], 0);
    // The month follows the "today" that is sent. Asked as of 28 February, the same property shows
    // Ben's payment of the 27th and none of Ada's from March.
    const Json february = call("properties",
                               {{"action", "get_properties"},
                                {"user_email", "lists@example.com"},
                                {"today", "2026-02-28"}},
                               token);
    EXPECT_EQ(february["properties"][0]["collected_this_month_minor"], 10'000);
    expectCases({{{{"action", "get_properties"},
                   {"user_email", "lists@example.com"},
                   {"today", "tomorrow"}},
                  400,
                  "\"today\" must be a date"}},
                "properties", token);
    // This has the right form but is no day of the calendar, since 2026 is not a leap year.
    expectCases({{{{"action", "get_lessees"}, {"property_id", house}, {"today", "2026-02-29"}},
                  400,
                  "\"today\" must be a date"}},
                "lessees", token);
}

TEST_F(Ledger, ADeletedLesseesPaymentsKeepTheirNames)
{
    // A new property, so that its list holds this one payment and nothing from other tests.
    const auto house = addProperty(s_alice, kAlice);
    const auto ada = addLessee(s_alice, house, "2026-01-31", "Ada Gone");
    const Json paid = call("payments", payment(ada, 150'000, uuid(50)), s_alice)["payment"];
    // The lessee is removed after paying. The payment has to remain, and the list is asked for by
    // property, as the lessee is gone.
    ASSERT_EQ(
        call("lessees", {{"action", "delete_lessee"}, {"lessee_id", ada}}, s_alice)["success"],
        true);
    const Json listed =
        call("payments", {{"action", "get_payments"}, {"property_id", house}}, s_alice);
    ASSERT_EQ(listed["payments"].size(), 1u);
    // The name must still be there without the lessee it came from, and the receipt number is the
    // one given when the payment was made.
    EXPECT_EQ(listed["payments"][0]["lessee_name"], "Ada Gone");
    EXPECT_EQ(listed["payments"][0]["receipt_number"], paid["receipt_number"]);
    // The payment can still be voided, but no balance is left to show, so "lessee" is null in the
    // reply.
    const Json voided =
        call("payments",
             {{"action", "void_payment"}, {"payment_id", paid["id"]}, {"reason", "Left"}}, s_alice);
    EXPECT_EQ(voided["success"], true) << voided.dump();
    EXPECT_TRUE(voided["lessee"].is_null());
}

// Holds SQLite's write lock from a connection of its own, as another program on the file may:
// payments sent meanwhile wait in the server, and go to the database together once it is let go.
class WriteLockHolder
{
public:
    explicit WriteLockHolder(const std::filesystem::path& db)
    {
        sqlite3_open(db.c_str(), &m_db);
        // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first
        // write and hold nobody up. The check matters because without the lock the payments would
        // not be held back together.
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
    }
    // Lets go of the lock also when a test leaves the scope early, so the server is not kept
    // waiting.
    ~WriteLockHolder() { release(); }
    // The object owns the connection. A copy would end the transaction and close the same handle a
    // second time.
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    // May be called more than once: the handle is cleared after closing, so the destructor does
    // nothing after an explicit release.
    void release()
    {
        if (m_db != nullptr) {
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); // wrote nothing
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

private:
    sqlite3* m_db = nullptr;
};

// Payments arriving together, each with a server and database of its own so that the receipt
// numbers and the WAL start from nothing.
class PaymentsAtOnce : public testing::Test
{
protected:
    // gtest builds a new fixture for each test, so each gets an empty database. The initialisers
    // depend on one another: the path needs the directory, the server needs the path, and the
    // token needs the running server.
    PaymentsAtOnce()
        : m_db(m_dir.path() / "ledger.db")
        , m_server("sqlite:" + m_db.string())
        , m_token(m_server.signupAndLogin(kAlice, kPassword, "Alice"))
    {
        const Json property = m_server.call("properties",
                                            {{"action", "add_property"},
                                             {"user_email", kAlice},
                                             {"property_type", "House"},
                                             {"property_name", "Marina Flats"},
                                             {"renewal_period", "Monthly"},
                                             {"renewal_amount", 1500.0},
                                             {"address", "1 Marina Road"}},
                                            m_token);
        m_property = property["property"]["id"].get<std::int64_t>();
    }

    // Lessees start on 1 January, so no month end shortens a period and the expected date can be
    // counted off: after n payments of one rent the renewal is the first day of month n + 1.
    std::int64_t addLessee(const std::string& name)
    {
        const Json r = m_server.call("lessees",
                                     {{"action", "add_lessee"},
                                      {"property_id", m_property},
                                      {"name", name},
                                      {"occupation", ""},
                                      {"phone", ""},
                                      {"email", ""},
                                      {"unit_info", ""},
                                      {"note", ""},
                                      {"rent_due_date", "2026-01-01"},
                                      {"renewal_date", "2026-01-01"}},
                                     m_token);
        EXPECT_EQ(r["success"], true) << r.dump();
        return r["lessee"]["id"].get<std::int64_t>();
    }

    // Leaves out "reference" and "note", which a payment may do without; the tests below expect
    // 201 for it.
    static Json payment(std::int64_t lessee, std::int64_t amount, const std::string& request)
    {
        return {{"action", "record_payment"},
                {"lessee_id", lessee},
                {"amount_minor", amount},
                {"paid_on", kToday},
                {"method", "Cash"},
                {"request_id", request},
                {"today", kToday}};
    }

    // Sends every payment at once, each on a connection of its own, while the write lock is
    // held elsewhere; `meanwhile` runs just before it is let go.
    std::vector<HttpResult> sendTogether(
        const std::vector<Json>& bodies, const std::function<void()>& meanwhile = [] {})
    {
        // Given its full size before the threads start. Each thread writes its own element and the
        // vector does not grow meanwhile, so no mutex is needed.
        std::vector<HttpResult> replies(bodies.size());
        // Taken before the first client starts, otherwise an early payment could be written before
        // the others arrive.
        WriteLockHolder lock(m_db);
        std::vector<std::thread> clients;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            // The index is captured by value, because the loop changes it while threads are
            // running. The rest is captured by reference and outlives the threads, which are
            // joined before the function returns.
            clients.emplace_back(
                [&, i] { replies[i] = m_server.post("payments", bodies[i], m_token); });
        }
        // Time for all of them to reach the server's queue (well within its 5 s busy wait);
        // the checks below hold however they are grouped.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Runs while the payments are still waiting, so whatever it sets up is in force before
        // their first write.
        meanwhile();
        lock.release();
        // The join has to come after the release: the payments wait for the lock, and joining
        // first would keep this thread waiting for them while it still holds it.
        for (auto& c : clients) {
            c.join();
        }
        return replies;
    }

    std::vector<std::string> receiptNumbers()
    {
        const Json listed = m_server.call(
            "payments", {{"action", "get_payments"}, {"property_id", m_property}}, m_token);
        std::vector<std::string> out;
        for (const auto& p : listed["payments"]) {
            out.push_back(p["receipt_number"].get<std::string>());
        }
        // The list is not in receipt order, so the numbers are sorted before they are compared.
        // They are padded to six digits, so text order is number order. A gap or a number given
        // twice makes the result differ from receiptsUpTo().
        std::sort(out.begin(), out.end());
        return out;
    }

    // The complete run from 1 to n without gaps, as in R-2026-000001. It holds for a fresh
    // database only, which this fixture provides.
    static std::vector<std::string> receiptsUpTo(int n)
    {
        std::vector<std::string> out;
        for (int i = 1; i <= n; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "R-2026-%06d", i);
            out.emplace_back(buf);
        }
        return out;
    }

    Json lesseeRow(std::int64_t lessee)
    {
        const Json list = m_server.call(
            "lessees", {{"action", "get_lessees"}, {"property_id", m_property}, {"today", kToday}},
            m_token);
        for (const auto& l : list["lessees"]) {
            if (l["id"] == lessee) {
                return l;
            }
        }
        return {};
    }

    // The order of these members is the order in which they are built, whatever the initialiser
    // list says, and they are destroyed in reverse: the server stops before its directory goes.
    // Moving m_server above m_db would hand it a path that does not exist yet.
    TempDir m_dir;
    std::filesystem::path m_db;
    TestServer m_server;
    std::string m_token;
    std::int64_t m_property = 0;
};

TEST_F(PaymentsAtOnce, EachIsRecordedOnceWithReceiptNumbersWithoutGaps)
{
    const std::int64_t lessees[] = {addLessee("Ada"), addLessee("Ben"), addLessee("Cy")};
    // Deleted again before the payments are sent, so its id was once valid but can no longer be
    // paid into.
    const auto gone = addLessee("Gone");
    ASSERT_EQ(m_server.call("lessees", {{"action", "delete_lessee"}, {"lessee_id", gone}},
                            m_token)["success"],
              true);
    // Recorded ahead of the others, so that the changed copy below is certain to meet an existing
    // payment with the same request id. It also takes receipt 1 and pays for Ada's first month.
    const Json before = payment(lessees[0], 150'000, uuid(900));
    ASSERT_EQ(m_server.post("payments", before, m_token).status, 201u);

    // One period each, for three lessees in turn; refusals of every kind in the middle and one
    // request sent twice.
    std::vector<Json> bodies;
    // The index modulo 3 deals the payments out in turn, eight to each lessee, so payments for the
    // same lessee wait side by side with the others'.
    for (int i = 0; i < 24; ++i) {
        bodies.push_back(payment(lessees[i % 3], 150'000, uuid(i)));
    }
    const std::vector<Case> refused = {
        {with(before, "amount_minor", 1), 409, "already recorded with other details"},
        {payment(gone, 150'000, uuid(901)), 404, "Lessee not found."},
        {payment(lessees[1], 10'000'000'000'000, uuid(902)), 400, "past the year 2100"},
    };
    // Each insertion is at position 12, so the refusals end up at 12 to 14 with twelve good
    // payments on either side. If one of them undid its neighbours' work, the counts below would
    // show it.
    for (const auto& c : refused) {
        bodies.insert(bodies.begin() + 12, c.body);
    }
    // An exact repeat of the payment made for i = 5, since 5 % 3 is 2 and the amount is the same.
    // With it, 28 requests are sent.
    bodies.push_back(payment(lessees[2], 150'000, uuid(5)));

    const auto replies = sendTogether(bodies);
    std::vector<std::int64_t> twice;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const Json j = replies[i].json();
        // Refusals are found by comparing the whole body. The request id would not do for all of
        // them: the changed copy shares its id with the payment recorded earlier.
        const auto refusal = std::find_if(refused.begin(), refused.end(),
                                          [&](const Case& c) { return c.body == bodies[i]; });
        if (refusal != refused.end()) {
            EXPECT_EQ(replies[i].status, refusal->status) << replies[i].body;
            EXPECT_NE(j.value("message", "").find(refusal->message), std::string::npos)
                << replies[i].body;
        } else if (bodies[i]["request_id"] == uuid(5)) {
            twice.push_back(j["payment"]["id"].get<std::int64_t>());
            // Either of the twins may be handled first, so the test does not say which gets 201
            // and which 200. What matters is that both name the same payment.
            EXPECT_TRUE(replies[i].status == 201u || replies[i].status == 200u) << replies[i].body;
        } else {
            EXPECT_EQ(replies[i].status, 201u) << replies[i].body;
        }
    }
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], twice[1]);

    // Nothing of the refused ones: 1 + 24 receipts, numbered 1 to 25.
    EXPECT_EQ(receiptNumbers(), receiptsUpTo(25));
    // Each lessee moved by its own payments alone: Ada 9 months, Ben and Cy 8.
    EXPECT_EQ(lesseeRow(lessees[0])["renewal_date"], "2026-10-01");
    EXPECT_EQ(lesseeRow(lessees[1])["renewal_date"], "2026-09-01");
    EXPECT_EQ(lesseeRow(lessees[2])["renewal_date"], "2026-09-01");
    // Each payment was exactly one rent, so credit left over would mean that an amount was counted
    // without its period.
    for (const auto lessee : lessees) {
        EXPECT_EQ(lesseeRow(lessee)["credit_minor"], 0);
    }
}

TEST_F(PaymentsAtOnce, AFailedCommitAnswersEveryPaymentInItAsAFailure)
{
    const std::int64_t lessees[] = {addLessee("Ada"), addLessee("Ben")};
    // A payment that succeeds before the failure, so there is a receipt 1 that must survive and a
    // number from which the retry has to continue.
    ASSERT_EQ(m_server.post("payments", payment(lessees[0], 150'000, uuid(900)), m_token).status,
              201u);
    std::vector<Json> bodies;
    for (int i = 0; i < 8; ++i) {
        bodies.push_back(payment(lessees[i % 2], 150'000, uuid(i)));
    }
    // Optional, so that the limit can start inside the callback and be lifted by hand before the
    // retry.
    std::optional<FileSizeLimit> full;
    // The disk refuses the WAL's growth from the moment the payments go to the database: every
    // commit fails (nothing has copied the WAL back, so each commit appends to it).
    const auto replies = sendTogether(
        bodies, [&] { full.emplace(std::filesystem::file_size(m_db.string() + "-wal")); });
    // Lifted before the checks and the second round, which needs to write again.
    full.reset();
    for (const auto& r : replies) {
        // Each of the eight gets the failure, not only the one whose write hit the limit: a client
        // told 201 here would believe in a payment that does not exist.
        EXPECT_EQ(r.status, 503u) << r.body;
        EXPECT_EQ(r.json()["message"], "The database is not available, try again shortly.");
    }
    // Only the earlier payment is there, and Ben, who has paid nothing that was kept, still stands
    // at his starting date.
    EXPECT_EQ(receiptNumbers(), receiptsUpTo(1));
    EXPECT_EQ(lesseeRow(lessees[1])["renewal_date"], "2026-01-01");

    // Retried as the program retries, with the same request ids: recorded, numbered on from 2.
    for (const auto& r : sendTogether(bodies)) {
        // 201 and not 200: the failed round must not have left its request ids behind, or the
        // retries would be taken for repeats.
        EXPECT_EQ(r.status, 201u) << r.body;
    }
    // 1 + 8 receipts with no gap, so the failed commits used up no numbers.
    EXPECT_EQ(receiptNumbers(), receiptsUpTo(9));
    // Ben has four of the eight payments, which take him from 1 January to 1 May. Had the failed
    // round counted as well, he would be at 1 September.
    EXPECT_EQ(lesseeRow(lessees[1])["renewal_date"], "2026-05-01");
}

} // namespace
} // namespace domivo::test
