/*
 * Keeps one user signed in: it restores a stored login, sends new ones, renews the session and
 * clears it at logout. New logins and refreshes share sendLogin(), which updates the session and
 * the API client's token, then calls remember() to store the result. Answers arrive later, so work
 * begun for a session carries its generation, which is compared with the current one before the
 * session is changed. Refresh callers wait in one list that finishRefresh() empties. Password and
 * token go to the credential store, the address and user record to the preferences.
 */
#include "auth_service.h"

#include "api_service.h"
#include "models/wire_keys.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"

#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAuth, "domivo.auth")

namespace {

// Used when a failed login comes back without a message of its own.
const QString kLoginFallback = QStringLiteral("Login failed. Please try again.");

// The secret part of a login, kept as one credential-store entry under the account's address.
QString secretEntry(const QString& password, const QString& token)
{
    // One entry means password and token are written and removed together. An empty token is left
    // out and reads back as empty.
    Json entry = Json::object();
    entry["password"] = password.toStdString();
    if (!token.isEmpty())
        entry["token"] = token.toStdString();
    return QString::fromStdString(entry.dump());
}

// A missing password is told apart from an empty one, because a refresh needs to know whether
// there is one to send. For the token, empty means none.
struct Secret
{
    std::optional<QString> password;
    QString token;
};

Secret readSecretEntry(const QString& text)
{
    try {
        const Json entry = Json::parse(text.toStdString());
        Secret secret;
        // Some bare passwords are valid JSON: "12345" parses as a number. Anything but an object
        // therefore falls through to the last line, as does text that does not parse.
        if (entry.is_object()) {
            if (auto it = entry.find("password"); it != entry.end() && it->is_string())
                secret.password = QString::fromStdString(it->get<std::string>());
            if (auto it = entry.find("token"); it != entry.end() && it->is_string())
                secret.token = QString::fromStdString(it->get<std::string>());
            return secret;
        }
    } catch (const Json::exception&) {
    }
    return {text, {}}; // an entry holding the bare password
}

// Wraps a callback so that it is dropped once its context object has been destroyed. A QPointer is
// null both for a destroyed object and for one never given, so hadContext records which it was; a
// callback made with a null context always runs.
template <typename F> auto guarded(QObject* context, F f)
{
    return [guard = QPointer<QObject>(context), hadContext = context != nullptr,
            f = std::move(f)](auto&&... args) {
        if (hadContext && !guard)
            return;
        f(std::forward<decltype(args)>(args)...);
    };
}

} // namespace

AuthService::AuthService(ApiService* api, PreferencesStore* preferences,
                         CredentialStore* credentials, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_preferences(preferences)
    , m_credentials(credentials)
{}

QString AuthService::currencyCode() const
{
    return user() ? user()->currencyCode() : QStringLiteral("USD");
}

// The session and the API client each hold the token. Code that changes the session's copy by
// another route, such as begin() or end(), follows it with m_api->setToken() to keep the two
// equal.
void AuthService::setToken(const QString& token)
{
    m_session.setToken(token);
    m_api->setToken(token);
}

void AuthService::checkExistingLogin(QObject* context, std::function<void(bool)> done)
{
    const auto email = m_preferences->textValue(QLatin1String(kEmailKey));
    const auto data = m_preferences->textValue(QLatin1String(kUserDataKey));
    for (const auto* read : {&email, &data}) {
        if (!read->ok())
            qCWarning(lcAuth) << "stored login unreadable:" << read->error;
    }
    // Address and record are needed together; one alone counts as no stored login. The answer goes
    // through a zero timer, so done does not run before this function has returned.
    if (!email.value || !data.value) {
        QTimer::singleShot(0, this, guarded(context, [done] { done(false); }));
        return;
    }

    // Stays null when the text does not parse, and fromJson() below decides whether it is usable.
    Json stored;
    try {
        stored = Json::parse(data.value->toString().toStdString());
    } catch (const Json::exception&) {
    }
    const std::optional<UserRecord> user = UserRecord::fromJson(stored);
    if (!user) {
        // A damaged record cannot drive the screens: the stored login counts as absent.
        qCWarning(lcAuth) << "stored user record is not a JSON object; ignoring the stored login";
        QTimer::singleShot(0, this, guarded(context, [done] { done(false); }));
        return;
    }
    if (stored.contains("password") || stored.contains("token")) {
        // Written by an older version: the record on disk keeps no secret from now on.
        if (const QString error = m_preferences->setValue(
                QLatin1String(kUserDataKey), QString::fromStdString(user->toJson().dump()));
            !error.isEmpty())
            qCWarning(lcAuth) << "could not rewrite the stored user record:" << error;
    }

    const QString address = email.value->toString();
    // The stored login may be the one held (the window was rebuilt): then the session goes on,
    // its token with it, and only the keyring is read again.
    if (m_session.email() != address) {
        // The session begins without a token and the API client's is cleared, so no request goes
        // out with the previous account's token while the keyring is being read.
        m_session.begin(address, *user, {});
        m_api->setToken({});
        m_hasPassword = false;
        emit userChanged();
    }
    // Taken before the keyring is asked, because the user may sign out or change account before it
    // answers.
    const Session::Generation generation = m_session.generation();

    m_credentials->read(
        address, this,
        [this, generation, context = QPointer<QObject>(context), hadContext = context != nullptr,
         done](const CredentialStore::Result& result) {
            // A late answer for an ended session changes neither the token nor m_hasPassword and
            // does not emit loginReady.
            const bool current = m_session.isCurrent(generation);
            if (!result.ok()) {
                qCWarning(lcAuth) << "keyring read failed:" << result.error;
                emit storageProblem(
                    QStringLiteral("Your saved password could not be read: %1").arg(result.error));
            } else if (result.secret && current) {
                const Secret secret = readSecretEntry(*result.secret);
                m_hasPassword = secret.password.has_value();
                if (m_session.token().isEmpty()) // a held token is at least as new
                    setToken(secret.token);
            }
            if (current)
                emit loginReady();
            if (hadContext && !context)
                return;
            // True means that a stored account was found, not that its secret was. It is also
            // reported after a failed keyring read, when the session may have neither token nor
            // password.
            done(true);
        });
}

void AuthService::login(const QString& email, const QString& password, QObject* context,
                        std::function<void(const LoginResult&)> done)
{
    // No generation is passed, which makes sendLogin() begin a new session instead of renewing
    // one.
    sendLogin(email, password, std::nullopt, guarded(context, std::move(done)));
}

// Sends one login and applies its reply. A generation marks it as a refresh of that session;
// without one it is a login by the user. The session is changed only after the reply has passed
// every check, so a failed attempt leaves the current one as it was.
void AuthService::sendLogin(const QString& email, const QString& password,
                            std::optional<Session::Generation> generation,
                            std::function<void(const LoginResult&)> done)
{
    Json request = Json::object();
    request[keys::action] = actions::login;
    request[keys::email] = email.toStdString();
    request[keys::password] = password.toStdString();
    m_api->postTyped(
        QLatin1String(endpoints::auth), request, this,
        [this, email, password, generation, done](ApiService::Transport transport,
                                                  const Json& reply) {
            using Outcome = LoginResult::Outcome;
            if (generation && !m_session.isCurrent(generation.value())) {
                // The session this login was renewing has ended: nothing of it comes back.
                qCInfo(lcAuth) << "a refresh answered after its session ended; dropped";
                // The empty message marks this case: refreshSession() turns it into NoPassword
                // rather than Refused.
                done({Outcome::Refused, QString()});
                return;
            }
            if (transport == ApiService::Transport::Failed) {
                done({Outcome::Unreachable, ApiService::message(reply).value_or(kLoginFallback)});
                return;
            }
            if (!ApiService::isSuccess(reply)) {
                done({Outcome::Refused, ApiService::message(reply).value_or(kLoginFallback)});
                return;
            }
            const auto member = reply.find(keys::user);
            const std::optional<UserRecord> user =
                member != reply.end() ? UserRecord::fromJson(*member) : std::nullopt;
            if (!user) {
                qCWarning(lcAuth) << "login reply without a user record";
                // Reported as Unreachable, not Refused, since the server did not reject the
                // password. refreshAhead() therefore does not keep this outcome, and a later
                // caller tries again.
                done({Outcome::Unreachable,
                      QStringLiteral("The server's answer could not be understood. Please try "
                                     "again later.")});
                return;
            }
            QString token;
            if (const auto it = reply.find(keys::token); it != reply.end() && it->is_string())
                token = QString::fromStdString(it->get<std::string>());
            // A refresh renews the session in place. refreshAhead() afterwards compares with the
            // generation it took beforehand, so it relies on renew() leaving that number
            // unchanged.
            if (generation && m_session.email() == email)
                m_session.renew(*user, token);
            else
                m_session.begin(email, *user, token);
            // Must come before the signals, whose receivers may send requests at once and need the
            // new token.
            m_api->setToken(token);
            m_hasPassword = true;
            emit userChanged();
            emit loginReady();
            if (generation) {
                // A refresh's callers go on with the new token at once: writing it to the
                // keyring and the settings file took as long as the list request that waits.
                remember(m_session.generation(), email, password, token, *user, [] {});
                done({Outcome::SignedIn, QLatin1String(kSuccessText)});
                return;
            }
            // A login by the user is answered only after the storing has finished. remember()
            // calls back on failure too, so the result is SignedIn even when the login could not
            // be saved.
            remember(m_session.generation(), email, password, token, *user, [done] {
                done({Outcome::SignedIn, QLatin1String(kSuccessText)});
            });
        });
}

// Renews the session with the stored password. Callers that arrive while a login is under way join
// its waiting list, so several screens finding an expired token cause one login, and all get the
// same outcome.
void AuthService::refreshSession(QObject* context,
                                 std::function<void(Refresh, const QString&)> done)
{
    if (!canRefresh()) {
        QTimer::singleShot(0, this, guarded(context, [done] { done(Refresh::NoPassword, {}); }));
        return;
    }
    // An outcome left by refreshAhead() answers without another login, but only for the same
    // session and until its time runs out. The generation test makes it worthless after a logout,
    // so nothing has to clear it there.
    if (m_kept && m_session.isCurrent(m_kept->generation) && !m_kept->until.hasExpired()) {
        QTimer::singleShot(0, this, guarded(context, [done, kept = *m_kept] {
                               done(kept.outcome, kept.message);
                           }));
        return;
    }
    // A non-empty list means that a refresh is running. Each path that ends one must therefore go
    // through finishRefresh(), or later callers would join a list that nobody answers.
    m_refreshWaiters.push_back(guarded(context, std::move(done)));
    if (m_refreshWaiters.size() > 1)
        return; // one login answers every caller
    const Session::Generation generation = m_session.generation();
    // Lets finishRefresh() tell this refresh from the late end of an earlier one.
    m_refreshGeneration = generation;
    const QString email = *m_session.email();
    // The password is read where it is kept, for this one login.
    m_credentials->read(email, this, [this, generation, email](const CredentialStore::Result& r) {
        const std::optional<QString> password =
            r.ok() && r.secret ? readSecretEntry(*r.secret).password : std::nullopt;
        // Covers a session that ended during the read, a failed read, and an entry without a
        // password. In none of them is a login sent.
        if (!m_session.isCurrent(generation) || !password) {
            if (!r.ok())
                qCWarning(lcAuth) << "keyring read failed:" << r.error;
            finishRefresh(generation, Refresh::NoPassword, {});
            return;
        }
        sendLogin(email, *password, generation, [this, generation](const LoginResult& result) {
            using Outcome = LoginResult::Outcome;
            // A refusal with an empty message is the dropped reply of an ended session, so it
            // becomes NoPassword; a refusal carrying text becomes Refused.
            const Refresh outcome = result.outcome == Outcome::SignedIn      ? Refresh::Refreshed
                                    : result.outcome == Outcome::Unreachable ? Refresh::Unreachable
                                    : result.message.isEmpty()               ? Refresh::NoPassword
                                                                             : Refresh::Refused;
            finishRefresh(generation, outcome, result.message);
        });
        // Runs after the login has been handed to the API client, which is the moment
        // refreshAhead() waits for. The exchange empties the member first, so a later refresh does
        // not call it again.
        if (auto sent = std::exchange(m_aheadSent, {}))
            sent();
    });
}

// Restores the stored login and renews it before a screen asks. sent is called once the login
// request is out, or as soon as it is clear that none will go; done is called only when the
// refresh started here ends.
void AuthService::refreshAhead(std::function<void()> sent, std::function<void(Refresh)> done)
{
    // Several copies of tellSent exist, one in m_aheadSent and others in callbacks. They share
    // this pointer, so whichever runs first empties the function and the rest do nothing.
    auto sentOnce = std::make_shared<std::function<void()>>(std::move(sent));
    const auto tellSent = [sentOnce] {
        if (auto f = std::exchange(*sentOnce, {}))
            f();
    };
    checkExistingLogin(nullptr, [this, tellSent, done](bool restored) {
        if (!restored || !canRefresh() || !m_refreshWaiters.empty()) {
            tellSent(); // nothing to refresh, or a caller has started it already
            return;
        }
        const Session::Generation generation = m_session.generation();
        qCInfo(lcAuth) << "refreshing the stored login ahead of the first screen";
        // Must be set before refreshSession(), whose keyring callback picks it up.
        m_aheadSent = tellSent;
        refreshSession(
            nullptr, [this, generation, tellSent, done](Refresh outcome, const QString& message) {
                tellSent(); // when it ended before a login went out
                // A network failure is not kept: the next caller tries again.
                if (m_session.isCurrent(generation) &&
                    (outcome == Refresh::Refreshed || outcome == Refresh::Refused))
                    m_kept = KeptRefresh{generation, outcome, message, QDeadlineTimer(kAheadKept)};
                if (done)
                    done(outcome);
            });
    });
}

void AuthService::finishRefresh(Session::Generation generation, Refresh outcome,
                                const QString& message)
{
    if (generation != m_refreshGeneration)
        return; // its waiters were answered when its session ended

    // The list is emptied before the first waiter runs. A waiter that calls refreshSession() again
    // then starts a new login, instead of joining the finished one and changing the vector during
    // the loop.
    for (const auto& waiter : std::exchange(m_refreshWaiters, {}))
        waiter(outcome, message);
}

// Stores a login in three steps: secret, address, user record. Any failure undoes all of them
// through forgetStored(), so no partial login is left to restore. done is called on each path,
// whatever the result.
void AuthService::remember(Session::Generation generation, const QString& email,
                           const QString& password, const QString& token, const UserRecord& user,
                           std::function<void()> done)
{
    // The secret first: the stored address and record must never point at a missing secret.
    m_credentials->write(
        email, secretEntry(password, token), this,
        [this, generation, email, user, done](const CredentialStore::Result& written) {
            if (!m_session.isCurrent(generation)) {
                // Signed out (or in as someone else) while the keyring wrote: what was just
                // written must not outlive the session that asked for it.
                if (m_session.email() != email)
                    forgetStored(email, [](const QString&) {});
                done();
                return;
            }
            QString error = written.error;
            // Each write runs only if those before it succeeded, so error holds the first failure.
            if (error.isEmpty())
                error = m_preferences->setValue(QLatin1String(kEmailKey), email);
            if (error.isEmpty())
                error = m_preferences->setValue(QLatin1String(kUserDataKey),
                                                QString::fromStdString(user.toJson().dump()));
            if (error.isEmpty()) {
                done();
                return;
            }
            qCWarning(lcAuth) << "login not remembered:" << error;
            forgetStored(email, [this, generation, error, done](const QString&) {
                // Each refresh stores the login again and would fail again for the same reason.
                // Remembering the generation limits the notice to one per session.
                if (m_notRememberedTold != generation && m_session.isCurrent(generation)) {
                    m_notRememberedTold = generation;
                    emit storageProblem(QStringLiteral("You are signed in, but your login could "
                                                       "not be remembered on this computer: %1")
                                            .arg(error));
                }
                done();
            });
        });
}

// Removes the preferences first and then the credential entry, and passes the first error to done,
// or an empty text when all went well.
void AuthService::forgetStored(const QString& email, std::function<void(QString)> done)
{
    QString error = m_preferences->remove(QLatin1String(kEmailKey));
    // The second removal is the if statement's initializer, so it runs even when the first one
    // failed; only keeping its error depends on the condition.
    if (QString e = m_preferences->remove(QLatin1String(kUserDataKey)); error.isEmpty())
        error = e;
    // Without an address there is no credential entry to name. The timer still delivers the answer
    // after this function has returned.
    if (email.isEmpty()) {
        QTimer::singleShot(0, this, [error, done] { done(error); });
        return;
    }
    m_credentials->remove(email, this, [error, done](const CredentialStore::Result& removed) {
        done(error.isEmpty() ? removed.error : error);
    });
}

// Creates the account and then signs in through login(), so done(true) means that both succeeded
// and the attempt to store the login has finished.
void AuthService::signup(const QString& email, const QString& password, const QString& name,
                         QObject* context, std::function<void(bool)> done)
{
    Json request = Json::object();
    request[keys::action] = actions::signup;
    request[keys::email] = email.toStdString();
    request[keys::password] = password.toStdString();
    request[keys::name] = name.toStdString();
    // The service is the request's context: a caller without one (null) still gets its answer,
    // and a caller that is gone gets none.
    m_api->post(
        QLatin1String(endpoints::auth), request, this,
        [this, email, password, context = QPointer<QObject>(context),
         hadContext = context != nullptr, done](const Json& reply) {
            if (hadContext && !context)
                return;
            if (!ApiService::isSuccess(reply)) {
                qCInfo(lcAuth) << "signup refused:"
                               << ApiService::message(reply).value_or(QString());
                done(false);
                return;
            }
            // data() is null only when the caller gave no context, since one that has been
            // destroyed returned above. login() then treats it the same way.
            login(email, password, context.data(), [email, done](const LoginResult& result) {
                const bool loggedIn = result.signedIn();
                if (!loggedIn)
                    // The caller shows one failure text for every case; the account
                    // exists all the same, and only this line says so.
                    qCWarning(lcAuth).noquote()
                        << "account" << email
                        << "was created, but the login after sign-up failed:" << result.message;
                done(loggedIn);
            });
        });
}

// Sends the new name and currency and, once the server accepts them, applies the values sent to
// the user held in the session.
void AuthService::update(const QString& name, const QString& currency, const QString& email,
                         QObject* context, std::function<void(bool)> done)
{
    Json request = Json::object();
    request[keys::action] = actions::updateUser;
    request[keys::email] = email.toStdString();
    request[keys::name] = name.toStdString();
    request[keys::currency] = currency.toStdString();
    m_api->post(QLatin1String(endpoints::auth), request, this,
                [this, name, currency, generation = m_session.generation(),
                 context = QPointer<QObject>(context), hadContext = context != nullptr,
                 done](const Json& reply) {
                    qCInfo(lcAuth).noquote()
                        << "update_user:" << ApiService::message(reply).value_or(QString());
                    const bool ok = ApiService::isSuccess(reply);
                    // Done before the context is checked, so the account shows the change even if
                    // the page that asked has closed. The generation test keeps a late reply from
                    // altering another user's session.
                    if (ok && m_session.isCurrent(generation) && m_session.user()) {
                        UserRecord user = *m_session.user();
                        user.name = name;
                        user.currency = currency;
                        m_session.setUser(user);
                        emit userChanged();
                    }
                    if (hadContext && !context)
                        return;
                    done(ok);
                });
}

// Signs out locally at once and then clears the stored login; done waits for the clearing, not for
// the server.
void AuthService::logout(QObject* context, std::function<void()> done)
{
    // Read before the session ends below. With no session, the stored address still tells which
    // credential entry to remove.
    const QString email = m_session.email().value_or(
        m_preferences->textValue(QLatin1String(kEmailKey)).value.value_or(QVariant()).toString());
    // Posted before the token is cleared below, while the API client still holds it. Without a
    // token there is no server session to end.
    if (!m_api->token().isEmpty()) {
        // Ends the session on the server too. Not waited for and its outcome ignored: the user
        // is signed out here whatever the server says (an older server refuses the action).
        Json request = Json::object();
        request[keys::action] = actions::logout;
        m_api->post(QLatin1String(endpoints::auth), request, this, [](const Json& reply) {
            qCDebug(lcAuth).noquote()
                << "server logout:" << ApiService::message(reply).value_or(QString());
        });
    }
    // Ending the session first makes its generation outdated, so keyring and login replies still
    // on their way are recognised as late.
    m_session.end();
    m_api->setToken({});
    m_hasPassword = false;
    // A refresh under way answers its waiters now; its late reply is dropped.
    finishRefresh(m_refreshGeneration, Refresh::NoPassword, {});
    emit userChanged();
    // The address is passed along because the session no longer holds it. A failure here is
    // reported, but the user stays signed out.
    forgetStored(email, guarded(context, [this, done](const QString& error) {
                     if (!error.isEmpty()) {
                         qCWarning(lcAuth) << "logout could not clear the stored login:" << error;
                         emit storageProblem(
                             QStringLiteral("Signed out, but the saved login could not be "
                                            "removed: %1")
                                 .arg(error));
                     }
                     if (done)
                         done();
                 }));
}
