// The server's list replies: property and lessee rows written into one reply string, as
// get_properties and get_lessees write them (the database is left out).
//   cmake --build BUILD --target bench_server_rows && BUILD/benchmarks/server/bench_server_rows
#include "actions/json_writer.h"
#include "actions/rows.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace domivo::server;

// Holds the text of one row, built before timing starts, so that the measured loop doesn't pay for
// concatenating it.
struct PropertyRow
{
    std::string name;
    std::string address;
};

void propertyList(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const char* types[] = {"House", "Apartment", "Vehicle"};
    const char* periods[] = {"Daily", "Monthly", "Quarterly", "Yearly"};
    std::vector<PropertyRow> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({"Property number " + std::to_string(i),
                        std::to_string(i) + " Broad Street, Lagos Island, Lagos 101231"});
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh string for each reply: its growth from 1024 bytes to the full size is part of
        // the time measured.
        std::string body;
        body.reserve(1024);
        JsonWriter w(body);
        w.beginObject();
        w.member("success", true);
        w.key("properties");
        w.beginArray();
        for (int i = 0; i < count; ++i) {
            // Type and period cycle at different lengths, so neighbouring rows differ: i = 5 gives
            // id 1005, "Vehicle" (5 % 3 = 2), "Monthly" (5 % 4 = 1) and 625.5.
            writeProperty(w,
                          PropertyView{1000 + i, types[i % 3], rows[i].name, periods[i % 4],
                                       i * 125 + 0.5, rows[i].address, "2026-01-31 14:05:00"},
                          "bench@example.com");
        }
        w.endArray();
        w.endObject();
        bytes = body.size();
        // Keeps the optimizer from treating the reply as unused.
        benchmark::DoNotOptimize(body.data());
    }
    // Each iteration writes the same reply, so the last size times the iteration count is the
    // total.
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(propertyList)->Arg(50)->Arg(10000);

// Lessees with a note of the given length; one line break in every 80 characters, so the escaping
// path is taken too.
void lesseeList(benchmark::State& state)
{
    const auto noteLength = static_cast<std::size_t>(state.range(0));
    std::string note;
    while (note.size() < noteLength) {
        // The character's index decides it: a break at 79, 159 and so on, so 200 characters hold
        // two breaks and length 0 leaves the note empty.
        note += note.size() % 80 == 79 ? '\n' : static_cast<char>('a' + note.size() % 26);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string body;
        body.reserve(1024);
        JsonWriter w(body);
        w.beginObject();
        w.member("success", true);
        w.key("lessees");
        w.beginArray();
        // The row count is fixed at 50, so that only the note length differs between the runs.
        for (int i = 0; i < 50; ++i) {
            writeLessee(w, LesseeView{2000 + i, 1000, "Tenant name", "Teacher", "+234 555 0100",
                                      "tenant@example.com", "Unit 4", note, "2026-03-01",
                                      "2027-03-01", "2026-01-31 14:05:00"});
        }
        w.endArray();
        w.endObject();
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(lesseeList)->Arg(0)->Arg(200)->Arg(2000);

} // namespace

BENCHMARK_MAIN();
