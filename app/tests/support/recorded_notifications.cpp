/*
 * Reads the notifications that a recording service wrote as one JSON object per line, and steers
 * that service through D-Bus calls. Each query reads the file afresh, so waiting is just reading
 * again. A caller notes a count, triggers something and passes the count as `seen`; it must come
 * from all() for the first waitForNext() and from everyProcess() for the second and for
 * countSince().
 */
#include "recorded_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace recorded_notifications {

QList<QJsonObject> everyProcess()
{
    QList<QJsonObject> list;
    QFile file(qEnvironmentVariable("DOMIVO_TEST_NOTIFICATIONS"));
    // A file that cannot be opened, perhaps not yet created, counts as no notifications.
    if (!file.open(QIODevice::ReadOnly))
        return list;
    // A closing newline leaves an empty last piece after the split, which is skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    return list;
}

QList<QJsonObject> all()
{
    // The bus gives each connection a unique name, and the records carry it as "sender".
    const QString self = QDBusConnection::sessionBus().baseService();
    QList<QJsonObject> mine;
    for (const QJsonObject& o : everyProcess())
        if (o.value(QLatin1String("sender")).toString() == self)
            mine.append(o);
    return mine;
}

QJsonObject waitForNext(qsizetype seen, int timeoutMs)
{
    QList<QJsonObject> list;
    (void)QTest::qWaitFor([&] { return (list = all()).size() > seen; }, timeoutMs);
    // Index `seen` is the first new entry: with 2 seen, a list of 3 gives its last one.
    return list.size() > seen ? list.at(seen) : QJsonObject();
}

qsizetype countSince(qsizetype seen, const QString& bodyContains)
{
    const QList<QJsonObject> list = everyProcess();
    qsizetype n = 0;
    for (qsizetype i = seen; i < list.size(); ++i)
        if (list.at(i).value(QLatin1String("body")).toString().contains(bodyContains))
            ++n;
    return n;
}

QJsonObject waitForNext(qsizetype seen, const QString& bodyContains, int timeoutMs)
{
    QJsonObject found;
    (void)QTest::qWaitFor(
        [&] {
            const QList<QJsonObject> list = everyProcess();
            for (qsizetype i = seen; i < list.size(); ++i) {
                if (list.at(i).value(QLatin1String("body")).toString().contains(bodyContains)) {
                    found = list.at(i);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

namespace {

QDBusMessage testCall(const QString& service, const QString& method)
{
    return QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.domivo.TestNotifications"), method);
}

QString errorOf(const QDBusMessage& reply)
{
    // Keeps to the convention of these helpers that empty text means success.
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

} // namespace

QString activate(uint id, const QString& actionKey)
{
    QDBusMessage call =
        testCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Activate"));
    // The order of the streamed values is the order of the method's arguments.
    call << id << actionKey;
    return errorOf(QDBusConnection::sessionBus().call(call));
}

QString serve(const QString& name, const QStringList& capabilities)
{
    QDBusMessage call =
        testCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Serve"));
    call << name << capabilities;
    return errorOf(QDBusConnection::sessionBus().call(call));
}

qint64 capabilityQueries(const QString& name)
{
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(testCall(name, QStringLiteral("CapabilityQueries")));
    // Tells a service that could not answer from one that was asked 0 times.
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty())
        return -1;
    return reply.arguments().constFirst().toUInt();
}

} // namespace recorded_notifications
