/*
 * Accepts connections on a loopback port and pairs each with a socket of its own to the upstream
 * server, keeping a copy of what the client sends. A connection's number is its index in m_sent;
 * m_order stores that number with the offset at which each request starts, and actions() joins the
 * two to read the action of each request.
 */
#include "connection_counter.h"

#include <QRegularExpression>
#include <QTcpSocket>

ConnectionCounter::ConnectionCounter(const QUrl& upstream, QObject* parent)
    : QObject(parent)
    , m_upstream(upstream)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            const int number = static_cast<int>(m_sent.size());
            m_sent.append(QByteArray());
            // A child of client, so that deleting the client on disconnect frees both sockets.
            auto* server = new QTcpSocket(client);
            server->connectToHost(m_upstream.host(), static_cast<quint16>(m_upstream.port()));
            connect(client, &QTcpSocket::readyRead, server, [this, client, server, number] {
                const QByteArray bytes = client->readAll();
                const QByteArray& sent = m_sent[number];
                // A request starts where its request line does: right after the body before
                // it on a kept-alive connection (the bodies here are JSON).
                static const QRegularExpression requestLine(QStringLiteral("POST /"));
                // Latin-1 turns each byte into one character, so match positions are also byte
                // offsets.
                auto it = requestLine.globalMatch(QString::fromLatin1(sent + bytes));
                while (it.hasNext()) {
                    const qint64 at = it.next().capturedStart();
                    // Earlier matches were recorded on a previous read: with 200 bytes already
                    // held, a match at 0 is passed over and one at 200 is added.
                    if (at >= sent.size())
                        m_order.append({at, number});
                }
                // Stored before the Host header is rewritten, so the offsets in m_order fit the
                // bytes as the client sent them.
                m_sent[number] += bytes;
                // The server answers only requests addressed to its own port.
                QByteArray relayed = bytes;
                relayed.replace("Host: " + root().authority().toLatin1(),
                                "Host: " + m_upstream.authority().toLatin1());
                server->write(relayed);
            });
            connect(server, &QTcpSocket::readyRead, client,
                    [client, server] { client->write(server->readAll()); });
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, [client, server] {
                server->disconnectFromHost();
                client->deleteLater();
            });
        }
    });
    m_server.listen(QHostAddress::LocalHost);
}

QUrl ConnectionCounter::root() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

QList<std::pair<QByteArray, int>> ConnectionCounter::actions() const
{
    static const QRegularExpression action(QStringLiteral(R"re("action"\s*:\s*"([a-z_]+)")re"));
    QList<std::pair<QByteArray, int>> found;
    for (const auto& [at, number] : m_order) {
        const QByteArray& bytes = m_sent[number];
        // Searching from the request's own start skips the actions of earlier requests on the same
        // connection.
        const auto match = action.match(QString::fromLatin1(bytes), static_cast<qsizetype>(at));
        found.append({match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("?"), number});
    }
    return found;
}
