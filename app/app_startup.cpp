#include "app_startup.h"

#include "services/app_context.h"
#include "services/platform/preferences_store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>

Q_LOGGING_CATEGORY(lcStartup, "domivo.startup")

int runDomivo(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QGuiApplication::setOrganizationName(QStringLiteral("Domivo"));
    QGuiApplication::setApplicationName(QStringLiteral("Domivo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Domivo"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.domivo"));
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/qt/qml/Domivo/fonts/MaterialIcons-Regular.ttf"));

    AppContext::Platform platform = AppContext::Platform::real();
    const AppSettings::Loaded loaded = AppSettings::load(
        app.arguments(), QProcessEnvironment::systemEnvironment(), platform.preferences.get());
    if (!loaded.error.isEmpty()) {
        QTextStream(stderr) << "domivo: " << loaded.error << '\n';
        return 2;
    }
    qCInfo(lcStartup).noquote() << "server root" << loaded.settings.serverRoot.toString();

    AppContext context(loaded.settings, std::move(platform));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // not a default import path before Qt 6.5
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Domivo/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst())) {
        // One line for start-up measurements; the wall clock lets a launcher include exec time.
        // frameSwapped comes queued from the render thread, so several may already be waiting.
        auto reported = std::make_shared<bool>(false);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
            if (std::exchange(*reported, true))
                return;
            qCInfo(lcStartup).noquote()
                << "first frame" << sinceMain.elapsed() << "ms after main, at epoch ms"
                << QDateTime::currentMSecsSinceEpoch();
        });
    }
    return QGuiApplication::exec();
}
