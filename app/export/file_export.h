#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// What a save dialog hands the landlord's choice to: a CSV export, a receipt. The dialog asks
// for the suggested name, where the file will go and whether it exists; the export writes it and
// says how it went.
class FileExport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page makes its own export")
    // Where the save dialog opens.
    Q_PROPERTY(QUrl folder READ folder CONSTANT)
    // The dialog's title: "Export CSV", "Save receipt as PDF".
    Q_PROPERTY(QString title READ title CONSTANT)
    // "CSV files", with the suffix a name without one gets: "csv".
    Q_PROPERTY(QString fileType READ fileType CONSTANT)
    Q_PROPERTY(QString suffix READ suffix CONSTANT)

public:
    struct Kind
    {
        QString title;
        QString fileType;
        QString suffix;
    };

    explicit FileExport(Kind kind, QObject* parent = nullptr);

    [[nodiscard]] static QUrl folder();
    [[nodiscard]] QString title() const { return m_kind.title; }
    [[nodiscard]] QString fileType() const { return m_kind.fileType; }
    [[nodiscard]] QString suffix() const { return m_kind.suffix; }

    // The file name the save dialog suggests.
    Q_INVOKABLE virtual QString suggestedName() const { return {}; }
    // The file an export to `chosen` writes (the suffix added to a name without one), or an
    // empty URL for a choice that is refused (not a local file, a folder).
    Q_INVOKABLE QUrl targetFile(const QUrl& chosen) const;
    // Whether that file exists already (the save dialog asks before replacing it).
    Q_INVOKABLE bool targetExists(const QUrl& chosen) const;
    // Writes to the file the user chose.
    Q_INVOKABLE virtual void exportTo(const QUrl& target) { Q_UNUSED(target) }

    // The local path of a choice, with `suffix` added to a name without one; none for a choice
    // that is not a local file or names a folder.
    [[nodiscard]] static std::optional<QString> targetPath(const QUrl& chosen,
                                                           const QString& suffix);

protected:
    [[nodiscard]] std::optional<QString> targetPath(const QUrl& chosen) const
    {
        return targetPath(chosen, m_kind.suffix);
    }

private:
    Kind m_kind;
};
