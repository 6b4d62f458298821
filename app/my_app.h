#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AuthService;
class ThemeProvider;

// The root application object. Every theme notification rebuilds it: it starts a new
// stored-login check and the start gate decides again on the newest one.
class MyApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool checkPending READ checkPending NOTIFY gateChanged)
    Q_PROPERTY(QString gatePage READ gatePage NOTIFY gateChanged)
    Q_PROPERTY(int buildNumber READ buildNumber NOTIFY gateChanged)

public:
    static constexpr auto kTitle = "Domivo";

    explicit MyApp(QObject* parent = nullptr); // uses the current app context
    MyApp(ThemeProvider* theme, AuthService* auth, QObject* parent = nullptr);

    [[nodiscard]] bool checkPending() const { return m_checkPending; }
    // "OnboardingPage" or "HomePage" once the newest check has finished.
    [[nodiscard]] QString gatePage() const { return m_gatePage; }
    [[nodiscard]] int buildNumber() const { return m_buildNumber; }

    void build();

signals:
    void gateChanged();

private:
    ThemeProvider* m_theme;
    AuthService* m_auth;
    bool m_checkPending = true;
    QString m_gatePage;
    int m_buildNumber = 0;
};
