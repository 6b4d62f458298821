#pragma once

#include "csv_import.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

// The preview's table: one row per data row of the file, in the file's order. Column 0 is the
// file's row number, column 1 what becomes of the row (its problems, or that it is a duplicate),
// then the file's own columns as read. The cells are the table's, shared with the checker and
// never copied, so a file of 50,000 rows costs its rows once.
class ImportPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The preview makes its own")
    Q_PROPERTY(int rowCount READ rows NOTIFY layoutReset)
    Q_PROPERTY(int columnCount READ columns NOTIFY layoutReset)

public:
    enum Role {
        // "problem", "duplicate" or "ready": how the view marks the row.
        StateRole = Qt::UserRole + 1,
        // Whether the cell is the row number or the status (drawn apart from the file's cells).
        LeadingRole,
    };
    Q_ENUM(Role)

    enum class RowState { Ready, Problem, Duplicate };

    static constexpr int kLeadingColumns = 2;

    explicit ImportPreviewModel(QObject* parent = nullptr);

    // A newly read file: its rows, and the heading of each of its columns ("Tenant → Name").
    void setTable(std::shared_ptr<const csvimport::Table> table, QStringList headings);
    // The headings again after a mapping changed; the rows stay.
    void setHeadings(QStringList headings);
    // What a check made of the rows; `duplicateText` is what a duplicate's status says.
    void setResult(const csvimport::CheckResult& result, const QString& duplicateText);

    [[nodiscard]] int rows() const { return rowCount(); }
    [[nodiscard]] int columns() const { return columnCount(); }
    [[nodiscard]] RowState rowState(int row) const;
    [[nodiscard]] QString statusText(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // A column's heading, for the view's header row.
    Q_INVOKABLE QString heading(int column) const;

signals:
    void layoutReset();

private:
    struct Status
    {
        RowState state = RowState::Ready;
        QString text;
    };

    std::shared_ptr<const csvimport::Table> m_table;
    QStringList m_headings;
    std::vector<Status> m_status; // per row of the table
};
