#pragma once

#include "pages/page_state.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class AuthService;
class MessageBar;
class Navigator;

// Changing the signed-in user's full name and listing currency. The initial values are taken
// once, from the user record held when the page opens.
class UpdateAccountState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY currencyChanged)
    // The index of the currency among the choices; -1 for a currency that is none of them.
    Q_PROPERTY(int currencyIndex READ currencyIndex WRITE setCurrencyIndex NOTIFY currencyChanged)
    Q_PROPERTY(QStringList currencyChoices READ currencyChoices CONSTANT)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr auto kDefaultName = "Username";
    static constexpr auto kDefaultCurrency = "USD";
    static constexpr auto kUpdated = "Account Updated successfully!";
    static constexpr auto kFailure = "Failed to update account. Something went wrong somewhere.";

    explicit UpdateAccountState(QObject* parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QString currency() const { return m_currency; }
    [[nodiscard]] int currencyIndex() const;
    void setCurrencyIndex(int index);
    [[nodiscard]] QStringList currencyChoices() const;
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] bool busy() const { return m_busy; }
    // The address the update names the account by.
    [[nodiscard]] QString accountEmail() const { return m_accountEmail; }

    // The page's submit operation (the program has always called it so).
    Q_INVOKABLE void _signup();

signals:
    void nameChanged();
    void currencyChanged();
    void nameErrorChanged();
    void busyChanged();

protected:
    void attached(AppServices& app) override;
    [[nodiscard]] bool hasUnsavedInput() const override
    {
        return m_name != m_openedName || m_currency != m_openedCurrency;
    }

private:
    void setBusy(bool busy);

    QString m_openedName;
    QString m_openedCurrency;
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;

    QString m_name;
    QString m_currency = QLatin1String(kDefaultCurrency);
    QString m_nameError;
    QString m_accountEmail;
    bool m_busy = false;
};
