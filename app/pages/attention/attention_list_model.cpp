/*
 * Presents the lessees needing attention to a QML list, turning each entry into display texts,
 * colours and contact details on request. Rows enter through reset() for a new list, append() for
 * a further page and replace() for a single entry, and each tells the view exactly what changed.
 * The model loads nothing itself: when the view wants more rows, it calls the functions given to
 * setFetcher().
 */
#include "attention_list_model.h"

#include "models/lessee.h"
#include "models/money.h"
#include "models/rent_ledger.h"
#include "pages/lessees/status_colors.h"

AttentionListModel::AttentionListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int AttentionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : count();
}

// The pointer leads into the stored list, so use it at once: reset(), append() or replace() can
// invalidate it or change what it shows.
const AttentionLessee* AttentionListModel::at(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    return &m_entries.at(row);
}

QString AttentionListModel::daysText(qint64 daysLeft)
{
    // Zero days left is due already, as on the lessee cards (it may be the renewal day itself or
    // the eve of it), so it does not say "today".
    if (daysLeft < -1)
        return QStringLiteral("%1 days overdue").arg(-daysLeft);
    if (daysLeft == -1)
        return QStringLiteral("1 day overdue");
    if (daysLeft == 0)
        return QStringLiteral("Due now");
    if (daysLeft == 1)
        return QStringLiteral("1 day left");
    return QStringLiteral("%1 days left").arg(daysLeft);
}

QVariant AttentionListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which at() gives null, so it ends here with an empty value.
    const AttentionLessee* entry = at(index.row());
    if (!entry)
        return {};
    const Lessee& l = entry->lessee;
    switch (role) {
    case NameRole:
        return l.name;
    case InitialRole:
        // Trimmed first, so " anna" gives "A" and not a space; a blank name gives an empty text.
        return l.name.trimmed().left(1).toUpper();
    case PropertyNameRole:
        return entry->propertyName;
    case UnitInfoRole:
        return l.unitInfo;
    case DaysLeftRole:
        return entry->daysLeft;
    case DaysTextRole:
        return daysText(entry->daysLeft);
    // Status and both colours are worked out from the same days left, so they can't disagree
    // within a row.
    case StatusRole:
        return rentstatus::forDaysLeft(entry->daysLeft);
    case StatusColorRole:
        return statuscolors::color(rentstatus::forDaysLeft(entry->daysLeft));
    case StatusBackgroundRole:
        return statuscolors::backgroundColor(rentstatus::forDaysLeft(entry->daysLeft));
    case ArrearsTextRole:
        // Zero or negative arrears give an empty text rather than "Owes 0".
        return entry->arrearsMinor > 0 ? QStringLiteral("Owes ") +
                                             money::formatMinor(entry->arrearsMinor, m_currencyCode)
                                       : QString();
    case PhoneRole:
        return l.phone.trimmed();
    case EmailRole:
        return l.email.value_or(QString()).trimmed();
    case CanRecordPaymentRole:
        return rentledger::hasLedger(l);
    default:
        return {};
    }
}

QHash<int, QByteArray> AttentionListModel::roleNames() const
{
    // QML delegates bind to these names; renaming one here breaks the binding without a compile
    // error.
    return {
        {NameRole, "name"},
        {InitialRole, "initial"},
        {PropertyNameRole, "propertyName"},
        {UnitInfoRole, "unitInfo"},
        {DaysLeftRole, "daysLeft"},
        {DaysTextRole, "daysText"},
        {StatusRole, "status"},
        {StatusColorRole, "statusColor"},
        {StatusBackgroundRole, "statusBackground"},
        {ArrearsTextRole, "arrearsText"},
        {PhoneRole, "phone"},
        {EmailRole, "email"},
        {CanRecordPaymentRole, "canRecordPayment"},
    };
}

bool AttentionListModel::canFetchMore(const QModelIndex& parent) const
{
    // Without a fetcher the answer is false, so the view doesn't ask for more.
    return !parent.isValid() && m_canFetch && m_canFetch();
}

void AttentionListModel::fetchMore(const QModelIndex& parent)
{
    // Adds no rows by itself; they show up once append() is called with them.
    if (!parent.isValid() && m_fetch)
        m_fetch();
}

// Both functions are kept and called later, so whatever they capture must stay alive as long as
// the model may call them.
void AttentionListModel::setFetcher(std::function<bool()> canFetch, std::function<void()> fetch)
{
    m_canFetch = std::move(canFetch);
    m_fetch = std::move(fetch);
}

void AttentionListModel::setCurrencyCode(const QString& code)
{
    if (code == m_currencyCode)
        return;
    m_currencyCode = code;
    // Only the arrears text contains the currency, so only that role is refreshed. With no rows,
    // index(count() - 1) would be invalid, hence the check.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {ArrearsTextRole});
}

void AttentionListModel::reset(QList<AttentionLessee> entries)
{
    const int before = count();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    // Depends on the number alone: replacing 5 entries by 5 others resets the view but emits no
    // countChanged.
    if (count() != before)
        emit countChanged();
}

void AttentionListModel::append(QList<AttentionLessee> entries)
{
    // With nothing to add, the last row below would fall before the first, a range
    // beginInsertRows() doesn't accept.
    if (entries.isEmpty())
        return;
    const int first = count();
    // Both ends are inclusive: 5 entries added to 20 become rows 20 to 24.
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_entries.append(std::move(entries));
    endInsertRows();
    emit countChanged();
}

void AttentionListModel::replace(int row, const AttentionLessee& entry)
{
    if (row < 0 || row >= count())
        return;
    m_entries[row] = entry;
    // Naming no roles marks them all as changed, since any field of the entry may differ.
    emit dataChanged(index(row), index(row));
}
