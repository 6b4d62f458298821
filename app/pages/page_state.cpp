#include "page_state.h"

#include "pages/app_services.h"
#include "services/navigator.h"

#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcPageState, "domivo.pages")

PageState::PageState(QObject* parent)
    : QObject(parent)
{}

void PageState::attach(AppServices& app)
{
    if (m_attached)
        return;
    m_attached = true;
    // The screen being made is the top of the stack now.
    m_navigator = app.navigator();
    m_depth = m_navigator->depth();
    m_screen = m_navigator->currentPage();
    connect(m_navigator, &Navigator::depthChanged, this, &PageState::onTopChanged);
    m_navigator->registerScreen(this, this);
    attached(app);
}

bool PageState::isOnTop() const
{
    return m_navigator && m_navigator->depth() == m_depth && m_navigator->currentPage() == m_screen;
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
    AppServices* app = AppServices::of(this);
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
