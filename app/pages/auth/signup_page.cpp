/*
 * Takes a sign-up form from typed text to a new account. _signup first runs the checks that belong
 * to single fields, then compares the two passwords, and only then sends one request under the
 * busy flag. Its callback either reports the failure and leaves the form as it was, or notifies,
 * replaces the whole stack and confirms in the message bar.
 */
#include "signup_page.h"

#include "pages/app_services.h"
#include "pages/link_opener.h"
#include "pages/screens.h"
#include "platform/url_launcher.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "services/notification_service.h"

SignupPageState::SignupPageState(QObject* parent)
    : PageState(parent)
{}

void SignupPageState::attached(AppServices& app)
{
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    m_notifications = app.notifications();
    m_urls = app.urls();
    m_supportUrl = app.supportUrl();
}

// Shared by the four text setters; field is a reference to the member itself. Equal text is
// ignored, so a binding that writes its value back does not signal again.
void SignupPageState::set(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

void SignupPageState::setPasswordHidden(bool hidden)
{
    if (hidden == m_passwordHidden)
        return;
    m_passwordHidden = hidden;
    emit hiddenChanged();
}

void SignupPageState::setConfirmationHidden(bool hidden)
{
    if (hidden == m_confirmationHidden)
        return;
    m_confirmationHidden = hidden;
    emit hiddenChanged();
}

void SignupPageState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

bool SignupPageState::validate()
{
    // The text as typed: blanks count everywhere, lengths in UTF-16 code units.
    m_nameError = m_name.isEmpty() ? QStringLiteral("Name is required") : QString();
    // Emptiness is tested first, so an empty address is called required instead of invalid. Beyond
    // that only an @ is looked for.
    m_emailError = m_email.isEmpty()                     ? QStringLiteral("Email is required")
                   : !m_email.contains(QLatin1Char('@')) ? QStringLiteral("Enter a valid email")
                                                         : QString();
    // "abcde" has 5 units and fails; six blanks pass, and so do three emoji of two units each.
    m_passwordError = m_password.size() < 6
                          ? QStringLiteral("Password must be at least 6 characters")
                          : QString();
    // Only emptiness is judged here; whether the two passwords agree is for _signup to decide.
    m_confirmationError =
        m_confirmation.isEmpty() ? QStringLiteral("Please confirm your password") : QString();
    emit errorsChanged();
    return m_nameError.isEmpty() && m_emailError.isEmpty() && m_passwordError.isEmpty() &&
           m_confirmationError.isEmpty();
}

void SignupPageState::_signup()
{
    if (m_busy || !validate())
        return; // one request at a time: Enter while busy must not send a second one
    // Reached only when every field passed by itself. A mismatch goes to the message bar, not to a
    // field, and no request is sent.
    if (m_password != m_confirmation) {
        m_messageBar->show(QLatin1String(kMismatch), MessageBar::Kind::Plain);
        return;
    }
    setBusy(true);
    // The address and name are trimmed here, the password is not: trimming it would store another
    // one than was typed and confirmed.
    m_auth->signup(m_email.trimmed(), m_password, m_name.trimmed(), this, [this](bool created) {
        setBusy(false);
        if (!created) {
            m_messageBar->show(QLatin1String(kFailure), MessageBar::Kind::Plain);
            return;
        }
        m_notifications->show(NotificationService::accountCreated());
        m_navigator->replaceAll(QLatin1String(screens::AccountCreatedScreen));
        m_messageBar->show(QLatin1String(kCreated), MessageBar::Kind::Plain);
    });
}

void SignupPageState::_launchUrl()
{
    links::open(*m_urls, *m_messageBar, m_supportUrl);
}

void SignupPageState::openLogin()
{
    m_navigator->push(QLatin1String(screens::LoginPage), {}, nullptr, {});
}
