#include "app_startup.h"

#include "app_context.h"
#include "components/emoji_images.h"
#include "headless_check.h"
#include "models/property_vocabulary.h"
#include "pages/my_app.h"
#include "pages/router.h"
#include "pages/screens.h"
#include "platform/keyring_warmup.h"
#include "platform/preferences_store.h"
#include "reminders/reminder_scheduler.h"
#include "screen_table.h"
#include "services/auth_service.h"
#include "services/notification_service.h"
#include "services/properties_ahead.h"
#include "services/single_instance.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcStartup, "domivo.startup")

namespace {

// A keyring that is slow to answer (locked, asking for a password) does not hold up the window.
constexpr std::chrono::milliseconds kWaitForTheSecretAtMost{300};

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

void setNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Domivo"));
    QCoreApplication::setApplicationName(QStringLiteral("Domivo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
}

// Decided before any application object exists: the headless check must not need a display.
bool wantsHeadlessCheck(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--check-renewals") == 0)
            return true;
    return false;
}

// The settings from the command line, the environment and the preferences store; nullopt (with
// the reason on standard error) when they are unusable.
std::optional<AppSettings> loadSettings(const QCoreApplication& app, AppContext::Platform& platform)
{
    const AppSettings::Loaded loaded = AppSettings::load(
        app.arguments(), QProcessEnvironment::systemEnvironment(), platform.preferences.get());
    if (!loaded.error.isEmpty()) {
        QTextStream(stderr) << "domivo: " << loaded.error << '\n';
        return std::nullopt;
    }
    return loaded.settings;
}

int runHeadless(int argc, char* argv[])
{
    setNames();
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppContext::Platform platform = AppContext::Platform::real();
    const std::optional<AppSettings> settings = loadSettings(app, platform);
    if (!settings)
        return 2;
    qCInfo(lcStartup).noquote() << "renewal check against" << settings->serverRoot.toString();
    return runHeadlessCheck(*settings, std::move(platform));
}

// A page asked for on the command line opens once the stored login is ready (the landlord's
// property list needs it); without a stored login the login page is all that shows.
void openWhenLoginReady(AppContext& context, const OpenTarget& target)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(context.auth(), &AuthService::loginReady, context.router(),
                                   [connection, router = context.router(), target] {
                                       QObject::disconnect(*connection);
                                       router->open(target);
                                   });
}

// One line per start-up phase, for measurements: the time since main, and the wall clock so
// that a launcher's figures include exec and loading. Phases: process start, login sent, engine
// ready, first frame, login done, properties reply, first content (the frame with the home
// page's cards).
class StartupPhases
{
public:
    StartupPhases() { m_sinceMain.start(); }
    void mark(const char* phase) const
    {
        qCInfo(lcStartup).noquote()
            << "phase" << phase << m_sinceMain.elapsed() << "ms after main, at epoch ms"
            << QDateTime::currentMSecsSinceEpoch();
    }

private:
    QElapsedTimer m_sinceMain;
};

// The same icon the desktop file names (com.domivo.Domivo), from our resources: a window
// manager that does not look the desktop file up still shows it, also before installation.
// Decoding its eight sizes takes a few milliseconds, so it is set once the first content is up.
void setWindowIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(QStringLiteral(":/qt/qml/Domivo/icon/com.domivo.Domivo-%1.png").arg(size),
                     QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
}

const QUrl kMainView(QStringLiteral("qrc:/qt/qml/Domivo/Main.qml"));

// Qt's type loader reads and links QML files (and loads the plugins they import) on a thread of
// its own when asked asynchronously; the window's file and the first screen's are loaded so while
// the keyring and the login are waited for, and the synchronous loads later find them done (or
// wait for the rest). The components stay with the engine, which keeps the loaded types.
void preload(QQmlEngine& engine, std::initializer_list<QUrl> views)
{
    for (const QUrl& view : views)
        new QQmlComponent(&engine, view, QQmlComponent::Asynchronous, &engine);
}

// The home page's cards show their type's symbol on a badge, as a picture (EmojiImages) drawn
// the first time a card asks for it: a colour emoji's glyph is decoded then, a millisecond or two
// on the UI thread as the cards are made. Drawn here on a thread instead, for the three types at
// the two badge sizes of PropertyCard.qml (48 and 40 px: the symbol at half the diameter).
void prepareCardBadges()
{
    QStringList symbols;
    for (const QString& type : vocabulary::propertyTypes())
        symbols.append(vocabulary::typeSymbol(type));
    const qreal ratio = QGuiApplication::primaryScreen()
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    EmojiImages::prepare(symbols, {qRound(24 * ratio), qRound(20 * ratio)});
}

// Qt starts a request from the event loop and hands its body to the network thread from this
// one: the loop runs on until the requests under way are written (or answered), so the server
// works on them while the window is built. `written` hears when there was one and it is out.
void quitOnceWritten(QNetworkAccessManager* network, QEventLoop* loop,
                     const std::function<void()>& written)
{
    const QList<QNetworkReply*> underWay =
        network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    auto left = std::make_shared<qsizetype>(0);
    for (QNetworkReply* reply : underWay) {
        if (reply->isFinished())
            continue;
        ++*left;
        auto once = std::make_shared<bool>(false);
        const auto out = [left, once, loop = QPointer<QEventLoop>(loop), written] {
            if (std::exchange(*once, true))
                return;
            if (--*left == 0 && loop) {
                written();
                loop->quit();
            }
        };
        QObject::connect(reply, &QNetworkReply::requestSent, loop, out);
        QObject::connect(reply, &QNetworkReply::finished, loop, out);
    }
    if (*left == 0)
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

} // namespace

int runDomivo(int argc, char* argv[])
{
    if (wantsHeadlessCheck(argc, argv))
        return runHeadless(argc, argv);
    const auto phases = std::make_shared<StartupPhases>();
    phases->mark("process start");
    // While the application object connects to the display (several milliseconds).
    warmUpKeyring();
    setNames();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Domivo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.domivo.Domivo"));
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        preferSoftwareRendererWithoutGpu();
    // The icon font on a thread of its own (the font database is thread-safe): it reads and
    // parses the font, a few milliseconds, while the keyring and the login are waited for below.
    // The window's text needs it, so it is in before the window is made.
    std::future<void> iconFont = std::async(std::launch::async, [] {
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/qt/qml/Domivo/fonts/MaterialIcons-Regular.ttf"));
    });
    // Likewise the image format plugins, which Qt Quick loads all of (a few milliseconds) before
    // it shows the first image (the home page's logo); whichever thread comes second finds them.
    const std::future<void> imageFormats =
        std::async(std::launch::async, [] { (void)QImageReader::supportedImageFormats(); });

    // The type loader starts on the window's QML at once, while settings, services, the keyring
    // and the login are seen to here; the engine is ended before the services it shows.
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml")); // not a default import path before Qt 6.5
    preload(*engine, {kMainView});

    AppContext::Platform platform = AppContext::Platform::real();
    const std::optional<AppSettings> settings = loadSettings(app, platform);
    if (!settings)
        return 2;
    qCInfo(lcStartup).noquote() << "server root" << settings->serverRoot.toString();

    SingleInstance instance;
    if (instance.claimOrHandOff(settings->open) == SingleInstance::Role::HandedOff)
        return 0;

    AppContext context(*settings, std::move(platform));
    context.reminders()->start();
    if (settings->open)
        openWhenLoginReady(context, *settings->open);
    // The refresh login (a password hash on the server) runs while the window is built; the
    // home page's load takes its outcome instead of logging in again, and the list asked for as
    // soon as it succeeds instead of asking once the page is built. Loading QML holds the event
    // loop, which the keyring's reads and the sending of the login need: the login is written
    // first. Qt's HTTP runs on a thread of its own, so the exchange goes on meanwhile.
    // A second launch's hand-off that arrives meanwhile is kept for the window.
    std::vector<std::optional<OpenTarget>> earlyActivations;
    context.attachTo(engine.get());
    QObject::connect(
        engine.get(), &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    {
        const QMetaObject::Connection early =
            QObject::connect(&instance, &SingleInstance::activated,
                             [&earlyActivations](const std::optional<OpenTarget>& target) {
                                 earlyActivations.push_back(target);
                             });
        QEventLoop untilSent;
        QPointer<QEventLoop> waiting(&untilSent);
        QTimer::singleShot(kWaitForTheSecretAtMost, &untilSent, &QEventLoop::quit);
        context.propertiesAhead()->refreshThenLoad(
            [waiting, network = context.network(), phases] {
                if (waiting)
                    quitOnceWritten(network, waiting, [phases] { phases->mark("login sent"); });
            },
            [phases](AuthService::Refresh) { phases->mark("login done"); });
        // The stored login, if any, is known now (its secret is still being read).
        const QLatin1String firstScreen(context.auth()->currentEmail() ? screens::HomePage
                                                                       : screens::OnboardingPage);
        preload(*engine, {screentable::url(firstScreen)});
        if (firstScreen == QLatin1String(screens::HomePage))
            prepareCardBadges();
        untilSent.exec();
        QObject::disconnect(early);
    }

    iconFont.wait();
    engine->load(kMainView);
    if (engine->rootObjects().isEmpty()) {
        engine.reset();
        return 1;
    }
    phases->mark("engine ready");
    if (auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst())) {
        QObject::connect(&instance, &SingleInstance::activated, window,
                         [window, &context](const std::optional<OpenTarget>& target) {
                             window->show();
                             window->raise();
                             window->requestActivate();
                             if (target)
                                 context.router()->open(*target);
                         });
        for (const auto& target : earlyActivations)
            if (target)
                context.router()->open(*target);
        // One line for start-up measurements; the wall clock lets a launcher include exec time.
        // frameSwapped comes queued from the render thread, so several may already be waiting.
        auto reported = std::make_shared<bool>(false);
        auto iconSet = std::make_shared<bool>(false);
        const auto setIconOnce = [iconSet] {
            if (!std::exchange(*iconSet, true))
                setWindowIcon();
        };
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [=, &context] {
            if (std::exchange(*reported, true))
                return;
            phases->mark("first frame");
            // Not before: connecting to the session bus must not hold up the first frame.
            context.notifications()->initialize();
            // Should the first content never come (a page that stays busy).
            QTimer::singleShot(std::chrono::seconds(1), window, setIconOnce);
        });
        // First content: the frame that shows the onboarding page, or the home page's list.
        if (auto* myApp = window->findChild<MyApp*>()) {
            auto shown = std::make_shared<bool>(false);
            QObject::connect(myApp, &MyApp::firstContentShown, window, [=] {
                if (std::exchange(*shown, true))
                    return;
                if (myApp->gatePage() == QLatin1String("HomePage"))
                    phases->mark("properties reply");
                auto drawn = std::make_shared<QMetaObject::Connection>();
                *drawn = QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
                    QObject::disconnect(*drawn);
                    phases->mark("first content");
                    setIconOnce();
                });
                window->update();
            });
        }
    }
    const int code = QGuiApplication::exec();
    engine.reset();
    return code;
}
