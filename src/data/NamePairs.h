#pragma once

#include <QString>
#include <QStringList>

// An index of the character pairs of residents' names, so that a search for a
// name containing two or more characters reads the few rows holding them
// instead of every name: "张伟" is found under its one pair, "欧阳明" under
// "欧阳" and "阳明".
//
// ZuZavNamePair holds one row (pair, resident id) for each distinct pair of
// adjacent characters of F_Name, ASCII letters in lower case as LIKE compares
// them. Triggers stored in the file keep it, written in plain SQL over a table
// of positions, so any SQLite tool that edits ZuZav keeps it too.
namespace NamePairs {

// Longest name whose every pair is indexed; a longer name is found only
// through its first kMaxLength characters.
constexpr int kMaxLength = 1024;

// Table, positions and triggers, for a new file (after the tables) and for
// the upgrade of an older one (with fill() after them).
QStringList createStatements();
// Fills the table from every name; for a table just created.
QString fillStatement();
// Drops and recreates the triggers, for a bulk load that fills the table after.
QStringList dropTriggerStatements();
QStringList triggerStatements();

// The condition (with its bound values appended) that a name contains value,
// served by the pairs; empty for a value shorter than two characters, which
// the caller matches with LIKE alone. idColumn is the resident id column.
QString containsCondition(const QString &value, const QString &idColumn, QVariantList &params);
// How many residents hold every pair the condition reads, counted up to most + 1;
// -1 when it cannot tell.
qint64 candidates(const QString &value, qint64 most);

} // namespace NamePairs
