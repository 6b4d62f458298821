#pragma once

#include "models/json.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

// The real companion server on a free loopback port with a fresh SQLite database.
class ServerProcess
{
public:
    ServerProcess();
    ~ServerProcess();
    // The certificate and key files for HTTPS.
    struct Tls
    {
        QString certFile;
        QString keyFile;
    };
    // Empty on success, else why the server could not be started. With tls, the root is https.
    [[nodiscard]] QString start(const std::optional<Tls>& tls = std::nullopt);
    [[nodiscard]] QUrl root() const { return m_root; }
    void stop();

    // One action against this server through the program's own request client, waited for.
    [[nodiscard]] Json call(const QString& endpoint, const Json& request,
                            const QString& token = {}) const;
    // A new account; true when the server created it.
    bool signUp(const QString& email, const QString& password, const QString& name) const;
    // The session token of a login, empty when refused.
    [[nodiscard]] QString logIn(const QString& email, const QString& password) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_root;
};
