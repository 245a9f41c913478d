#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// How many residents hold each distinct value of the columns whose values are
// many but still repeat (names, 户主姓名, the two addresses), by cancellation
// flag: a search that has to test every value tests each distinct one once
// and adds up its residents, instead of testing every resident.
//
// ZuZavValueCount holds (col, flag, val, n), val compared as the column (NOCASE),
// NULL values left out. Triggers stored in the file keep it, in plain SQL, so
// any SQLite tool that edits ZuZav keeps it too.
namespace ValueCounts {

// The columns counted, as the schema spells them.
const QStringList &columns();
bool isCounted(const QString &column);
// Whether the register holds the counts (a read-only file of an older version may not).
bool available();

// Table and triggers, for a new file and for the upgrade of an older one
// (with fillStatement() after them).
QStringList createStatements();
QString fillStatement();
// Drops and recreates the triggers, for a bulk load that fills the table after.
QStringList dropTriggerStatements();
QStringList triggerStatements();

// The distinct values of column that match the LIKE pattern (escaped with a
// backslash), among the residents not cancelled or all of them; nothing when
// more than most match or the register has no such table.
std::optional<QVariantList> matching(const QString &column, const QString &pattern, bool includeCancelled, int most);

// A statement of one row and value: how many residents the same search finds.
struct Count
{
    QString sql;
    QVariantList params;
};
Count countOf(const QString &column, const QString &pattern, bool includeCancelled);

} // namespace ValueCounts
