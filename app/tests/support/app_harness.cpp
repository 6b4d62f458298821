/*
 * Starts the program's real QML window over a context whose settings, credentials, clock and URL
 * launcher a test can replace, then drives it with mouse and key events. The constructor builds
 * platform, settings, context and engine in that order, since each needs the one before. Lookups
 * walk the visual tree from the page on top of the stack, and the input helpers act on the items
 * they return. Waiting runs the event loop, so bindings, replies and transitions go on meanwhile.
 * Signing in and opening a property call the program's own objects directly instead of clicking
 * through the screens.
 */
#include "app_harness.h"

#include "pages/properties/home_page.h"
#include "pages/properties/property_list_model.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "services/auth_service.h"
#include "services/navigator.h"
#include "services/notification_service.h"

#include <QProcessEnvironment>
#include <QQuickStyle>
#include <QTest>
#include <QUuid>
#include <QtQuickTest/quicktest.h>
#include <QtTest/qtestkeyboard.h>
#include <algorithm>

namespace {

bool shown(const QQuickItem* item)
{
    // opacity() is an item's own value, not multiplied by its parents', so the walk up is what
    // catches a child at 1.0 inside a parent faded to 0.
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    return true;
}

QQuickItem* findIn(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    // A hidden item with the right name does not end the search: its children and then its
    // siblings are still tried. With several visible matches the first in depth-first order wins.
    if (root->objectName() == name && shown(root))
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findIn(child, name))
            return found;
    return nullptr;
}

} // namespace

AppHarness::AppHarness(Options options)
{
    // The style has to be chosen before any Controls QML is loaded, and it holds for the whole
    // process, so only the first harness in a test program sets it.
    static bool styled = false;
    if (!styled) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        styled = true;
    }
    AppContext::Platform platform;
    auto preferences =
        std::make_unique<SettingsPreferencesStore>(m_dir.filePath(QStringLiteral("Domivo.conf")));
    // Written before the context exists, so the program finds these values at start-up as if an
    // earlier run had left them.
    for (auto it = options.storedPreferences.cbegin(); it != options.storedPreferences.cend(); ++it)
        (void)preferences->setValue(it.key(), it.value());
    platform.preferences = std::move(preferences);
    // The random service name keeps each harness's keyring entries apart from those of other runs
    // and of the real program.
    platform.credentials =
        options.credentials
            ? std::move(options.credentials)
            : std::make_unique<KeychainCredentialStore>(QStringLiteral("Domivo-test-") +
                                                        QUuid::createUuid().toString(QUuid::Id128));
    auto urls = std::make_unique<RecordingUrlLauncher>();
    // The context takes the launcher over, so this plain pointer is kept for urls() and is valid
    // only as long as the context lives.
    m_urls = urls.get();
    platform.urls = std::move(urls);
    platform.clock = options.clock ? std::move(options.clock) : std::make_unique<SystemClock>();
    platform.notificationService = options.notificationService;

    // The program's own settings rules, as if started with --server-root.
    const AppSettings::Loaded loaded = AppSettings::load(
        {QStringLiteral("domivo"), QStringLiteral("--server-root"), options.serverRoot.toString()},
        QProcessEnvironment(), nullptr);
    Q_ASSERT_X(loaded.error.isEmpty(), "AppHarness", qPrintable(loaded.error));
    AppSettings settings = loaded.settings;
    // Set after loading, so the test's short delays replace whatever retry times the settings
    // rules gave.
    settings.retry = options.retry;
    m_context = std::make_unique<AppContext>(settings, std::move(platform));

    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The QML may use the context as soon as it loads, so it is attached, and beforeLoad has run,
    // before load() is called.
    m_context->attachTo(m_engine.get());
    if (options.beforeLoad)
        options.beforeLoad(*m_context);
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Domivo/Main.qml")));
    // A failed load leaves no root object; m_window then stays null, and find() and topPage()
    // return null.
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    if (m_window)
        (void)QTest::qWaitForWindowExposed(m_window);
    m_context->notifications()->initialize(); // as start-up does after the first frame
}

AppHarness::~AppHarness()
{
    // The QML objects refer to objects in the context, so the engine goes first. The temporary
    // folder, declared before both, outlives them.
    m_engine.reset();
    m_context.reset();
}

QQuickItem* AppHarness::topPage() const
{
    auto* stack = m_window ? m_window->findChild<QQuickItem*>(QStringLiteral("stack")) : nullptr;
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

QQuickItem* AppHarness::find(const QString& objectName) const
{
    // The top page is searched first, so a control of the same name elsewhere in the window is not
    // taken by mistake. The second search reaches what lies outside the page.
    if (QQuickItem* top = topPage())
        if (QQuickItem* item = findIn(top, objectName))
            return item;
    return m_window ? findIn(m_window->contentItem(), objectName) : nullptr;
}

QQuickItem* AppHarness::waitFor(const QString& objectName, int timeoutMs) const
{
    QQuickItem* item = nullptr;
    (void)QTest::qWaitFor([&] { return (item = find(objectName)) != nullptr; }, timeoutMs);
    return item;
}

void AppHarness::scrollToEnd(QQuickItem* flickable)
{
    // A list knows its full height only once the delegates near its end exist, and its origin
    // moves as the ones above go: move, let it lay them out, and again until it rests at the end.
    const auto end = [flickable] {
        const qreal top =
            flickable->property("originY").toReal() - flickable->property("topMargin").toReal();
        // With origin 0, content 2000, bottom margin 16 and height 600 the end is 1416. Content of
        // 300 would give -284, so the top position is used instead.
        return std::max(top, flickable->property("originY").toReal() +
                                 flickable->property("contentHeight").toReal() +
                                 flickable->property("bottomMargin").toReal() -
                                 flickable->height());
    };
    for (int i = 0; i < 20; ++i) {
        // The first pass always moves and waits, because the height known before that may be only
        // an estimate. Half a pixel of rounding counts as arrived.
        if (flickable->property("contentY").toReal() >= end() - 0.5 && i > 0)
            return;
        flickable->setProperty("contentY", end());
        QTest::qWait(50); // the layout of the delegates that came into view
    }
}

void AppHarness::scrollIntoView(QQuickItem* item)
{
    // As a person scrolls before clicking: each enclosing flickable brings the item into view.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF inContent = item->mapRectToItem(content, item->boundingRect());
        const qreal y = p->property("contentY").toReal();
        const qreal view = p->height();
        // Centred, clear of the message bar and floating buttons at the bottom edge.
        qreal target = y;
        if (inContent.top() < y || inContent.bottom() > y + view)
            target = inContent.center().y() - view / 2;
        // A list's header lies above its origin (originY < 0): it is within reach too.
        const qreal origin = p->property("originY").toReal();
        // The inner maximum keeps the upper bound from falling below the origin, which std::clamp
        // requires. Example: origin 0, content 1000, view 600 and an item at 900 to 940 give a
        // target of 620, held to 400.
        const qreal most =
            origin + std::max<qreal>(0, p->property("contentHeight").toReal() - view);
        p->setProperty("contentY", std::clamp<qreal>(target, origin, most));
    }
}

void AppHarness::click(QQuickItem* item)
{
    Q_ASSERT(item);
    // A click during a screen transition lands where the control was, not where it ends up.
    auto* stack = m_window->findChild<QQuickItem*>(QStringLiteral("stack"));
    (void)QTest::qWaitFor([stack] { return !stack->property("busy").toBool(); }, 5000);
    scrollIntoView(item);
    // A control made a moment ago (a part a Loader makes when it shows) has its place once the
    // layouts have been polished.
    (void)QQuickTest::qWaitForPolish(m_window, 5000);
    // Measured only now, since both the scrolling and the polishing can move the item.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void AppHarness::type(QQuickItem* field, const QString& text)
{
    Q_ASSERT(field);
    auto* input = field->property("input").value<QQuickItem*>();
    input->forceActiveFocus();
    // The old text is cleared directly, but the new one arrives key by key, so the field's input
    // handling runs as it does for a person.
    input->setProperty("text", QString());
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

void AppHarness::pressEnter(QQuickItem* field)
{
    auto* input = field->property("input").value<QQuickItem*>();
    input->forceActiveFocus();
    QTest::keyClick(m_window, Qt::Key_Return);
}

QString AppHarness::fieldError(QQuickItem* field)
{
    return field->property("errorText").toString();
}

HomePageState* AppHarness::signInToHome(const QString& email, const QString& password)
{
    std::optional<QString> result;
    QObject context;
    m_context->auth()->login(email, password, &context,
                             [&](const LoginResult& r) { result = r.message; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20'000))
        return nullptr;
    // The login call above does not go through the login page, so the move to the home page is
    // made here.
    m_context->navigator()->replaceAll(QStringLiteral("HomePage"));
    QQuickItem* page = waitFor(QStringLiteral("homePage"));
    auto* state = page ? page->findChild<HomePageState*>() : nullptr;
    // The page appears before its list has arrived; callers read rows straight away, so loading
    // must have ended.
    if (!state || !QTest::qWaitFor([&] { return !state->isLoading(); }, 20'000))
        return nullptr;
    return state;
}

bool AppHarness::openPropertyNamed(HomePageState* home, const QString& name)
{
    if (!home)
        return false;
    for (int row = 0; row < home->properties()->rowCount(); ++row)
        if (home->properties()->at(row)->propertyName == name) {
            // The first row with the name is opened; later rows of the same name are not reached.
            home->openProperty(row);
            return waitFor(QStringLiteral("propertyDetailPage")) != nullptr;
        }
    return false;
}
