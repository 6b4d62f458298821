#include "page_state.h"

#include "app_context.h"

#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcPageState, "domivo.pages")

PageState::PageState(QObject* parent)
    : QObject(parent)
{}

void PageState::attach(AppContext& app)
{
    if (m_attached)
        return;
    m_attached = true;
    attached(app);
}

void PageState::start()
{
    if (m_started || !m_attached)
        return;
    m_started = true;
    started();
}

void PageState::classBegin()
{
    AppContext* app = AppContext::of(this);
    if (!app) {
        // A view loaded by an engine the program did not prepare: nothing can work.
        qCCritical(lcPageState) << metaObject()->className()
                                << "was created by an engine without an app context";
        return;
    }
    attach(*app);
}

void PageState::componentComplete()
{
    start();
}
