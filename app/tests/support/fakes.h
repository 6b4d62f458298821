#pragma once

#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <QUrl>

// A credential store that fails the way a missing or locked keyring does.
class FailingCredentialStore final : public CredentialStore
{
public:
    QString error = QStringLiteral("The name org.freedesktop.secrets was not provided by any "
                                   "service files");
    void read(const QString&, QObject* context, Callback done) override { fail(context, done); }
    void write(const QString&, const QString&, QObject* context, Callback done) override
    {
        fail(context, done);
    }
    void remove(const QString&, QObject* context, Callback done) override { fail(context, done); }

private:
    void fail(QObject* context, Callback done)
    {
        QTimer::singleShot(1, context, [done, e = error] { done({std::nullopt, e}); });
    }
};

// A preferences store whose writes fail (a full disk, a read-only file).
class ReadOnlyPreferencesStore final : public PreferencesStore
{
public:
    QHash<QString, QVariant> values;
    [[nodiscard]] Read value(const QString& key) override
    {
        if (!values.contains(key))
            return {};
        return {values.value(key), {}};
    }
    [[nodiscard]] QString setValue(const QString&, const QVariant&) override
    {
        return QStringLiteral("the settings file is read-only");
    }
    [[nodiscard]] QString remove(const QString& key) override
    {
        values.remove(key);
        return {};
    }
};

// A clock that stands still at the instant a test pins, so date rules meet their boundaries.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime at)
        : m_at(std::move(at))
    {}
    [[nodiscard]] QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};

// Records what the program asked to open.
class RecordingUrlLauncher final : public UrlLauncher
{
public:
    bool answer = true;
    QList<QUrl> opened;
    [[nodiscard]] bool canOpen(const QUrl&) override { return answer; }
    [[nodiscard]] bool open(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }
};
