// Home page: a "get_properties" reply of 10,000 properties, text to records (budget 50 ms).
// Detail page: 5,000 lessees converted, then statuses, counts and revenue (budget 20 ms).
#include "models/lessee.h"
#include "models/money.h"
#include "models/property.h"
#include "models/record_list.h"

#include <QDateTime>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Shared machines are noisy: the least of the repetitions is the figure closest to the code's
// own cost; the median is reported beside it.
double least(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Shaped like the companion server's replies: numeric ids, amounts as numbers, created_at as
// "YYYY-MM-DD HH:MM:SS".
std::string propertiesReply(int count)
{
    Json properties = Json::array();
    const char* types[] = {"House", "Apartment", "Vehicle"};
    const char* periods[] = {"Daily", "Monthly", "Quarterly", "Yearly"};
    for (int i = 0; i < count; ++i) {
        Json p;
        p["id"] = 1000 + i;
        p["user_email"] = "landlord@example.com";
        p["property_type"] = types[i % 3];
        p["property_name"] = "Property number " + std::to_string(i) + " on Main Street";
        p["renewal_period"] = periods[i % 4];
        p["renewal_amount"] = 1500.0 + i * 0.25;
        p["address"] = std::to_string(i) + " Main Street, Springfield, 12345";
        p["property_id"] = 1000 + i;
        p["created_at"] = "2025-01-31 14:05:00";
        properties.push_back(std::move(p));
    }
    Json reply;
    reply["success"] = true;
    reply["properties"] = std::move(properties);
    return reply.dump();
}

std::string lesseesReply(int count)
{
    Json lessees = Json::array();
    for (int i = 0; i < count; ++i) {
        const QDate renewal = QDate(2025, 1, 1).addDays(i % 400);
        Json l;
        l["id"] = i;
        l["property_id"] = 7;
        l["name"] = "Lessee " + std::to_string(i);
        l["occupation"] = i % 2 ? Json("Engineer") : Json();
        l["phone"] = "+234800000" + std::to_string(i);
        l["email"] = i % 3 ? Json("lessee" + std::to_string(i) + "@example.com") : Json();
        l["unit_info"] = "Flat " + std::to_string(i % 50);
        l["note"] = "";
        l["lessee_id"] = 5000 + i;
        l["rent_due_date"] = "2025-01-01";
        l["renewal_date"] = renewal.toString(Qt::ISODate).toStdString();
        l["created_at"] = "2025-01-01 09:00:00";
        lessees.push_back(std::move(l));
    }
    Json reply;
    reply["success"] = true;
    reply["lessees"] = std::move(lessees);
    return reply.dump();
}

void BM_PropertiesReplyToRecords(benchmark::State& state)
{
    const std::string text = propertiesReply(int(state.range(0)));
    for (auto _ : state) {
        const Json reply = Json::parse(text);
        auto list = propertiesFromList(reply["properties"]);
        if (!list || list->size() != state.range(0))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(list);
    }
    state.counters["reply_bytes"] = double(text.size());
}
BENCHMARK(BM_PropertiesReplyToRecords)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

// The two halves of the above, to see where the time goes.
void BM_PropertiesReplyParseOnly(benchmark::State& state)
{
    const std::string text = propertiesReply(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(BM_PropertiesReplyParseOnly)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

void BM_PropertiesConvertOnly(benchmark::State& state)
{
    const Json reply = Json::parse(propertiesReply(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(propertiesFromList(reply["properties"]));
}
BENCHMARK(BM_PropertiesConvertOnly)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

void BM_LesseesReplyToRecords(benchmark::State& state)
{
    const std::string text = lesseesReply(int(state.range(0)));
    for (auto _ : state) {
        const Json reply = Json::parse(text);
        auto list = lesseesFromList(reply["lessees"]);
        if (!list || list->size() != state.range(0))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_LesseesReplyToRecords)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

// The same two replies read straight into records, as the program reads them.
template <typename T> void BM_ReplyStreamedToRecords(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string text =
        std::is_same_v<T, Property> ? propertiesReply(count) : lesseesReply(count);
    for (auto _ : state) {
        auto reading = readListReply<T>(text);
        if (!reading.records || reading.records->size() != count)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(reading);
    }
    state.counters["reply_bytes"] = double(text.size());
}
BENCHMARK(BM_ReplyStreamedToRecords<Property>)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);
BENCHMARK(BM_ReplyStreamedToRecords<Lessee>)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

// What the detail page does with its list: each lessee's status (the clock read per call, as
// getRentStatus() does), the due-soon and overdue counts, and the formatted expected revenue.
void BM_LesseeStatusesAndCounts(benchmark::State& state)
{
    const auto lessees = lesseesFromList(Json::parse(lesseesReply(int(state.range(0))))["lessees"]);
    if (!lessees) {
        state.SkipWithError("conversion failed");
        return;
    }
    const double renewalAmount = 1500.5;
    for (auto _ : state) {
        int nearDue = 0;
        int due = 0;
        qint64 daysTotal = 0;
        for (const Lessee& l : *lessees) {
            const QString status = l.getRentStatus();
            daysTotal += l.getRenewalStatus();
            if (status == QLatin1String(rentstatus::nearDue))
                ++nearDue;
            else if (status == QLatin1String(rentstatus::due))
                ++due;
        }
        const QString revenue =
            money::formatTwoDecimals(renewalAmount * double(lessees->size()), u"NGN"_qs);
        benchmark::DoNotOptimize(nearDue);
        benchmark::DoNotOptimize(due);
        benchmark::DoNotOptimize(daysTotal);
        benchmark::DoNotOptimize(revenue);
    }
}
BENCHMARK(BM_LesseeStatusesAndCounts)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

// The same with one clock reading for the whole list, as a page drawing a list can do; `now` in
// UTC so that no call goes back to the zone rules.
void BM_LesseeStatusesPinnedNow(benchmark::State& state)
{
    const auto lessees = lesseesFromList(Json::parse(lesseesReply(int(state.range(0))))["lessees"]);
    if (!lessees) {
        state.SkipWithError("conversion failed");
        return;
    }
    for (auto _ : state) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int nearDue = 0;
        int due = 0;
        for (const Lessee& l : *lessees) {
            const qint64 days = l.getRenewalStatus(now);
            due += days <= 0;
            nearDue += days > 0 && days <= 7;
        }
        benchmark::DoNotOptimize(nearDue);
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(BM_LesseeStatusesPinnedNow)
    ->Arg(5'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("least", least);

void BM_FormatAmounts(benchmark::State& state)
{
    double amount = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(money::formatCardAmount(amount, u"USD"_qs));
        benchmark::DoNotOptimize(money::formatTwoDecimals(amount, u"USD"_qs));
        amount += 0.01;
    }
}
BENCHMARK(BM_FormatAmounts);

} // namespace

BENCHMARK_MAIN();
