#pragma once

#include "csv_writer.h"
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

// One page's "Export CSV": gathers the rows (from the page's own list, or the whole rent book
// through a PortfolioLoader), writes them atomically to the chosen file and says how it went in
// the message bar. One export at a time; a cancelled or failed one writes nothing.
class CsvExport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page makes its own export")
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    // Requests answered and to be answered while fetching; total is 0 until it is known.
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    // Where the save dialog opens.
    Q_PROPERTY(QUrl folder READ folder CONSTANT)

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
    struct Source
    {
        std::function<QList<PortfolioLoader::Entry>()> entries;
        std::function<QString()> propertyName;
        std::function<Table()> table; // when set, written instead of the lessees
        QString fileStem = QStringLiteral("domivo");
        QString recordNoun = QStringLiteral("lessee"); // one record; "s" added for more
    };

    // Without a source: the whole rent book of the signed-in landlord, fetched first.
    explicit CsvExport(Services services, std::optional<Source> source = std::nullopt,
                       QObject* parent = nullptr);

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] int done() const { return m_done; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] static QUrl folder();
    [[nodiscard]] PortfolioLoader& loader() { return m_loader; }

    // The file name the save dialog suggests, with today's date.
    Q_INVOKABLE QString suggestedName() const;
    // The file an export to `chosen` writes (".csv" added to a name without a suffix), or an
    // empty URL for a choice that is refused (not a local file, a folder).
    Q_INVOKABLE QUrl targetFile(const QUrl& chosen) const;
    // Whether that file exists already (the save dialog asks before replacing it).
    Q_INVOKABLE bool targetExists(const QUrl& chosen) const;
    // Starts an export to the file the user chose; ignored while one runs.
    Q_INVOKABLE void exportTo(const QUrl& target);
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
    PortfolioLoader m_loader;
    bool m_running = false;
    int m_done = 0;
    int m_total = 0;
    QString m_target;
};
