#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

// The transient one-line message at the bottom of the window. It belongs to the window, not to
// a screen, so a message shown right after a pop appears over the screen below.
class MessageBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    // The label of the one thing the bar offers beside its text ("Copy address"); empty when
    // it offers nothing.
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)

public:
    enum class Kind { Plain, Success, Failure };
    Q_ENUM(Kind)

    static constexpr int kShowMs = 4000;
    // A bar that offers an action stays long enough to reach it.
    static constexpr int kShowWithActionMs = 10000;

    struct Action
    {
        QString label;
        std::function<void()> run;
    };

    explicit MessageBar(QObject* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    [[nodiscard]] QString actionText() const { return m_action.label; }

    // A new message replaces the one showing, and its action.
    Q_INVOKABLE void show(const QString& text, MessageBar::Kind kind = Kind::Plain);
    void show(const QString& text, Kind kind, Action action);
    Q_INVOKABLE void hide();
    // The bar's action chosen: it runs once, and the bar goes (unless the action shows another).
    Q_INVOKABLE void triggerAction();

signals:
    void changed();
    void shown(const QString& text, MessageBar::Kind kind);

private:
    QString m_text;
    Kind m_kind = Kind::Plain;
    bool m_visible = false;
    Action m_action;
    QTimer m_timer;
};
