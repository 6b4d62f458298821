// A property's page over 5,000 lessees: the reply turned into the list, one redraw (every status,
// the four figures and the renewal chart), the chart's data alone, and one search keystroke.
#include "app_context.h"
#include "fakes.h"
#include "pages/properties/property_detail_page.h"
#include "pages/properties/renewal_timeline.h"
#include "scripted_http_server.h"

#include <QGuiApplication>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

QByteArray replyOf(int count)
{
    QByteArray body = R"({"success":true,"lessees":[)";
    const char* occupations[] = {"null", R"("Nurse")", R"("Teacher")"};
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        // Renewals spread over two years around the pinned day, so every status occurs.
        const QDate renewal = QDate(2026, 3, 10).addDays(i % 730);
        body += QStringLiteral(R"({"lessee_id":%1,"property_id":"7","name":"Tenant number %1",)"
                               R"("occupation":%2,"phone":"+1 555 %3","email":"t%1@example.com",)"
                               R"("unit_info":"Flat %4","note":"","rent_due_date":"2026-01-05",)"
                               R"("renewal_date":"%5","created_at":"2026-01-05 09:00:00"})")
                    .arg(i)
                    .arg(QLatin1String(occupations[i % 3]))
                    .arg(1000 + i)
                    .arg(i % 211)
                    .arg(renewal.toString(Qt::ISODate))
                    .toUtf8();
    }
    return body + "]}";
}

struct Fixture
{
    ScriptedHttpServer server;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<PropertyDetailPageState> page;

    explicit Fixture(int count)
    {
        server.answerWith({200, "application/json", replyOf(count)});
        AppSettings settings;
        settings.serverRoot = server.root();
        AppContext::Platform platform;
        platform.clock = std::make_unique<FixedClock>(QDateTime(QDate(2027, 3, 10), QTime(10, 0)));
        context = std::make_unique<AppContext>(settings, std::move(platform));
        page = std::make_unique<PropertyDetailPageState>();
        page->attach(*context);
        Property p;
        p.id = QStringLiteral("7");
        p.renewalPeriod = QStringLiteral("Monthly");
        p.renewalAmount = 1500;
        page->setPropertyRecord(p);
        page->start();
        (void)QTest::qWaitFor([&] { return !page->isLoading(); }, 60'000);
    }

    void reload()
    {
        page->_loadLessees();
        (void)QTest::qWaitFor([&] { return !page->isRefreshing(); }, 60'000);
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture& fixture5k()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>(5000);
    return *g_fixture;
}

// The whole load: request over loopback, reply bytes, JSON, records, search texts, statuses,
// figures and the model. An upper bound for "reply to model".
void BM_LoadFiveThousand(benchmark::State& state)
{
    Fixture& fixture = fixture5k();
    for (auto _ : state)
        fixture.reload();
    state.counters["lessees"] = fixture.page->totalLessees();
}
BENCHMARK(BM_LoadFiveThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

// One redraw: every status and the four figures from one `now`, and the shown rows.
void BM_RedrawFiguresAndStatuses(benchmark::State& state)
{
    Fixture& fixture = fixture5k();
    for (auto _ : state)
        fixture.page->_onSearchChanged(QString());
    state.counters["overdue"] = fixture.page->overdueCount();
    state.counters["dueSoon"] = fixture.page->dueSoonCount();
}
BENCHMARK(BM_RedrawFiguresAndStatuses)->Unit(benchmark::kMicrosecond);

// The renewal chart's data: every lessee's status and month from one `now`. Target: 5 ms.
void BM_TimelineFiveThousand(benchmark::State& state)
{
    Fixture& fixture = fixture5k();
    const QDateTime now = fixture.context->clock()->now();
    int later = 0;
    for (auto _ : state) {
        const auto timeline = renewaltimeline::compute(fixture.page->allLessees(), now);
        later = timeline.later;
        benchmark::DoNotOptimize(timeline.bars.data());
    }
    state.counters["later"] = later;
    state.counters["lessees"] = fixture.page->totalLessees();
}
BENCHMARK(BM_TimelineFiveThousand)->Unit(benchmark::kMicrosecond);

void BM_SearchKeystroke(benchmark::State& state)
{
    Fixture& fixture = fixture5k();
    const QString queries[] = {QStringLiteral("number 12"), QStringLiteral("number 1")};
    int i = 0;
    for (auto _ : state)
        fixture.page->_onSearchChanged(queries[i++ % 2]);
    state.counters["shown"] = fixture.page->lessees()->count();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    return 0;
}
