#pragma once

#include "models/portfolio.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The lessees who need attention, in the server's order (most urgent first), with the texts a
// row draws. The list grows a page at a time: a view that reaches its end asks for more
// (canFetchMore / fetchMore), and the screen's state fetches the next page.
class AttentionListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The attention list belongs to its screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // text
        InitialRole,                 // the name's first letter, upper case
        PropertyNameRole,            // text
        UnitInfoRole,                // text
        DaysLeftRole,                // number; negative when overdue
        DaysTextRole,                // "3 days overdue", "Due now", "4 days left"
        StatusRole,                  // "due", "near_due" or "current"
        StatusColorRole,             // the status's accent
        StatusBackgroundRole,        // behind the days text
        ArrearsTextRole,             // "Owes $1,800.00"; empty when nothing is owed
        PhoneRole,                   // text; empty: no Call
        EmailRole,                   // text; empty: no E-mail
        CanRecordPaymentRole,        // the server keeps this lessee's ledger
    };
    Q_ENUM(Role)

    explicit AttentionListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }

    // Whether another page can be asked for now, and the asking: the screen's own.
    void setFetcher(std::function<bool()> canFetch, std::function<void()> fetch);
    void setCurrencyCode(const QString& code);

    void reset(QList<AttentionLessee> entries);
    void append(QList<AttentionLessee> entries);
    void replace(int row, const AttentionLessee& entry);
    [[nodiscard]] const AttentionLessee* at(int row) const;
    [[nodiscard]] const QList<AttentionLessee>& entries() const { return m_entries; }

    // "3 days overdue", "1 day overdue", "Due now", "1 day left", "4 days left".
    [[nodiscard]] static QString daysText(qint64 daysLeft);

signals:
    void countChanged();

private:
    QList<AttentionLessee> m_entries;
    QString m_currencyCode = QStringLiteral("USD");
    std::function<bool()> m_canFetch;
    std::function<void()> m_fetch;
};
