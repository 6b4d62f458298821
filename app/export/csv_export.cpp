#include "csv_export.h"

#include "csv_writer.h"
#include "lessee_table.h"
#include "models/money.h"
#include "platform/clock.h"
#include "services/auth_service.h"
#include "services/message_bar.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcExport, "domivo.export")

CsvExport::CsvExport(Services services, std::optional<Source> source, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_source(std::move(source))
    , m_loader(services.api)
{
    connect(&m_loader, &PortfolioLoader::progressChanged, this, &CsvExport::setProgress);
    connect(&m_loader, &PortfolioLoader::finished, this, &CsvExport::write);
    connect(&m_loader, &PortfolioLoader::failed, this, [this](const QString& message) {
        end(MessageBar::Kind::Failure, QStringLiteral("Export failed: %1").arg(message));
    });
}

QUrl CsvExport::folder()
{
    // A fresh account may have no documents folder yet; the dialog would then list wherever the
    // program was started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

QString CsvExport::suggestedName() const
{
    return lesseetable::suggestedFileName(
        m_services.clock->now().date(),
        m_source && m_source->propertyName ? m_source->propertyName() : QString(),
        m_source ? m_source->fileStem : QStringLiteral("domivo"));
}

QUrl CsvExport::targetFile(const QUrl& chosen) const
{
    const auto path = lesseetable::targetPath(chosen);
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

bool CsvExport::targetExists(const QUrl& chosen) const
{
    const auto path = lesseetable::targetPath(chosen);
    return path && QFileInfo::exists(*path);
}

void CsvExport::exportTo(const QUrl& target)
{
    if (m_running)
        return;
    const auto path = lesseetable::targetPath(target);
    if (!path) {
        // The save dialog only offers local files; anything else is refused, not guessed at.
        end(MessageBar::Kind::Failure,
            QStringLiteral("Export failed: only a file on this computer can be chosen"));
        return;
    }
    m_target = *path;
    if (m_source && m_source->table) {
        writeTable(m_source->table());
        return;
    }
    if (m_source) {
        write(m_source->entries());
        return;
    }
    m_running = true;
    emit runningChanged();
    setProgress(0, 0);
    m_loader.start(m_services.auth->currentEmailText(),
                   m_services.clock ? m_services.clock->now().date() : QDate());
}

void CsvExport::cancel()
{
    if (!m_running)
        return;
    m_loader.cancel();
    end(MessageBar::Kind::Plain, QStringLiteral("Export cancelled"));
}

void CsvExport::setProgress(int done, int total)
{
    if (done == m_done && total == m_total)
        return;
    m_done = done;
    m_total = total;
    emit progressChanged();
}

void CsvExport::write(const QList<PortfolioLoader::Entry>& portfolio)
{
    const QString currency = m_services.auth->currencyCode();
    writeTable({lesseetable::rows(portfolio, currency, m_services.clock->now()),
                lesseetable::lesseeCount(portfolio)});
}

void CsvExport::writeTable(const Table& table)
{
    const QByteArray bytes = csv::document(table.rows);
    const QString name = QFileInfo(m_target).fileName();
    // A temporary file beside the target, renamed over it only once complete: a failure leaves
    // the old file (if any) as it was and no partial one.
    QSaveFile file(m_target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        end(MessageBar::Kind::Failure, QStringLiteral("Could not write %1: %2").arg(name, why));
        return;
    }
    const QString noun = m_source ? m_source->recordNoun : QStringLiteral("lessee");
    end(MessageBar::Kind::Success,
        table.records == 1
            ? QStringLiteral("Exported 1 %1 to %2").arg(noun, name)
            : QStringLiteral("Exported %1 %2s to %3").arg(table.records).arg(noun, name));
}

void CsvExport::end(MessageBar::Kind kind, const QString& message)
{
    qCInfo(lcExport).noquote() << message;
    if (m_running) {
        m_running = false;
        emit runningChanged();
    }
    m_services.messageBar->show(message, kind);
    emit finished(kind == MessageBar::Kind::Success, message);
}
