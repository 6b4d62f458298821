#pragma once

#include "csv_import.h"
#include "export/file_export.h"
#include "import_preview_model.h"
#include "import_preview_outcome.h"
#include "models/property.h"
#include "models/requests.h"
#include "pages/page_state.h"
#include "services/api_service.h"
#include "services/portfolio_loader.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class AuthService;
class Clock;
class MessageBar;
class Navigator;
class ImportProblemsExport;

// The preview of a CSV import: reads the chosen file on a worker thread, fetches what the
// landlord has already (to find duplicates), checks every row with the columns' fields and the
// day order, and shows what would happen. Nothing is sent until the landlord confirms; then one
// request carries every row, under a request id made at that confirmation, so a retry after a
// lost answer imports once. A failure keeps the preview as it was.
//
// A preview opened from a property's page imports that property's lessees (import_lessees);
// one opened from the home page (no property) imports properties with their lessees
// (import_properties).
class ImportPreviewState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("import_preview_problems.h")
    // The screen's arguments: the chosen file, and the property (none: the whole portfolio).
    Q_PROPERTY(QUrl file READ file WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(Property property READ propertyRecord WRITE setPropertyRecord NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileChanged)
    Q_PROPERTY(bool portfolio READ isPortfolio NOTIFY fileChanged)

    // Reading or checking on the worker: what it is doing, and how far (0 to 1; below 0: no
    // measure, an indeterminate bar).
    Q_PROPERTY(bool working READ isWorking NOTIFY workChanged)
    Q_PROPERTY(QString workText READ workText NOTIFY workChanged)
    Q_PROPERTY(double workProgress READ workProgress NOTIFY workChanged)
    // The file cannot be imported at all (too large, unreadable): the preview says why instead.
    Q_PROPERTY(QString refusal READ refusal NOTIFY previewChanged)
    // The preview is ready to look at: the file was read and checked at least once.
    Q_PROPERTY(bool ready READ isReady NOTIFY previewChanged)

    // "Read as Windows-1252: the file is not UTF-8", or empty.
    Q_PROPERTY(QString encodingNotice READ encodingNotice NOTIFY previewChanged)
    Q_PROPERTY(QStringList separatorChoices READ separatorChoices CONSTANT)
    Q_PROPERTY(int separatorIndex READ separatorIndex NOTIFY previewChanged)
    // The file's column headings, and per column the index of its field in fieldChoices.
    // (Notified apart: the drop-downs are made again only for another table, and keep their
    // focus while the landlord changes them.)
    Q_PROPERTY(QStringList columns READ columns NOTIFY tableChanged)
    Q_PROPERTY(QStringList fieldChoices READ fieldChoices NOTIFY fileChanged)
    Q_PROPERTY(QVariantList columnFields READ columnFields NOTIFY previewChanged)
    // The file's dates read both ways: the question is shown (and stays, answered) ...
    Q_PROPERTY(bool dayOrderAsked READ dayOrderAsked NOTIFY previewChanged)
    // ... 0 unanswered, 1 day first, 2 month first.
    Q_PROPERTY(int dayOrder READ dayOrder NOTIFY previewChanged)
    // "212 lessees ready, 3 with problems, 5 duplicates"
    Q_PROPERTY(QString summary READ summary NOTIFY previewChanged)
    // "Choose a column for: Name, Phone", or empty.
    Q_PROPERTY(QString missingText READ missingText NOTIFY previewChanged)
    Q_PROPERTY(int problemCount READ problemCount NOTIFY previewChanged)
    Q_PROPERTY(int duplicateCount READ duplicateCount NOTIFY previewChanged)
    // Duplicates are updated (true) or skipped (false, the default).
    Q_PROPERTY(
        bool updateDuplicates READ updateDuplicates WRITE setUpdateDuplicates NOTIFY previewChanged)
    Q_PROPERTY(ImportPreviewModel* rows READ rows CONSTANT)
    Q_PROPERTY(FileExport* problemsExport READ problemsExport CONSTANT)

    // "Import 212 lessees", and whether it may be pressed now.
    Q_PROPERTY(QString importText READ importText NOTIFY previewChanged)
    Q_PROPERTY(bool canImport READ canImport NOTIFY previewChanged)
    Q_PROPERTY(bool importing READ isImporting NOTIFY importingChanged)
    // What failed last (the existing records' load, the import); the preview stays.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    // Trying again can mend the failure (a load or an import that did not reach the server).
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY failureChanged)

public:
    explicit ImportPreviewState(QObject* parent = nullptr);
    ~ImportPreviewState() override;

    [[nodiscard]] QUrl file() const { return m_file; }
    void setFile(const QUrl& file);
    [[nodiscard]] const Property& propertyRecord() const { return m_property; }
    void setPropertyRecord(const Property& property);
    [[nodiscard]] QString fileName() const;
    [[nodiscard]] bool isPortfolio() const { return m_property.id.isEmpty(); }
    [[nodiscard]] csvimport::FileKind kind() const;

    [[nodiscard]] bool isWorking() const { return !m_workText.isEmpty(); }
    [[nodiscard]] QString workText() const { return m_workText; }
    [[nodiscard]] double workProgress() const { return m_workProgress; }
    [[nodiscard]] QString refusal() const { return m_refusal; }
    [[nodiscard]] bool isReady() const { return m_result != nullptr; }
    [[nodiscard]] QString encodingNotice() const;
    [[nodiscard]] static QStringList separatorChoices();
    [[nodiscard]] int separatorIndex() const;
    [[nodiscard]] QStringList columns() const;
    [[nodiscard]] QStringList fieldChoices() const;
    [[nodiscard]] QVariantList columnFields() const;
    [[nodiscard]] const QList<csvimport::Field>& mapping() const { return m_mapping; }
    [[nodiscard]] bool dayOrderAsked() const { return m_dayOrderAsked; }
    [[nodiscard]] int dayOrder() const { return static_cast<int>(m_dayOrder); }
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString missingText() const;
    [[nodiscard]] int problemCount() const;
    [[nodiscard]] int duplicateCount() const;
    [[nodiscard]] bool updateDuplicates() const
    {
        return m_onDuplicate == requests::OnDuplicate::Update;
    }
    void setUpdateDuplicates(bool update);
    [[nodiscard]] ImportPreviewModel* rows() { return &m_model; }
    [[nodiscard]] FileExport* problemsExport() const;
    [[nodiscard]] QString importText() const;
    [[nodiscard]] bool canImport() const;
    [[nodiscard]] bool isImporting() const { return m_importing; }
    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] bool canRetry() const { return m_retry != Retry::None; }
    // The latest check, or null before the first.
    [[nodiscard]] const csvimport::CheckResult* result() const { return m_result.get(); }
    // The request id the next import sends (empty until one was confirmed).
    [[nodiscard]] QString requestId() const { return m_requestId; }
    // The bytes the import would send now (the size checked before sending).
    [[nodiscard]] Json importRequest() const;

    // Changes of the preview, each checking every row again.
    Q_INVOKABLE void setSeparator(int index);
    Q_INVOKABLE void setColumnField(int column, int choice);
    Q_INVOKABLE void setDayOrder(int order);
    // After a failure that trying again can mend: loads the landlord's records again, or sends
    // the same import again.
    Q_INVOKABLE void retry();
    // The landlord confirms: one request with every row that will import.
    Q_INVOKABLE void _import();
    // The rows with problems, as a file of their own.
    [[nodiscard]] QByteArray problemsFile() const;

    // The size above which an import is refused before sending; the server's cap unless a test
    // sets a smaller one.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    // The text shown when the body is too large (in megabytes, one decimal).
    [[nodiscard]] static QString tooLargeText(qint64 bytes, qint64 limit);

signals:
    void fileChanged();
    void workChanged();
    void previewChanged();
    void tableChanged();
    void importingChanged();
    void failureChanged();
    // A check has been applied (tests wait for it).
    void checked();

protected:
    void attached(AppServices& app) override;
    void started() override;

private:
    struct ReadResult
    {
        std::shared_ptr<const QByteArray> bytes;
        std::shared_ptr<const csvimport::Table> table;
    };

    void readFile();
    void reread(std::optional<QChar> separator);
    void applyRead(ReadResult read);
    void loadExisting();
    void runCheck();
    void applyCheck(csvimport::CheckResult result);
    void setWork(const QString& text, double progress);
    enum class Retry { None, Load, Import };
    void setFailure(const QString& text, Retry retry);
    void contentChanged(); // the rows to send changed: a new confirmation makes a new request id
    void importAnswered(ApiService::Transport transport, const Json& reply);
    [[nodiscard]] QStringList headings() const;

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    const Clock* m_clock = nullptr;
    ImportProblemsExport* m_problems = nullptr;
    PortfolioLoader* m_loader = nullptr;

    QUrl m_file;
    Property m_property;

    std::shared_ptr<const QByteArray> m_bytes;
    std::shared_ptr<const csvimport::Table> m_table;
    QList<csvimport::Field> m_mapping;
    csvimport::DayOrder m_dayOrder = csvimport::DayOrder::Unknown;
    bool m_dayOrderAsked = false;
    requests::OnDuplicate m_onDuplicate = requests::OnDuplicate::Skip;
    std::shared_ptr<const csvimport::CheckResult> m_result;

    // The landlord's records now; checks wait until they are in.
    bool m_existingLoaded = false;
    QList<Lessee> m_existingLessees;
    QList<PortfolioLoader::Entry> m_existingPortfolio;
    int m_loadNumber = 0;

    // Work on the worker: only the newest read and check are applied.
    int m_readNumber = 0;
    int m_checkNumber = 0;
    bool m_reading = false;
    QString m_workText;
    double m_workProgress = -1;
    QString m_refusal;

    QString m_requestId;
    bool m_importing = false;
    QString m_failure;
    Retry m_retry = Retry::None;
    qint64 m_maxBodyBytes = requests::kMaxImportBodyBytes;

    ImportPreviewModel m_model;
};
