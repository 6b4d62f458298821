/*
 * Prepares what a test needs to run the real program as a separate process: its path, its
 * environment and a stored login. Give storeLogin() and environment() the same configHome, or the
 * process will not find the settings written here.
 */
#include "program_process.h"

#include "app_context.h"
#include "services/auth_service.h"

#include <QTest>

namespace program_process {

QString binary()
{
    return QStringLiteral(DOMIVO_PROGRAM_BINARY);
}

QProcessEnvironment environment(const QString& configHome, const QString& stateHome, bool offscreen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Cleared first, so that the display of the machine running the tests does not leak into the
    // child process.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    if (offscreen)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    return env;
}

QString storeLogin(const QString& configHome, const QUrl& serverRoot, const QString& email,
                   const QString& password, bool alerts)
{
    AppSettings settings;
    settings.serverRoot = serverRoot;
    AppContext::Platform platform;
    // Where QSettings puts the program's file under this XDG_CONFIG_HOME.
    platform.preferences = std::make_unique<SettingsPreferencesStore>(
        configHome + QStringLiteral("/Domivo/Domivo.conf"));
    AppContext context(settings, std::move(platform));
    QString result;
    context.auth()->login(email, password, nullptr,
                          [&](const LoginResult& r) { result = r.message; });
    (void)QTest::qWaitFor([&] { return !result.isEmpty(); }, 20'000);
    // After a timeout the result is still empty, which fails this comparison too and returns the
    // prefix with nothing behind it.
    if (result != QLatin1String(AuthService::kSuccessText))
        return QStringLiteral("login failed: ") + result;
    // setValue() returns its error text, empty on success, which serves directly as this
    // function's result.
    return context.preferences()->setValue(QStringLiteral("alerts"), alerts);
}

} // namespace program_process
