// The rent ledger's screens: a lessee's payments page over 1,000 payments (the load from request
// to model, and the reply alone turned into rows with every text drawn once), and the Record
// payment dialog's preview on one keystroke.
#include "app_context.h"
#include "fakes.h"
#include "models/payment.h"
#include "pages/payments/payment_list_model.h"
#include "pages/payments/payments_page.h"
#include "pages/payments/record_payment.h"
#include "scripted_http_server.h"
#include "services/navigator.h"

#include <QGuiApplication>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// The FixedClock takes this moment, so anything worked out from today comes out the same in every
// run. It falls nine days after the lessee's renewal date below.
const QDateTime kNow(QDate(2027, 3, 10), QTime(10, 0));

// A count of 0 still gives valid JSON with an empty list.
QByteArray replyOf(int count)
{
    QByteArray body = R"({"success":true,"payments":[)";
    // Starting on the first of a month means addMonths never has to shorten a date. Payment 1
    // covers 2000-01-01 to 2000-02-01 and payment 1,000 covers 2083-04-01 to 2083-05-01.
    QDate renewal(2000, 1, 1);
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        const QDate after = renewal.addMonths(1);
        // Chained arg() calls fill the lowest-numbered marker left, so their order must follow %1
        // to %6, and %1 and %2 are each filled in two places. For i = 0 this gives id 1, receipt
        // R-2026-000001 and a voided payment; one in 50 is voided, 20 of 1,000.
        body +=
            QStringLiteral(
                R"({"id":%1,"lessee_id":12,"property_id":7,"amount_minor":150000,)"
                R"("currency":"NGN","paid_on":"%2","method":"Bank transfer",)"
                R"("reference":"TRF-%1","note":"","receipt_number":"R-2026-%3",)"
                R"("renewal_before":"%2","renewal_after":"%4","credit_before":0,)"
                R"("credit_after":0,"voided":%5,"void_reason":"%6",)"
                R"("created_at":"2026-01-05 09:00:00","lessee_name":"Ada Obi",)"
                R"("unit_info":"Flat 2","property_name":"Oak Villa","property_address":"1 Main St"})")
                .arg(i + 1)
                .arg(renewal.toString(Qt::ISODate))
                .arg(i + 1, 6, 10, QLatin1Char('0'))
                .arg(after.toString(Qt::ISODate))
                .arg(i % 50 == 0 ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(i % 50 == 0 ? QStringLiteral("Cheque bounced") : QString())
                .toUtf8();
        renewal = after;
    }
    return body + "]}";
}

Property property()
{
    // The id matches the property_id in replyOf. The rent is in whole units here, 1500, and in
    // hundredths in the reply, 150000.
    Property p;
    p.id = QStringLiteral("7");
    p.propertyName = QStringLiteral("Oak Villa");
    p.renewalPeriod = QStringLiteral("Monthly");
    p.renewalAmount = 1500;
    return p;
}

// The figures agree with one unpaid month: rent of 150000 less the credit of 50000 leaves arrears
// of 100000.
Lessee lessee()
{
    Lessee l;
    l.lesseeId = 12;
    l.name = QStringLiteral("Ada Obi");
    l.renewalDate = QDateTime(QDate(2027, 3, 1), QTime(0, 0));
    l.creditMinor = 50000;
    l.arrearsMinor = 100000;
    return l;
}

// Members are destroyed in reverse order, so the page goes before the context it is attached to,
// and the server goes last.
struct Fixture
{
    ScriptedHttpServer server;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<PaymentsPageState> page;

    Fixture()
    {
        server.answerWith({200, "application/json", replyOf(1000)});
        AppSettings settings;
        settings.serverRoot = server.root();
        AppContext::Platform platform;
        platform.clock = std::make_unique<FixedClock>(kNow);
        context = std::make_unique<AppContext>(settings, std::move(platform));
        context->navigator()->push(QStringLiteral("PaymentsPage"));
        page = std::make_unique<PaymentsPageState>();
        page->attach(*context);
        page->setPropertyRecord(property());
        page->setLesseeRecord(lessee());
        // The first load is waited for here, with the event loop running, so it is over before any
        // timing begins.
        page->start();
        (void)QTest::qWaitFor([&] { return page->loadStatus()->loaded(); }, 60'000);
    }

    void reload()
    {
        // The wait ends once the page is no longer busy, whether the load succeeded or failed. It
        // measures the load only if load() has turned busy by the time it returns.
        page->load();
        (void)QTest::qWaitFor([&] { return !page->loadStatus()->busy(); }, 60'000);
    }
};

// Request over loopback, reply, records and the model: an upper bound for "after the reply".
void BM_PaymentsPageLoadThousand(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
        fixture.reload();
    state.counters["rows"] = fixture.page->payments()->count();
}
// Much of a load is spent waiting on the socket, which CPU time would not count, so wall-clock
// time is used.
BENCHMARK(BM_PaymentsPageLoadThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the reply's bytes: JSON, records, the model, and every row's texts drawn once.
void BM_ReplyToRowsThousand(benchmark::State& state)
{
    const QByteArray body = replyOf(1000);
    // One model serves all passes, so from the second pass on setPayments also replaces the rows
    // of the pass before.
    PaymentListModel model;
    const auto terms = rentledger::termsOf(property());
    for (auto _ : state) {
        const Json reply = Json::parse(body.constData(), body.constData() + body.size());
        auto list = paymentsFromList(reply["payments"]);
        model.setPayments(std::vector<Payment>(list->begin(), list->end()), terms,
                          QStringLiteral("NGN"));
        for (int row = 0; row < model.count(); ++row) {
            // The loop counts through the role numbers, so it draws just the roles numbered from
            // PaidOnRole to PaymentIdRole.
            for (int role = PaymentListModel::PaidOnRole; role <= PaymentListModel::PaymentIdRole;
                 ++role)
                benchmark::DoNotOptimize(model.data(model.index(row), role));
        }
    }
    state.counters["rows"] = model.count();
}
BENCHMARK(BM_ReplyToRowsThousand)->Unit(benchmark::kMillisecond);

// One keystroke in the amount field: the field's rules and the preview from the shared rules.
void BM_PreviewKeystroke(benchmark::State& state)
{
    AppSettings settings;
    AppContext::Platform platform;
    platform.clock = std::make_unique<FixedClock>(kNow);
    AppContext context(settings, std::move(platform));
    RecordPaymentState form(lessee(), property(), {context.api(), context.auth(), context.clock()});
    // Two texts take turns so that each pass changes the field; the same text twice might not
    // count as an edit.
    const QString texts[] = {QStringLiteral("3,000.0"), QStringLiteral("3,000.05")};
    int i = 0;
    for (auto _ : state) {
        const QString& text = texts[i++ % 2];
        benchmark::DoNotOptimize(form.amountEdited(text, int(text.size())));
    }
    state.counters["preview"] = double(form.preview().size());
}
BENCHMARK(BM_PreviewKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first
    // for the program to run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
