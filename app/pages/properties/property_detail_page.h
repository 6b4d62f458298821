#pragma once

#include "models/lessee.h"
#include "models/property.h"
#include "pages/lessees/lessee_list_model.h"
#include "pages/load_status.h"
#include "pages/page_state.h"
#include "renewal_timeline.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

class ApiService;
class CsvExport;
class AuthService;
class ImportLauncher;
class Clock;
class LesseeDetailsDialogState;
class RecordPaymentState;
struct Payment;
class Navigator;
class UrlLauncher;

// One property with its lessees: loads them, filters them by the search text, works out the
// four figures from the whole list, and leads to the lessee forms and the details dialog.
class PropertyDetailPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("pages/lessees/lessee_details_dialog.h")
    Q_MOC_INCLUDE("export/csv_export.h")
    Q_MOC_INCLUDE("pages/payments/record_payment.h")
    // The screen's argument: the property the home page opened.
    Q_PROPERTY(Property property READ propertyRecord WRITE setPropertyRecord NOTIFY propertyChanged)
    Q_PROPERTY(QString propertyName READ propertyName NOTIFY propertyChanged)
    Q_PROPERTY(QString propertyType READ propertyType NOTIFY propertyChanged)
    Q_PROPERTY(QString typeSymbol READ typeSymbol NOTIFY propertyChanged)
    // "Monthly Renewal • $1,500.00"
    Q_PROPERTY(QString renewalLine READ renewalLine NOTIFY figuresChanged)
    // "Monthly Revenue"
    Q_PROPERTY(QString revenueTitle READ revenueTitle NOTIFY propertyChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY loadingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(LesseeListModel* lessees READ lessees CONSTANT)
    Q_PROPERTY(int totalLessees READ totalLessees NOTIFY figuresChanged)
    Q_PROPERTY(QString revenueText READ revenueText NOTIFY figuresChanged)
    Q_PROPERTY(int dueSoonCount READ dueSoonCount NOTIFY figuresChanged)
    Q_PROPERTY(int overdueCount READ overdueCount NOTIFY figuresChanged)
    // The renewal chart; a selected bar narrows the list (with the search), never the figures.
    Q_PROPERTY(RenewalTimelineModel* timeline READ timeline CONSTANT)
    Q_PROPERTY(QString timelineFilterText READ timelineFilterText NOTIFY timelineFilterChanged)
    // What the list says when it shows no lessee: none yet, none matching the search, or none
    // in the chart's chosen bar (which names the bar, not a search).
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY timelineFilterChanged)
    Q_PROPERTY(QString emptyLine READ emptyLine NOTIFY timelineFilterChanged)
    // This property's lessees as loaded, to a CSV file.
    Q_PROPERTY(CsvExport* csvExport READ csvExport CONSTANT)
    // The ledger's figures, from a server that keeps one (hasLedger): "Collected in December"
    // (this month's payments) and what all lessees owe today.
    Q_PROPERTY(bool hasLedger READ hasLedger NOTIFY figuresChanged)
    Q_PROPERTY(QString collectedTitle READ collectedTitle NOTIFY figuresChanged)
    Q_PROPERTY(QString collectedText READ collectedText NOTIFY figuresChanged)
    Q_PROPERTY(QString arrearsText READ arrearsText NOTIFY figuresChanged)
    Q_PROPERTY(bool hasArrears READ hasArrears NOTIFY figuresChanged)
    // Whether the list is the server's: until it is, no figures, chart or export.
    Q_PROPERTY(LoadStatus* loadStatus READ loadStatus CONSTANT)
    Q_MOC_INCLUDE("import/import_preview_launcher.h")
    // This property's lessees from a CSV file, and the undo of the last such import.
    Q_PROPERTY(ImportLauncher* csvImport READ csvImport CONSTANT)

public:
    explicit PropertyDetailPageState(QObject* parent = nullptr);
    ~PropertyDetailPageState() override;

    [[nodiscard]] const Property& propertyRecord() const { return m_property; }
    void setPropertyRecord(const Property& property);
    [[nodiscard]] QString propertyName() const { return m_property.propertyName; }
    [[nodiscard]] QString propertyType() const { return m_property.propertyType; }
    [[nodiscard]] QString typeSymbol() const;
    [[nodiscard]] QString renewalLine() const;
    [[nodiscard]] QString revenueTitle() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isRefreshing() const { return m_isRefreshing; }
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    [[nodiscard]] LesseeListModel* lessees() { return &m_model; }
    [[nodiscard]] const QList<Lessee>& allLessees() const { return m_lessees; }

    // The figures, always from every lessee (never the filtered list).
    [[nodiscard]] int totalLessees() const { return static_cast<int>(m_lessees.size()); }
    [[nodiscard]] double _calculateTotalRevenue() const;
    [[nodiscard]] QString revenueText() const;
    [[nodiscard]] int dueSoonCount() const { return m_dueSoon; }
    [[nodiscard]] int overdueCount() const { return m_overdue; }
    [[nodiscard]] QString _formatCurrency(double amount) const;
    [[nodiscard]] RenewalTimelineModel* timeline() { return &m_timeline; }
    [[nodiscard]] QString timelineFilterText() const { return m_timeline.filterText(); }
    [[nodiscard]] QString emptyTitle() const;
    [[nodiscard]] QString emptyLine() const;
    [[nodiscard]] CsvExport* csvExport() const { return m_export; }
    [[nodiscard]] LoadStatus* loadStatus() { return &m_status; }
    [[nodiscard]] ImportLauncher* csvImport() const { return m_import; }
    [[nodiscard]] bool hasLedger() const;
    [[nodiscard]] QString collectedTitle() const;
    [[nodiscard]] QString collectedText() const;
    [[nodiscard]] QString arrearsText() const;
    [[nodiscard]] bool hasArrears() const { return m_arrearsMinor > 0; }
    [[nodiscard]] qint64 arrearsMinor() const { return m_arrearsMinor; }
    [[nodiscard]] std::optional<qint64> collectedMinor() const;
    // A payment being typed in the Record payment dialog.
    [[nodiscard]] bool hasUnsavedInput() const override;

    // Starts a load: when the page opens, on refresh, after a lessee was added or edited.
    Q_INVOKABLE void _loadLessees();
    // The search field's whole text, on every change.
    Q_INVOKABLE void _onSearchChanged(const QString& fieldText);
    // The details dialog's state for a shown row; owned by this page, replaced by the next one.
    Q_INVOKABLE LesseeDetailsDialogState* _showLesseeDetails(int row);
    Q_INVOKABLE void openAddLessee();
    // From the details dialog: the update page for that dialog's lessee.
    Q_INVOKABLE void editLessee(LesseeDetailsDialogState* details);
    // The Record payment dialog's state for a shown row, or for the details dialog's lessee;
    // owned by this page, replaced by the next one. Null when the server keeps no ledger.
    Q_INVOKABLE RecordPaymentState* recordPaymentFor(int row);
    Q_INVOKABLE RecordPaymentState* recordPaymentFromDetails(LesseeDetailsDialogState* details);
    // The payments page of the details dialog's lessee, or of the whole property; the list is
    // loaded again when it closes (a payment may have been voided there).
    Q_INVOKABLE void openPayments(LesseeDetailsDialogState* details);
    Q_INVOKABLE void openPropertyPayments();
    // A chart bar chosen (click, Enter, Space): the list shows that bar's leases; the same bar
    // again shows every lease.
    Q_INVOKABLE void selectTimelineBar(int index);
    Q_INVOKABLE void clearTimelineFilter();

signals:
    void propertyChanged();
    void loadingChanged();
    void searchQueryChanged();
    void figuresChanged();
    void timelineFilterChanged();

protected:
    void attached(AppServices& app) override;
    void started() override;

private:
    // False when the reply holds no usable list; the list shown stays as it was.
    void applyList(QList<Lessee>&& list);
    void finishLoad();
    // Statuses, counts, the chart and the shown rows (`rows` narrowed by the chart's
    // selection), all from one `now`.
    void redraw(std::vector<qsizetype> rows);
    [[nodiscard]] std::vector<qsizetype> matchingRows(const QString& query) const;
    [[nodiscard]] QString currencyCode() const;
    [[nodiscard]] RecordPaymentState* makeRecordPayment(const Lessee& lessee);
    // A payment the server recorded: the lessee's card, chip, the figures and the chart follow
    // without a reload.
    void applyRecorded(const Lessee& lessee, const Payment& payment);
    // Back from a payments page: the list and this month's collections, from the server.
    void reloadAfterPayments();

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    Navigator* m_navigator = nullptr;
    UrlLauncher* m_urls = nullptr;
    const Clock* m_clock = nullptr;
    CsvExport* m_export = nullptr;
    ImportLauncher* m_import = nullptr;

    Property m_property;
    QList<Lessee> m_lessees;
    // Per lessee: lower-case name, unit, occupation and e-mail joined by a character no search
    // text holds; the phone is searched as stored.
    std::vector<QString> m_searchText;
    LesseeListModel m_model;
    RenewalTimelineModel m_timeline;
    LoadStatus m_status{QStringLiteral("the lessees")};
    bool m_isLoading = true;
    bool m_isRefreshing = false;
    QString m_searchQuery;
    int m_dueSoon = 0;
    int m_overdue = 0;
    // Newer loads win: only the answer to the most recent load is applied.
    int m_loadNumber = 0;
    QPointer<LesseeDetailsDialogState> m_details;
    QPointer<RecordPaymentState> m_recordPayment;
    // Sum of every lessee's arrears today, from the shared rules (saturated).
    qint64 m_arrearsMinor = 0;
    bool m_anyLedger = false;
    // Payments recorded here since the property record was read, dated this month.
    qint64 m_collectedAdded = 0;
};
