#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <vector>

// A screen that may hold what the user typed and has not saved. The router asks before it
// replaces screens for a request from outside (a notification click, a second launch).
class ScreenInput
{
public:
    virtual ~ScreenInput() = default;
    [[nodiscard]] virtual bool hasUnsavedInput() const = 0;
};

// The application's one navigation stack. The root QML StackView follows its requests; callers
// that push may receive the result the pushed screen pops with. The start gate is the root.
class Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    using ResultHandler = std::function<void(const QVariant& result)>;
    // A screen's name -> its QML view; empty for a name the program does not have.
    using ScreenResolver = std::function<QUrl(const QString& screen)>;

    static constexpr auto kRootPage = "StartGate";
    static constexpr auto kUpdateRoute = "/update";
    static constexpr auto kUpdateRoutePage = "UpdateAccount";

    explicit Navigator(ScreenResolver resolve, QObject* parent = nullptr);

    [[nodiscard]] int depth() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] QString currentPage() const;

    // onPopped runs after the screen has left the stack (so a message bar shown there appears
    // over the screen below), and only while context lives.
    void push(const QString& page, const QVariantMap& arguments, QObject* context,
              ResultHandler onPopped);
    Q_INVOKABLE void push(const QString& page, const QVariantMap& arguments = {},
                          const QJSValue& onPopped = {});
    Q_INVOKABLE void pop(const QVariant& result = {});
    Q_INVOKABLE void replaceAll(const QString& page, const QVariantMap& arguments = {});
    // Named routes; false for a route the program does not have.
    Q_INVOKABLE bool pushNamed(const QString& route);

    // A screen's state announces itself while it lives (it goes when the object does).
    void registerScreen(QObject* state, ScreenInput* input);
    // Whether any screen on the stack holds unsaved input.
    [[nodiscard]] bool hasUnsavedInput() const;

    // The QML view of a screen of this program.
    Q_INVOKABLE [[nodiscard]] QUrl pageUrl(const QString& page) const;

signals:
    void pushRequested(const QUrl& page, const QVariantMap& arguments);
    void popRequested();
    void replaceAllRequested(const QUrl& page, const QVariantMap& arguments);
    void depthChanged();

private:
    struct Entry
    {
        QString page;
        QPointer<QObject> context;
        bool hasContext = false;
        ResultHandler onPopped;
    };
    struct Screen
    {
        QPointer<QObject> state;
        ScreenInput* input;
    };
    ScreenResolver m_resolve;
    std::vector<Entry> m_entries;
    std::vector<Screen> m_screens;
};
