// The home page's CSV export of 40 properties with 25 lessees each, against the real server on
// loopback: the fetch (1 + 40 requests, a few at a time) and the atomic write.
#include "app_context.h"
#include "export/csv_export.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

constexpr int kProperties = 40;
constexpr int kLesseesEach = 25;

// Seeds the server once, then signs a program context in to it. Members are destroyed in reverse
// order, so the exporter goes before the context whose services it points to, and the context
// before the server it talks to.
struct Fixture
{
    ServerProcess server;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<CsvExport> exporter;
    QTemporaryDir dir;
    QString error;

    Fixture()
    {
        error = server.start();
        if (!error.isEmpty())
            return;
        const QString email = QStringLiteral("bench@example.com");
        const QString password = QStringLiteral("bench pass");
        server.signUp(email, password, QStringLiteral("Bench"));
        const QString token = server.logIn(email, password);
        // The comma in each name, as in "Block 0, Quay", makes the export deal with a separator
        // inside a field. Amounts run from 1500.5 to 1539.5.
        for (int p = 0; p < kProperties; ++p)
            (void)server.call(QStringLiteral("properties.php"),
                              Json{{"action", "add_property"},
                                   {"user_email", email.toStdString()},
                                   {"property_type", "Apartment"},
                                   {"property_name", "Block " + std::to_string(p) + ", Quay"},
                                   {"renewal_period", "Monthly"},
                                   {"renewal_amount", 1500.5 + p},
                                   {"address", "1 Quay, Lagos"}},
                              token);
        // The add replies were dropped, so the ids that the lessees need are read back here.
        const Json listed = server.call(
            QStringLiteral("properties.php"),
            Json{{"action", "get_properties"}, {"user_email", email.toStdString()}}, token);
        // One request per lessee: 40 x 25 = 1000 in all, which is why the seeding is kept out of
        // the timed loop.
        for (const Json& p : listed["properties"])
            for (int l = 0; l < kLesseesEach; ++l)
                (void)server.call(QStringLiteral("lessees.php"),
                                  Json{{"action", "add_lessee"},
                                       {"property_id", p["id"]},
                                       {"name", "Zoë Tenant " + std::to_string(l)},
                                       {"occupation", "Nurse"},
                                       {"phone", "+234 803 555 0100"},
                                       {"email", "tenant@example.com"},
                                       {"unit_info", "Flat " + std::to_string(l)},
                                       {"note", ""},
                                       {"rent_due_date", "2027-01-01"},
                                       {"renewal_date", "2027-06-01"}},
                                  token);
        AppSettings settings;
        // Has to be set before the context is built from these settings.
        settings.serverRoot = server.root();
        context = std::make_unique<AppContext>(settings, AppContext::Platform::real());
        std::optional<LoginResult> result;
        QObject waiter;
        // The seeding used a token of its own; this login signs in the context's auth service,
        // which the exporter is given below.
        context->auth()->login(email, password, &waiter, [&](const LoginResult& r) { result = r; });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 30'000);
        exporter = std::make_unique<CsvExport>(CsvExport::Services{
            context->api(), context->auth(), context->messageBar(), context->clock()});
    }
};

std::unique_ptr<Fixture> g_fixture;

// The library may call this several times, for each Arg and while it settles the iteration count.
// Building the fixture on first use lets all these calls share one seeded server.
void BM_ExportWholeBook(benchmark::State& state)
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    Fixture& f = *g_fixture;
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    // The exporter is shared between runs, so the limit (1 or 4 here) is set again on each call.
    f.exporter->loader().setMaxInFlight(int(state.range(0)));
    const QString path = f.dir.filePath(QStringLiteral("book.csv"));
    bool ok = true;
    for (auto _ : state) {
        // Connected before the export starts, so that a finished signal sent early is still
        // caught.
        QSignalSpy finished(f.exporter.get(), &CsvExport::finished);
        f.exporter->exportTo(QUrl::fromLocalFile(path));
        (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60'000);
        // A time-out leaves the spy empty, so that is checked before first() is used. One failed
        // export keeps ok false for the rest of the run.
        ok = ok && !finished.isEmpty() && finished.first().first().toBool();
    }
    if (!ok)
        state.SkipWithError("an export failed");
    state.counters["requests"] = f.exporter->loader().requestsSent();
    // Each iteration writes to the same path, so this is the size of the last file.
    state.counters["bytes"] = double(QFileInfo(path).size());
}
// Wall time is measured because much of an export is spent waiting for another process, which this
// thread's CPU time would miss.
BENCHMARK(BM_ExportWholeBook)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Destroys the Qt objects and stops the server while app still exists; left to static
    // destruction, they would outlive it.
    g_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
