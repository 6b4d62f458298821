/*
 * Tracks the loading of one list. A load begins with started() and ends in succeeded() or
 * failed(). Success clears m_reason, while failure leaves m_loadedAt alone, which lets failureText
 * tell a failed first load from a failed refresh.
 */
#include "load_status.h"

#include <QLocale>

LoadStatus::LoadStatus(QString what, QObject* parent)
    : QObject(parent)
    , m_what(std::move(what))
{}

void LoadStatus::started()
{
    if (m_busy)
        return;
    // m_reason stays until the load ends, so an earlier failure's text remains during a retry.
    m_busy = true;
    emit changed();
}

void LoadStatus::succeeded(const QDateTime& now)
{
    m_loadedAt = now;
    m_reason.clear();
    m_busy = false;
    emit changed();
}

void LoadStatus::failed(const QString& reason, const QDateTime& now)
{
    // failed() tests for a non-empty m_reason, so an empty one would hide the failure.
    m_reason = reason.isEmpty() ? QLatin1String(kUnreachable) : reason;
    m_failedAt = now;
    m_busy = false;
    emit changed();
}

QString LoadStatus::failureText() const
{
    if (!failed())
        return {};
    if (!loaded())
        return QStringLiteral("Could not load %1: %2.").arg(m_what, m_reason);
    // The day too when the list is older than today, so "12:04" is never yesterday's noon.
    const QLocale locale = QLocale::c();
    const QDateTime at = m_loadedAt.toLocalTime();
    // Loaded at 12:04 and failed the same local day gives "12:04"; failed a day later, it gives
    // "May 3, 12:04".
    const QString when = at.date() == m_failedAt.toLocalTime().date()
                             ? locale.toString(at.time(), QStringLiteral("HH:mm"))
                             : locale.toString(at, QStringLiteral("MMM d, HH:mm"));
    return QStringLiteral("Could not refresh: %1. Showing the list from %2.").arg(m_reason, when);
}

QString LoadStatus::reasonOf(ApiService::Transport transport, const Json& reply)
{
    if (transport == ApiService::Transport::Failed)
        return QLatin1String(kUnreachable);
    QString message = ApiService::message(reply).value_or(QString()).trimmed();
    // The sentence supplies its own full stop.
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return message.isEmpty() ? QStringLiteral("the server refused the request") : message;
}
