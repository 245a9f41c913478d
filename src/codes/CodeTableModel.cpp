/*
 * Holds one code type's values as rows pairing the current CodeRow with the name last read, so id
 * 0 marks a new row and a name unlike stored marks a rename. load() fills the rows and drops
 * edits, setData() changes names only while editable, and apply() sends all inserts and renames to
 * CodeStore::apply in one call, then marks every name stored. After a Changed result,
 * takeCurrent() or reloadKeepingEdits() prepare the rows for another apply(); removeNow() deletes
 * at once, past the cache.
 */
#include "codes/CodeTableModel.h"

#include "data/DbError.h"
#include "data/RowSnapshot.h"
#include "widgets/Messages.h"

#include <QSqlError>
#include <algorithm>

CodeTableModel::CodeTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool CodeTableModel::load(const QString &key)
{
    beginResetModel();
    // m_key is set even when reading fails, so discard() and reloadKeepingEdits() read the same
    // type again.
    m_key = key;
    m_rows.clear();
    const auto rows = CodeStore::rows(key);
    if (rows) {
        for (const CodeRow &r : *rows)
            m_rows.append({ r, r.name });
    }
    endResetModel();
    if (!rows)
        ShowMess(QStringLiteral("打开操作失败，请检查数据连接... "), MessError);
    return rows.has_value();
}

void CodeTableModel::setCaption(const QString &caption)
{
    m_caption = caption;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void CodeTableModel::setEditable(bool editable)
{
    m_editable = editable;
}

int CodeTableModel::appendRow()
{
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.append(Row {});
    endInsertRows();
    return row;
}

bool CodeTableModel::rowIsNew(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).code.id == 0;
}

bool CodeTableModel::hasChanges() const
{
    // Names are compared untrimmed here while apply() compares trimmed ones: stored "A" and typed
    // "A " count as a change here, yet apply() sends no rename for them.
    for (const Row &r : m_rows)
        if (r.code.id == 0 || r.code.name != r.stored)
            return true;
    return false;
}

QString CodeTableModel::name(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).code.name : QString();
}

CodeTableModel::ApplyResult CodeTableModel::apply(const QString &key, int *badRow)
{
    QList<CodeRow> inserted;
    QList<int> insertedAt;
    QList<CodeRow> renamed;
    QList<CodeRow> asRead;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        const QString name = r.code.name.trimmed();
        // Checked on the trimmed name before anything is sent, so one over-long row stops the
        // whole save and leaves the rows untouched.
        if (CodeStore::tooLong(name)) {
            if (badRow)
                *badRow = i;
            return ApplyResult::TooLong;
        }
        if (r.code.id == 0) {
            inserted.append({ 0, name });
            // insertedAt keeps each new row's position so the entries of inserted can be copied
            // back into the right rows after the store call.
            insertedAt << i;
        } else if (name != r.stored) {
            renamed.append({ r.code.id, name, key });
            asRead.append({ r.code.id, r.stored, r.code.type });
        }
    }
    // Cleared first so conflictDetails() and takeCurrent() see only this call's conflicts.
    m_conflicts.clear();
    QSqlError failure;
    switch (CodeStore::apply(key, inserted, renamed, asRead, &m_conflicts, &failure)) {
    case CodeStore::ApplyResult::Applied:
        break;
    case CodeStore::ApplyResult::Changed:
        return ApplyResult::Changed;
    case CodeStore::ApplyResult::Failed:
        m_failure = DbError::message(failure, QStringLiteral("保存失败，请检测数据库连接！"));
        return ApplyResult::Failed;
    }
    for (int i = 0; i < inserted.size(); ++i) {
        Row &r = m_rows[insertedAt.at(i)];
        r.code = inserted.at(i);
        r.stored = r.code.name;
    }
    // Every row, changed or not, is trimmed, given the key and marked stored, so hasChanges() is
    // false afterwards.
    for (Row &r : m_rows) {
        r.code.name = r.code.name.trimmed();
        r.code.type = key;
        r.stored = r.code.name;
    }
    m_key = key;
    // The whole column is announced because trimming can change the text of any row; the guard
    // avoids index(-1, 0) on an empty list.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, 0));
    return ApplyResult::Applied;
}

QString CodeTableModel::conflictDetails() const
{
    QList<RowSnapshot::Difference> differences;
    for (const CodeConflict &c : m_conflicts)
        differences.append(
            { QStringLiteral("F_name"), c.readName, c.missing ? QStringLiteral("（已删除）") : c.currentName });
    return RowConflict::describe(
        QStringLiteral("t_code"), differences, [](const QString &) { return QStringLiteral("名称"); });
}

void CodeTableModel::takeCurrent()
{
    for (const CodeConflict &c : m_conflicts) {
        for (Row &r : m_rows) {
            if (r.code.id != c.id)
                continue;
            // A value deleted elsewhere gets id 0 and so goes in as a new row on the next apply().
            if (c.missing) {
                r.code.id = 0;
            } else {
                // Taking the current name and type as the read state makes the next apply() check
                // against them, so the cached name overwrites them.
                r.stored = c.currentName;
                r.code.type = c.currentType;
            }
        }
    }
    m_conflicts.clear();
}

bool CodeTableModel::reloadKeepingEdits()
{
    QList<CodeRow> renamed;
    QStringList added;
    // Edits are gathered before load() clears them; if load() fails they are gone with the rows.
    for (const Row &r : m_rows) {
        if (r.code.id == 0)
            added << r.code.name;
        else if (r.code.name != r.stored)
            renamed << r.code;
    }
    if (!load(m_key))
        return false;
    // prepend puts these before the new rows and reverses their order among themselves: renamed A
    // and B both deleted and new C give added as B, A, C.
    for (const CodeRow &mine : renamed) {
        const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.code.id == mine.id; });
        if (it == m_rows.end()) {
            // renamed here but deleted elsewhere: kept as a new value, so nothing typed is lost
            added.prepend(mine.name);
            continue;
        }
        it->code.name = mine.name;
        const int row = static_cast<int>(it - m_rows.begin());
        emit dataChanged(index(row, 0), index(row, 0));
    }
    for (const QString &name : added) {
        const int row = appendRow();
        m_rows[row].code.name = name;
        emit dataChanged(index(row, 0), index(row, 0));
    }
    return true;
}

bool CodeTableModel::discard()
{
    return load(m_key);
}

bool CodeTableModel::removeNow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const qint64 id = m_rows.at(row).code.id;
    // A row with id 0 exists only in memory and is dropped without touching the database; a failed
    // delete leaves the row in the list.
    if (id != 0 && !CodeStore::remove(id))
        return false;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

int CodeTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CodeTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant CodeTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.at(index.row()).code.name;
    return {};
}

bool CodeTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // Only the current name changes; stored is kept, which is how a rename is found later.
    m_rows[index.row()].code.name = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CodeTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant CodeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == 0 ? m_caption : QVariant();
    return section + 1;
}
