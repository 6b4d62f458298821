#include "auth_service.h"

#include "api_service.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"

#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAuth, "domivo.auth")

namespace {

const QString kLoginFallback = QStringLiteral("Login failed. Please try again.");

// The secret part of a login, kept as one credential-store entry under the account's address.
QString secretEntry(const QString& password, const QString& token)
{
    Json entry = Json::object();
    entry["password"] = password.toStdString();
    if (!token.isEmpty())
        entry["token"] = token.toStdString();
    return QString::fromStdString(entry.dump());
}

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

// The record as stored: never the password nor the token.
std::string publicRecordText(Json record)
{
    record.erase("password");
    record.erase("token");
    return record.dump();
}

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

std::optional<QString> AuthService::recordText(const char* member) const
{
    if (!m_userRecord)
        return std::nullopt;
    const auto it = m_userRecord->find(member);
    if (it == m_userRecord->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void AuthService::checkExistingLogin(QObject* context, std::function<void(bool)> done)
{
    const auto email = m_preferences->textValue(QLatin1String(kEmailKey));
    const auto data = m_preferences->textValue(QLatin1String(kUserDataKey));
    for (const auto* read : {&email, &data}) {
        if (!read->ok())
            qCWarning(lcAuth) << "stored login unreadable:" << read->error;
    }
    if (!email.value || !data.value) {
        QTimer::singleShot(0, this, guarded(context, [done] { done(false); }));
        return;
    }

    Json record;
    try {
        record = Json::parse(data.value->toString().toStdString());
    } catch (const Json::exception&) {
    }
    if (!record.is_object()) {
        // A damaged record cannot drive the screens: the stored login counts as absent.
        qCWarning(lcAuth) << "stored user record is not a JSON object; ignoring the stored login";
        QTimer::singleShot(0, this, guarded(context, [done] { done(false); }));
        return;
    }

    const QString address = email.value->toString();
    m_currentEmail = address;
    m_userRecord = record;
    emit userChanged();

    m_credentials->read(
        address, this,
        [this, address, context = QPointer<QObject>(context), hadContext = context != nullptr,
         done](const CredentialStore::Result& result) {
            if (!result.ok()) {
                qCWarning(lcAuth) << "keyring read failed:" << result.error;
                emit storageProblem(
                    QStringLiteral("Your saved password could not be read: %1").arg(result.error));
            } else if (result.secret && m_currentEmail == address && m_userRecord) {
                const Secret secret = readSecretEntry(*result.secret);
                if (secret.password)
                    (*m_userRecord)["password"] = secret.password->toStdString();
                m_api->setToken(secret.token);
            }
            if (m_currentEmail == address)
                emit loginReady();
            if (hadContext && !context)
                return;
            done(true);
        });
}

void AuthService::login(const QString& email, const QString& password, QObject* context,
                        std::function<void(const QString&)> done)
{
    Json request = Json::object();
    request["action"] = "login";
    request["email"] = email.toStdString();
    request["password"] = password.toStdString();
    m_api->post(
        QStringLiteral("auth.php"), request, this,
        [this, email, password, context = QPointer<QObject>(context),
         hadContext = context != nullptr, done](const Json& reply) {
            auto answer = [context, hadContext, done](const QString& text) {
                if (hadContext && !context)
                    return;
                done(text);
            };
            if (!ApiService::isSuccess(reply)) {
                answer(ApiService::message(reply).value_or(kLoginFallback));
                return;
            }
            const auto user = reply.find("user");
            if (user == reply.end() || !user->is_object()) {
                qCWarning(lcAuth) << "login reply without a user record";
                answer(QStringLiteral("The server's answer could not be understood. Please try "
                                      "again later."));
                return;
            }
            Json record = *user;
            // The server never sends the password back; the record carries the one that
            // succeeded so that later refreshes can log in again.
            record["password"] = password.toStdString();
            QString token;
            if (const auto it = reply.find("token"); it != reply.end() && it->is_string())
                token = QString::fromStdString(it->get<std::string>());
            m_api->setToken(token);
            m_currentEmail = email;
            m_userRecord = record;
            emit userChanged();
            emit loginReady();
            remember(email, password, token, record,
                     [answer] { answer(QLatin1String(kSuccessText)); });
        });
}

void AuthService::refreshSession(QObject* context,
                                 std::function<void(Refresh, const QString&)> done)
{
    const auto password = recordText("password");
    if (!m_currentEmail || !password) {
        QTimer::singleShot(0, this, guarded(context, [done] { done(Refresh::NoPassword, {}); }));
        return;
    }
    m_refreshWaiters.push_back(guarded(context, std::move(done)));
    if (m_refreshWaiters.size() > 1)
        return; // one login answers every caller
    login(*m_currentEmail, *password, this, [this](const QString& result) {
        const Refresh outcome = result == QLatin1String(kSuccessText) ? Refresh::Refreshed
                                : ApiService::isNetworkError(result)  ? Refresh::Unreachable
                                                                      : Refresh::Refused;
        for (const auto& waiter : std::exchange(m_refreshWaiters, {}))
            waiter(outcome, result);
    });
}

void AuthService::remember(const QString& email, const QString& password, const QString& token,
                           const Json& record, std::function<void()> done)
{
    // The secret first: the stored address and record must never point at a missing secret.
    m_credentials->write(
        email, secretEntry(password, token), this,
        [this, email, record, done](const CredentialStore::Result& written) {
            QString error = written.error;
            if (error.isEmpty())
                error = m_preferences->setValue(QLatin1String(kEmailKey), email);
            if (error.isEmpty())
                error = m_preferences->setValue(QLatin1String(kUserDataKey),
                                                QString::fromStdString(publicRecordText(record)));
            if (error.isEmpty()) {
                done();
                return;
            }
            qCWarning(lcAuth) << "login not remembered:" << error;
            forgetStored(email, [this, error, done](const QString&) {
                emit storageProblem(QStringLiteral("You are signed in, but your login could not "
                                                   "be remembered on this computer: %1")
                                        .arg(error));
                done();
            });
        });
}

void AuthService::forgetStored(const QString& email, std::function<void(QString)> done)
{
    QString error = m_preferences->remove(QLatin1String(kEmailKey));
    if (QString e = m_preferences->remove(QLatin1String(kUserDataKey)); error.isEmpty())
        error = e;
    if (email.isEmpty()) {
        QTimer::singleShot(0, this, [error, done] { done(error); });
        return;
    }
    m_credentials->remove(email, this, [error, done](const CredentialStore::Result& removed) {
        done(error.isEmpty() ? removed.error : error);
    });
}

void AuthService::signup(const QString& email, const QString& password, const QString& name,
                         QObject* context, std::function<void(bool)> done)
{
    Json request = Json::object();
    request["action"] = "signup";
    request["email"] = email.toStdString();
    request["password"] = password.toStdString();
    request["name"] = name.toStdString();
    // The service is the request's context: a caller without one (null) still gets its answer,
    // and a caller that is gone gets none.
    m_api->post(QStringLiteral("auth.php"), request, this,
                [this, email, password, context = QPointer<QObject>(context),
                 hadContext = context != nullptr, done](const Json& reply) {
                    if (hadContext && !context)
                        return;
                    if (!ApiService::isSuccess(reply)) {
                        qCInfo(lcAuth)
                            << "signup refused:" << ApiService::message(reply).value_or(QString());
                        done(false);
                        return;
                    }
                    login(email, password, context.data(), [email, done](const QString& result) {
                        const bool loggedIn = result == QLatin1String(kSuccessText);
                        if (!loggedIn)
                            // The caller shows one failure text for every case; the account
                            // exists all the same, and only this line says so.
                            qCWarning(lcAuth).noquote()
                                << "account" << email
                                << "was created, but the login after sign-up failed:" << result;
                        done(loggedIn);
                    });
                });
}

void AuthService::update(const QString& name, const QString& currency, const QString& email,
                         QObject* context, std::function<void(bool)> done)
{
    Json request = Json::object();
    request["action"] = "update_user";
    request["email"] = email.toStdString();
    request["name"] = name.toStdString();
    request["currency"] = currency.toStdString();
    m_api->post(QStringLiteral("auth.php"), request, this,
                [this, name, currency, context = QPointer<QObject>(context),
                 hadContext = context != nullptr, done](const Json& reply) {
                    qCInfo(lcAuth).noquote()
                        << "update_user:" << ApiService::message(reply).value_or(QString());
                    const bool ok = ApiService::isSuccess(reply);
                    if (ok && m_userRecord) {
                        (*m_userRecord)["name"] = name.toStdString();
                        (*m_userRecord)["currency"] = currency.toStdString();
                        emit userChanged();
                    }
                    if (hadContext && !context)
                        return;
                    done(ok);
                });
}

void AuthService::logout(QObject* context, std::function<void()> done)
{
    const QString email = m_currentEmail.value_or(
        m_preferences->textValue(QLatin1String(kEmailKey)).value.value_or(QVariant()).toString());
    if (!m_api->token().isEmpty()) {
        // Ends the session on the server too. Not waited for and its outcome ignored: the user
        // is signed out here whatever the server says (an older server refuses the action).
        Json request = Json::object();
        request["action"] = "logout";
        m_api->post(QStringLiteral("auth.php"), request, this, [](const Json& reply) {
            qCDebug(lcAuth).noquote()
                << "server logout:" << ApiService::message(reply).value_or(QString());
        });
    }
    m_currentEmail.reset();
    m_userRecord.reset();
    m_api->setToken({});
    emit userChanged();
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
