// The ledger's rules per lessee: balances as a "get_lessees" reply computes them for a whole
// portfolio, one lessee far behind, and the record-payment preview per keystroke.
#include "ledger/ledger.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace std::chrono;

struct Lessee
{
    ledger::Date renewal;
    ledger::Minor credit = 0;
    ledger::Minor periodAmount = 0;
    ledger::Period period = ledger::Period::Monthly;
    unsigned anchor = 1;
};

const ledger::Date kToday{year{2026}, December, day{16}};

// Renewal dates spread over the last twenty years (and a little ahead), every period, every
// anchor day: the distance must not matter.
std::vector<Lessee> portfolio(int count)
{
    const ledger::Period periods[] = {ledger::Period::Daily, ledger::Period::Monthly,
                                      ledger::Period::Quarterly, ledger::Period::Yearly};
    std::vector<Lessee> lessees;
    lessees.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const ledger::Date renewal{sys_days{kToday} - days{(i * 7919) % 7400 - 60}};
        lessees.push_back(
            {renewal, (i % 5) * 1000, 150000 + i, periods[i % 4], ledger::anchorDayOf(renewal)});
    }
    return lessees;
}

void BM_PortfolioBalances(benchmark::State& state)
{
    const auto lessees = portfolio(int(state.range(0)));
    for (auto _ : state) {
        ledger::Minor total = 0;
        for (const auto& l : lessees)
            total +=
                ledger::balanceOn(kToday, l.renewal, l.credit, l.periodAmount, l.period, l.anchor)
                    .arrears;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PortfolioBalances)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_DailyTwentyYearsBehind(benchmark::State& state)
{
    const ledger::Date renewal{year{2006}, December, day{16}};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ledger::balanceOn(kToday, renewal, 0, 1000, ledger::Period::Daily, 16));
}
BENCHMARK(BM_DailyTwentyYearsBehind);

// The dialog's preview: the typed text read, then the payment applied.
void BM_PaymentPreview(benchmark::State& state)
{
    const ledger::Date renewal{year{2028}, January, day{31}};
    for (auto _ : state) {
        const auto amount = ledger::minorFromText("3000.50");
        benchmark::DoNotOptimize(
            ledger::applyPayment(renewal, 50000, *amount, 300000, ledger::Period::Monthly, 31));
    }
}
BENCHMARK(BM_PaymentPreview);

} // namespace

BENCHMARK_MAIN();
