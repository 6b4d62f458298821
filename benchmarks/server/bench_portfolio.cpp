// The portfolio overview on the server: 10,000 properties of 5 lessees with 12 payments each, and
// the reads of the home page (the cards, the summary, the first page of who needs attention),
// through the dispatcher (JSON in, store, ledger rules, JSON out; no sockets).
//   cmake --build BUILD --target bench_server_portfolio &&
//   BUILD/benchmarks/server/bench_server_portfolio
//   DOMIVO_BENCH_DB=postgresql://... (or sqlite:PATH) runs against that database instead of a
//   temporary SQLite file, seeding it when it is empty.
#include "actions/dispatcher.h"
#include "bench_sql.h"
#include "ledger/ledger.h"
#include "security/passwords.h"
#include "security/tokens.h"
#include "store/store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace domivo::server;

constexpr int kProperties = 10'000;
constexpr int kLesseesPerProperty = 5;
// With 10,000 properties of 5 lessees this makes 600,000 payments.
constexpr int kPaymentsPerLessee = 12;
constexpr const char* kToday = "2026-12-17";
// Also the mark of a filled database: seed() looks for this user and, on finding it, adds nothing.
constexpr const char* kEmail = "bench@example.com";

using benchsql::quoted;

// Five in eight properties let monthly, the rest quarterly, yearly or daily. Each lessee paid 12
// periods, which brought its renewal date anywhere from 60 days behind kToday to 120 days ahead:
// a third are overdue, a few due soon.
ledger::Period periodOf(int property)
{
    // Remainders 0, 2, 4, 6 and 7 fall to the default. The result depends on the position alone,
    // so the property rows and the leases work out the same period separately.
    switch (property % 8) {
    case 1:
        return ledger::Period::Quarterly;
    case 3:
        return ledger::Period::Yearly;
    case 5:
        return ledger::Period::Daily;
    default:
        return ledger::Period::Monthly;
    }
}

std::int64_t seed(const std::string& url)
{
    initSodium();
    auto store = openStore(url)();
    if (const auto seeded = store->findUserByEmail(kEmail)) {
        return seeded->id; // a database kept from an earlier run, to look at its query plans
    }
    const Argon2idHasher hasher;
    const std::int64_t user =
        store
            ->createUser(NewUser{kEmail, kEmail, "Bench", hasher.hash("benchmark-password"),
                                 "2026-01-01 00:00:00"})
            .value();
    // Another landlord's rows share the tables, as on a real server.
    const std::int64_t other =
        store
            ->createUser(NewUser{"other@example.com", "other@example.com", "Other",
                                 hasher.hash("benchmark-password"), "2026-01-01 00:00:00"})
            .value();

    std::string sql = "BEGIN";
    for (int i = 0; i < kProperties; ++i) {
        // The first of every 1,000 rows opens a new INSERT, and its leading semicolon ends the
        // statement before it, or the BEGIN.
        sql += i % 1000 == 0 ? ";INSERT INTO properties(user_id, property_type, property_name, "
                               "renewal_period, renewal_amount, address, created_at) VALUES"
                             : ",";
        const auto period = periodOf(i);
        // Rents differ slightly, from 1500 to 1506, and daily lets cost 50. Property 10 is monthly
        // at 1503.
        const double amount = period == ledger::Period::Daily ? 50.0 : 1500.0 + i % 7;
        // Positions 49, 99, 149 and so on go to the other landlord: 200 properties, which leaves
        // 9,800 for the one who is measured.
        sql += "(" + std::to_string(i % 50 == 49 ? other : user) + ",'Apartment','Block " +
               std::to_string(i + 1) + "'," + quoted(std::string(ledger::periodName(period))) +
               "," + std::to_string(amount) +
               ",'12 Broad Street, Lagos Island, Lagos 101231','2026-01-01 00:00:00')";
    }
    sql += ";COMMIT;";
    benchsql::exec(url, sql);
    std::vector<std::int64_t> properties;
    // The ids come back landlord by landlord. Sorting them restores the order of insertion, as
    // long as ids grow with each row, so that properties[p] is the row whose period is
    // periodOf(p).
    store->listProperties(user, [&](const PropertyView& p) { properties.push_back(p.id); });
    store->listProperties(other, [&](const PropertyView& p) { properties.push_back(p.id); });
    std::sort(properties.begin(), properties.end());

    const ledger::Date today = *ledger::parseDate(kToday);
    // Holds what the payments need later, so that they are worked out from the same start, period
    // and anchor day as the lessee's row.
    struct Lease
    {
        std::int64_t property;
        ledger::Period period;
        ledger::Date start;
        unsigned anchor;
    };
    std::vector<Lease> leases;
    sql = "BEGIN";
    for (int i = 0; i < kProperties * kLesseesPerProperty; ++i) {
        const int p = i / kLesseesPerProperty;
        const auto period = periodOf(p);
        // Stays within 1 to 28, days that every month has.
        const unsigned anchor = 1 + static_cast<unsigned>(i % 28);
        // The renewal after 12 periods lands between 60 days behind and 120 ahead.
        const auto target = std::chrono::sys_days(today) + std::chrono::days(-60 + (i * 37) % 181);
        // Steps of 37 within 181 days reach each offset once in 181 lessees, so the dates are
        // spread evenly without random numbers. Lessee 0 gets -60 days, 2026-10-18, and lessee 1
        // gets -23.
        const ledger::Date renewal{target};
        // A daily lease goes back exactly 12 days from the target. For the others the target gives
        // just the month, its day is replaced by the anchor day, and 12 periods are taken off:
        // lessee 0, monthly with anchor 1, goes from 2026-10-18 to 2026-10-01 and so starts on
        // 2025-10-01.
        const ledger::Date start =
            period == ledger::Period::Daily
                ? ledger::Date{target - std::chrono::days(kPaymentsPerLessee)}
                : ledger::periodStart(
                      ledger::Date{renewal.year(), renewal.month(), std::chrono::day{anchor}},
                      period, -kPaymentsPerLessee, anchor);
        leases.push_back({properties[static_cast<std::size_t>(p)], period, start, anchor});
        // Counted forward from the start again, with the call the payments use, so the lessee's
        // renewal date equals the end of the last payment's period.
        const auto after = ledger::periodStart(start, period, kPaymentsPerLessee, anchor);
        sql += i % 1000 == 0
                   ? ";INSERT INTO lessees(property_id, name, occupation, phone, email, unit_info, "
                     "note, rent_due_date, renewal_date, created_at, anchor_day, credit_minor) "
                     "VALUES"
                   : ",";
        // Every third lessee holds a credit of 25,000, so the figures that add up credit have
        // something to add.
        sql += "(" + std::to_string(leases.back().property) + ",'Tenant " + std::to_string(i) +
               "','Engineer','+234 800 000 0000','tenant@example.com','Flat " +
               std::to_string(i % kLesseesPerProperty) + "',''," +
               quoted(ledger::formatDate(start)) + "," + quoted(ledger::formatDate(after)) +
               ",'2026-01-01 00:00:00'," + std::to_string(anchor) + "," +
               std::to_string(i % 3 == 0 ? 25'000 : 0) + ")";
    }
    sql += ";COMMIT;";
    benchsql::exec(url, sql);

    std::vector<std::int64_t> lessees;
    // The properties are visited in the order the leases were made, so that lessees[i] matches
    // leases[i]; within a property this needs the lessees in the order of insertion.
    for (const auto property : properties) {
        const auto add = [&](const LesseeView& l) { lessees.push_back(l.id); };
        // The first call comes back false for a property of the other landlord, and the second
        // then asks on that landlord's behalf.
        if (!store->listLessees(user, property, add)) {
            store->listLessees(other, property, add);
        }
    }
    std::int64_t receipt = 0;
    sql = "BEGIN";
    // The two lists are walked together, and the shorter one ends the loop.
    for (std::size_t i = 0; i < leases.size() && i < lessees.size(); ++i) {
        const Lease& lease = leases[i];
        for (int k = 0; k < kPaymentsPerLessee; ++k) {
            // Payment k covers the time from k to k + 1 periods after the start, so the 12
            // payments join without gaps.
            const auto before = ledger::periodStart(lease.start, lease.period, k, lease.anchor);
            const auto after = ledger::periodStart(lease.start, lease.period, k + 1, lease.anchor);
            ++receipt;
            // The receipt is already raised, so new statements open at 1, 1001, 2001 and so on,
            // 600 in all.
            sql += receipt % 1000 == 1
                       ? ";INSERT INTO payments(user_id, property_id, lessee_id, request_id, "
                         "receipt_sequence, receipt_number, amount_minor, currency, paid_on, "
                         "method, reference, note, renewal_before, renewal_after, credit_before, "
                         "credit_after, lessee_name, unit_info, property_name, property_address, "
                         "created_at) VALUES"
                       : ",";
            const std::string paidOn = ledger::formatDate(before);
            // A lease does not say whose it is, so the owner is looked up from the property row.
            // That keeps the payments of the 200 properties with the other landlord.
            sql += "((SELECT user_id FROM properties WHERE id = " + std::to_string(lease.property) +
                   ")," + std::to_string(lease.property) + "," + std::to_string(lessees[i]) +
                   ",'seed-" + std::to_string(receipt) + "'," + std::to_string(receipt) + "," +
                   quoted(receiptNumber(paidOn, receipt)) + ",150000,'USD'," + quoted(paidOn) +
                   ",'Bank transfer','',''," + quoted(paidOn) + "," +
                   quoted(ledger::formatDate(after)) +
                   ",0,0,'Tenant','Flat','Block','12 Broad Street','2026-01-01 00:00:00')";
        }
    }
    sql += ";COMMIT;";
    // All the rows are sent as one transaction, which spares a commit for each of them.
    benchsql::exec(url, sql);
    // Fresh statistics let the planner judge these large tables by their real size.
    benchsql::exec(url, "ANALYZE");
    return user;
}

// The dispatcher keeps to *store and hasher, which therefore come before it here and are destroyed
// after it.
struct World
{
    std::filesystem::path dir;
    std::string url;
    std::unique_ptr<Store> store;
    Argon2idHasher hasher;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string authorization;

    World()
    {
        const char* given = std::getenv("DOMIVO_BENCH_DB");
        // Set but empty is treated like not set.
        if (given != nullptr && *given != '\0') {
            url = given;
        } else {
            // An array and not a literal, since mkdtemp replaces the X's in place.
            char pattern[] = "/tmp/domivo-bench-portfolio-XXXXXX";
            dir = mkdtemp(pattern);
            url = "sqlite:" + (dir / "portfolio.db").string();
        }
        // Returns the user's id whether the rows were just written or were already there, so the
        // token below works in both cases.
        const std::int64_t user = seed(url);
        store = openStore(url)();
        const std::string token = newToken();
        // A new token is added on every start, even to a database that was kept, because just the
        // digest is stored and an earlier token could not be read back.
        store->insertToken(NewToken{tokenDigest(token), user, 0, 4'000'000'000, 4'000'000'000});
        authorization = "Bearer " + token;
        dispatcher = std::make_unique<Dispatcher>(*store, hasher, systemClock);
    }
    ~World()
    {
        // The store must be closed before its directory is removed, and the dispatcher must be
        // gone before the store.
        dispatcher.reset();
        store.reset();
        // Empty when the database was given from outside, which is then kept for the next run.
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    static World& instance()
    {
        // One shared instance, made on the first call; the three benchmarks read the same rows and
        // the same token.
        static World world;
        return world;
    }

    Reply handle(Endpoint endpoint, const std::string& body)
    {
        return dispatcher->handle(endpoint, body, authorization);
    }
};

// The body is built once by the caller, so the timing covers the dispatcher's work and a few
// checks on the reply.
void run(benchmark::State& state, Endpoint endpoint, const std::string& body)
{
    auto& world = World::instance();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Reply reply = world.handle(endpoint, body);
        bytes = reply.body.size();
        // Both the status and the success flag in the body must be right, so a refusal sent with
        // status 200 is not timed as a normal answer.
        if (reply.status >= 300 || reply.body.find("\"success\":true") == std::string::npos) {
            // The message is cut to 200 characters because a reply can hold thousands of cards.
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(reply.body.substr(0, 200).c_str());
            break;
        }
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

// The 9,800 cards of the home page with their figures.
void getProperties(benchmark::State& state)
{
    // The email names the same user as the token in the header. kToday is sent along, so the
    // figures do not shift with the day of the run.
    run(state, Endpoint::Properties,
        std::string(R"({"action":"get_properties","user_email":")") + kEmail + R"(","today":")" +
            kToday + "\"}");
}
BENCHMARK(getProperties)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Counts, the month's takings and expected rent, arrears by age and credit over 49,000 lessees.
void getPortfolioSummary(benchmark::State& state)
{
    run(state, Endpoint::Properties,
        std::string(R"({"action":"get_portfolio_summary","today":")") + kToday + "\"}");
}
BENCHMARK(getPortfolioSummary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first 50 of the lessees needing attention, most urgent first.
void getAttentionListFirstPage(benchmark::State& state)
{
    // The limit keeps the reply to one page of 50.
    run(state, Endpoint::Lessees,
        std::string(R"({"action":"get_attention_list","limit":50,"today":")") + kToday + "\"}");
}
BENCHMARK(getAttentionListFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of the arguments before the run.
    benchmark::Initialize(&argc, argv);
    World::instance(); // seeded before the first timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
