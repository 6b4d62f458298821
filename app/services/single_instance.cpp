/*
 * Decides at launch whether this process serves the desktop session or passes its page to one that
 * already does. claimOrHandOff exports the object, tries for the bus name and, when that is taken,
 * withdraws the object and calls Open on the owner through handTo. In the owner, Open parses the
 * text and emits activated. No bus, a failed export or an unanswered call gives Role::Alone, so
 * the program still starts.
 */
#include "single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

Q_LOGGING_CATEGORY(lcInstance, "domivo.instance")

namespace {
// The call blocks, so this is how long a later launch waits for an owner that does not answer.
constexpr int kHandOffTimeoutMs = 5000;
} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    // Set for Role::First alone; in the other roles neither the name nor the object is held by
    // now.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(kServiceName));
    bus.unregisterObject(QLatin1String(kPath));
}

SingleInstance::Role SingleInstance::claimOrHandOff(const std::optional<OpenTarget>& target)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcInstance).noquote()
            << "no session bus, running without the single-instance name:"
            << bus.lastError().message();
        return Role::Alone;
    }
    // The object first, so whoever sees the name finds it.
    if (!bus.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcInstance).noquote()
            << "cannot export the instance object:" << bus.lastError().message();
        return Role::Alone;
    }
    if (bus.registerService(QLatin1String(kServiceName))) {
        m_registered = true;
        qCInfo(lcInstance) << "first instance on the session bus";
        return Role::First;
    }
    bus.unregisterObject(QLatin1String(kPath));
    const QString error = handTo(target);
    if (error.isEmpty()) {
        qCInfo(lcInstance) << "handed over to the running program";
        return Role::HandedOff;
    }
    qCWarning(lcInstance).noquote()
        << "the running program did not answer, starting another:" << error;
    return Role::Alone;
}

QString SingleInstance::handTo(const std::optional<OpenTarget>& target)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kServiceName), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Open"));
    // No target travels as an empty string, which Open takes as a request for the window.
    call << (target ? target->toPayload() : QString());
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kHandOffTimeoutMs);
    // A timeout arrives as an error message too.
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}

void SingleInstance::Open(const QString& target)
{
    if (target.isEmpty()) {
        qCInfo(lcInstance) << "a second launch asks for the window";
        emit activated(std::nullopt);
        return;
    }
    const auto parsed = OpenTarget::fromPayload(target);
    if (!parsed)
        qCWarning(lcInstance) << "a second launch asked for an unknown page; showing the window";
    else
        qCInfo(lcInstance).noquote() << "a second launch asks for" << target;
    emit activated(parsed);
}
