/*
 * Installs a Qt message handler that appends each text to the living watcher's list and passes it
 * on to the handler it replaced. The handler is static and finds its object through s_watcher, so
 * only one may exist at a time; the mutex is there because messages can come from other threads.
 */
#include "log_watcher.h"

namespace {
LogWatcher* s_watcher = nullptr;
QtMessageHandler s_previous = nullptr;
} // namespace

LogWatcher::LogWatcher()
{
    Q_ASSERT_X(!s_watcher, "LogWatcher", "one at a time");
    s_watcher = this;
    m_previous = qInstallMessageHandler(&LogWatcher::handler);
    s_previous = m_previous;
}

LogWatcher::~LogWatcher()
{
    qInstallMessageHandler(m_previous);
    s_watcher = nullptr;
}

bool LogWatcher::contains(const QString& text) const
{
    QMutexLocker lock(&m_mutex);
    for (const QString& line : m_lines)
        if (line.contains(text))
            return true;
    return false;
}

void LogWatcher::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (LogWatcher* watcher = s_watcher) {
        QMutexLocker lock(&watcher->m_mutex);
        watcher->m_lines.append(text);
    }
    if (s_previous)
        s_previous(type, context, text);
}
