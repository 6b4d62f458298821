#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <optional>

// A loopback HTTP server whose answers a test writes byte for byte: status, headers, body,
// a delay, a reset or silence. It records each request it received.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        [[nodiscard]] QByteArray header(const QByteArray& name) const;
    };
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = R"({"success":true})";
        int delayMs = 0;
        bool reset = false;  // close the connection without answering
        bool silent = false; // never answer
        // The Content-Length sent: the body's size unless set; none at all (the body ends when
        // the connection closes) when omitLength.
        std::optional<qint64> announcedLength;
        bool omitLength = false;
        bool keepOpen = false; // after writing, leave the connection open
        QList<std::pair<QByteArray, QByteArray>> headers; // more header lines
    };

    explicit ScriptedHttpServer(QObject* parent = nullptr);
    [[nodiscard]] QUrl root() const; // http://127.0.0.1:PORT/
    void answerWith(Answer answer) { m_answer = std::move(answer); }
    // Answers for the next requests, in order; then answerWith's answer again.
    void queue(QList<Answer> answers) { m_queue += std::move(answers); }
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    Answer m_answer;
    QList<Answer> m_queue;
    QList<Request> m_requests;
};
