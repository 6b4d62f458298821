/*
 * Sends one dialog request at a time over D-Bus and turns the answer into a single signal.
 * saveFile and openFile only pick the method and its options; ask subscribes, sends the call and
 * returns at once. The answer comes in two steps: the reply to the call gives the request's path
 * or an error, and a Response signal on that path then reaches onResponse. m_request holds the
 * path in use and doubles as the busy mark: ask sets it, finish clears it together with the
 * subscription.
 */
#include "file_chooser_portal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcPortal, "domivo.export.portal")

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The request's object path is known before the call (the portal's documented rule), so the
// answer cannot arrive before we listen for it.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    // Object paths allow no ":" or "." in their elements. From ":1.42" and the token
    // "domivo0000002a" the path ends in "request/1_42/domivo0000002a".
    QString sender = bus.baseService().mid(1); // ":1.42" -> "1.42"
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace

FileChooserPortal::FileChooserPortal(QObject* parent)
    : FileChooserPortal(QDBusConnection::sessionBus(), parent)
{}

FileChooserPortal::FileChooserPortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

bool FileChooserPortal::saveFile(const QString& title, const QUrl& folder, const QString& name)
{
    QVariantMap options;
    options.insert(QStringLiteral("accept_label"), QStringLiteral("Save"));
    options.insert(QStringLiteral("current_name"), name);
    return ask(QStringLiteral("SaveFile"), title, std::move(options), folder);
}

bool FileChooserPortal::openFile(const QString& title, const QUrl& folder)
{
    QVariantMap options;
    options.insert(QStringLiteral("accept_label"), QStringLiteral("Open"));
    options.insert(QStringLiteral("multiple"), false);
    return ask(QStringLiteral("OpenFile"), title, std::move(options), folder);
}

bool FileChooserPortal::ask(const QString& method, const QString& title, QVariantMap options,
                            const QUrl& folder)
{
    // A request still waiting makes a second one return false, since m_request can follow only one
    // path.
    if (!m_request.isEmpty() || !m_bus.isConnected() || !m_bus.interface())
        return false;
    const QString service = QString::fromLatin1(kService);
    QDBusConnectionInterface* bus = m_bus.interface();
    // A portal that is not running yet still counts when the bus can start it on demand. If either
    // query fails, its value is false or an empty list, so ask returns false.
    if (!bus->isServiceRegistered(service).value() &&
        !bus->activatableServiceNames().value().contains(service))
        return false;

    const QString token = QStringLiteral("domivo%1")
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // Set and subscribed before the call goes out; finish needs this same path to undo the
    // subscription.
    m_request = requestPath(m_bus, token);
    m_bus.connect(service, m_request, QString::fromLatin1(kRequestInterface),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));

    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    if (folder.isLocalFile()) // a byte string ending in NUL, as the portal takes paths
        options.insert(QStringLiteral("current_folder"),
                       folder.toLocalFile().toUtf8().append('\0'));
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), method);
    call << QString() /* no parent window handle */ << title << options;

    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            // For example a portal without a file chooser behind it.
            qCInfo(lcPortal) << "the desktop portal did not show its file dialog:"
                             << reply.error().message();
            finish();
            emit failed();
            return;
        }
        // A portal older than the handle_token rule answers on a path of its own.
        const QString path = reply.value().path();
        // An empty m_request means the Response came before this reply and the request is over;
        // subscribing again would leave a stale busy mark that blocks the next ask.
        if (!m_request.isEmpty() && path != m_request) {
            m_bus.disconnect(QString::fromLatin1(kService), m_request,
                             QString::fromLatin1(kRequestInterface), QStringLiteral("Response"),
                             this, SLOT(onResponse(uint, QVariantMap)));
            m_request = path;
            m_bus.connect(QString::fromLatin1(kService), m_request,
                          QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap)));
        }
    });
    return true;
}

void FileChooserPortal::onResponse(uint response, const QVariantMap& results)
{
    if (m_request.isEmpty())
        return;
    // Before the signals, so that a slot which asks again at once finds m_request empty and is not
    // turned away.
    finish();
    // 0: chosen, 1: cancelled by the person, 2: ended another way.
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    // A response of 0 without a file counts as failed, so the caller still gets an answer.
    if (response == 0 && !uris.isEmpty())
        emit chosen(QUrl(uris.first()));
    else if (response == 1)
        emit cancelled();
    else
        emit failed();
}

void FileChooserPortal::finish()
{
    if (m_request.isEmpty())
        return;
    m_bus.disconnect(QString::fromLatin1(kService), m_request,
                     QString::fromLatin1(kRequestInterface), QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    m_request.clear();
}
