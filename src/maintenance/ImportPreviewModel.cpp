/*
 * Table model over the fields and rows of an ImportRows: columns are fields, rows are preview
 * rows, and the vertical header reads sheet numbers and warnings from the same ImportRows. reset()
 * replaces everything at once. setValue() and removeRowList() edit in place, keeping rows,
 * sheetRows and the warnings keyed by row index in step with each other.
 */
#include "maintenance/ImportPreviewModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <functional>

ImportPreviewModel::ImportPreviewModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ImportPreviewModel::reset(const QList<ImportField> &fields, const ImportRows &rows)
{
    beginResetModel();
    m_fields = fields;
    m_rows = rows;
    endResetModel();
}

void ImportPreviewModel::setValue(const QList<int> &rows, int column, const QString &value)
{
    // Goes through setData(), so each cell emits dataChanged; a row out of range gives an invalid
    // index and is passed over.
    for (int r : rows)
        setData(index(r, column), value);
}

void ImportPreviewModel::removeRowList(QList<int> rows)
{
    // Removing from the highest index down keeps the lower indices valid, and dropping duplicates
    // means no row is removed twice: for {1, 3, 3}, row 3 goes first, then row 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        if (r < 0 || r >= m_rows.rows.size())
            continue;
        beginRemoveRows({}, r, r);
        m_rows.rows.removeAt(r);
        // sheetRows can be shorter than rows; a row with no entry there shows its own index plus
        // one.
        if (r < m_rows.sheetRows.size())
            m_rows.sheetRows.removeAt(r);
        // Warning keys shift with the rows. Removing row 1 drops its warning, moves a warning on
        // row 3 to row 2, and leaves one on row 0 alone.
        QHash<int, QString> moved;
        for (auto it = m_rows.warnings.cbegin(); it != m_rows.warnings.cend(); ++it)
            if (it.key() != r)
                moved.insert(it.key() > r ? it.key() - 1 : it.key(), it.value());
        m_rows.warnings = moved;
        endRemoveRows();
    }
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // A row shorter than the fields shows empty cells, because value() gives an empty string past
    // the end.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.rows[index.row()].value(index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

bool ImportPreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    QStringList &row = m_rows.rows[index.row()];
    // Pads the row with empty texts so the column exists before it is written.
    while (row.size() < m_fields.size())
        row << QString();
    row[index.column()] = value.toString();
    emit dataChanged(index, index);
    return true;
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section < m_fields.size())
            return m_fields[section].caption;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // In the vertical header the section is a preview row index, the same key the warnings use.
    const bool warned = m_rows.warnings.contains(section);
    if (role == Qt::DisplayRole)
        return warned ? QStringLiteral("%1 !").arg(sheetRow(section)) : QString::number(sheetRow(section));
    if (role == Qt::ToolTipRole && warned)
        return m_rows.warnings.value(section);
    if (role == Qt::ForegroundRole && warned)
        return QBrush(QColor(Qt::red));
    return {};
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex &index) const
{
    // Every valid cell is editable, so the user can correct values before write() checks them
    // again.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
