#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The transient one-line message at the bottom of the window. It belongs to the window, not to
// a screen, so a message shown right after a pop appears over the screen below.
class MessageBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)

public:
    enum class Kind { Plain, Success, Failure };
    Q_ENUM(Kind)

    static constexpr int kShowMs = 4000;

    explicit MessageBar(QObject* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isVisible() const { return m_visible; }

    // A new message replaces the one showing.
    Q_INVOKABLE void show(const QString& text, MessageBar::Kind kind = Kind::Plain);
    Q_INVOKABLE void hide();

signals:
    void changed();
    void shown(const QString& text, MessageBar::Kind kind);

private:
    QString m_text;
    Kind m_kind = Kind::Plain;
    bool m_visible = false;
    QTimer m_timer;
};
