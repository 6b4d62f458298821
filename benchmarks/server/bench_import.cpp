// import_lessees of 10,000 rows into one property through the dispatcher (JSON in, checks, one
// transaction, JSON out; no sockets), each iteration on a fresh property.
//   cmake --build BUILD --target bench_server_import && BUILD/benchmarks/server/bench_server_import
//   DOMIVO_BENCH_DB=postgresql://... runs against that (empty or earlier-run) database instead of
//   a temporary SQLite file.
// Measured (15 cores, RelWithDebInfo): SQLite 92 ms per import, PostgreSQL 15 (a local cluster
// from server/tests/pg-cluster.sh) 201 ms; the budget is 2 s on SQLite.
#include "actions/dispatcher.h"
#include "security/passwords.h"
#include "security/tokens.h"
#include "store/store.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace {

using namespace domivo::server;
using Json = nlohmann::ordered_json;

constexpr int kRows = 10'000;

// Holds one user, one bearer token and one dispatcher for the whole run. The dispatcher is built
// from the store and the hasher members, so both have to outlive it.
struct World
{
    std::filesystem::path dir;
    std::unique_ptr<Store> store;
    Argon2idHasher hasher;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string authorization;
    std::string email;

    World()
    {
        initSodium();
        std::string url;
        // An unset variable and an empty one both lead to the temporary SQLite file.
        if (const char* given = std::getenv("DOMIVO_BENCH_DB"); given != nullptr && *given) {
            url = given;
        } else {
            // mkdtemp replaces the X characters in place, so this has to be a writable array and
            // not a pointer to a literal.
            char pattern[] = "/tmp/domivo-bench-import-XXXXXX";
            dir = mkdtemp(pattern);
            url = "sqlite:" + (dir / "import.db").string();
        }
        store = openStore(url)();
        // The process id sets this run's user apart from those that earlier runs left in a lasting
        // database.
        email = "import-" + std::to_string(getpid()) + "@example.com";
        const auto user =
            store->createUser(NewUser{email, email, "Bench", "unused", "2026-01-01 00:00:00"});
        const std::string token = newToken();
        // The store receives the token's digest; the token itself goes into the authorization
        // header sent with each request.
        store->insertToken(NewToken{tokenDigest(token), *user, 0, 4'000'000'000, 4'000'000'000});
        authorization = "Bearer " + token;
        Policy policy;
        // Every iteration adds a property for the same user, so the limit is raised well above the
        // iteration count.
        policy.maxPropertiesPerUser = 1'000'000;
        dispatcher = std::make_unique<Dispatcher>(*store, hasher, systemClock, policy);
    }
    // Tears down in dependency order: dispatcher, then store, then the directory with the database
    // file. With a given database dir stays empty and nothing is deleted.
    ~World()
    {
        dispatcher.reset();
        store.reset();
        if (!dir.empty()) {
            std::filesystem::remove_all(dir);
        }
    }

    std::int64_t newProperty(int n)
    {
        const Json body = {
            {"action", "add_property"},     {"user_email", email},
            {"property_type", "Apartment"}, {"property_name", "Block " + std::to_string(n)},
            {"renewal_period", "Monthly"},  {"renewal_amount", 1500},
            {"address", "12 Broad Street"}};
        const Reply r = dispatcher->handle(Endpoint::Properties, body.dump(), authorization);
        return Json::parse(r.body)["property"]["id"].get<std::int64_t>();
    }
};

std::string importBody(std::int64_t property, int iteration)
{
    Json rows = Json::array();
    for (int i = 0; i < kRows; ++i) {
        rows.push_back({{"row", i + 2},
                        {"name", "Tenant " + std::to_string(i)},
                        {"occupation", "Engineer"},
                        {"phone", "+234 800 " + std::to_string(1'000'000 + i)},
                        {"email", "tenant" + std::to_string(i) + "@example.com"},
                        {"unit_info", "Flat " + std::to_string(i)},
                        {"note", "Moved in from the old rent book"},
                        {"rent_due_date", "2026-01-05"},
                        {"renewal_date", "2027-01-05"}});
    }
    // 24 fixed characters, 12 digits and the terminator take 37 of the 40 bytes. Iteration 3 ends
    // in 000000000003, so each import in a run carries its own request id.
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", iteration);
    return Json{{"action", "import_lessees"},
                {"property_id", property},
                {"lessees", rows},
                {"request_id", id},
                {"on_duplicate", "skip"}}
        .dump();
}

void BM_ImportLessees10k(benchmark::State& state)
{
    World world;
    int iteration = 0;
    for (auto _ : state) {
        // Creating the property and building the large JSON body stay outside the measured time.
        state.PauseTiming();
        const std::string body = importBody(world.newProperty(iteration), iteration);
        ++iteration;
        state.ResumeTiming();
        const Reply reply = world.dispatcher->handle(Endpoint::Lessees, body, world.authorization);
        // Only 201 counts as an import. SkipWithError does not leave the loop by itself, hence the
        // break.
        if (reply.status != 201) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// The tables grow with each import, so a fixed count keeps runs comparable: 5 iterations of 10,000
// rows add 50,000 lessees.
BENCHMARK(BM_ImportLessees10k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
