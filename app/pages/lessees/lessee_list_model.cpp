/*
 * Feeds lessee cards to a view from a list the model does not own. setLessees stores a pointer to
 * the page's lessees and the indices to show, at() turns a view row into a record, and data()
 * works out the requested role on the spot. Status and renewal roles use the stored m_now, balance
 * roles what setLedger stored. setLedger emits nothing itself, so its values reach the view
 * through the reset in setLessees.
 */
#include "lessee_list_model.h"

#include "models/lessee_status.h"
#include "status_colors.h"

LesseeListModel::LesseeListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int LesseeListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

const Lessee* LesseeListModel::at(int row) const
{
    // An invalid index has row -1, so it ends here too, and data() answers an empty QVariant.
    if (!m_all || row < 0 || row >= count())
        return nullptr;
    // With m_rows {4, 0}, view row 0 is the fifth lessee of *m_all. Only the row is checked above,
    // so each stored index must fit the list.
    return &m_all->at(m_rows[static_cast<size_t>(row)]);
}

QString LesseeListModel::initialOf(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // One whole character, also where it takes two UTF-16 units.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QVariant LesseeListModel::data(const QModelIndex& index, int role) const
{
    const Lessee* l = at(index.row());
    if (!l)
        return {};
    switch (role) {
    case NameRole:
        return l->name;
    case InitialRole:
        return initialOf(l->name);
    case UnitInfoRole:
        return l->unitInfo;
    case DueChipRole:
        return QStringLiteral("Due: ") + lesseestatus::formatDate(l->rentDueDate);
    case RenewChipRole:
        return QStringLiteral("Renew: ") + lesseestatus::formatDate(l->renewalDate);
    case StatusTextRole:
        return lesseestatus::text(l->getRentStatus(m_now));
    case StatusColorRole:
        return statuscolors::color(l->getRentStatus(m_now));
    case StatusBackgroundRole:
        return statuscolors::backgroundColor(l->getRentStatus(m_now));
    case DaysLeftRole:
        return l->getRenewalStatus(m_now);
    case DaysLeftChipRole: {
        const qint64 days = l->getRenewalStatus(m_now);
        // 7 gives "7 Days Left" and -2 gives "-2 Days Left", while 8 gives an empty string.
        return days <= lesseestatus::daysLeftChipFrom ? QStringLiteral("%1 Days Left").arg(days)
                                                      : QString();
    }
    case BalanceChipRole:
        return rentledger::standingText(rentledger::standingOn(*l, m_terms, m_today),
                                        m_currencyCode);
    case BalanceKindRole:
        return rentledger::kindName(rentledger::standingOn(*l, m_terms, m_today).kind);
    case CanRecordPaymentRole:
        return rentledger::hasLedger(*l);
    default:
        return {};
    }
}

void LesseeListModel::setLedger(std::optional<rentledger::Terms> terms, QString currencyCode,
                                QDate today)
{
    m_terms = terms;
    m_currencyCode = std::move(currencyCode);
    m_today = today;
}

QHash<int, QByteArray> LesseeListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {InitialRole, "initial"},
        {UnitInfoRole, "unitInfo"},
        {DueChipRole, "dueChip"},
        {RenewChipRole, "renewChip"},
        {StatusTextRole, "statusText"},
        {StatusColorRole, "statusColor"},
        {StatusBackgroundRole, "statusBackground"},
        {DaysLeftRole, "daysLeft"},
        {DaysLeftChipRole, "daysLeftChip"},
        {BalanceChipRole, "balanceChip"},
        {BalanceKindRole, "balanceKind"},
        {CanRecordPaymentRole, "canRecordPayment"},
    };
}

void LesseeListModel::setLessees(const QList<Lessee>* all, std::vector<qsizetype> rows,
                                 const QDateTime& now)
{
    // Read before m_rows is replaced, since count() is its size. Swapping three rows for three
    // others resets the view without countChanged.
    const int before = count();
    beginResetModel();
    // List and indices change together inside the reset, so the view never pairs old rows with a
    // new list.
    m_all = all;
    m_rows = std::move(rows);
    m_now = now;
    endResetModel();
    if (count() != before)
        emit countChanged();
}
