#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The notifications the test environment's notification service received (scripts/test-env,
// scripts/notification-recorder), and a way to activate one as a click on the desktop would.
namespace recorded_notifications {

// Every Notify so far, oldest first.
[[nodiscard]] QList<QJsonObject> all();
// Waits for the Notify after the first `seen` ones; an empty object when none came in time.
[[nodiscard]] QJsonObject waitForNext(qsizetype seen, int timeoutMs = 10'000);
// The same for a notification whose body contains this text: tests running at the same time
// share the service, so each looks for its own.
[[nodiscard]] QJsonObject waitForNext(qsizetype seen, const QString& bodyContains,
                                      int timeoutMs = 10'000);
// How many after the first `seen` have a body that contains this text.
[[nodiscard]] qsizetype countSince(qsizetype seen, const QString& bodyContains);
// Emits ActionInvoked(id, actionKey) from the notification service; empty text on success.
[[nodiscard]] QString activate(uint id, const QString& actionKey = QStringLiteral("default"));

} // namespace recorded_notifications
