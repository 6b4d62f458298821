/*
 * Accepts loopback connections, gathers the bytes of each until a whole request is there, records
 * it and then plays back a prepared answer. The answer comes from the front of the queue, or from
 * the standing answer once the queue is empty. Everything runs in socket and timer callbacks, so
 * the thread that owns the server must keep its event loop running.
 */
#include "scripted_http_server.h"

#include <QTcpSocket>
#include <QTimer>

// The first header of that name wins, whatever its case; an absent header and an empty one both
// give an empty value.
QByteArray ScriptedHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : QObject(parent)
{
    // Port 0 makes the system pick a free port, which root() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QUrl ScriptedHttpServer::root() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
}

void ScriptedHttpServer::serve(QTcpSocket* socket)
{
    // A request may arrive over several readyRead signals, so its bytes collect in a buffer that
    // lives as long as the connected lambda.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // value() gives an empty array for a missing part, so a short request line leaves the
        // method or path empty instead of reading out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The 4 is the blank-line separator: with end at 100 and a length of 20, the request is
        // complete at 124 bytes.
        if (buffer->size() < end + 4 + length)
            return; // the body is still coming
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        m_requests.append(request);

        const Answer answer = m_queue.isEmpty() ? m_answer : m_queue.takeFirst();
        if (answer.silent)
            return;
        auto respond = [socket, answer] {
            if (answer.reset) {
                socket->abort();
                return;
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
            if (!answer.contentType.isEmpty())
                reply += "Content-Type: " + answer.contentType + "\r\n";
            if (!answer.omitLength)
                reply += "Content-Length: " +
                         QByteArray::number(answer.announcedLength.value_or(answer.body.size())) +
                         "\r\n";
            for (const auto& [name, value] : answer.headers)
                reply += name + ": " + value + "\r\n";
            reply += "Connection: close\r\n\r\n" + answer.body;
            socket->write(reply);
            // disconnectFromHost() closes only after the pending bytes are written, whereas
            // abort() above drops the connection at once.
            if (!answer.keepOpen)
                socket->disconnectFromHost();
        };
        // With the socket as the timer's context, a delayed answer is cancelled if the socket is
        // deleted first.
        if (answer.delayMs > 0)
            QTimer::singleShot(answer.delayMs, socket, respond);
        else
            respond();
    });
}
