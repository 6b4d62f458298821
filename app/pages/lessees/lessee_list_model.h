#pragma once

#include "models/lessee.h"
#include "models/rent_ledger.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <vector>

// The lessees a property's page shows, in order, with the texts and colours a lessee card draws.
// Statuses and days left are worked out when a row is drawn, all from the one `now` the page
// gave with the rows. Virtualised views ask only for the rows on screen.
class LesseeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lessee lists belong to their screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // text
        InitialRole,                 // the badge: the name's first character, upper case
        UnitInfoRole,                // text
        DueChipRole,                 // "Due: 5/3/2025"
        RenewChipRole,               // "Renew: 5/3/2026"
        StatusTextRole,              // "OVERDUE", "DUE SOON", "CURRENT"
        StatusColorRole,             // the status's accent
        StatusBackgroundRole,        // the accent at opacity 0.1
        DaysLeftRole,                // whole days until the renewal date (may be negative)
        DaysLeftChipRole,            // "3 Days Left" at 7 days or fewer, else empty
        BalanceChipRole,      // "Owes ₦3,000.00", "In credit ₦500.00", "Paid to 1 Jan 2027"
        BalanceKindRole,      // "owes", "credit", "paid"; empty without a ledger
        CanRecordPaymentRole, // the server keeps a ledger for this lessee
    };
    Q_ENUM(Role)

    explicit LesseeListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }

    // `rows` index into *all, which must outlive the model's use of it.
    void setLessees(const QList<Lessee>* all, std::vector<qsizetype> rows, const QDateTime& now);
    [[nodiscard]] const Lessee* at(int row) const;
    // What the balance chips are worked out from; set before setLessees. `today` is the local
    // calendar day (the rows' `now` is an instant in UTC).
    void setLedger(std::optional<rentledger::Terms> terms, QString currencyCode, QDate today);

    // The badge letter; "?" for an empty name.
    [[nodiscard]] static QString initialOf(const QString& name);

signals:
    void countChanged();

private:
    const QList<Lessee>* m_all = nullptr;
    std::vector<qsizetype> m_rows;
    QDateTime m_now;
    std::optional<rentledger::Terms> m_terms;
    QString m_currencyCode;
    QDate m_today;
};
