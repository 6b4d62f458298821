#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QUrl>

// A loopback relay in front of a real server: passes bytes both ways (the Host header made to name
// the server's port) and counts the connections the program opens, with what each one carried
// to the server. Shows whether requests share a kept-alive connection.
class ConnectionCounter : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionCounter(const QUrl& upstream, QObject* parent = nullptr);
    [[nodiscard]] QUrl root() const; // http://127.0.0.1:PORT/
    // Per connection, in the order they were opened: the bytes sent to the server.
    [[nodiscard]] const QList<QByteArray>& connections() const { return m_sent; }
    // The JSON "action" of every request, in the order the server received them, each with
    // the number of the connection it came on.
    [[nodiscard]] QList<std::pair<QByteArray, int>> actions() const;

private:
    QUrl m_upstream;
    QTcpServer m_server;
    QList<QByteArray> m_sent;
    // Every action seen, with its connection, in order of arrival.
    QList<std::pair<qint64, int>> m_order; // (offset in that connection's bytes, connection)
};
