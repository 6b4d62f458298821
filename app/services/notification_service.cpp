#include "notification_service.h"

#include "navigator.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <utility>

Q_LOGGING_CATEGORY(lcNotifications, "domivo.notifications")

// How the program's notification identities map onto the freedesktop service:
// - application name "Domivo": the app_name argument of every Notify;
// - application identifier "com.domivo.Domivo": the "desktop-entry" hint (the desktop files the
//   notification under com.domivo.Domivo.desktop) and the application's desktop file name;
// - activator GUID: no counterpart. The service reaches the running program by the
//   ActionInvoked signal on the session bus, so there is nothing to register; a notification
//   activated after the program ended does nothing, as on the platforms with an activator;
// - channel data (identifier, name, description, importance, priority): the service has no
//   channels; the notification goes with the service's defaults (normal urgency);
// - the notification's identifier 0: replaces_id 0, a new notification each time;
// - payload: kept here by the id the service returns and handed over when the service reports
//   the "default" action of that id; the service never sees it.

namespace {

constexpr auto kPath = "/org/freedesktop/Notifications";
constexpr auto kInterface = "org.freedesktop.Notifications";
constexpr auto kDefaultAction = "default";
constexpr uchar kNormalUrgency = 1;

} // namespace

NotificationService::Notification NotificationService::accountCreated()
{
    return {QStringLiteral("Account Created Successfully!"),
            QStringLiteral("Start by adding your first property :)"), std::nullopt};
}

NotificationService::NotificationService(Navigator* navigator, QString serviceName, QObject* parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_serviceName(std::move(serviceName))
{}

void NotificationService::initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    registerBackgroundTasks();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcNotifications).noquote()
            << "no session bus, notifications are off:" << bus.lastError().message();
        return;
    }
    // Naming the service makes QtDBus deliver only the signals its current owner sends: other
    // programs on the bus cannot trigger our navigation.
    const QString path = QLatin1String(kPath), iface = QLatin1String(kInterface);
    m_subscribed = bus.connect(m_serviceName, path, iface, QStringLiteral("ActionInvoked"), this,
                               SLOT(onActionInvoked(uint, QString))) &&
                   bus.connect(m_serviceName, path, iface, QStringLiteral("NotificationClosed"),
                               this, SLOT(onClosed(uint, uint)));
    if (!m_subscribed)
        qCWarning(lcNotifications).noquote()
            << "cannot follow notification clicks:" << bus.lastError().message();

    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_serviceName, path, iface, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QString, QString, QString, QString> reply = *w;
        if (reply.isError()) {
            qCWarning(lcNotifications).noquote()
                << "desktop notifications unavailable (" + m_serviceName + "):"
                << reply.error().message();
            return;
        }
        qCInfo(lcNotifications).noquote()
            << "notification service:" << reply.argumentAt<0>() << reply.argumentAt<2>();
    });

    // Asked once: what a service can show does not change while it runs.
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        m_serviceName, path, iface, QStringLiteral("GetCapabilities"));
    auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(capabilities), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // Without an answer, plain text: a service that cannot say so reads no markup.
        m_bodyMarkup = !reply.isError() && reply.value().contains(QLatin1String("body-markup"));
        const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
        for (const auto& sendNow : waiting)
            sendNow();
    });
}

QString NotificationService::bodyText(const QString& body, bool markup)
{
    if (!markup)
        return body;
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        switch (c.unicode()) {
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void NotificationService::registerBackgroundTasks()
{
    // The desktop's scheduler is systemd: its user timer (domivo-reminders.timer) starts
    // `domivo --check-renewals` once a day; nothing is registered from here.
    qCInfo(lcNotifications) << "periodic renewal check: the domivo-reminders.timer user unit "
                               "runs it daily, and the program every few hours while it runs";
}

void NotificationService::show(const Notification& notification)
{
    show(notification, nullptr, {});
}

void NotificationService::show(const Notification& notification, QObject* context,
                               std::function<void(std::optional<uint>)> shown)
{
    initialize(); // a notification shown before start-up finished still gets its clicks routed
    const QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    auto answer = [guard, hadContext, shown](std::optional<uint> id) {
        if (shown && (!hadContext || guard))
            shown(id);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcNotifications).noquote()
            << "notification not shown, no session bus:" << notification.title;
        QTimer::singleShot(0, this, [answer] { answer(std::nullopt); });
        return;
    }
    if (!m_bodyMarkup) {
        m_waiting.append([this, notification, answer] { send(notification, answer); });
        return;
    }
    send(notification, answer);
}

void NotificationService::send(const Notification& notification,
                               std::function<void(std::optional<uint>)> answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QStringList actions;
    if (notification.payload)
        actions << QLatin1String(kDefaultAction) << QString(); // the click on the notification
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kDesktopEntry));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency));

    QDBusMessage call = QDBusMessage::createMethodCall(
        m_serviceName, QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("Notify"));
    // The icon by its theme name (installed under hicolor), for services that ignore the
    // desktop-entry hint.
    call << QLatin1String(kAppName) << uint(0) << QLatin1String(kDesktopEntry) << notification.title
         << bodyText(notification.body, *m_bodyMarkup) << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title = notification.title, payload = notification.payload,
             answer](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    qCWarning(lcNotifications).noquote()
                        << "notification not shown:" << title << "-" << reply.error().message();
                    answer(std::nullopt);
                    return;
                }
                if (payload)
                    m_payloads.insert(reply.value(), *payload);
                answer(reply.value());
            });
}

void NotificationService::onActionInvoked(uint id, const QString& actionKey)
{
    const auto it = m_payloads.constFind(id);
    if (it == m_payloads.cend() || actionKey != QLatin1String(kDefaultAction))
        return; // another program's notification, or one of ours without a payload
    _handleNotificationClick(it.value());
}

void NotificationService::onClosed(uint id, uint)
{
    if (m_payloads.remove(id))
        emit closed(id);
}

void NotificationService::_handleNotificationClick(const QString& payload)
{
    if (payload == QLatin1String(kUpdatePayload)) {
        if (m_navigator)
            m_navigator->pushNamed(QLatin1String(Navigator::kUpdateRoute));
        return;
    }
    if (const auto target = OpenTarget::fromPayload(payload))
        emit openRequested(*target);
}
