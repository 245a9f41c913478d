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
//
// Beside the values, the same table keeps what lets a search be counted
// without testing each value (col names the column and the kind):
// - "F_HJaddress#": the values with every digit 0-9 written '#'. A search
//   with no digit and no '#' matches a value exactly when it matches its
//   masked form, and the addresses of a whole register come down to a few
//   hundred masked forms (house numbers make them many).
// - "F_Name:1", "F_Code:2": each character (pair of adjacent characters) and
//   how many residents' values hold it, each resident once: a search of one
//   character of a name (two of a number) is counted by one row. Characters
//   are taken from the first 1,024 of a value (data/NamePairs.h), far beyond
//   any name or number.
struct sqlite3;

namespace ValueCounts {

// The columns counted, as the schema spells them.
const QStringList &columns();
bool isCounted(const QString &column);
// Whether the register holds the counts (a read-only file of an older version may not).
bool available();

// Table and triggers, for a new file and for the upgrade of an older one
// (with fillStatements() after them, in their order).
QStringList createStatements();
QStringList fillStatements();
// The values alone, and what is kept beside them (from the values where it can).
QString valuesFillStatement();
QStringList keptFillStatements();
// After a change of every resident's column made with the triggers dropped
// (cheaper than keeping the counts row by row): its counts anew.
QStringList recountStatements(const QString &column);
// The aggregate the fill of a kept kind from the residents' rows uses, on a
// connection that runs fillStatements() or recountStatements() (the program's,
// the upgrade's, a generator's): grams(value, flag, n) gives, as JSON
// [[flag, run, residents], ...], how many rows hold each run of n characters,
// each row once, runs compared as NOCASE compares them.
bool registerFunctions(sqlite3 *db);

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

// A count of the contains-search of text (not empty, as typed) in column that
// reads a few rows of the table at most (masked forms, characters or pairs);
// nothing when no kind kept serves it. pattern is the search's LIKE pattern.
std::optional<Count> quickCount(
    const QString &column, const QString &text, const QString &pattern, bool includeCancelled);

// What the table keeps beside the values: the kind, the column and the key
// written in col.
enum class Kind { Masked, Characters, Pairs };
struct Kept
{
    Kind kind;
    QString column;
    QString key;
};
const QList<Kept> &kept();

} // namespace ValueCounts
