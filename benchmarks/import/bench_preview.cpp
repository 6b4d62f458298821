// The CSV import's preview of a 10,000-row lessee file, on a signed-in program against the real
// server, in the real QML view: the table scrolled from top to bottom as a wheel or a flick moves
// it, every frame timed; one cell's data as a delegate asks for it; one re-check after a column's
// field changed. Run with QT_QUICK_BACKEND=software (the default here), the renderer of a machine
// without a graphics card.
#include "app_harness.h"
#include "import/import_preview_model.h"
#include "import/import_preview_page.h"
#include "pages/routes.h"
#include "rent_book_seed.h"
#include "server_process.h"
#include "services/navigator.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10'000;

// The landlord's lessees already on the server: the file's rows that name them are duplicates.
const QStringList kExisting = {QStringLiteral("Ada Obi"), QStringLiteral("Bola Ade"),
                               QStringLiteral("Chen Li"), QStringLiteral("Dara Quinn"),
                               QStringLiteral("Emeka Eze")};

// A lessee file as a spreadsheet leaves it: our export's columns plus a note, a few long quoted
// notes, and about one row in 140 with a problem (a date that does not exist, a missing phone, a
// repeat of an earlier row) or naming a lessee the server already has.
QByteArray lesseeFile()
{
    QByteArray csv = "Lessee,Occupation,Phone,E-mail,Unit,Rent start date,Renewal date,Days left,"
                     "Status,Note\r\n";
    const char* occupations[] = {"Nurse", "Teacher", "", "Engineer", "Trader", ""};
    for (int i = 0; i < kRows; ++i) {
        QString name = QStringLiteral("Tenant number %1").arg(i);
        QString phone = QStringLiteral("+234 803 555 %1").arg(1000 + i);
        QString unit = QStringLiteral("Flat %1").arg(i % 211 + 1);
        QString renewal = QDate(2026, 3, 10).addDays(i % 730).toString(Qt::ISODate);
        QString note;
        if (i % 7 == 0)
            note = QStringLiteral("\"Pays by transfer, usually late in the month; ask about "
                                  "the second parking space before renewal\"");
        if (i % 397 == 11) {
            renewal = QStringLiteral("31/02/2027");
        } else if (i % 419 == 23) {
            phone.clear();
        } else if (i % 503 == 37) {
            // The same lessee as ten rows above: a repeat within the file.
            name = QStringLiteral("Tenant number %1").arg(i - 10);
            phone = QStringLiteral("+234 803 555 %1").arg(1000 + i - 10);
        } else if (i % 1999 == 5) {
            name = kExisting[(i / 1999) % kExisting.size()];
            phone = QStringLiteral("555");
            unit = QStringLiteral("Flat");
        }
        csv += QStringLiteral("%1,%2,%3,t%4@example.com,%5,2026-01-05,%6,%7,Active,%8\r\n")
                   .arg(name, QLatin1String(occupations[i % 6]), phone)
                   .arg(i)
                   .arg(unit, renewal)
                   .arg(i % 365)
                   .arg(note)
                   .toUtf8();
    }
    return csv;
}

QQuickItem* findNamed(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findNamed(child, name))
            return found;
    return nullptr;
}

struct Fixture
{
    ServerProcess server;
    QTemporaryDir dir;
    std::unique_ptr<AppHarness> harness;
    ImportPreviewState* state = nullptr;
    QQuickItem* table = nullptr;
    QString error;

    Fixture()
    {
        if (QString e = server.start(); !e.isEmpty()) {
            error = e;
            return;
        }
        QList<SeededBook::Lease> leases;
        for (const QString& name : kExisting)
            leases.append({QStringLiteral("Harbour View"), name, QDate(2026, 9, 1)});
        const SeededBook book = seedRentBook(server, QStringLiteral("bench@example.com"), leases);
        if (!book.error.isEmpty()) {
            error = book.error;
            return;
        }
        const QString path = dir.filePath(QStringLiteral("tenants.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(lesseeFile()) < 0) {
            error = QStringLiteral("cannot write the file");
            return;
        }
        file.close();

        harness = std::make_unique<AppHarness>(AppHarness::Options{server.root()});
        if (!harness->signInToHome(book.email, book.password)) {
            error = QStringLiteral("no sign-in");
            return;
        }
        Property property;
        property.id = book.propertyIds.value(QStringLiteral("Harbour View"));
        property.propertyName = QStringLiteral("Harbour View");
        routes::openImportPreview(*harness->app().navigator(), QUrl::fromLocalFile(path), property,
                                  harness->window(), {});
        QQuickItem* page = harness->waitFor(QStringLiteral("importPreviewPage"));
        state = page ? page->findChild<ImportPreviewState*>() : nullptr;
        if (!state) {
            error = QStringLiteral("no preview");
            return;
        }
        (void)QTest::qWaitFor([&] { return state->isReady() && !state->isWorking(); }, 60'000);
        table = findNamed(page, QStringLiteral("importTable"));
        if (!state->isReady() || !table || state->rows()->rowCount() != kRows)
            error = QStringLiteral("the preview did not show the file");
        else
            std::fprintf(stderr, "preview: %s (window %dx%d, table %gx%g, %s renderer)\n",
                         qPrintable(state->summary()), harness->window()->width(),
                         harness->window()->height(), table->width(), table->height(),
                         QQuickWindow::sceneGraphBackend().isEmpty()
                             ? "default"
                             : qPrintable(QQuickWindow::sceneGraphBackend()));
    }

    // Where a frame's time goes, summed over the frames since the last reset: events and polish
    // (where the table makes, recycles and fills its cells), sync, render, and the flush to the
    // window. Milliseconds.
    struct Phases
    {
        double polish = 0, sync = 0, render = 0, flush = 0;
    } phases;

    // One frame: the change, then everything up to the end of the frame that shows it.
    // Milliseconds.
    double frame(const std::function<void()>& change)
    {
        QQuickWindow* window = harness->window();
        QEventLoop loop;
        QElapsedTimer timer;
        qint64 synced = 0, rendering = 0, rendered = 0;
        const QList<QMetaObject::Connection> connections = {
            QObject::connect(
                window, &QQuickWindow::beforeSynchronizing, &loop,
                [&] { synced = timer.nsecsElapsed(); }, Qt::DirectConnection),
            QObject::connect(
                window, &QQuickWindow::beforeRendering, &loop,
                [&] { rendering = timer.nsecsElapsed(); }, Qt::DirectConnection),
            QObject::connect(
                window, &QQuickWindow::afterRendering, &loop,
                [&] { rendered = timer.nsecsElapsed(); }, Qt::DirectConnection),
            QObject::connect(window, &QQuickWindow::afterFrameEnd, &loop, &QEventLoop::quit,
                             Qt::DirectConnection)};
        QTimer::singleShot(5'000, &loop, &QEventLoop::quit); // no frame: counted as 5 s
        timer.start();
        change();
        window->update(); // a frame even where the change drew nothing new (the end reached)
        loop.exec();
        const qint64 end = timer.nsecsElapsed();
        for (const auto& c : connections)
            QObject::disconnect(c);
        if (synced && rendering >= synced && rendered >= rendering) {
            phases.polish += double(synced) / 1e6;
            phases.sync += double(rendering - synced) / 1e6;
            phases.render += double(rendered - rendering) / 1e6;
            phases.flush += double(end - rendered) / 1e6;
        }
        return double(end) / 1e6;
    }

    [[nodiscard]] double bottom() const
    {
        return table->property("contentHeight").toDouble() - table->height() +
               table->property("originY").toDouble();
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at =
        size_t(std::clamp(p * double(sorted.size() - 1) + 0.5, 0.0, double(sorted.size() - 1)));
    return sorted[at];
}

// The whole table, top to bottom, `state.range(0)` pixels a frame: 60 as a wheel or a slow flick
// moves it, 600 (more than the table's height: every cell made anew each frame) as a fast flick;
// in a window of `range(1)` by `range(2)`: the program's first size, and a full-HD screen's.
void BM_ScrollFrames(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const double step = double(state.range(0));
    QQuickWindow* window = f.harness->window();
    if (window->width() != state.range(1) || window->height() != state.range(2)) {
        window->resize(int(state.range(1)), int(state.range(2)));
        for (int i = 0; i < 5; ++i)
            (void)f.frame([] {});
    }
    state.counters["table_height"] = f.table->height();
    f.phases = {};
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        (void)f.frame([&] { f.table->setProperty("contentY", f.table->property("originY")); });
        state.ResumeTiming();
        const double end = f.bottom();
        for (double y = f.table->property("originY").toDouble(); y < end;) {
            y = std::min(y + step, end);
            frames.push_back(f.frame([&] { f.table->setProperty("contentY", y); }));
        }
    }
    std::sort(frames.begin(), frames.end());
    const auto over = [&frames](double ms) {
        return double(frames.end() - std::upper_bound(frames.begin(), frames.end(), ms));
    };
    state.counters["frames"] = double(frames.size());
    state.counters["median_ms"] = percentile(frames, 0.5);
    state.counters["p95_ms"] = percentile(frames, 0.95);
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["worst_ms"] = frames.empty() ? 0 : frames.back();
    state.counters["over_16.7ms"] = over(1000.0 / 60);
    state.counters["over_33ms"] = over(1000.0 / 30);
    const double n = std::max<double>(1, double(frames.size()));
    state.counters["mean_polish_ms"] = f.phases.polish / n;
    state.counters["mean_sync_ms"] = f.phases.sync / n;
    state.counters["mean_render_ms"] = f.phases.render / n;
    state.counters["mean_flush_ms"] = f.phases.flush / n;
}
BENCHMARK(BM_ScrollFrames)
    ->Args({60, 1100, 760})
    ->Args({600, 1100, 760})
    ->Args({60, 1920, 1080})
    ->Args({600, 1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One cell as its delegate reads it: the text, the row's state and whether it leads, from cells
// spread over the file (the status column included).
void BM_CellData(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const ImportPreviewModel* model = f.state->rows();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    int i = 0;
    for (auto _ : state) {
        const QModelIndex index = model->index(int((qint64(i) * 7919) % rows), i % columns);
        benchmark::DoNotOptimize(model->data(index, Qt::DisplayRole));
        benchmark::DoNotOptimize(model->data(index, ImportPreviewModel::StateRole));
        benchmark::DoNotOptimize(model->data(index, ImportPreviewModel::LeadingRole));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CellData)->Unit(benchmark::kNanosecond);

// The mapping fixed, as in the walk from the preview to the import: the phone column, left on
// Ignore, set to Phone; every row checked again on the worker thread and the table marked anew,
// until the page has the result. Then the frame that shows it.
void BM_RecheckOnMappingChange(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.error.isEmpty()) {
        state.SkipWithError(qPrintable(f.error));
        return;
    }
    const int column = int(f.state->columns().indexOf(QStringLiteral("Phone")));
    const int phone = int(f.state->fieldChoices().indexOf(QStringLiteral("Phone")));
    const int ignore = int(f.state->fieldChoices().indexOf(QStringLiteral("Ignore")));
    if (column < 0 || phone < 0 || ignore < 0) {
        state.SkipWithError("no Phone column or Ignore choice");
        return;
    }
    // The field set, waited for until the page has the check's result, before any frame drew it.
    const auto choose = [&f, column](int choice) {
        QEventLoop loop;
        bool done = false;
        const auto applied = QObject::connect(f.state, &ImportPreviewState::checked, &loop, [&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        f.state->setColumnField(column, choice);
        loop.exec();
        QObject::disconnect(applied);
        return done;
    };
    std::vector<double> frames;
    for (auto _ : state) {
        state.PauseTiming();
        const bool unmapped = choose(ignore);
        (void)f.frame([] {});
        state.ResumeTiming();
        if (!unmapped || !choose(phone)) {
            state.SkipWithError("no re-check");
            return;
        }
        state.PauseTiming();
        frames.push_back(f.frame([] {}));
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["next_frame_ms"] = percentile(frames, 0.5);
    state.counters["problems"] = f.state->problemCount();
    state.counters["duplicates"] = f.state->duplicateCount();
}
BENCHMARK(BM_RecheckOnMappingChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The renderer the program picks on a machine without a graphics card; another can be chosen.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // A frame is asked for at once, not after the platform's idle wait, so a frame's time is its
    // work alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    return 0;
}
