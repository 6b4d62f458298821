#pragma once

#include "models/lessee.h"
#include "models/payment.h"
#include "models/property.h"
#include "models/rent_ledger.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiService;
class AuthService;
class Clock;
class ReceiptExport;

// The Record payment dialog of one lessee: amount, day, method, reference and note, a preview of
// what the payment does (from the shared ledger rules, on every keystroke), the checks before
// sending, and one record_payment request per dialog. The request id is made once, so a Save
// sent again after a network failure is the same payment to the server, recorded once. Errors
// keep the dialog open with what was typed. Made by the screen that shows the dialog.
class RecordPaymentState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that records the payment")
    Q_PROPERTY(QString lesseeName READ lesseeName CONSTANT)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
    // "Owes ₦3,000.00" as the lessee stood when the dialog opened.
    Q_PROPERTY(QString standingText READ standingText NOTIFY stateChanged)
    Q_PROPERTY(QString standingKind READ standingKind NOTIFY stateChanged)
    Q_PROPERTY(QString amountText READ amountText NOTIFY inputChanged)
    // Days travel as "yyyy-MM-dd" (a QDate reaches JavaScript as an instant).
    Q_PROPERTY(QString paidOnDay READ paidOnDay NOTIFY inputChanged)
    Q_PROPERTY(QString paidOnText READ paidOnText NOTIFY inputChanged)
    Q_PROPERTY(QString firstSelectableDay READ firstSelectableDay CONSTANT)
    Q_PROPERTY(QString lastSelectableDay READ lastSelectableDay CONSTANT)
    Q_PROPERTY(QStringList methods READ methods CONSTANT)
    Q_PROPERTY(QString method READ method WRITE setMethod NOTIFY inputChanged)
    Q_PROPERTY(QString reference READ reference WRITE setReference NOTIFY inputChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY inputChanged)
    // "Renewal moves from 1 Dec 2026 to 1 Feb 2027; ₦500.00 stays as credit."
    Q_PROPERTY(QString preview READ preview NOTIFY inputChanged)
    Q_PROPERTY(QString amountError READ amountError NOTIFY errorsChanged)
    Q_PROPERTY(QString dateError READ dateError NOTIFY errorsChanged)
    Q_PROPERTY(QString referenceError READ referenceError NOTIFY errorsChanged)
    Q_PROPERTY(QString noteError READ noteError NOTIFY errorsChanged)
    // Why the last Save did not record: the server's refusal or the network failure.
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY stateChanged)
    Q_PROPERTY(bool isRecorded READ isRecorded NOTIFY stateChanged)
    // After recording: "Receipt R-2026-000123. Renewal is now 1 Feb 2027; ₦500.00 held as credit."
    Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY stateChanged)
    Q_PROPERTY(Payment payment READ payment NOTIFY stateChanged)
    // "Receipt saved to …" or why it was not.
    Q_PROPERTY(QString receiptStatus READ receiptStatus NOTIFY receiptChanged)
    Q_MOC_INCLUDE("export/receipt_export.h")
    // The save dialog's way to the recorded payment's receipt.
    Q_PROPERTY(ReceiptExport* receiptExport READ receiptExport CONSTANT)

public:
    struct Services
    {
        ApiService* api = nullptr;
        AuthService* auth = nullptr;
        const Clock* clock = nullptr;
    };

    static constexpr auto kAmountRequired = "Amount is required";
    static constexpr auto kAmountInvalid = "Enter an amount such as 1,500.00";
    static constexpr auto kAmountDecimals = "Use at most two decimals";
    static constexpr auto kAmountNotPositive = "Amount must be greater than 0";
    static constexpr auto kAmountTooLarge = "The largest payment is 100,000,000,000.00";
    static constexpr auto kDateAhead = "The date cannot be more than a day ahead";
    static constexpr auto kDateTooEarly = "The date cannot be before 1 January 2000";
    static constexpr int kReferenceMax = 100;
    static constexpr int kNoteMax = 500;

    RecordPaymentState(Lessee lessee, Property property, Services services,
                       QObject* parent = nullptr);

    [[nodiscard]] const Lessee& lessee() const { return m_lessee; }
    [[nodiscard]] QString requestId() const { return m_requestId; }
    [[nodiscard]] QString lesseeName() const { return m_lessee.name; }
    [[nodiscard]] QString currencySymbol() const;
    [[nodiscard]] QString standingText() const;
    [[nodiscard]] QString standingKind() const;
    [[nodiscard]] QString amountText() const { return m_amountText; }
    [[nodiscard]] QString paidOnDay() const;
    [[nodiscard]] QString paidOnText() const;
    [[nodiscard]] QString firstSelectableDay() const;
    [[nodiscard]] QString lastSelectableDay() const;
    [[nodiscard]] QStringList methods() const { return Payment::methods(); }
    [[nodiscard]] QString method() const { return m_method; }
    void setMethod(const QString& method);
    [[nodiscard]] QString reference() const { return m_reference; }
    void setReference(const QString& reference);
    [[nodiscard]] QString note() const { return m_note; }
    void setNote(const QString& note);
    [[nodiscard]] QString preview() const { return m_preview; }
    [[nodiscard]] QString amountError() const { return m_amountError; }
    [[nodiscard]] QString dateError() const { return m_dateError; }
    [[nodiscard]] QString referenceError() const { return m_referenceError; }
    [[nodiscard]] QString noteError() const { return m_noteError; }
    [[nodiscard]] QString failureText() const { return m_failure; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] bool isRecorded() const { return m_recorded; }
    [[nodiscard]] QString outcomeText() const;
    [[nodiscard]] const Payment& payment() const { return m_payment; }

    // An edit of the amount field, typed or pasted: the amount field's rules (allow-list, then
    // grouping), then the preview. Returns {text, cursorPosition} for the field.
    Q_INVOKABLE QVariantMap amountEdited(const QString& text, int cursorPosition);
    // The picker's day; a day it cannot offer is ignored.
    Q_INVOKABLE void choosePaidOnDay(const QString& isoDay);
    // Checks, then sends record_payment; nothing while a Save is under way or after success.
    Q_INVOKABLE void save();

    // The recorded payment's receipt: where it is suggested to go, and the writing of it.
    Q_INVOKABLE QString suggestedReceiptPath() const;
    Q_INVOKABLE bool saveReceipt(const QString& path);
    [[nodiscard]] QString receiptStatus() const { return m_receiptStatus; }
    [[nodiscard]] ReceiptExport* receiptExport() const { return m_receiptExport; }

    // Something was typed or chosen that is not saved yet (the page then keeps the dialog when
    // asked to open something else).
    [[nodiscard]] bool hasUnsavedInput() const { return m_edited && !m_recorded && !m_dismissed; }
    // The dialog closed: what was typed is given up.
    Q_INVOKABLE void dismiss();

    // The whole amount check, for the view and tests alike: the message, or empty.
    [[nodiscard]] static QString amountProblem(const QString& fieldText);

signals:
    void inputChanged();
    void errorsChanged();
    void stateChanged();
    void receiptChanged();
    // The server recorded the payment; `lessee` is the lessee as it now stands (its new renewal
    // date, credit and arrears), for the screens that show it. A reply without a readable lessee
    // gives a record with a null lesseeId: the caller loads the list again instead.
    void recorded(const Lessee& lessee, const Payment& payment);

private:
    void updatePreview();
    bool validate();
    void finish(bool answered, const Json& reply);
    [[nodiscard]] QDate today() const;

    Lessee m_lessee;
    Property m_property;
    Services m_services;
    std::optional<rentledger::Terms> m_terms;
    QString m_requestId;
    QString m_amountText;
    QDate m_paidOn;
    QString m_method;
    QString m_reference;
    QString m_note;
    QString m_preview;
    QString m_amountError;
    QString m_dateError;
    QString m_referenceError;
    QString m_noteError;
    QString m_failure;
    bool m_saving = false;
    bool m_recorded = false;
    Payment m_payment;
    QDate m_renewalAfter;
    qint64 m_creditAfter = 0;
    QString m_receiptStatus;
    ReceiptExport* m_receiptExport = nullptr;
    bool m_edited = false;
    bool m_dismissed = false;
};
