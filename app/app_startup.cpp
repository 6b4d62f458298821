#include "app_startup.h"

#include "app_context.h"
#include "my_app.h"
#include "services/notification_service.h"
#include "services/platform/preferences_store.h"

#include <QDateTime>
#include <QDir>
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

namespace {

// Without a graphics card, OpenGL is a software rasterizer (llvmpipe): it costs about 85 MB and
// half a second more at start than Qt Quick's own software renderer, which draws these screens
// alike. A machine with a card has a render node; looking for one loads no driver.
void preferSoftwareRendererWithoutGpu()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return; // the user chose
    const QDir dri(QStringLiteral("/dev/dri"));
    if (!dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty())
        return;
    qCInfo(lcStartup) << "no graphics card: using the software renderer";
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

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
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        preferSoftwareRendererWithoutGpu();
    QFontDatabase::addApplicationFont(
        QStringLiteral(":/qt/qml/Domivo/fonts/MaterialIcons-Regular.ttf"));
    // The same icon the desktop file names (com.domivo), from our resources: a window manager
    // that does not look the desktop file up still shows it, also before installation.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/qt/qml/Domivo/icon/com.domivo-%1.png").arg(size),
                     QSize(size, size));
    QGuiApplication::setWindowIcon(icon);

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
    context.attachTo(&engine);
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
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [=, &context] {
            if (std::exchange(*reported, true))
                return;
            qCInfo(lcStartup).noquote()
                << "first frame" << sinceMain.elapsed() << "ms after main, at epoch ms"
                << QDateTime::currentMSecsSinceEpoch();
            // Not before: connecting to the session bus must not hold up the first frame.
            context.notifications()->initialize();
        });
        // First content: the frame that shows the onboarding page, or the home page's list.
        if (auto* myApp = window->findChild<MyApp*>()) {
            auto shown = std::make_shared<bool>(false);
            QObject::connect(myApp, &MyApp::firstContentShown, window, [=] {
                if (std::exchange(*shown, true))
                    return;
                auto drawn = std::make_shared<QMetaObject::Connection>();
                *drawn = QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
                    QObject::disconnect(*drawn);
                    qCInfo(lcStartup).noquote()
                        << "first content" << sinceMain.elapsed() << "ms after main, at epoch ms"
                        << QDateTime::currentMSecsSinceEpoch();
                });
                window->update();
            });
        }
    }
    return QGuiApplication::exec();
}
