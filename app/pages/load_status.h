#pragma once

#include "models/json.h"
#include "services/api_service.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Whether the list a screen shows is one the server gave. Until a load has succeeded, an empty
// list, zero figures or an export of nothing would tell the landlord something false, so the
// screen shows what failed and a Retry instead. After one success, a failed reload keeps the
// list on screen and says how old it is.
class LoadStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each screen keeps its own")
    // A load has succeeded: the list, its figures and its export are real.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    // The latest load failed; a list shown is an older one.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // A load is under way (a Retry pressed now would only start another).
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "Could not load the lessees: the server cannot be reached." before the first success;
    // "Could not refresh: the server cannot be reached. Showing the list from 12:04." after it.
    // Empty unless failed.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)

public:
    // `what`: the list as a sentence names it ("the lessees", "your properties").
    explicit LoadStatus(QString what, QObject* parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_loadedAt.isValid(); }
    [[nodiscard]] bool failed() const { return !m_reason.isEmpty(); }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString failureText() const;

    void started();
    void succeeded(const QDateTime& now);
    // `reason` as reasonOf gives it; `now` dates the list still shown.
    void failed(const QString& reason, const QDateTime& now);

    // Why a request failed, in words that fit after "Could not refresh: ": the server's own
    // message when it answered, else that it cannot be reached.
    [[nodiscard]] static QString reasonOf(ApiService::Transport transport, const Json& reply);
    static constexpr auto kUnreadable = "the server's answer could not be read";
    static constexpr auto kUnreachable = "the server cannot be reached";

signals:
    void changed();

private:
    QString m_what;
    QDateTime m_loadedAt; // of the list on screen; invalid before the first success
    QDateTime m_failedAt;
    QString m_reason;
    bool m_busy = false;
};
