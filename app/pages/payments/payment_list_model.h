#pragma once

#include "models/payment.h"
#include "models/rent_ledger.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

// The rows of a payments page, oldest first as the server orders them: one Payment per row in a
// vector, the texts worked out when a row is drawn (views ask only for the rows on screen), so a
// thousand payments open without a thousand objects.
class PaymentListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Payment lists belong to their screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PaidOnRole = Qt::UserRole + 1, // "3 Dec 2026"
        AmountRole,                    // "₦6,500.00"
        MethodRole,                    // "Bank transfer"
        ReferenceRole,                 // as typed; empty when none
        ReceiptNumberRole,             // "R-2026-000123"
        RenewalAfterRole,              // "1 Feb 2027"
        BalanceRole,     // where the lessee stood on the day paid, after it: "In credit ₦500.00"
        VoidedRole,      // bool
        VoidReasonRole,  // text
        LesseeNameRole,  // the payment's copy of the lessee's name
        PaymentIdRole,   // the server's id
        BalanceKindRole, // "owes", "credit" or "paid", as balance chips are coloured
    };
    Q_ENUM(Role)

    explicit PaymentListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_payments.size()); }

    // `anchors`: each known lessee's anchor day by lessee id (others use the day of the
    // payment's renewal date).
    void setPayments(std::vector<Payment> payments, std::optional<rentledger::Terms> terms,
                     QString currencyCode, QHash<qint64, unsigned> anchors = {});
    // A payment the server changed (voided): its row is redrawn.
    void replace(const Payment& payment);
    [[nodiscard]] const Payment* at(int row) const;
    [[nodiscard]] const std::vector<Payment>& payments() const { return m_payments; }

    // Where a lessee stood on the day paid, after the payment: "Owes ₦300.00", "In credit
    // ₦200.00", "Paid to 1 Feb 2027" (the shared rules; without terms, credit only).
    [[nodiscard]] QString balanceAfter(const Payment& payment) const;
    [[nodiscard]] rentledger::Standing standingAfter(const Payment& payment) const;
    // The arrears on the day paid after the payment; nullopt without terms.
    [[nodiscard]] std::optional<qint64> arrearsAfter(const Payment& payment) const;

signals:
    void countChanged();

private:
    std::vector<Payment> m_payments;
    std::optional<rentledger::Terms> m_terms;
    QString m_currencyCode;
    QHash<qint64, unsigned> m_anchors;
};
