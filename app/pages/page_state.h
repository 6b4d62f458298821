#pragma once

#include "services/navigator.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppServices;

// Base of every screen's state class: how a screen gets its services.
//
// A screen's QML view creates its state; the state receives the app context of the engine that
// created it (see AppServices::attachTo) in attach(), before any of the view's bindings are set,
// and keeps the services it uses as members, so its header lists them. Once the view has set
// the screen's arguments, start() runs the first load. Tests and benchmarks make states in C++
// and call attach() and start() themselves. Nothing here reaches for a process-wide global.
class PageState : public QObject, public QQmlParserStatus, public ScreenInput
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    // isOnTop() for the view: a screen's shortcuts react only while it is on top.
    Q_PROPERTY(bool onTop READ isOnTop NOTIFY onTopChanged)

public:
    explicit PageState(QObject* parent = nullptr);

    // Hands the services to the state; once only.
    void attach(AppServices& app);
    // The arguments are in place: the state begins its work (loads, timers). Once only.
    void start();

    [[nodiscard]] bool isAttached() const { return m_attached; }
    // Whether this screen is still the top of the stack. A reply that arrives once the screen
    // has left (back pressed while its transition runs) must not pop or message the one below.
    [[nodiscard]] bool isOnTop() const;

    // A form with changes answers true, so that a request from outside never discards it.
    [[nodiscard]] bool hasUnsavedInput() const override { return false; }

signals:
    void onTopChanged();

protected:
    // Takes what this screen needs from the app context.
    virtual void attached(AppServices& app) = 0;
    virtual void started() {}

    void classBegin() override;
    void componentComplete() override;

private:
    QPointer<Navigator> m_navigator;
    int m_depth = 0;
    QString m_screen;
    bool m_attached = false;
    bool m_started = false;
};
