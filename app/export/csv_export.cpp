/*
 * Runs one export from the chosen file to the closing message. exportTo() picks where the rows
 * come from: a fetched table, a ready table, the page's own entries or the portfolio loader. All
 * four lead to writeTable(), directly or through write(), and success, failure and cancel alike
 * finish in end(). Only the two that wait for an answer set m_running, which blocks a second
 * export and is what cancel() looks at.
 */
#include "csv_export.h"

#include "csv_writer.h"
#include "lessee_table.h"
#include "models/money.h"
#include "models/rent_ledger.h"
#include "platform/clock.h"
#include "services/auth_service.h"
#include "services/message_bar.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcExport, "domivo.export")

CsvExport::CsvExport(Services services, std::optional<Source> source, QObject* parent)
    : FileExport({QStringLiteral("Export CSV"), QStringLiteral("CSV files"), QStringLiteral("csv")},
                 parent)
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

QString CsvExport::suggestedName() const
{
    return lesseetable::suggestedFileName(
        m_services.clock->now().date(),
        m_source && m_source->propertyName ? m_source->propertyName() : QString(),
        m_source ? m_source->fileStem : QStringLiteral("domivo"));
}

// Both texts are parsed into a local range first, so m_range changes only when the whole input is
// good. Equal days are accepted and mean a single day.
bool CsvExport::setRange(const QString& fromDay, const QString& toDay)
{
    const auto day = [](const QString& text, std::optional<QDate>& out) {
        if (text.isEmpty()) {
            out.reset();
            return true;
        }
        const QDate d = QDate::fromString(text, Qt::ISODate);
        // ISO parsing also takes a date followed by a time, such as "2026-12-01T10:00"; the length
        // test refuses that.
        if (!d.isValid() || text.size() != 10)
            return false;
        out = d;
        return true;
    };
    Range range;
    if (!day(fromDay, range.from) || !day(toDay, range.to))
        return false;
    if (range.from && range.to && *range.from > *range.to)
        return false;
    m_range = range;
    return true;
}

// A preset outside the list yields two empty texts, which setRange() takes as open at both ends:
// all dates.
void CsvExport::setPresetRange(int preset)
{
    const QStringList days = presetDays(preset);
    setRange(days.value(0), days.value(1));
}

QStringList CsvExport::presetDays(int preset) const
{
    // The bounds are checked before the cast, so that only an index with a name becomes a Preset.
    if (preset < 0 || preset >= paymenttable::presetNames().size())
        return {QString(), QString()};
    const Range range = paymenttable::presetRange(static_cast<paymenttable::Preset>(preset),
                                                  m_services.clock->now().date());
    const auto text = [](const std::optional<QDate>& d) {
        return d ? d->toString(Qt::ISODate) : QString();
    };
    return {text(range.from), text(range.to)};
}

// A text that is not a valid day gives `open` too, not just an empty one.
QString CsvExport::dayText(const QString& isoDay, const QString& open)
{
    const QDate day = QDate::fromString(isoDay, Qt::ISODate);
    return day.isValid() ? rentledger::dayText(day) : open;
}

void CsvExport::exportTo(const QUrl& target)
{
    if (m_running)
        return;
    const auto path = targetPath(target);
    if (!path) {
        // The save dialog only offers local files; anything else is refused, not guessed at.
        end(MessageBar::Kind::Failure,
            QStringLiteral("Export failed: only a file on this computer can be chosen"));
        return;
    }
    // Kept in a member because the rows may arrive long after this call returns.
    m_target = *path;
    if (m_source && m_source->fetchTable) {
        // Set before the fetch starts: the callback drops its answer unless m_running is true, so
        // one that answers at once would otherwise be lost.
        m_running = true;
        emit runningChanged();
        setProgress(0, 1);
        // The number ties the answer to this fetch. If fetch 3 is cancelled, m_fetch becomes 4,
        // and a late answer still carrying 3 is dropped even when a new export is running by then.
        const int fetch = ++m_fetch;
        QPointer<CsvExport> self(this);
        m_source->fetchTable(
            m_range, [this, self, fetch](std::optional<Table> table, const QString& error) {
                // `self` is tested first, since the other two conditions read members of an object
                // that may be gone.
                if (!self || fetch != m_fetch || !m_running)
                    return; // gone or cancelled meanwhile
                setProgress(1, 1);
                if (table)
                    writeTable(*table);
                else
                    end(MessageBar::Kind::Failure, QStringLiteral("Export failed: %1").arg(error));
            });
        return;
    }
    // This path and the next finish within the call, so they never set m_running and emit no
    // runningChanged.
    if (m_source && m_source->table) {
        writeTable(m_source->table(m_range));
        return;
    }
    if (m_source) {
        write(m_source->entries());
        return;
    }
    m_running = true;
    emit runningChanged();
    // Clears the counts of an earlier export; the total stays 0 until the loader reports one.
    setProgress(0, 0);
    m_loader.start(m_services.auth->currentEmailText(),
                   m_services.clock ? m_services.clock->now().date() : QDate());
}

void CsvExport::cancel()
{
    if (!m_running)
        return;
    // Either kind of fetch may be under way, so both are stopped: the new number voids a table's
    // answer, and the loader is told to cancel.
    ++m_fetch;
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
    // The steps stop at the first that fails, and a short write counts as a failure. Only commit()
    // puts the new file in place of the target.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Read before cancelWriting(), so that the message gives the reason of the step that
        // failed.
        const QString why = file.errorString();
        file.cancelWriting();
        // Name and reason go into one arg() call: with two calls, a "%2" within the file name
        // would be taken for a placeholder.
        end(MessageBar::Kind::Failure, QStringLiteral("Could not write %1: %2").arg(name, why));
        return;
    }
    const QString noun = m_source ? m_source->recordNoun : QStringLiteral("lessee");
    end(MessageBar::Kind::Success,
        table.records == 1
            ? QStringLiteral("Exported 1 %1 to %2").arg(noun, name)
            : QStringLiteral("Exported %1 %2s to %3").arg(table.records).arg(noun, name));
}

// m_running is cleared before finished is emitted, so a slot connected to finished can start the
// next export at once. Exports that never set it skip the signal.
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
