/*
 * Presents chosen rows of a property list owned elsewhere as roles for a QML view. setProperties()
 * stores a pointer to the list and the positions to show, at() maps a view row through those
 * positions, and data() formats the record it finds. Texts are built on each request and not kept,
 * so a new currency needs only a dataChanged signal. The list must stay alive and keep its order
 * until setProperties() is called again.
 */
#include "property_list_model.h"

#include "models/money.h"
#include "models/property_vocabulary.h"

PropertyListModel::PropertyListModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int PropertyListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

const Property* PropertyListModel::at(int row) const
{
    // row counts within m_rows, not within the list: with m_rows {4, 0, 7}, row 2 gives the
    // property at 7. The stored positions are not checked here, so they must be valid for *m_all.
    if (!m_all || row < 0 || row >= count())
        return nullptr;
    return &m_all->at(m_rows[static_cast<size_t>(row)]);
}

QString PropertyListModel::shortAddress(const QString& address)
{
    constexpr qsizetype kLimit = 35;
    // 35 units stay whole; 36 become the first 35 plus three dots.
    return address.size() > kLimit ? address.left(kLimit) + QStringLiteral("...") : address;
}

QVariant PropertyListModel::data(const QModelIndex& index, int role) const
{
    const Property* p = at(index.row());
    if (!p)
        return {};
    switch (role) {
    case PropertyIdRole:
        return p->id;
    case PropertyNameRole:
        return p->propertyName;
    case PropertyTypeRole:
        return p->propertyType;
    case RenewalPeriodRole:
        return p->renewalPeriod;
    case RenewalAmountRole:
        return p->renewalAmount;
    case AddressRole:
        return p->address;
    case TypeSymbolRole:
        return vocabulary::typeSymbol(p->propertyType);
    case TypeLineRole:
        return p->propertyType + QStringLiteral(" • ") + p->renewalPeriod;
    case AmountLineRole:
        return money::formatCardAmount(p->renewalAmount, m_currencyCode) +
               QStringLiteral(" per period");
    case ShortAddressRole:
        return shortAddress(p->address);
    case ArrearsLineRole:
        // An unknown amount counts as 0 and gives an empty text, so the optional is dereferenced
        // only when it holds a value.
        return p->arrearsMinor.value_or(0) > 0
                   ? QStringLiteral("Arrears ") +
                         money::formatMinor(*p->arrearsMinor, m_currencyCode)
                   : QString();
    case LesseeCountLineRole:
        // Unlike the overdue and due-soon lines, a known zero is shown, as "0 lessees"; only an
        // absent count gives an empty text.
        if (!p->lesseeCount)
            return QString();
        return *p->lesseeCount == 1 ? QStringLiteral("1 lessee")
                                    : QStringLiteral("%1 lessees").arg(*p->lesseeCount);
    case OverdueLineRole:
        return p->overdueCount.value_or(0) > 0 ? QStringLiteral("%1 overdue").arg(*p->overdueCount)
                                               : QString();
    case DueSoonLineRole:
        return p->dueSoonCount.value_or(0) > 0 ? QStringLiteral("%1 due soon").arg(*p->dueSoonCount)
                                               : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> PropertyListModel::roleNames() const
{
    return {
        {PropertyIdRole, "propertyId"},       {PropertyNameRole, "propertyName"},
        {PropertyTypeRole, "propertyType"},   {RenewalPeriodRole, "renewalPeriod"},
        {RenewalAmountRole, "renewalAmount"}, {AddressRole, "address"},
        {TypeSymbolRole, "typeSymbol"},       {TypeLineRole, "typeLine"},
        {AmountLineRole, "amountLine"},       {ShortAddressRole, "shortAddress"},
        {ArrearsLineRole, "arrearsLine"},     {LesseeCountLineRole, "lesseeCountLine"},
        {OverdueLineRole, "overdueLine"},     {DueSoonLineRole, "dueSoonLine"},
    };
}

void PropertyListModel::setProperties(const QList<Property>* all, std::vector<qsizetype> rows)
{
    // Taken before the move, because count() reads m_rows. countChanged goes out after the reset,
    // so its handlers see the new rows.
    const int before = count();
    beginResetModel();
    m_all = all;
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void PropertyListModel::setCurrencyCode(const QString& code)
{
    if (code == m_currencyCode)
        return;
    m_currencyCode = code;
    // With no rows there is no last index to name. Only the two roles that contain money are
    // announced.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {AmountLineRole, ArrearsLineRole});
}
