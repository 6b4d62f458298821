#pragma once

#include "models/lessee.h"
#include "models/property.h"
#include "pages/load_status.h"
#include "pages/page_state.h"
#include "payment_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class ApiService;
class CsvExport;
class ReceiptExport;
class AuthService;
class Clock;
class MessageBar;

// The payments of one lessee, or of every lessee of a property: loads them, shows each with the
// balance it left, voids one (with a reason, never deleting it) and saves any one's receipt as a
// PDF. Reports through its close result whether a payment was voided, so the page below reloads.
class PaymentsPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    // The screen's arguments: the property, and the lessee (a record with no id for the whole
    // property).
    Q_PROPERTY(
        Property property READ propertyRecord WRITE setPropertyRecord NOTIFY argumentsChanged)
    Q_PROPERTY(Lessee lessee READ lesseeRecord WRITE setLesseeRecord NOTIFY argumentsChanged)
    // "Ada Obi" or "Harbour View"
    Q_PROPERTY(QString title READ title NOTIFY argumentsChanged)
    Q_PROPERTY(bool perLessee READ perLessee NOTIFY argumentsChanged)
    Q_PROPERTY(PaymentListModel* payments READ payments CONSTANT)
    Q_PROPERTY(LoadStatus* loadStatus READ loadStatus CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // "12 payments, $10,800.00 received" (voided ones neither counted nor added).
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool isVoiding READ isVoiding NOTIFY voidChanged)
    // Why the last void did not happen (shown in the void dialog, which stays open).
    Q_PROPERTY(QString voidError READ voidError NOTIFY voidChanged)
    // The payments as loaded, to a CSV file the accountant reads.
    Q_PROPERTY(CsvExport* csvExport READ csvExport CONSTANT)
    Q_MOC_INCLUDE("export/receipt_export.h")
    // A row's receipt, to the file the save dialog chooses (chooseReceipt first).
    Q_PROPERTY(ReceiptExport* receiptExport READ receiptExport CONSTANT)

public:
    static constexpr auto kReasonRequired = "Say why the payment is voided";

    explicit PaymentsPageState(QObject* parent = nullptr);

    [[nodiscard]] const Property& propertyRecord() const { return m_property; }
    void setPropertyRecord(const Property& property);
    [[nodiscard]] const Lessee& lesseeRecord() const { return m_lessee; }
    void setLesseeRecord(const Lessee& lessee);
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool perLessee() const { return !m_lessee.lesseeId.is_null(); }
    [[nodiscard]] PaymentListModel* payments() { return &m_model; }
    [[nodiscard]] LoadStatus* loadStatus() { return &m_status; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QString summary() const;
    [[nodiscard]] bool isVoiding() const { return m_voiding; }
    [[nodiscard]] QString voidError() const { return m_voidError; }
    [[nodiscard]] CsvExport* csvExport() const { return m_export; }
    [[nodiscard]] ReceiptExport* receiptExport() const { return m_receiptExport; }

    Q_INVOKABLE void load();
    // Voids the payment of a row with a reason; the dialog closes on `voided`.
    Q_INVOKABLE void voidPayment(int row, const QString& reason);
    Q_INVOKABLE void clearVoidError();
    // Where the row's receipt is suggested to go, and the writing of it (the outcome goes to the
    // message bar). True when written.
    Q_INVOKABLE QString suggestedReceiptPath(int row) const;
    Q_INVOKABLE bool saveReceipt(int row, const QString& path);
    // The row whose receipt the save dialog writes.
    Q_INVOKABLE void chooseReceipt(int row) { m_receiptRow = row; }
    // Back to the page below; it reloads when a payment was voided here.
    Q_INVOKABLE void close();

signals:
    void argumentsChanged();
    void loadingChanged();
    void summaryChanged();
    void voidChanged();
    void voided();

protected:
    void attached(AppServices& app) override;
    void started() override;

private:
    [[nodiscard]] QString currencyCode() const;
    void apply(QList<Payment>&& list);

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    MessageBar* m_messageBar = nullptr;
    Navigator* m_navigator = nullptr;
    const Clock* m_clock = nullptr;

    Property m_property;
    Lessee m_lessee;
    PaymentListModel m_model;
    LoadStatus m_status{QStringLiteral("the payments")};
    bool m_loading = true;
    bool m_voiding = false;
    bool m_changed = false;
    CsvExport* m_export = nullptr;
    ReceiptExport* m_receiptExport = nullptr;
    int m_receiptRow = -1;
    QString m_voidError;
    int m_loadNumber = 0;
};
