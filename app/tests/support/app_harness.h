#pragma once

#include "app_context.h"
#include "fakes.h"
#include "free_port.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <functional>

class HomePageState;

// The whole program on the offscreen platform: a fresh app context (its own settings file and
// keyring service), the real QML engine and the main window.
class AppHarness
{
public:
    struct Options
    {
        QUrl serverRoot = closedLoopbackRoot(); // nobody answers there
        QVariantMap storedPreferences;          // written before the program starts
        std::unique_ptr<CredentialStore> credentials;
        // Runs once the app context exists, before the window is loaded.
        std::function<void(AppContext&)> beforeLoad;
        // Screens that retry wait this long: short, so tests spend no time sleeping.
        AppSettings::Retry retry{std::chrono::milliseconds(10), std::chrono::milliseconds(80)};
        // The system clock unless a test pins one.
        std::unique_ptr<Clock> clock;
        // The bus name of the notification service; empty: the standard one (the recorder).
        QString notificationService;
    };

    explicit AppHarness(Options options);
    ~AppHarness();

    [[nodiscard]] AppContext& app() { return *m_context; }
    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] PreferencesStore& preferences() { return *m_context->preferences(); }
    [[nodiscard]] RecordingUrlLauncher& urls() { return *m_urls; }

    // The visible item with this objectName on the top screen (or anywhere when none is on top).
    [[nodiscard]] QQuickItem* find(const QString& objectName) const;
    [[nodiscard]] QQuickItem* waitFor(const QString& objectName, int timeoutMs = 10'000) const;
    [[nodiscard]] QQuickItem* topPage() const;
    void click(QQuickItem* item); // scrolled into view first
    static void scrollIntoView(QQuickItem* item);
    // A flickable (a list) scrolled as far down as a person can, its end margin included.
    static void scrollToEnd(QQuickItem* flickable);
    void type(QQuickItem* field, const QString& text); // a FormField: replaces its text
    void pressEnter(QQuickItem* field);
    [[nodiscard]] static QString fieldError(QQuickItem* field);

    // Logs in through the program's own login state and shows the home page alone with its
    // list loaded: the page's state, or null when the login or the load did not end in time.
    [[nodiscard]] HomePageState* signInToHome(const QString& email, const QString& password);
    // From that home page, the detail page of the property with this name; false when it did
    // not open.
    [[nodiscard]] bool openPropertyNamed(HomePageState* home, const QString& name);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> m_context;
    RecordingUrlLauncher* m_urls = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};
