#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AuthService;
class ThemeProvider;

// The root application object (the program has always called it MyApp). Every theme
// notification rebuilds it: it starts a new stored-login check and the start gate decides again
// on the newest one. Made by the main window, it takes its services from that window's engine.
class MyApp : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool checkPending READ checkPending NOTIFY gateChanged)
    Q_PROPERTY(QString gatePage READ gatePage NOTIFY gateChanged)

public:
    static constexpr auto kTitle = "Domivo";

    explicit MyApp(QObject* parent = nullptr); // services from the creating engine
    MyApp(ThemeProvider* theme, AuthService* auth, QObject* parent = nullptr);

    [[nodiscard]] bool checkPending() const { return m_checkPending; }
    // "OnboardingPage" or "HomePage" once the newest check has finished.
    [[nodiscard]] QString gatePage() const { return m_gatePage; }

    void build();

protected:
    void classBegin() override;
    void componentComplete() override {}

    // From the start gate: the page it shows is ready to use.
    Q_INVOKABLE void contentShown() { emit firstContentShown(); }

signals:
    void gateChanged();
    void firstContentShown();

private:
    void follow(ThemeProvider* theme, AuthService* auth);

    ThemeProvider* m_theme = nullptr;
    AuthService* m_auth = nullptr;
    bool m_checkPending = true;
    QString m_gatePage;
    int m_buildNumber = 0;
};
