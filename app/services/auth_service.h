#pragma once

#include "models/json.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

class ApiService;
class CredentialStore;
class PreferencesStore;

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

// The one owner of the signed-in user for the program's lifetime: the address the user logged in
// with and the user record the server returned. Keeps the login in the preferences store (the
// address and the record) and the secret parts (password, session token) in the credential store.
class AuthService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AuthService is a service; use the app's instance")
    Q_PROPERTY(QString currentEmail READ currentEmailText NOTIFY userChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)

public:
    static constexpr auto kSuccessText = "Account created successfully!";
    static constexpr auto kEmailKey = "user_email";
    static constexpr auto kUserDataKey = "user_data";

    AuthService(ApiService* api, PreferencesStore* preferences, CredentialStore* credentials,
                QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& currentEmail() const { return m_currentEmail; }
    [[nodiscard]] const std::optional<Json>& userRecord() const { return m_userRecord; }
    [[nodiscard]] QString currentEmailText() const { return m_currentEmail.value_or(QString()); }
    [[nodiscard]] bool signedIn() const { return m_currentEmail.has_value(); }
    // A text member of the user record, when present.
    [[nodiscard]] std::optional<QString> recordText(const char* member) const;

    // Each operation answers once through its callback unless the context is destroyed first;
    // with a null context it always answers.
    void checkExistingLogin(QObject* context, std::function<void(bool restored)> done);
    void login(const QString& email, const QString& password, QObject* context,
               std::function<void(const QString& result)> done);
    void signup(const QString& email, const QString& password, const QString& name,
                QObject* context, std::function<void(bool created)> done);
    void update(const QString& name, const QString& currency, const QString& email,
                QObject* context, std::function<void(bool updated)> done);
    void logout(QObject* context = nullptr, std::function<void()> done = {});

    // Logs in again with the held login's password, so that the session token is fresh before a
    // load. Only Refused means the saved login can never work again; after the others the held
    // session (token) may still serve. Callers while a refresh is under way share its outcome:
    // at start-up the home page and the renewal check both ask, and one login serves both.
    enum class Refresh {
        Refreshed,   // a new session
        NoPassword,  // nothing to log in with: the held session is all there is
        Unreachable, // a network failure: the load's own failure will say so
        Refused,     // the server refused the saved login (message says why)
    };
    void refreshSession(QObject* context,
                        std::function<void(Refresh outcome, const QString& message)> done);

signals:
    void userChanged();
    // A login is held and usable: restored from storage (after the keyring was read) or made.
    void loginReady();
    // Something could not be kept or read (keyring, settings file): the shell shows it.
    void storageProblem(const QString& message);

private:
    void remember(const QString& email, const QString& password, const QString& token,
                  const Json& record, std::function<void()> done);
    void forgetStored(const QString& email, std::function<void(QString error)> done);

    ApiService* m_api;
    PreferencesStore* m_preferences;
    CredentialStore* m_credentials;
    std::optional<QString> m_currentEmail;
    std::optional<Json> m_userRecord;
    // Who waits for the refresh under way (none: no refresh under way).
    std::vector<std::function<void(Refresh, const QString&)>> m_refreshWaiters;
};
