/*
 * Presents a vector of payments to QML as a flat list and works out each cell's text when data()
 * is asked for it. setPayments swaps in the rows together with the terms, currency and anchor days
 * the balances depend on, and replace later changes a single row. Both balance roles go through
 * standingAfter, which rests on arrearsAfter, so a row's text and its kind come from one
 * calculation.
 */
#include "payment_list_model.h"

#include "models/money.h"

PaymentListModel::PaymentListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int PaymentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

const Payment* PaymentListModel::at(int row) const
{
    // Covers the invalid index too, whose row is -1, so data() needs no check of its own. The
    // pointer leads into m_payments and must not be kept across setPayments.
    if (row < 0 || row >= count())
        return nullptr;
    return &m_payments[static_cast<size_t>(row)];
}

std::optional<qint64> PaymentListModel::arrearsAfter(const Payment& p) const
{
    if (!m_terms || !rentledger::isLedgerDay(p.paidOn) || !rentledger::isLedgerDay(p.renewalAfter))
        return std::nullopt;
    // The fallback uses the date before the payment: with renewalBefore 31 Jan and renewalAfter 28
    // Feb the anchor is 31, where the later date would give 28.
    const unsigned anchor = m_anchors.value(p.lesseeId, unsigned(p.renewalBefore.day()));
    return ledger::balanceOn(rentledger::toLedgerDate(p.paidOn),
                             rentledger::toLedgerDate(p.renewalAfter), p.creditAfter,
                             m_terms->periodMinor, m_terms->period, anchor)
        .arrears;
}

rentledger::Standing PaymentListModel::standingAfter(const Payment& p) const
{
    // Unknown arrears count as none, so without terms a row is either in credit or paid to a date.
    // Arrears are tested first and win over credit.
    const qint64 arrears = arrearsAfter(p).value_or(0);
    if (arrears > 0)
        return {rentledger::Standing::Kind::Owes, arrears, {}};
    if (p.creditAfter > 0)
        return {rentledger::Standing::Kind::InCredit, p.creditAfter, {}};
    return {rentledger::Standing::Kind::PaidTo, 0, p.renewalAfter};
}

QString PaymentListModel::balanceAfter(const Payment& p) const
{
    return rentledger::standingText(standingAfter(p), m_currencyCode);
}

QVariant PaymentListModel::data(const QModelIndex& index, int role) const
{
    const Payment* p = at(index.row());
    if (!p)
        return {};
    switch (role) {
    case PaidOnRole:
        return rentledger::dayText(p->paidOn);
    case AmountRole:
        return money::formatMinor(p->amountMinor, m_currencyCode);
    case MethodRole:
        return p->method;
    case ReferenceRole:
        return p->reference;
    case ReceiptNumberRole:
        return p->receiptNumber;
    case RenewalAfterRole:
        return rentledger::dayText(p->renewalAfter);
    case BalanceRole:
        return balanceAfter(*p);
    case VoidedRole:
        return p->voided;
    case VoidReasonRole:
        return p->voidReason;
    case LesseeNameRole:
        return p->lesseeName;
    case PaymentIdRole:
        return p->id;
    case BalanceKindRole:
        return rentledger::kindName(standingAfter(*p).kind);
    default:
        return {};
    }
}

QHash<int, QByteArray> PaymentListModel::roleNames() const
{
    return {
        {PaidOnRole, "paidOn"},
        {AmountRole, "amount"},
        {MethodRole, "method"},
        {ReferenceRole, "reference"},
        {ReceiptNumberRole, "receiptNumber"},
        {RenewalAfterRole, "renewalAfter"},
        {BalanceRole, "balance"},
        {VoidedRole, "voided"},
        {VoidReasonRole, "voidReason"},
        {LesseeNameRole, "lesseeName"},
        {PaymentIdRole, "paymentId"},
        {BalanceKindRole, "balanceKind"},
    };
}

void PaymentListModel::setPayments(std::vector<Payment> payments,
                                   std::optional<rentledger::Terms> terms, QString currencyCode,
                                   QHash<qint64, unsigned> anchors)
{
    const int before = count();
    // All four members change inside the reset, because data() combines them and a view may read
    // again as soon as it ends.
    beginResetModel();
    m_payments = std::move(payments);
    m_terms = terms;
    m_currencyCode = std::move(currencyCode);
    m_anchors = std::move(anchors);
    endResetModel();
    // Swapping 12 payments for another 12 resets the rows but leaves count unannounced.
    if (count() != before)
        emit countChanged();
}

void PaymentListModel::replace(const Payment& payment)
{
    for (size_t i = 0; i < m_payments.size(); ++i) {
        // An id that no row has falls through the loop, with no change and no signal.
        if (m_payments[i].id != payment.id)
            continue;
        m_payments[i] = payment;
        const QModelIndex changed = index(static_cast<int>(i));
        // No roles are listed, which tells views that every role of the row may have changed.
        emit dataChanged(changed, changed);
        return;
    }
}
