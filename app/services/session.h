#pragma once

#include "models/json.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The user record the server returns at login, as the program uses it. Never holds a secret.
struct UserRecord
{
    Json id; // as the server sent it
    QString name;
    QString email; // the record's own address ("user_email")
    QString currency;
    QString createdAt;

    // nullopt for anything but a JSON object; members of the wrong type read as absent.
    [[nodiscard]] static std::optional<UserRecord> fromJson(const Json& record);
    // The record as stored in the preferences and read back by fromJson.
    [[nodiscard]] Json toJson() const;
    // "USD" when the record names none.
    [[nodiscard]] QString currencyCode() const;

    bool operator==(const UserRecord&) const = default;
};

// Who is signed in: the address they logged in with, the server's session token and their
// record. The password is not here: it stays in the credential store and in the one call that
// logs in with it.
//
// Every change of who is signed in (a login, a logout) starts a new generation. Work started
// under one generation (a refresh login, a keyring read, an account update) checks it is still
// current before it touches the session, so that nothing of a session ended by logout can come
// back when its late answer arrives.
class Session
{
public:
    using Generation = quint64;

    [[nodiscard]] bool signedIn() const { return m_email.has_value(); }
    [[nodiscard]] const std::optional<QString>& email() const { return m_email; }
    [[nodiscard]] const std::optional<UserRecord>& user() const { return m_user; }
    [[nodiscard]] const QString& token() const { return m_token; }
    [[nodiscard]] Generation generation() const { return m_generation; }
    [[nodiscard]] bool isCurrent(Generation generation) const { return generation == m_generation; }

    // A new session: a new generation.
    void begin(QString email, UserRecord user, QString token);
    // The same session with a fresh token (and record) from a refresh login.
    void renew(UserRecord user, QString token);
    void setToken(QString token) { m_token = std::move(token); }
    void setUser(UserRecord user) { m_user = std::move(user); }
    // Signed out: a new generation.
    void end();

private:
    std::optional<QString> m_email;
    std::optional<UserRecord> m_user;
    QString m_token;
    Generation m_generation = 0;
};
