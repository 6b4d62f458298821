/*
 * Works out where a save dialog opens and which local file a choice stands for; both questions
 * about a target go through targetPath(), so the name shown and the existence check agree.
 */
#include "file_export.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

FileExport::FileExport(Kind kind, QObject* parent)
    : QObject(parent)
    , m_kind(std::move(kind))
{}

QUrl FileExport::folder()
{
    // A fresh account may have no documents folder yet; the dialog would then list wherever the
    // program was started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

std::optional<QString> FileExport::targetPath(const QUrl& chosen, const QString& suffix)
{
    if (!chosen.isLocalFile())
        return std::nullopt;
    QString path = chosen.toLocalFile();
    if (path.isEmpty() || path.endsWith(u'/'))
        return std::nullopt;
    // With the suffix csv, `rent` becomes `rent.csv`, but `rent.txt` and `rent.2026` already have
    // a suffix and stay.
    if (QFileInfo(path).suffix().isEmpty() && !suffix.isEmpty())
        path += u'.' + suffix;
    return path;
}

QUrl FileExport::targetFile(const QUrl& chosen) const
{
    const auto path = targetPath(chosen);
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

// A refused choice counts as not existing.
bool FileExport::targetExists(const QUrl& chosen) const
{
    const auto path = targetPath(chosen);
    return path && QFileInfo::exists(*path);
}
