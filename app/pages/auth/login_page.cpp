/*
 * Turns typed credentials into one login request and acts on its result. The setters store the
 * text and signal only real changes, which also keeps a two-way binding from looping. _login
 * validates, raises the busy flag and hands over to the auth service; the callback lowers the
 * flag, then either replaces the whole stack with the home page or shows the service's message.
 */
#include "login_page.h"

#include "pages/app_services.h"
#include "pages/link_opener.h"
#include "pages/screens.h"
#include "platform/url_launcher.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

LoginPageState::LoginPageState(QObject* parent)
    : PageState(parent)
{}

void LoginPageState::attached(AppServices& app)
{
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    m_urls = app.urls();
    m_supportUrl = app.supportUrl();
}

void LoginPageState::setEmail(const QString& email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

void LoginPageState::setPassword(const QString& password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
}

void LoginPageState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// Both fields are checked before returning, so both messages can show at once; a field now filled
// loses its old one.
bool LoginPageState::validate()
{
    m_emailError = m_email.isEmpty() ? QStringLiteral("Email is required") : QString();
    m_passwordError = m_password.isEmpty() ? QStringLiteral("Password is required") : QString();
    emit errorsChanged();
    return m_emailError.isEmpty() && m_passwordError.isEmpty();
}

void LoginPageState::_login()
{
    if (m_busy || !validate())
        return; // one request at a time: Enter while busy must not send a second one
    setBusy(true);
    // Blanks around the address are dropped, but the password goes exactly as typed, since blanks
    // may belong to it.
    m_auth->login(m_email.trimmed(), m_password, this, [this](const LoginResult& result) {
        // Lowered first, on either outcome, so a refused login leaves the form ready for another
        // try.
        setBusy(false);
        if (result.signedIn()) {
            m_navigator->replaceAll(QLatin1String(screens::HomePage));
            return;
        }
        m_messageBar->show(result.message, MessageBar::Kind::Plain);
    });
}

void LoginPageState::_launchUrl()
{
    links::open(*m_urls, *m_messageBar, m_supportUrl);
}

void LoginPageState::openSignup()
{
    m_navigator->push(QLatin1String(screens::SignupPage), {}, nullptr, {});
}
