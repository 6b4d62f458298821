#pragma once

#include "open_target.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class Navigator;

Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

// The program's desktop notifications, through the freedesktop notification service on the
// session bus (QtDBus; no extra library). Shows a notification without waiting for it, and turns
// the activation of one that carries a payload into navigation. Nothing here can stop the
// program: a missing or failing notification service is reported in the log and otherwise
// ignored.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kStandardService = "org.freedesktop.Notifications";
    static constexpr auto kAppName = "Domivo";
    static constexpr auto kDesktopEntry = "com.domivo.Domivo";
    // Opens the update account page. The other payloads that do something are the pages a
    // reminder opens (OpenTarget::toPayload): "home" and "property:<id>".
    static constexpr auto kUpdatePayload = "update";

    struct Notification
    {
        QString title;
        QString body;
        // With a payload the notification offers its default action, which hands the payload
        // to the click routing; without one, activating it does nothing.
        std::optional<QString> payload;
    };
    // The greeting after a successful sign-up.
    [[nodiscard]] static Notification accountCreated();

    // serviceName is the bus name of the notification service; tests name one nobody owns.
    explicit NotificationService(Navigator* navigator,
                                 QString serviceName = QLatin1String(kStandardService),
                                 QObject* parent = nullptr);

    // Subscribes to activations, asks the service who it is and what it can show; returns at
    // once and reports the outcome only in the log. Later calls do nothing.
    void initialize();
    // The body as sent: a service that lists "body-markup" reads it as markup, so there the
    // text's &, < and > are written as entities; elsewhere it goes as it is.
    [[nodiscard]] static QString bodyText(const QString& body, bool markup);
    // Returns at once; a failure is written to the log and nowhere else.
    void show(const Notification& notification);
    // The same, and once the service has answered (or the bus failed): the id it gave, or
    // nothing when the notification was not shown. Not called once context is gone.
    void show(const Notification& notification, QObject* context,
              std::function<void(std::optional<uint> id)> shown);

signals:
    // A click on a notification whose payload names a page to open.
    void openRequested(const OpenTarget& target);
    // One of our notifications with a payload left the desktop (closed or clicked away).
    void closed(uint id);

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

private:
    void _handleNotificationClick(const QString& payload);
    void registerBackgroundTasks();
    void send(const Notification& notification, std::function<void(std::optional<uint>)> answer);

    QPointer<Navigator> m_navigator;
    QString m_serviceName;
    bool m_initialized = false;
    bool m_subscribed = false;
    // Our notifications that are still on the desktop and carry a payload, by the service's id.
    QHash<uint, QString> m_payloads;
    // Whether the service reads bodies as markup; unknown until its capabilities are in, and
    // what is shown until then waits in m_waiting, in order.
    std::optional<bool> m_bodyMarkup;
    QList<std::function<void()>> m_waiting;
};
