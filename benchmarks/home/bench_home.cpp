// The home page over 10,000 properties: the reply turned into the list, and one search keystroke.
#include "app_context.h"
#include "pages/properties/home_page.h"
#include "scripted_http_server.h"

#include <QGuiApplication>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// Writes the JSON as text, with a comma before each record but the first, so a count of zero still
// gives a valid empty array.
QByteArray replyOf(int count)
{
    QByteArray body = R"({"success":true,"properties":[)";
    const char* types[] = {"House", "Apartment", "Vehicle"};
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        // The first arg() fills every %1, so the id, name, address and property_id agree. Amounts
        // use the default six significant digits: the largest at 10,000 records, 15998.5, just
        // fits without rounding.
        body += QStringLiteral(R"({"id":%1,"user_email":"bench@example.com","property_type":"%2",)"
                               R"("property_name":"Property number %1 on Elm Street",)"
                               R"("renewal_period":"Monthly","renewal_amount":%3,)"
                               R"("address":"%1 Long Road, Springfield, Flat %4","property_id":%1,)"
                               R"("created_at":"2025-01-31 14:05:00"})")
                    .arg(i)
                    .arg(QLatin1String(types[i % 3]))
                    .arg(1000 + i * 1.5)
                    .arg(i % 97)
                    .toUtf8();
    }
    return body + "]}";
}

// The reply is scripted before the page starts loading, and the constructor returns once loading
// ends or a minute has passed. The page is declared last and so destroyed first, before its
// context and the server.
struct Fixture
{
    ScriptedHttpServer server;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<HomePageState> page;

    explicit Fixture(int count)
    {
        server.answerWith({200, "application/json", replyOf(count)});
        AppSettings settings;
        settings.serverRoot = server.root();
        context = std::make_unique<AppContext>(settings, AppContext::Platform::real());
        page = std::make_unique<HomePageState>();
        page->attach(*context);
        page->start();
        (void)QTest::qWaitFor([&] { return !page->isLoading(); }, 60'000);
    }
};

// Made once, torn down before the application object goes.
std::unique_ptr<Fixture> g_fixture;
Fixture& fixture10k()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>(10'000);
    return *g_fixture;
}

void BM_SearchKeystroke(benchmark::State& state)
{
    Fixture& fixture = fixture10k();
    // Alternate two texts so every iteration really filters anew.
    const QString queries[] = {QStringLiteral("number 12"), QStringLiteral("number 1")};
    int i = 0;
    for (auto _ : state)
        fixture.page->_filterProperties(queries[i++ % 2]);
    // Read once after the loop, so it belongs to the last text: an odd number of iterations ends
    // on "number 12", which occurs in 111 of the names, an even one on "number 1", which occurs in
    // 1,111.
    state.counters["shown"] = fixture.page->properties()->count();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_SearchKeystrokeBroad(benchmark::State& state)
{
    Fixture& fixture = fixture10k();
    // The second text extends the first by a letter, so the loop alternates between narrowing the
    // search and widening it again.
    const QString queries[] = {QStringLiteral("h"), QStringLiteral("ho")};
    int i = 0;
    for (auto _ : state)
        fixture.page->_filterProperties(queries[i++ % 2]);
}
BENCHMARK(BM_SearchKeystrokeBroad)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the application object, which picks its platform plugin while it is
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    return 0;
}
