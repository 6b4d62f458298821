#pragma once

#include "pages/page_state.h"

#include <QtQml/qqmlregistration.h>

class Navigator;

// The screen after a successful sign-up: set the listing currency now, or later. Either way
// it leaves the stack for good.
class AccountCreatedScreenState : public PageState
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AccountCreatedScreenState(QObject* parent = nullptr);

    // "Continue": the update account page as the only screen.
    Q_INVOKABLE void openUpdateAccount();
    // "I'll do it later": the home page as the only screen.
    Q_INVOKABLE void openHome();

protected:
    void attached(AppServices& app) override;

private:
    Navigator* m_navigator = nullptr;
};
