#include "my_app.h"

#include "pages/app_services.h"
#include "services/auth_service.h"
#include "theme/theme_provider.h"

MyApp::MyApp(QObject* parent)
    : QObject(parent)
{}

MyApp::MyApp(ThemeProvider* theme, AuthService* auth, QObject* parent)
    : QObject(parent)
{
    follow(theme, auth);
}

void MyApp::classBegin()
{
    if (AppServices* app = AppServices::of(this))
        follow(app->theme(), app->auth());
}

void MyApp::follow(ThemeProvider* theme, AuthService* auth)
{
    m_theme = theme;
    m_auth = auth;
    connect(m_theme, &ThemeProvider::changed, this, &MyApp::build);
    build();
}

void MyApp::build()
{
    const int number = ++m_buildNumber;
    m_checkPending = true;
    m_gatePage.clear();
    emit gateChanged();
    m_auth->checkExistingLogin(this, [this, number](bool) {
        if (number != m_buildNumber)
            return; // an older check: the gate decides on the newest one only
        m_checkPending = false;
        // The held address decides, not the check's answer (they agree after a normal check).
        m_gatePage =
            m_auth->currentEmail() ? QStringLiteral("HomePage") : QStringLiteral("OnboardingPage");
        emit gateChanged();
    });
}
