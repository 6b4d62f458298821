#pragma once

#include "csv_writer.h"
#include "file_export.h"
#include "payment_table.h"
#include "services/message_bar.h"
#include "services/portfolio_loader.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ApiService;
class AuthService;
class Clock;

// One page's "Export CSV": gathers the rows (from the page's own list, the server, or the whole
// rent book through a PortfolioLoader), writes them atomically to the chosen file and says how it
// went in the message bar. One export at a time; a cancelled or failed one writes nothing.
class CsvExport : public FileExport
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page makes its own export")
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    // Requests answered and to be answered while fetching; total is 0 until it is known.
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    // Whether the table is limited to days paid (payments): the page asks for them first.
    Q_PROPERTY(bool ranged READ isRanged CONSTANT)
    // The spans offered besides chosen days: "All dates", "This month", ...
    Q_PROPERTY(QStringList rangePresets READ rangePresets CONSTANT)

public:
    struct Services
    {
        ApiService* api = nullptr;
        AuthService* auth = nullptr;
        MessageBar* messageBar = nullptr;
        const Clock* clock = nullptr;
    };
    // A table other than the rent book (payments), ready when the export starts.
    struct Table
    {
        QList<csv::Row> rows; // the header row first
        int records = 0;      // what the rows hold, for the message: "Exported 3 payments"
    };
    // What one page exports, taken when the export starts: its lessees, or a table of its own.
    using Range = paymenttable::Range;
    // A table the server is asked for: the answer, or why there is none.
    using TableDone = std::function<void(std::optional<Table> table, const QString& error)>;
    struct Source
    {
        std::function<QList<PortfolioLoader::Entry>()> entries;
        std::function<QString()> propertyName;
        std::function<Table(const Range&)> table; // when set, written instead of the lessees
        // When set, the table is fetched; a cancelled export drops the answer.
        std::function<void(const Range&, TableDone)> fetchTable;
        QString fileStem = QStringLiteral("domivo");
        QString recordNoun = QStringLiteral("lessee"); // one record; "s" added for more
        bool ranged = false;
    };

    // Without a source: the whole rent book of the signed-in landlord, fetched first.
    explicit CsvExport(Services services, std::optional<Source> source = std::nullopt,
                       QObject* parent = nullptr);

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] int done() const { return m_done; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] bool isRanged() const { return m_source && m_source->ranged; }
    [[nodiscard]] PortfolioLoader& loader() { return m_loader; }
    [[nodiscard]] static QStringList rangePresets() { return paymenttable::presetNames(); }
    [[nodiscard]] const Range& range() const { return m_range; }

    // The file name the save dialog suggests, with today's date.
    QString suggestedName() const override;
    // The days the next export holds, as "yyyy-MM-dd" texts; an empty text leaves that end open.
    // False (and the range unchanged) for a text that is not a day, or a start after the end.
    Q_INVOKABLE bool setRange(const QString& fromDay, const QString& toDay);
    // One of rangePresets, as seen today.
    Q_INVOKABLE void setPresetRange(int preset);
    // The first and last day of a preset as "yyyy-MM-dd" texts (empty for an open end), for the
    // dialog's date tiles.
    Q_INVOKABLE QStringList presetDays(int preset) const;
    // "1 Dec 2026" for "2026-12-01"; `open` for an empty text.
    Q_INVOKABLE static QString dayText(const QString& isoDay, const QString& open);
    // Starts an export to the file the user chose; ignored while one runs.
    void exportTo(const QUrl& target) override;
    // Stops fetching; nothing is written.
    Q_INVOKABLE void cancel();

signals:
    void runningChanged();
    void progressChanged();
    // The outcome, as the message bar shows it; written is false for a failure or a cancel.
    void finished(bool written, const QString& message);

private:
    void write(const QList<PortfolioLoader::Entry>& portfolio);
    void writeTable(const Table& table);
    void end(MessageBar::Kind kind, const QString& message);
    void setProgress(int done, int total);

    Services m_services;
    std::optional<Source> m_source;
    Range m_range;
    int m_fetch = 0; // counts fetches, so that a cancelled one's answer is dropped
    PortfolioLoader m_loader;
    bool m_running = false;
    int m_done = 0;
    int m_total = 0;
    QString m_target;
};
