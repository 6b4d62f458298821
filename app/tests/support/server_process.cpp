/*
 * Runs the domivo-server executable as a child process and sends it requests through the program's
 * own ApiService. start() launches it, waits for the address it prints and keeps that as m_root,
 * which call() uses for each request, so start() has to succeed first. signUp() and logIn() build
 * one auth action each and send it through call(). stop() ends the child, and the destructor runs
 * it too.
 */
#include "server_process.h"

#include "services/api_service.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

#ifndef DOMIVO_SERVER_BINARY
#error "DOMIVO_SERVER_BINARY must name the domivo-server executable"
#endif

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess()
{
    // Runs before any member is destroyed, so the server is told to end while m_dir still holds
    // its database.
    stop();
}

// Port 0 lets the system pick a free port, so the address is known only once the server has
// printed it.
QString ServerProcess::start(const std::optional<Tls>& tls)
{
    m_process.setProgram(QStringLiteral(DOMIVO_SERVER_BINARY));
    // Tests make many accounts from this one address: no sign-up limit.
    QStringList arguments{QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("--signups-per-hour"),
                          QStringLiteral("0"),
                          QStringLiteral("--db"),
                          QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("test.db"))};
    if (tls)
        arguments << QStringLiteral("--tls-cert") << tls->certFile << QStringLiteral("--tls-key")
                  << tls->keyFile;
    m_process.setArguments(arguments);
    // Keeps stderr out of the text searched for the address; it is read only for the failure
    // message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes leaves no server behind to hold its port, database and ctest's pipes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("domivo-server did not start: ") + m_process.errorString();
    static const QRegularExpression line(QStringLiteral("^domivo-server listening on (\\S+)$"),
                                         QRegularExpression::MultilineOption);
    QByteArray out;
    // One 10 s budget for the whole wait: each pass waits at most for what is left of it.
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        out += m_process.readAllStandardOutput();
        // Output can arrive in pieces, so the match runs over everything read so far.
        const auto match = line.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_root = QUrl(QStringLiteral("%1://%2/")
                              .arg(tls ? QStringLiteral("https") : QStringLiteral("http"),
                                   match.captured(1)));
            return {};
        }
    }
    return QStringLiteral("domivo-server did not report its address: ") +
           QString::fromUtf8(out + m_process.readAllStandardError());
}

void ServerProcess::stop()
{
    // Makes a second stop, or one before any start, do nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // SIGTERM gets 5 s, then SIGKILL 2 s more, so a stop blocks for about 7 s at most.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

Json ServerProcess::call(const QString& endpoint, const Json& request, const QString& token) const
{
    QNetworkAccessManager network;
    ApiService api(&network, m_root);
    api.setToken(token);
    std::optional<Json> reply;
    QObject context;
    // The callback fills reply while the wait below runs the event loop, which turns the
    // asynchronous post into a blocking call.
    api.post(endpoint, request, &context, [&](const Json& r) { reply = r; });
    (void)QTest::qWaitFor([&] { return reply.has_value(); }, 30'000);
    return reply.value_or(ApiService::failure(QStringLiteral("no answer in 30 s")));
}

bool ServerProcess::signUp(const QString& email, const QString& password, const QString& name) const
{
    return ApiService::isSuccess(
        call(QStringLiteral("auth.php"), Json{{"action", "signup"},
                                              {"email", email.toStdString()},
                                              {"password", password.toStdString()},
                                              {"name", name.toStdString()}}));
}

QString ServerProcess::logIn(const QString& email, const QString& password) const
{
    const Json reply = call(QStringLiteral("auth.php"), Json{{"action", "login"},
                                                             {"email", email.toStdString()},
                                                             {"password", password.toStdString()}});
    return QString::fromStdString(reply.value("token", std::string()));
}
