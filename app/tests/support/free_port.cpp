/*
 * Gets a free loopback port by listening on port 0, then closes it and returns the number or a
 * URL.
 */
#include "free_port.h"

#include <QTcpServer>

quint16 takeClosedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free loopback port: %s", qPrintable(probe.errorString()));
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QUrl closedLoopbackRoot()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(takeClosedLoopbackPort()));
}
