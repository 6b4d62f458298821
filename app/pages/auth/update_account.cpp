/*
 * Edits the name and currency of the signed-in account. attached copies the starting values from
 * the user record, the setters change those copies, and _signup sends them with the account's
 * address, which is fixed when the page opens. A successful update replaces the whole stack with
 * the home page; a refused one leaves the edits in place for another try.
 */
#include "update_account.h"

#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/screens.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUpdateAccount, "domivo.pages.update_account")

UpdateAccountState::UpdateAccountState(QObject* parent)
    : PageState(parent)
{}

void UpdateAccountState::attached(AppServices& app)
{
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    // Once, from the record held now; later changes to it do not reach an open page.
    const auto& user = m_auth->user();
    // The record can be absent or have empty fields; either way a default fills the gap, so the
    // form never opens blank.
    m_name = user && !user->name.isEmpty() ? user->name : QLatin1String(kDefaultName);
    m_currency =
        user && !user->currency.isEmpty() ? user->currency : QLatin1String(kDefaultCurrency);
    // Taken after the defaults are applied, so both pairs start out equal even without a record.
    m_openedName = m_name;
    m_openedCurrency = m_currency;
    // The account is named by the record's own address, else by the address the user logged in
    // with: never by a placeholder the server cannot know.
    m_accountEmail = user && !user->email.isEmpty() ? user->email : m_auth->currentEmailText();
    if (m_accountEmail.isEmpty())
        qCWarning(lcUpdateAccount) << "no signed-in address: an update will be refused";
}

// The order matters: setCurrencyIndex and currencyIndex translate between positions in this list
// and codes.
QStringList UpdateAccountState::currencyChoices() const
{
    return {QStringLiteral("USD"), QStringLiteral("NGN")};
}

// USD gives 0 and NGN gives 1. A record with another code, such as EUR, gives -1; m_currency keeps
// that code, and an update sends it unless a choice is made.
int UpdateAccountState::currencyIndex() const
{
    return static_cast<int>(currencyChoices().indexOf(m_currency));
}

void UpdateAccountState::setCurrencyIndex(int index)
{
    const QStringList choices = currencyChoices();
    // A view with nothing selected may report -1, which must not index the list or overwrite the
    // code held.
    if (index < 0 || index >= choices.size() || choices.at(index) == m_currency)
        return;
    m_currency = choices.at(index);
    emit currencyChanged();
}

void UpdateAccountState::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
}

void UpdateAccountState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void UpdateAccountState::_signup()
{
    if (m_busy)
        return;
    // Signalled on success too, so that an earlier error disappears before the request goes out.
    m_nameError = m_name.isEmpty() ? QStringLiteral("Name is required") : QString();
    emit nameErrorChanged();
    if (!m_nameError.isEmpty())
        return;
    setBusy(true);
    // The name goes as typed, blanks included.
    m_auth->update(m_name, m_currency, m_accountEmail, this, [this](bool updated) {
        setBusy(false);
        if (!updated) {
            m_messageBar->show(QLatin1String(kFailure), MessageBar::Kind::Plain);
            return;
        }
        m_navigator->replaceAll(QLatin1String(screens::HomePage));
        m_messageBar->show(QLatin1String(kUpdated), MessageBar::Kind::Plain);
    });
}
