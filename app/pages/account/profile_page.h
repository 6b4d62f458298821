#pragma once

#include "pages/page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class ApiService;
class AuthService;
class Navigator;

// Who is signed in: name, address and currency as the login state holds them at each redraw,
// and how many properties the account has, counted by the page's own request.
class ProfilePageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY userChanged)
    Q_PROPERTY(int propertyCount READ propertyCount NOTIFY propertyCountChanged)

public:
    static constexpr auto kNoName = "Username";
    static constexpr auto kNoEmail = "Not Available";
    static constexpr auto kNoCurrency = "USD";

    explicit ProfilePageState(QObject* parent = nullptr);

    [[nodiscard]] QString name() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString currency() const;
    [[nodiscard]] int propertyCount() const { return m_propertyCount; }

    // Once, when the page opens.
    Q_INVOKABLE void _loadProperties();
    Q_INVOKABLE void openSettings();

signals:
    void userChanged();
    void propertyCountChanged();

protected:
    void attached(AppServices& app) override;
    void started() override;

private:
    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    // Only the length of the list is shown, so only the length is kept.
    int m_propertyCount = 0;
};
