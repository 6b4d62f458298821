#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The notifications the test environment's notification service received (scripts/test-env,
// scripts/notification-recorder), and a way to activate one as a click on the desktop would.
namespace recorded_notifications {

// Tests running at the same time share the service: all() and the first waitForNext see only
// what this test process sent; the others see every process's (the program's own binary, started
// by a test) and pick by text.

// Every Notify this process sent so far, oldest first.
[[nodiscard]] QList<QJsonObject> all();
// Waits for this process's Notify after the first `seen` ones; an empty object when none came in
// time.
[[nodiscard]] QJsonObject waitForNext(qsizetype seen, int timeoutMs = 10'000);

// Every Notify of every process so far, oldest first.
[[nodiscard]] QList<QJsonObject> everyProcess();
// Waits for a Notify after the first `seen` of everyProcess() whose body contains this text.
[[nodiscard]] QJsonObject waitForNext(qsizetype seen, const QString& bodyContains,
                                      int timeoutMs = 10'000);
// How many after the first `seen` of everyProcess() have a body that contains this text.
[[nodiscard]] qsizetype countSince(qsizetype seen, const QString& bodyContains);
// Emits ActionInvoked(id, actionKey) from the notification service; empty text on success.
[[nodiscard]] QString activate(uint id, const QString& actionKey = QStringLiteral("default"));

// A recording service of its own under `name` (each record names it in "service"), listing these
// capabilities; empty text once it owns the name, else why not.
[[nodiscard]] QString serve(const QString& name, const QStringList& capabilities);
// How often the service under `name` was asked for its capabilities; -1 when it cannot say.
[[nodiscard]] qint64 capabilityQueries(const QString& name);

} // namespace recorded_notifications
