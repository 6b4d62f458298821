#pragma once

#include "models/property.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The properties a screen shows, in order, with the texts a property card draws. Virtualised
// views ask only for the rows on screen, so thousands of properties stay cheap.
class PropertyListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Property lists belong to their screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PropertyIdRole = Qt::UserRole + 1, // text
        PropertyNameRole,                  // text, shown whole (it may wrap)
        PropertyTypeRole,                  // text
        RenewalPeriodRole,                 // text
        RenewalAmountRole,                 // number
        AddressRole,                       // text
        TypeSymbolRole,                    // the badge: 🏠 🏢 🚗
        TypeLineRole,                      // "House • Monthly"
        AmountLineRole,                    // "$1,500.0 per period" in the current currency
        ShortAddressRole,                  // the address cut to 35 UTF-16 units + "..."
        ArrearsLineRole,                   // "Arrears $1,800.00" when its lessees owe; else empty
        // From servers that count them (else empty): "3 lessees"; "2 overdue" and "1 due soon"
        // only when not zero.
        LesseeCountLineRole,
        OverdueLineRole,
        DueSoonLineRole,
    };
    Q_ENUM(Role)

    explicit PropertyListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }

    void setProperties(const QList<Property>* all, std::vector<qsizetype> rows);
    // The currency is looked up again whenever it changes, so every card shows the new symbol.
    void setCurrencyCode(const QString& code);
    [[nodiscard]] const Property* at(int row) const;

    [[nodiscard]] static QString shortAddress(const QString& address);

signals:
    void countChanged();

private:
    const QList<Property>* m_all = nullptr;
    std::vector<qsizetype> m_rows;
    QString m_currencyCode = QStringLiteral("USD");
};
