#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

// The real `domivo` binary as the desktop starts it, with its own settings and state folders.
namespace program_process {

[[nodiscard]] QString binary();

// The test environment's bus and keyring, with these folders; without a display unless
// `offscreen` (then on the offscreen platform).
[[nodiscard]] QProcessEnvironment environment(const QString& configHome, const QString& stateHome,
                                              bool offscreen);

// Logs in through the program's own AuthService, so that the stored login (settings file under
// configHome, secret in the keyring) is what the program finds at its next start; the
// "Notifications" switch is set as given. Empty text on success.
[[nodiscard]] QString storeLogin(const QString& configHome, const QUrl& serverRoot,
                                 const QString& email, const QString& password, bool alerts);

} // namespace program_process
