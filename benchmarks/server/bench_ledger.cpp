// The rent ledger on the server: a portfolio of 5,000 lessees (10 properties of 500) with 24
// payments each, and the requests that read and write it, through the dispatcher (JSON in, store,
// ledger rules, JSON out; no sockets).
//   cmake --build BUILD --target bench_server_ledger && BUILD/benchmarks/server/bench_server_ledger
//   DOMIVO_BENCH_DB=postgresql://... runs against that (empty) database instead of a temporary
//   SQLite file.
//   bench_server_ledger --seed URL EMAIL PASSWORD   only fills URL, for ledger_load.sh
#include "actions/dispatcher.h"
#include "bench_sql.h"
#include "ledger/ledger.h"
#include "security/passwords.h"
#include "security/tokens.h"
#include "store/store.h"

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

constexpr int kProperties = 10;
constexpr int kLesseesPerProperty = 500;
// With 10 properties of 500 lessees this makes 120,000 payments.
constexpr int kPaymentsPerLessee = 24;
// Must agree with the 1500.0 given to addProperty, which is the same rent in whole units.
constexpr ledger::Minor kRent = 150'000; // 1,500.00 a month
// The day the reads ask about.
constexpr const char* kToday = "2026-12-17";

using benchsql::quoted;

// The ids stand in the order of seeding: lessees 0 to 499 belong to the first property, 500 to 999
// to the second, and so on. The benchmarks pick their subjects by these positions.
struct Portfolio
{
    std::int64_t userId = 0;
    std::vector<std::int64_t> properties;
    std::vector<std::int64_t> lessees;
};

// Each lessee started paying between January 2024 and June 2025 and paid 24 months, one period
// each, so some are paid ahead of kToday and some are behind.
Portfolio seed(const std::string& url, const std::string& email, const std::string& password)
{
    // Libsodium has to be initialised before the password is hashed here and before World makes
    // its token.
    initSodium();
    auto store = openStore(url)();
    const Argon2idHasher hasher;
    Portfolio p;
    // value() throws when the store gives back no id, so the seeding stops here rather than going
    // on without an owner.
    p.userId = store
                   ->createUser(
                       NewUser{email, email, "Bench", hasher.hash(password), "2026-01-01 00:00:00"})
                   .value();
    for (int i = 0; i < kProperties; ++i) {
        const std::string name = "Block " + std::to_string(i + 1);
        p.properties.push_back(
            store
                ->addProperty(p.userId,
                              PropertyFields{"Apartment", name, "Monthly", 1500.0,
                                             "12 Broad Street, Lagos Island, Lagos 101231"},
                              "2026-01-01 00:00:00", 10'000)
                .value());
    }

    // What the payments need to know about a lessee later. The payment loop finds it by the
    // lessee's position in the list.
    struct Plan
    {
        ledger::Date start;
        unsigned anchor;
    };
    std::vector<Plan> plans;
    // No semicolon yet: each INSERT brings its own in front, which closes whatever came before.
    // Since i = 0 opens an INSERT, the text never starts with a stray row.
    std::string sql = "BEGIN";
    for (int i = 0; i < kProperties * kLesseesPerProperty; ++i) {
        // Days 1 to 28 exist in every month, so no period start has to be moved to a shorter
        // month's end.
        const unsigned anchor = 1 + static_cast<unsigned>(i % 28);
        // The month moves on after 28 lessees and starts again after 18 months. Lessee 0 starts on
        // 2024-01-01 and is paid up to 2026-01-01, behind kToday; lessee 500 starts on 2025-06-25
        // and is paid up to 2027-06-25, ahead of it.
        const int month = (i / 28) % 18; // months after January 2024
        const ledger::Date start{std::chrono::year{2024 + month / 12},
                                 std::chrono::month{static_cast<unsigned>(month % 12 + 1)},
                                 std::chrono::day{anchor}};
        plans.push_back({start, anchor});
        // This has to equal renewal_after of the lessee's last payment, which the loop below works
        // out with the same call for k + 1 = 24.
        const auto renewal =
            ledger::periodStart(start, ledger::Period::Monthly, kPaymentsPerLessee, anchor);
        // A new statement every 500 rows keeps each INSERT to a moderate length: ten statements
        // for 5,000 lessees.
        if (i % 500 == 0) {
            sql += ";INSERT INTO lessees(property_id, name, occupation, phone, email, unit_info, "
                   "note, rent_due_date, renewal_date, created_at, anchor_day) VALUES";
        } else {
            sql += ",";
        }
        sql += "(" +
               std::to_string(p.properties[static_cast<std::size_t>(i / kLesseesPerProperty)]) +
               ",'Tenant " + std::to_string(i) +
               "','Engineer','+234 800 000 0000','tenant@example.com','Flat " +
               std::to_string(i % 500) + "',''," + quoted(ledger::formatDate(start)) + "," +
               quoted(ledger::formatDate(renewal)) + ",'2026-01-01 00:00:00'," +
               std::to_string(anchor) + ")";
    }
    sql += ";COMMIT;";
    benchsql::exec(url, sql);
    // The rows went in as plain SQL, so their ids are read back here. The payments pair lessees[i]
    // with plans[i], which holds only while listLessees gives each property's lessees in the order
    // they were inserted.
    for (const auto property : p.properties) {
        store->listLessees(p.userId, property,
                           [&](const LesseeView& l) { p.lessees.push_back(l.id); });
    }

    std::int64_t receipt = 0;
    sql = "BEGIN";
    for (std::size_t i = 0; i < p.lessees.size(); ++i) {
        const Plan& plan = plans[i];
        for (int k = 0; k < kPaymentsPerLessee; ++k) {
            // Both ends are counted from the lessee's start, not from the payment before. Payment
            // k ends where k + 1 begins, and for k = 0 the period begins on the start date itself.
            const auto before =
                ledger::periodStart(plan.start, ledger::Period::Monthly, k, plan.anchor);
            const auto after =
                ledger::periodStart(plan.start, ledger::Period::Monthly, k + 1, plan.anchor);
            ++receipt;
            // The receipt number has already been raised, so it starts at 1 and a new statement
            // opens at 1, 1001, 2001 and so on, 120 in all.
            if (receipt % 1000 == 1) {
                sql += ";INSERT INTO payments(user_id, property_id, lessee_id, request_id, "
                       "receipt_sequence, receipt_number, amount_minor, currency, paid_on, method, "
                       "reference, note, renewal_before, renewal_after, credit_before, "
                       "credit_after, lessee_name, unit_info, property_name, property_address, "
                       "created_at) VALUES";
            } else {
                sql += ",";
            }
            // Each payment is dated on the first day of the period it pays for, and the receipt
            // number is made from that date.
            const std::string paidOn = ledger::formatDate(before);
            sql += "(" + std::to_string(p.userId) + "," +
                   std::to_string(p.properties[i / kLesseesPerProperty]) + "," +
                   std::to_string(p.lessees[i]) + ",'seed-" + std::to_string(receipt) + "'," +
                   std::to_string(receipt) + "," + quoted(receiptNumber(paidOn, receipt)) + "," +
                   std::to_string(kRent) + ",'USD'," + quoted(paidOn) + ",'Bank transfer','TRF-" +
                   std::to_string(receipt) + "',''," + quoted(paidOn) + "," +
                   quoted(ledger::formatDate(after)) + ",0,0,'Tenant " + std::to_string(i) +
                   "','Flat " + std::to_string(i % 500) + "','Block " +
                   std::to_string(i / kLesseesPerProperty + 1) +
                   "','12 Broad Street, Lagos Island, Lagos 101231','2026-01-01 00:00:00')";
        }
    }
    // These payments did not pass through the store, so the counter is set by hand to the last
    // number used, 120,000. Without it the counter would not know of the numbers already taken.
    sql += ";INSERT INTO receipt_counters(user_id, last_number) VALUES(" +
           std::to_string(p.userId) + "," + std::to_string(receipt) + ");COMMIT;";
    benchsql::exec(url, sql);
    // Gives the query planner statistics on the freshly filled tables; without them it could
    // choose plans unlike those of a database in use.
    benchsql::exec(url, "ANALYZE");
    return p;
}

// The dispatcher is built on *store and hasher, so both are declared before it and must outlive
// it.
struct World
{
    std::filesystem::path dir;
    std::string url;
    Portfolio portfolio;
    std::unique_ptr<Store> store;
    Argon2idHasher hasher;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string authorization;

    World()
    {
        const char* given = std::getenv("DOMIVO_BENCH_DB");
        // An empty variable counts as not set and leads to the temporary file.
        if (given != nullptr && *given != '\0') {
            url = given;
        } else {
            // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
            char pattern[] = "/tmp/domivo-bench-ledger-XXXXXX";
            dir = mkdtemp(pattern);
            url = "sqlite:" + (dir / "ledger.db").string();
        }
        portfolio = seed(url, "bench@example.com", "benchmark-password");
        // A second store, opened after seed() has closed its own.
        store = openStore(url)();
        const std::string token = newToken();
        // The store receives the token's digest, while the token itself goes into the header that
        // handle() sends with each request.
        store->insertToken(
            NewToken{tokenDigest(token), portfolio.userId, 0, 4'000'000'000, 4'000'000'000});
        authorization = "Bearer " + token;
        dispatcher = std::make_unique<Dispatcher>(*store, hasher, systemClock);
    }
    ~World()
    {
        // The dispatcher goes before the store it uses, and the store is closed before its file is
        // deleted.
        dispatcher.reset();
        store.reset();
        // The directory is set only for the temporary database, so one named in the environment is
        // left in place. The error code keeps remove_all from throwing out of a destructor.
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    static World& instance()
    {
        // Built on the first call and kept until the program ends, so the costly seeding happens
        // once and the benchmarks share one database, including the payments they record.
        static World world;
        return world;
    }

    Reply handle(Endpoint endpoint, const std::string& body)
    {
        return dispatcher->handle(endpoint, body, authorization);
    }
};

void expectSuccess(benchmark::State& state, const Reply& reply)
{
    // A refused request would otherwise be timed as if it were a very fast one. The reply's body
    // becomes the reported error.
    if (reply.status >= 300) {
        state.SkipWithError(reply.body.c_str());
    }
}

// One property of 500 lessees with their credit, arrears and latest day paid.
void getLesseesWithBalances(benchmark::State& state)
{
    auto& world = World::instance();
    const std::string body = R"({"action":"get_lessees","property_id":)" +
                             std::to_string(world.portfolio.properties[3]) + R"(,"today":")" +
                             kToday + "\"}";
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Reply reply = world.handle(Endpoint::Lessees, body);
        bytes = reply.body.size();
        expectSuccess(state, reply);
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(getLesseesWithBalances)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One lessee's 24 payments.
void getPaymentsOfOneLessee(benchmark::State& state)
{
    auto& world = World::instance();
    // Lessee 2,345 is in the fifth property, started on 2024-12-22 and is paid up to 2026-12-22,
    // five days after kToday.
    const std::string body = R"({"action":"get_payments","lessee_id":)" +
                             std::to_string(world.portfolio.lessees[2'345]) + "}";
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Reply reply = world.handle(Endpoint::Payments, body);
        bytes = reply.body.size();
        expectSuccess(state, reply);
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(getPaymentsOfOneLessee)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The 10 properties with this month's takings and arrears over all 5,000 lessees.
void getPropertiesWithFigures(benchmark::State& state)
{
    auto& world = World::instance();
    // The first piece is made a std::string because two plain character pointers cannot be joined
    // with +.
    const std::string body =
        std::string(R"({"action":"get_properties","user_email":"bench@example.com","today":")") +
        kToday + "\"}";
    for (auto _ : state) {
        expectSuccess(state, world.handle(Endpoint::Properties, body));
    }
}
BENCHMARK(getPropertiesWithFigures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One payment at a time, each its own transaction (and, on SQLite, its own fsync).
void recordPaymentOneAtATime(benchmark::State& state)
{
    auto& world = World::instance();
    // Static because the library calls this function several times while it settles the number of
    // iterations. Starting again at 1 would send request ids that have already been used.
    static std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        char request[64];
        // The counter fills the last twelve digits, so n = 1 ends in 000000000001. The modulo
        // keeps it to twelve, and the text is 36 characters long, well within the buffer.
        std::snprintf(request, sizeof request, "7d9f0c1e-4b2a-4c3d-9e8f-%012lld",
                      static_cast<long long>(n % 1'000'000'000'000));
        // Successive payments go to different lessees, and nobody's turn comes again until all
        // 5,000 have had one.
        const auto lessee =
            world.portfolio.lessees[static_cast<std::size_t>(n) % world.portfolio.lessees.size()];
        const std::string body = R"({"action":"record_payment","lessee_id":)" +
                                 std::to_string(lessee) + R"(,"amount_minor":150000,"paid_on":")" +
                                 kToday + R"(","method":"Cash","request_id":")" + request +
                                 R"(","today":")" + kToday + "\"}";
        expectSuccess(state, world.handle(Endpoint::Payments, body));
    }
}
// Registered last: by default benchmarks run in this order, so the reads are timed before these
// payments are added.
BENCHMARK(recordPaymentOneAtATime)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Handled before the library sees the arguments and before World exists, so no temporary
    // database is made. The printed line gives the first and last lessee ids.
    if (argc == 5 && std::string(argv[1]) == "--seed") {
        const Portfolio p = seed(argv[2], argv[3], argv[4]);
        std::printf("lessees %lld %lld\n", static_cast<long long>(p.lessees.front()),
                    static_cast<long long>(p.lessees.back()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    World::instance(); // seeded before the first timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
