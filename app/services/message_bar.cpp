/*
 * Holds one message with its kind and action, and a single-shot timer that hides it; changed()
 * tells the view to read the properties again.
 */
#include "message_bar.h"

#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcMessages, "domivo.messages")

MessageBar::MessageBar(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // Long enough to read a full sentence; a longer text stays longer.
    connect(&m_timer, &QTimer::timeout, this, &MessageBar::hide);
}

void MessageBar::show(const QString& text, Kind kind)
{
    show(text, kind, {});
}

void MessageBar::show(const QString& text, Kind kind, Action action)
{
    m_text = text;
    m_kind = kind;
    m_visible = true;
    m_action = std::move(action);
    // Starting a running timer restarts it, so a replacing message gets its full time: 50
    // characters without an action stay 4000 + 50 * 40 = 6000 ms.
    m_timer.start((m_action.run ? kShowWithActionMs : kShowMs) +
                  static_cast<int>(text.size()) * 40);
    qCInfo(lcMessages).noquote() << "message:" << text;
    emit changed();
    emit shown(text, kind);
}

void MessageBar::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_action = {};
    m_timer.stop();
    emit changed();
}

void MessageBar::triggerAction()
{
    if (!m_visible || !m_action.run)
        return;
    // Taken out first, because hide() clears m_action.
    const Action action = std::exchange(m_action, {});
    hide();
    action.run();
}
