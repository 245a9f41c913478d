#pragma once

#include <QByteArray>
#include <QString>

class QCollator;
struct sqlite3;

// Chinese (pinyin) order of names, as a Chinese clerk expects it, instead of the
// order of character codes.
//
// Rows held in memory compare with collator(). A list too large to hold sorts in
// SQL by a key kept beside the name (ZuZav.F_NameKey, indexed): ICU's sort key,
// whose byte order is the pinyin order, after the 4-byte version of the
// collator that made it. The key is an ordinary BLOB, so any SQLite tool still
// reads and writes the file; keys that such a tool leaves empty, or that an
// older ICU made, are made again when the program opens the file.
namespace NameKey {

// Chinese order without regard to letter case.
const QCollator &collator();

// The key of a text; an empty or null text gives the version alone.
QByteArray of(const QString &text);

// The column holding the key of table.column, empty when there is none.
QString keyColumn(const QString &table, const QString &column);

// namekey(text) for SQL (the upgrade that adds the key column fills it with it),
// and the collation "pinyin" for ORDER BY. Never use the collation in an index
// or a column: the file would then need this program to be read.
bool registerFunction(sqlite3 *db);

// On the program's connection, after any upgrade: keeps the key of every row the
// program inserts or renames (temporary triggers, not stored in the file), and
// makes the keys that are missing or were made by another collator version.
bool maintain(sqlite3 *db, QString *error = nullptr);

} // namespace NameKey
