// Peak memory and time of one large "get_lessees" reply, read the way the program reads it.
//   bench_reply_memory dom|stream [megabytes]
// The reply is served by a child process (this program with --serve), so that the measured
// process holds only what the client side holds. Prints one line of figures.
#include "models/lessee.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "scripted_http_server.h"
#include "services/api_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

// Lessees as a landlord writes them: short fields, a long note of several lines, some text
// outside ASCII.
QByteArray replyOf(qint64 targetBytes, int* count)
{
    const std::string paragraph =
        "Pays by transfer on the first; asked for the boiler to be serviced before winter. "
        "Keys: two sets, one with the caretaker. Zoë (daughter) may collect post. ";
    std::string note;
    // Whole paragraphs are added until the note reaches 1,900 bytes, so the cut never falls inside
    // a multi-byte character.
    while (note.size() < 1900)
        note += paragraph + "\n";
    QByteArray body = R"({"success":true,"lessees":[)";
    // The last lessee carries the body past the target, and the spare 8,192 bytes take that
    // overshoot without another allocation.
    body.reserve(targetBytes + 8192);
    int i = 0;
    // With a target of 0 the opening text is already long enough, so the list stays empty and the
    // count is 0.
    while (body.size() < targetBytes) {
        Json lessee = Json::object();
        lessee["id"] = 100000 + i;
        lessee["property_id"] = 7;
        lessee["name"] = "Tenant number " + std::to_string(i) + " Ngozi Ọlámídé";
        // Lessees 0, 3, 6 and so on have no occupation, so the reader meets null as well as text.
        // Both branches are Json because the conditional needs one type.
        lessee["occupation"] = i % 3 ? Json("Nurse") : Json(nullptr);
        lessee["phone"] = "+234 803 555 " + std::to_string(1000 + i % 9000);
        lessee["email"] = "tenant" + std::to_string(i) + "@example.com";
        lessee["unit_info"] = "Flat " + std::to_string(i % 211) + ", Block C";
        lessee["note"] = note;
        lessee["lessee_id"] = 100000 + i;
        lessee["rent_due_date"] = "2026-01-05";
        lessee["renewal_date"] = "2027-01-05";
        lessee["created_at"] = "2026-01-05 09:00:00";
        if (i)
            body += ',';
        body += QByteArray::fromStdString(lessee.dump());
        ++i;
    }
    *count = i;
    return body + "]}";
}

// The field is given with its colon. From "VmRSS:   1234 kB" the name is cut off, the rest
// trimmed, and the first word read as 1234. The result is -1 if the file can't be opened or has no
// such line.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

qint64 textBytes(const QString& s)
{
    // Capacity is counted rather than length, at two bytes a character, with one more for the
    // terminator. A capacity of 10 gives 11 * 2 + 16 = 38 bytes.
    return (s.capacity() + 1) * qint64(sizeof(QChar)) + 16;
}

// What the records themselves hold: the list, each record, and each text's storage.
qint64 recordBytes(const QList<Lessee>& lessees)
{
    // Slots the list has reserved but not filled take memory too, hence capacity and not size. The
    // optional texts below add storage only when they are set.
    qint64 total = lessees.capacity() * qint64(sizeof(Lessee));
    for (const Lessee& l : lessees) {
        for (const QString* s : {&l.propertyId, &l.name, &l.phone, &l.unitInfo, &l.note})
            total += textBytes(*s);
        for (const auto* s : {&l.occupation, &l.email})
            total += *s ? textBytes(**s) : 0;
    }
    return total;
}

int serve(qint64 bytes)
{
    int count = 0;
    ScriptedHttpServer server;
    server.answerWith({200, "application/json", replyOf(bytes, &count)});
    // The parent waits for this line, which tells it the port and the number of lessees to expect.
    // Stdout is a pipe here and therefore buffered, so without the flush the line would stay in
    // this process while the event loop runs.
    std::printf("%d %d\n", server.root().port(), count);
    std::fflush(stdout);
    return QCoreApplication::exec(); // ends when the parent closes it
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double megabytes = args.size() > 2 ? args.at(2).toDouble() : 50.0;
    // A megabyte is 1,000,000 bytes throughout, so 2.5 means 2,500,000.
    const auto bytes = static_cast<qint64>(megabytes * 1'000'000);
    // Tested before the path, which would otherwise turn --serve away with the usage text. The
    // size is the second argument in both roles.
    if (args.value(1) == QLatin1String("--serve"))
        return serve(bytes);
    const QString path = args.value(1);
    if (path != QLatin1String("dom") && path != QLatin1String("stream")) {
        std::fprintf(stderr, "usage: %s dom|stream [megabytes]\n", argv[0]);
        return 2;
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--serve"), QString::number(megabytes)});
    // The child builds the whole reply before it prints, so the wait is long enough for large
    // sizes.
    if (!server.waitForReadyRead(120'000))
        return 1;
    const QList<QByteArray> started = server.readLine().trimmed().split(' ');
    const QUrl root(QStringLiteral("http://127.0.0.1:%1/").arg(started.value(0).toInt()));
    const int expected = started.value(1).toInt();

    QNetworkAccessManager network;
    ApiService api(&network, root);
    api.setTransferTimeout(std::chrono::minutes(5));
    // Read once the client objects exist and before the request, so that the later differences
    // leave out what the program needs just to start.
    const qint64 baseline = statusKiB("VmRSS:");
    QElapsedTimer timer;
    std::optional<QList<Lessee>> records;
    QString error;
    bool done = false;
    qint64 transferred = -1;
    // The manager hears of the end of the transfer before the request client reads the body.
    QObject::connect(&network, &QNetworkAccessManager::finished, &app,
                     [&] { transferred = timer.elapsed(); });
    timer.start();
    const Json request = requests::getLessees(QStringLiteral("7"), QDate());
    // The dom path holds the whole reply as one Json document while the records are made from it.
    // The stream path is handed finished records and an envelope, so no full document reaches this
    // code.
    if (path == QLatin1String("dom")) {
        api.post(QLatin1String(endpoints::lessees), request, &app, [&](const Json& reply) {
            const auto it = reply.find(keys::lessees);
            if (ApiService::isSuccess(reply) && it != reply.end())
                records = lesseesFromList(*it, &error);
            else
                error = ApiService::message(reply).value_or(QStringLiteral("no list"));
            done = true;
        });
    } else {
        api.postForLessees(request, &app, [&](ApiService::ListReply<Lessee>&& reply) {
            // Only the records are moved out; the envelope and listError stay in place and are
            // read next.
            records = std::move(reply.records);
            error = reply.isSuccess() ? reply.listError
                                      : ApiService::message(reply.envelope).value_or(QString());
            done = true;
        });
    }
    // The callbacks run from these events. WaitForMoreEvents sleeps between them, so the loop does
    // not use up processor time that would distort the figures.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 elapsed = timer.elapsed();
    // VmHWM is the highest resident size the process has had and does not fall again, so it still
    // shows the peak after the reply has been freed. It is read after the elapsed time to keep the
    // file access out of that figure.
    const qint64 peak = statusKiB("VmHWM:");
    malloc_trim(0); // what the heap keeps for later is not the records' memory
    const qint64 withRecords = statusKiB("VmRSS:");
    server.kill();
    server.waitForFinished();
    // The count from the child guards the figures: a short or failed read ends in an error, not in
    // a flattering result.
    if (!records || records->size() != expected) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(error));
        return 1;
    }
    const double recordMb = recordBytes(*records) / 1e6;
    // The status file counts in KiB, so 100,000 becomes 102.4 MB. The last figure printed takes
    // the records off this growth and divides by the reply: 130 MB of growth with 55 MB of records
    // and a 50 MB reply gives 1.50.
    const double above = (peak - baseline) * 1024 / 1e6;
    std::printf("%-6s reply %.1f MB, %d lessees: %lld ms (transfer %lld ms, reading %lld ms); "
                "peak RSS %.1f MB, %.1f MB above the start; records %.1f MB (RSS with them "
                "%.1f MB above the start); peak above start = %.2f x reply + records\n",
                qPrintable(path), bytes / 1e6, expected, elapsed, transferred,
                elapsed - transferred, peak * 1024 / 1e6, above, recordMb,
                (withRecords - baseline) * 1024 / 1e6, (above - recordMb) / (bytes / 1e6));
    return 0;
}
