#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// An index of every three-character run of the residents' long free-text
// columns (identity number, former and head's names, addresses, workplace,
// issuing office, remark), so that a search for three or more characters
// anywhere in one of them reads the few rows holding them instead of every
// value.
//
// ZuZavGrams is an FTS5 table over ZuZav's own rows (external content, the
// trigram tokenizer); triggers stored in the file keep it in step, so any
// SQLite tool that edits ZuZav keeps it too. It only narrows: the caller's
// LIKE still decides every row. Register files only; a server has none.
namespace TextGrams {

// The indexed columns of ZuZav, as the file names them.
const QStringList &columns();
bool isIndexed(const QString &column);

// Table and triggers, for a new file (after the tables) and for the upgrade of
// an older one (with fillStatement() after them).
QStringList createStatements();
// Fills the index from every row of ZuZav; for a table just created, or after
// a bulk load made with the triggers dropped.
QString fillStatement();
QStringList dropTriggerStatements();
QStringList triggerStatements();

// The condition (its bound values appended to params) that idColumn is a row
// whose column may contain value: empty when the index cannot serve the search
// (a column it does not hold, fewer than three characters) or when more than
// `most` rows hold it, where reading each of them would cost more than
// scanning the column's narrow index. Reads the index once, up to most + 1 rows;
// rows, when given, gets how many it found.
QString containsCondition(const QString &column, const QString &value, const QString &idColumn, qint64 most,
    QVariantList &params, qint64 *rows = nullptr);

} // namespace TextGrams
