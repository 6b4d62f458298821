/*
 * Keeps the list of open pages and asks the view, by signals, to follow it. A push stores the
 * caller's result handler in the new entry, and pop hands the result to that handler once the
 * entry is gone. The list changes before the signals go out, so a slot that reads the depth sees
 * the new one.
 */
#include "navigator.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcNavigation, "domivo.navigation")

Navigator::Navigator(ScreenResolver resolve, QObject* parent)
    : QObject(parent)
    , m_resolve(std::move(resolve))
{
    m_entries.push_back({QLatin1String(kRootPage), {}, false, {}});
}

QString Navigator::currentPage() const
{
    return m_entries.empty() ? QString() : m_entries.back().page;
}

QUrl Navigator::pageUrl(const QString& page) const
{
    return m_resolve ? m_resolve(page) : QUrl();
}

void Navigator::push(const QString& page, const QVariantMap& arguments, QObject* context,
                     ResultHandler onPopped)
{
    const QUrl url = pageUrl(page);
    // An unknown page leaves the stack as it was, and onPopped never runs.
    if (url.isEmpty()) {
        qCWarning(lcNavigation) << "no such page:" << page;
        return;
    }
    // The flag records that a context was given: once that object dies the pointer is null, which
    // alone would look like a push without a context.
    m_entries.push_back({page, context, context != nullptr, std::move(onPopped)});
    emit pushRequested(url, arguments);
    emit depthChanged();
}

void Navigator::push(const QString& page, const QVariantMap& arguments, const QJSValue& onPopped)
{
    ResultHandler handler;
    if (onPopped.isCallable()) {
        handler = [onPopped](const QVariant& result) mutable {
            // Screens pop with plain values (true, a text), which need no engine to convert.
            QJSValue value;
            switch (result.typeId()) {
            case QMetaType::Bool:
                value = QJSValue(result.toBool());
                break;
            case QMetaType::Int:
            case QMetaType::Double:
                value = QJSValue(result.toDouble());
                break;
            case QMetaType::QString:
                value = QJSValue(result.toString());
                break;
            // A pop without a result, or with a type not listed above, reaches the script as
            // undefined.
            default:
                value = QJSValue(QJSValue::UndefinedValue);
            }
            onPopped.call({value});
        };
    }
    push(page, arguments, nullptr, std::move(handler));
}

void Navigator::pop(const QVariant& result)
{
    if (m_entries.size() <= 1)
        return; // the root stays
    // Moved out before the entry is removed, and its handler runs last, so the handler may itself
    // push or pop.
    Entry entry = std::move(m_entries.back());
    m_entries.pop_back();
    emit popRequested();
    emit depthChanged();
    if (entry.onPopped && (!entry.hasContext || entry.context))
        entry.onPopped(result);
}

void Navigator::replaceAll(const QString& page, const QVariantMap& arguments)
{
    // Resolved before anything is cleared, so an unknown page keeps the current stack.
    const QUrl url = pageUrl(page);
    if (url.isEmpty()) {
        qCWarning(lcNavigation) << "no such page:" << page;
        return;
    }
    // Screens below are gone for good: their pending results are dropped with them.
    m_entries.clear();
    m_entries.push_back({page, {}, false, {}});
    emit replaceAllRequested(url, arguments);
    emit depthChanged();
}

bool Navigator::pushNamed(const QString& route)
{
    if (route == QLatin1String(kUpdateRoute)) {
        push(QLatin1String(kUpdateRoutePage), {}, nullptr, {});
        return true;
    }
    qCWarning(lcNavigation) << "no such route:" << route;
    return false;
}

void Navigator::registerScreen(QObject* state, ScreenInput* input)
{
    // Entries of destroyed screens are dropped only here, at the next registration.
    std::erase_if(m_screens, [](const Screen& s) { return !s.state; });
    m_screens.push_back({state, input});
}

bool Navigator::hasUnsavedInput() const
{
    // The input is a plain pointer, so it is called only while the state object lives.
    return std::any_of(m_screens.begin(), m_screens.end(),
                       [](const Screen& s) { return s.state && s.input->hasUnsavedInput(); });
}
