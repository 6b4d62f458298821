#pragma once

#include "models/lessee.h"
#include "models/rent_ledger.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

class UrlLauncher;

// What the details dialog shows of one lessee, as it was when its card was tapped, and the
// call action. Made by the property's page, which also handles the dialog's edit button.
class LesseeDetailsDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the property detail page")
    Q_PROPERTY(QString name READ name NOTIFY lesseeChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY lesseeChanged)
    Q_PROPERTY(QString occupation READ occupation NOTIFY lesseeChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY lesseeChanged)
    Q_PROPERTY(QString email READ email NOTIFY lesseeChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY lesseeChanged)
    Q_PROPERTY(QString lastRentDate READ lastRentDate NOTIFY lesseeChanged)
    Q_PROPERTY(QString leaseRenewal READ leaseRenewal NOTIFY lesseeChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY lesseeChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY lesseeChanged)
    Q_PROPERTY(QColor statusBackground READ statusBackground NOTIFY lesseeChanged)
    // The ledger's chip ("Owes ₦3,000.00", "In credit ₦500.00", "Paid to 1 Jan 2027") and its
    // kind ("owes", "credit", "paid"); empty from a server without a ledger.
    Q_PROPERTY(QString balanceChip READ balanceChip NOTIFY lesseeChanged)
    Q_PROPERTY(QString balanceKind READ balanceKind NOTIFY lesseeChanged)
    Q_PROPERTY(bool canRecordPayment READ canRecordPayment NOTIFY lesseeChanged)
    // Why the last Call placed no call (no dialler on this desktop); empty otherwise.
    Q_PROPERTY(QString callProblem READ callProblem NOTIFY callChanged)
    // The number went to the clipboard after a call could not be placed.
    Q_PROPERTY(bool phoneCopied READ phoneCopied NOTIFY callChanged)

public:
    static constexpr auto kNotSpecified = "Not specified";

    // What the balance chip is worked out from.
    struct Ledger
    {
        std::optional<rentledger::Terms> terms;
        QString currencyCode;
        QDate today;
    };

    LesseeDetailsDialogState(Lessee lessee, const QDateTime& now, UrlLauncher* urls,
                             Ledger ledger = {}, QObject* parent = nullptr);

    // The lessee as it now stands (after a payment was recorded from the dialog).
    void setLessee(const Lessee& lessee);

    [[nodiscard]] const Lessee& lessee() const { return m_lessee; }
    [[nodiscard]] QString name() const { return m_lessee.name; }
    [[nodiscard]] QString initial() const;
    [[nodiscard]] QString occupation() const;
    [[nodiscard]] QString phone() const { return m_lessee.phone; }
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString unit() const { return m_lessee.unitInfo; }
    [[nodiscard]] QString lastRentDate() const;
    [[nodiscard]] QString leaseRenewal() const;
    // "Rent Status: DUE SOON"
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] QColor statusColor() const;
    [[nodiscard]] QColor statusBackground() const;
    [[nodiscard]] QString balanceChip() const;
    [[nodiscard]] QString balanceKind() const;
    [[nodiscard]] bool canRecordPayment() const { return rentledger::hasLedger(m_lessee); }

    // tel: with the phone text as its path, percent-encoded as a URI path needs.
    [[nodiscard]] static QUrl telUrl(const QString& phone);
    [[nodiscard]] QString callProblem() const { return m_callProblem; }
    [[nodiscard]] bool phoneCopied() const { return m_phoneCopied; }

    // Opens the dialler when the launcher can; otherwise the dialog says so (callProblem) and
    // offers the number to copy.
    Q_INVOKABLE void call();
    Q_INVOKABLE void copyPhone();

signals:
    void callChanged();
    void lesseeChanged();

private:
    Lessee m_lessee;
    QDateTime m_now;
    QString m_status;
    Ledger m_ledger;
    UrlLauncher* m_urls;
    QString m_callProblem;
    bool m_phoneCopied = false;
};
