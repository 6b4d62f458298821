/*
 * Writes the import's problem rows to a file the landlord picks and reports the outcome in the
 * message bar. The bytes, the name's stem and the row count come from callbacks run at each call,
 * so nothing is cached here and an export reflects the preview at that moment.
 */
#include "import_preview_problems.h"

#include "services/message_bar.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcImportProblems, "domivo.import.problems")

ImportProblemsExport::ImportProblemsExport(MessageBar* messageBar,
                                           std::function<QByteArray()> bytes,
                                           std::function<QString()> stem, std::function<int()> rows,
                                           QObject* parent)
    : FileExport(
          {QStringLiteral("Save problem rows"), QStringLiteral("CSV files"), QStringLiteral("csv")},
          parent)
    , m_messageBar(messageBar)
    , m_bytes(std::move(bytes))
    , m_stem(std::move(stem))
    , m_rows(std::move(rows))
{}

QString ImportProblemsExport::suggestedName() const
{
    // A stem of "lessees" suggests "lessees problems.csv".
    return m_stem() + QStringLiteral(" problems.csv");
}

void ImportProblemsExport::exportTo(const QUrl& target)
{
    const std::optional<QString> path = targetPath(target);
    if (!path) {
        m_messageBar->show(QStringLiteral("Choose a file on this computer"),
                           MessageBar::Kind::Failure);
        return;
    }
    const QByteArray bytes = m_bytes();
    const QString name = QFileInfo(*path).fileName();
    // Renamed over the target only once complete, as the exports do.
    QSaveFile file(*path);
    // The order matters: a short write counts as failure and stops before commit, so an existing
    // target stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelWriting, which sets an error text of its own.
        const QString why = file.errorString();
        file.cancelWriting();
        qCWarning(lcImportProblems).noquote() << "could not write" << name << why;
        m_messageBar->show(QStringLiteral("Could not write %1: %2").arg(name, why),
                           MessageBar::Kind::Failure);
        return;
    }
    const int rows = m_rows();
    // The count only words the message; 3 rows give "Saved 3 problem rows to ...".
    m_messageBar->show(rows == 1
                           ? QStringLiteral("Saved 1 problem row to %1").arg(name)
                           : QStringLiteral("Saved %1 problem rows to %2").arg(rows).arg(name),
                       MessageBar::Kind::Success);
}
