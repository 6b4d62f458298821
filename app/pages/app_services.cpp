/*
 * Ties one set of services to a QML engine through a dynamic property on it. attachTo() writes the
 * property and ofEngine() reads it. Both of() and create() go through ofEngine(), so C++ and QML
 * reach the same object.
 */
#include "app_services.h"

#include "components/emoji_images.h"
#include "import/import_history.h"

namespace {
// The engine property that names its services. Cleared when they go, so an engine that outlives
// them finds none rather than a dangling pointer.
constexpr char kEngineProperty[] = "_domivo_app_services";
} // namespace

AppServices::AppServices(AppSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_imports(new ImportHistory(this))
{}

AppServices::~AppServices() = default;

void AppServices::attachTo(QQmlEngine* engine)
{
    engine->setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    if (!engine->imageProvider(QLatin1String(EmojiImages::kName)))
        engine->addImageProvider(QLatin1String(EmojiImages::kName), new EmojiImages);
    // With the engine as context object, the connection ends if the engine is destroyed first, so
    // the lambda cannot touch a dead engine.
    connect(this, &QObject::destroyed, engine,
            [engine] { engine->setProperty(kEngineProperty, QVariant()); });
}

AppServices* AppServices::ofEngine(const QJSEngine* engine)
{
    return engine ? qobject_cast<AppServices*>(engine->property(kEngineProperty).value<QObject*>())
                  : nullptr;
}

AppServices* AppServices::of(const QObject* qmlObject)
{
    return ofEngine(qmlEngine(qmlObject));
}

AppServices* AppServices::create(QQmlEngine* engine, QJSEngine*)
{
    AppServices* app = ofEngine(engine);
    Q_ASSERT_X(app, "AppServices", "attach the app's services to the engine before loading QML");
    // Without this the QML engine would take ownership of the singleton and delete it, though C++
    // code owns it.
    if (app)
        QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}
