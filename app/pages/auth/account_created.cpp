/*
 * Offers two ways on after sign-up, both through the navigator that attached stores beforehand;
 * replaceAll leaves no earlier screen to go back to.
 */
#include "account_created.h"

#include "pages/app_services.h"
#include "pages/screens.h"
#include "services/navigator.h"

AccountCreatedScreenState::AccountCreatedScreenState(QObject* parent)
    : PageState(parent)
{}

void AccountCreatedScreenState::attached(AppServices& app)
{
    m_navigator = app.navigator();
}

void AccountCreatedScreenState::openUpdateAccount()
{
    m_navigator->replaceAll(QLatin1String(screens::UpdateAccount));
}

void AccountCreatedScreenState::openHome()
{
    m_navigator->replaceAll(QLatin1String(screens::HomePage));
}
