// The CSV import's program side for 10,000 rows: read (decode, split), map the headers, check
// every row with 2,000 existing lessees to compare against. The budget is 1 s for all three.
#include "import/csv_import.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10'000;
constexpr int kExisting = 2'000;

// A lessee file as people keep them: day-first slash dates, grouped amounts, a quoted note with
// a line break now and then, names and units that never repeat.
QByteArray lesseeFile()
{
    QByteArray file = "Tenant name;Mobile;Flat;Occupation;Email;Move in;Lease end;Notes\r\n";
    for (int i = 0; i < kRows; ++i) {
        file += "Tenant " + QByteArray::number(i) + " Obi;+234 803 " +
                QByteArray::number(100000 + i) + ";Flat " + QByteArray::number(i) +
                ";Nurse;tenant" + QByteArray::number(i) + "@mail.ng;" +
                QByteArray::number(1 + i % 28) + "/0" + QByteArray::number(1 + i % 9) + "/2026;" +
                QByteArray::number(13 + i % 15) + "/12/2026;" +
                (i % 10 == 0 ? "\"pays late;\r\nask twice\"" : "quiet") + "\r\n";
    }
    return file;
}

QList<Lessee> existing()
{
    QList<Lessee> out;
    for (int i = 0; i < kExisting; ++i) {
        Lessee l;
        l.name = QStringLiteral("Someone %1").arg(i);
        l.phone = QStringLiteral("+234 700 %1").arg(i);
        l.unitInfo = QStringLiteral("Room %1").arg(i);
        out << l;
    }
    return out;
}

void BM_ReadMapCheck(benchmark::State& state)
{
    const QByteArray file = lesseeFile();
    const QList<Lessee> lessees = existing();
    int ready = 0;
    for (auto _ : state) {
        const csvimport::Table table = csvimport::read(file);
        csvimport::Options options;
        options.kind = csvimport::FileKind::Lessees;
        options.mapping = csvimport::mapHeaders(table.headers, options.kind);
        options.existingLessees = lessees;
        const csvimport::CheckResult result = csvimport::check(table, options);
        ready = result.readyCount();
        benchmark::DoNotOptimize(result);
    }
    if (ready != kRows)
        state.SkipWithError("not every row was ready");
    state.counters["rows"] = kRows;
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(BM_ReadMapCheck)->Unit(benchmark::kMillisecond);

void BM_ReadOnly(benchmark::State& state)
{
    const QByteArray file = lesseeFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(csvimport::read(file));
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
