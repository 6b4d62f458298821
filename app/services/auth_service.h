#pragma once

#include "models/json.h"
#include "session.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class ApiService;
class CredentialStore;
class PreferencesStore;

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

// The result of a login: typed, so that callers never compare message texts.
struct LoginResult
{
    enum class Outcome {
        SignedIn,
        Refused,     // the server answered no (message says why)
        Unreachable, // not reached, no answer, or an answer that could not be read
    };
    Outcome outcome = Outcome::Refused;
    // What the user is told: the server's refusal, the transport failure, or kSuccessText.
    QString message;

    [[nodiscard]] bool signedIn() const { return outcome == Outcome::SignedIn; }
};

// The one owner of the signed-in user for the program's lifetime (its Session). Keeps the login
// in the preferences store (the address and the record) and the secret parts (password, session
// token) in the credential store.
class AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentEmail READ currentEmailText NOTIFY userChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)

public:
    static constexpr auto kSuccessText = "Account created successfully!";
    static constexpr auto kEmailKey = "user_email";
    static constexpr auto kUserDataKey = "user_data";

    AuthService(ApiService* api, PreferencesStore* preferences, CredentialStore* credentials,
                QObject* parent = nullptr);

    [[nodiscard]] const Session& session() const { return m_session; }
    [[nodiscard]] const std::optional<QString>& currentEmail() const { return m_session.email(); }
    [[nodiscard]] const std::optional<UserRecord>& user() const { return m_session.user(); }
    [[nodiscard]] QString currentEmailText() const { return currentEmail().value_or(QString()); }
    [[nodiscard]] bool signedIn() const { return m_session.signedIn(); }
    // The signed-in user's currency code; "USD" when none is known.
    [[nodiscard]] QString currencyCode() const;
    // Whether a password is stored to log in again with (the password itself stays stored).
    [[nodiscard]] bool canRefresh() const { return signedIn() && m_hasPassword; }

    // Each operation answers once through its callback unless the context is destroyed first;
    // with a null context it always answers.
    void checkExistingLogin(QObject* context, std::function<void(bool restored)> done);
    void login(const QString& email, const QString& password, QObject* context,
               std::function<void(const LoginResult& result)> done);
    void signup(const QString& email, const QString& password, const QString& name,
                QObject* context, std::function<void(bool created)> done);
    void update(const QString& name, const QString& currency, const QString& email,
                QObject* context, std::function<void(bool updated)> done);
    void logout(QObject* context = nullptr, std::function<void()> done = {});

    // Logs in again with the stored password, so that the session token is fresh before a
    // load. Only Refused means the saved login can never work again; after the others the held
    // session (token) may still serve. Callers while a refresh is under way share its outcome:
    // at start-up the home page and the renewal check both ask, and one login serves both. A
    // refresh whose session ended meanwhile (logout, another login) changes nothing and answers
    // NoPassword.
    enum class Refresh {
        Refreshed,   // a new session
        NoPassword,  // nothing to log in with: the held session is all there is
        Unreachable, // a network failure: the load's own failure will say so
        Refused,     // the server refused the saved login (message says why)
    };
    void refreshSession(QObject* context,
                        std::function<void(Refresh outcome, const QString& message)> done);
    // At start, before any screen exists: restores the stored login and starts its refresh, so
    // that the login runs while the window is built. A new session or a refusal from it also
    // answers those who ask refreshSession within kAheadKept of its end, in the same session
    // (the home page, the renewal check): they send no login of their own.
    // `sent` is called once: when the login has gone out, or when there is none to send; `done`
    // hears the refresh's outcome (not called when there was nothing to refresh).
    void refreshAhead(std::function<void()> sent = {},
                      std::function<void(Refresh outcome)> done = {});
    static constexpr std::chrono::seconds kAheadKept{30};

signals:
    void userChanged();
    // A login is held and usable: restored from storage (after the keyring was read) or made.
    void loginReady();
    // Something could not be kept or read (keyring, settings file): the shell shows it.
    void storageProblem(const QString& message);

private:
    // Sends the login; applies its answer only while `generation` is still current (nullopt:
    // a login the user asked for, which starts a new session whatever came before).
    void sendLogin(const QString& email, const QString& password,
                   std::optional<Session::Generation> generation,
                   std::function<void(const LoginResult&)> done);
    void finishRefresh(Session::Generation generation, Refresh outcome, const QString& message);
    void remember(Session::Generation generation, const QString& email, const QString& password,
                  const QString& token, const UserRecord& user, std::function<void()> done);
    void forgetStored(const QString& email, std::function<void(QString error)> done);
    void setToken(const QString& token);

    ApiService* m_api;
    PreferencesStore* m_preferences;
    CredentialStore* m_credentials;
    Session m_session;
    bool m_hasPassword = false;
    // Who waits for the refresh under way (none: no refresh under way).
    std::vector<std::function<void(Refresh, const QString&)>> m_refreshWaiters;
    Session::Generation m_refreshGeneration = 0; // of the refresh under way
    // What the refresh started ahead ended in, for those who ask soon after.
    struct KeptRefresh
    {
        Session::Generation generation = 0;
        Refresh outcome = Refresh::NoPassword;
        QString message;
        QDeadlineTimer until;
    };
    std::optional<KeptRefresh> m_kept;
    // Told when the login of the refresh started ahead has gone out.
    std::function<void()> m_aheadSent;
    // The session that was told its login could not be remembered: told once per sign-in, not at
    // every refresh login, where the bar would come back and hide every other message.
    std::optional<Session::Generation> m_notRememberedTold;
};
