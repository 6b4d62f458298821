#include "announced_store.h"

#include "renewal_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {

constexpr auto kFileName = "announced-reminders.json";
constexpr int kFormat = 1;
// A record takes milliseconds; a holder that stays longer than this has hung (a crashed one's
// lock is taken over at once, by its process id).
constexpr int kLockWaitMs = 5000;

} // namespace

QString AnnouncedStore::defaultPath()
{
    // Qt 6.4 has no GenericStateLocation: the XDG rule by hand.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/domivo/") + QLatin1String(kFileName);
}

AnnouncedStore::AnnouncedStore(QString filePath)
    : m_path(std::move(filePath))
{}

reminders::Announced AnnouncedStore::load(const QDateTime& now) const
{
    reminders::Announced announced;
    QFile file(m_path);
    if (!file.exists())
        return announced;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcReminders).noquote()
            << "announced reminders unreadable, counting none:" << file.errorString();
        return announced;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || root.value(u"format").toInt() != kFormat ||
        !root.value(u"announced").isArray()) {
        qCWarning(lcReminders).noquote()
            << "announced reminders file" << m_path << "is damaged, counting none";
        return announced;
    }
    const QDateTime at = now.toUTC();
    for (const QJsonValue& v : root.value(u"announced").toArray()) {
        const QJsonObject o = v.toObject();
        const QString key = o.value(u"lease").toString();
        const QString status = o.value(u"status").toString();
        const QDateTime when = QDateTime::fromString(o.value(u"at").toString(), Qt::ISODate);
        // A time in the future (a clock set back) counts as now, so it still expires.
        if (key.isEmpty() || status.isEmpty() || !when.isValid())
            continue;
        const QDateTime since = qMin(when.toUTC(), at);
        if (since.secsTo(at) >= reminders::kQuietSeconds)
            continue;
        announced.insert(key, {status, since});
    }
    return announced;
}

QString AnnouncedStore::record(const QList<reminders::Reminder>& newlyAnnounced,
                               const QDateTime& now) const
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return QStringLiteral("cannot create the folder of %1").arg(m_path);
    // The program and the headless check may record at the same moment: without the lock, the
    // one that writes last drops what the other added since it read.
    QLockFile lock(m_path + QLatin1String(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        return lock.error() == QLockFile::LockFailedError
                   ? QStringLiteral("another Domivo process kept %1 locked").arg(m_path)
                   : QStringLiteral("cannot lock %1").arg(m_path);
    }

    reminders::Announced all = load(now);
    const QDateTime at = now.toUTC();
    for (const reminders::Reminder& r : newlyAnnounced)
        all.insert(r.key.text(), {r.status, at});

    QJsonArray list;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        list.append(QJsonObject{{u"lease"_qs, it.key()},
                                {u"status"_qs, it->status},
                                {u"at"_qs, it->at.toString(Qt::ISODateWithMs)}});
    const QJsonObject root{{u"format"_qs, kFormat}, {u"announced"_qs, list}};

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit())
        return file.errorString();
    return {};
}
