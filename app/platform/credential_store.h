#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

// A per-user secret store that keeps its entries encrypted. Every call is asynchronous and
// always answers exactly once (through the callback, on the caller's thread) unless the
// context object is gone by then.
class CredentialStore
{
public:
    struct Result
    {
        std::optional<QString> secret; // read: the entry, or nullopt when there is none
        QString error;                 // non-empty when the store failed (locked, no daemon, ...)
        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };
    using Callback = std::function<void(const Result&)>;

    virtual ~CredentialStore() = default;
    virtual void read(const QString& key, QObject* context, Callback done) = 0;
    virtual void write(const QString& key, const QString& secret, QObject* context,
                       Callback done) = 0;
    // Removing an entry that does not exist succeeds.
    virtual void remove(const QString& key, QObject* context, Callback done) = 0;
};

// QtKeychain with the desktop's Secret Service. Its insecure plain-text fallback stays off:
// without a keyring the calls fail rather than write secrets in the clear.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Domivo"));
    void read(const QString& key, QObject* context, Callback done) override;
    void write(const QString& key, const QString& secret, QObject* context, Callback done) override;
    void remove(const QString& key, QObject* context, Callback done) override;

private:
    QString m_service;
};
