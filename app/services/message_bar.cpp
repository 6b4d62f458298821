#include "message_bar.h"

#include <QLoggingCategory>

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
    m_text = text;
    m_kind = kind;
    m_visible = true;
    m_timer.start(kShowMs + static_cast<int>(text.size()) * 40);
    qCInfo(lcMessages).noquote() << "message:" << text;
    emit changed();
    emit shown(text, kind);
}

void MessageBar::hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    m_timer.stop();
    emit changed();
}
