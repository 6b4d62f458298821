/*
 * Shows a parsed CSV table with two leading columns, the row number and the status, ahead of the
 * file's own cells. setTable() must come first, as it sizes the status list to the rows;
 * setResult() then fills that list from a check, and data() combines it with the shared table.
 * Statuses are kept by table index while check results name rows by file number, so setResult()
 * translates between the two.
 */
#include "import_preview_model.h"

#include <QHash>
#include <algorithm>

ImportPreviewModel::ImportPreviewModel(QObject* parent)
    : QAbstractTableModel(parent)
{}

void ImportPreviewModel::setTable(std::shared_ptr<const csvimport::Table> table,
                                  QStringList headings)
{
    beginResetModel();
    m_table = std::move(table);
    m_headings = std::move(headings);
    // One default status per row, so every row reads as ready until a check result arrives.
    m_status.assign(m_table ? m_table->rows.size() : 0, Status{});
    endResetModel();
    // The size properties are notified by this signal, which is sent after the reset has ended so
    // that readers get the new counts.
    emit layoutReset();
}

void ImportPreviewModel::setHeadings(QStringList headings)
{
    m_headings = std::move(headings);
    if (columnCount() > kLeadingColumns)
        emit headerDataChanged(Qt::Horizontal, kLeadingColumns, columnCount() - 1);
}

void ImportPreviewModel::setResult(const csvimport::CheckResult& result,
                                   const QString& duplicateText)
{
    if (!m_table)
        return;
    // The table's rows are in the file's order: a row number finds its row by binary search.
    const auto& rows = m_table->rows;
    // Blank lines are left out of the table but counted in the numbers, so number and index drift
    // apart: with rows numbered 2, 3 and 5, number 5 gives index 2, and number 4 gives -1.
    auto indexOf = [&rows](int number) -> qsizetype {
        auto it = std::lower_bound(rows.begin(), rows.end(), number,
                                   [](const csvimport::Row& r, int n) { return r.number < n; });
        return it != rows.end() && it->number == number ? it - rows.begin() : -1;
    };
    // Starts from all rows ready, which drops the marks of the previous check.
    std::vector<Status> status(rows.size());
    auto markDuplicate = [&](const csvimport::ReadyLessee& lessee) {
        const qsizetype i = indexOf(lessee.row);
        if (lessee.duplicate && i >= 0)
            status[static_cast<size_t>(i)] = {RowState::Duplicate, duplicateText};
    };
    for (const auto& lessee : result.lessees)
        markDuplicate(lessee);
    for (const auto& property : result.properties)
        for (const auto& lessee : property.lessees)
            markDuplicate(lessee);
    // Problems come after the duplicates so that they win: a row that is both shows its problem
    // and loses the duplicate text. Further problems of the same row are appended after a
    // semicolon.
    for (const auto& problem : result.problems) {
        const qsizetype i = indexOf(problem.row);
        if (i < 0)
            continue;
        Status& s = status[static_cast<size_t>(i)];
        if (s.state == RowState::Problem) {
            s.text += QStringLiteral("; ") + problem.reason;
        } else {
            s = {RowState::Problem, problem.reason};
        }
    }
    m_status = std::move(status);
    // An empty table has no last row to build a valid index from, so no change is announced.
    if (!m_status.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 1), {Qt::DisplayRole, StateRole});
    // Every cell's state role follows its row's.
    if (columnCount() > kLeadingColumns)
        emit dataChanged(index(0, kLeadingColumns), index(rowCount() - 1, columnCount() - 1),
                         {StateRole});
}

ImportPreviewModel::RowState ImportPreviewModel::rowState(int row) const
{
    // Out-of-range rows, including any row before a table is set, count as ready.
    return row >= 0 && static_cast<size_t>(row) < m_status.size()
               ? m_status[static_cast<size_t>(row)].state
               : RowState::Ready;
}

QString ImportPreviewModel::statusText(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_status.size()
               ? m_status[static_cast<size_t>(row)].text
               : QString();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    // A table model has no children, so a valid parent gives zero; columnCount() does the same.
    return parent.isValid() || !m_table ? 0 : static_cast<int>(m_table->rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_table
               ? 0
               : kLeadingColumns + static_cast<int>(m_table->headers.size());
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        if (column == 0)
            return QString::number(m_table->rows[row].number);
        if (column == 1)
            return statusText(row);
        const QStringList& cells = m_table->rows[row].cells;
        // File cells start after the leading columns: model column 2 is cell 0.
        const int cell = column - kLeadingColumns;
        // A short row shows empty cells; a long one's extra cells have no column.
        return cell < cells.size() ? cells[cell] : QString();
    }
    case StateRole:
        switch (rowState(row)) {
        case RowState::Problem:
            return QStringLiteral("problem");
        case RowState::Duplicate:
            return QStringLiteral("duplicate");
        case RowState::Ready:
            break;
        }
        return QStringLiteral("ready");
    case LeadingRole:
        return column < kLeadingColumns;
    default:
        return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return heading(section);
}

QString ImportPreviewModel::heading(int column) const
{
    if (column == 0)
        return QStringLiteral("Row");
    if (column == 1)
        return QStringLiteral("Status");
    // value() gives an empty string when there is no heading for the column.
    return m_headings.value(column - kLeadingColumns);
}

QHash<int, QByteArray> ImportPreviewModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {StateRole, "rowState"}, {LeadingRole, "leading"}};
}
