#pragma once

#include "data/EngineKind.h"

#include <QString>
#include <QStringList>

struct sqlite3;

// The SQL of this program is written in the desktop-database dialect its stored
// statements (statistics, filters) use. jetToSqlite rewrites what SQLite would
// read differently; the registered functions give the rest their meaning.
namespace Dialect {

// #yyyy-MM-dd# literals become '...' strings, "..." strings become '...',
// Right(/Left( calls become jet_right(/jet_left( (SQLite reserves the words),
// and '+' next to a string literal becomes '||'. Text inside single-quoted
// strings is never touched.
QString jetToSqlite(const QString &sql);

// The same for PostgreSQL, whose functions the schema step creates
// (postgresFunctions): literals and '+' as for SQLite; true/false become 1/0,
// since flags are integer columns there as well; `name` becomes "name" in
// lower case, the case PostgreSQL folds unquoted names to; COLLATE NOCASE is
// dropped, text columns being case-insensitive themselves; substr( becomes
// jet_substr(, which counts a negative start from the end; a subquery in FROM
// without a name gets one; an ORDER BY term without NULLS FIRST/LAST puts NULL
// where SQLite does (first going up, last going down).
QString jetToPostgres(const QString &sql);

QString forEngine(const QString &sql, EngineKind engine);

// Statements that create, on PostgreSQL, what registerFunctions gives SQLite:
// Date() (local today), DateDiff, Year, Month, Day, IIf, Len, Mid, Val, total,
// the collations pinyin and nocase, and citext for case-insensitive text.
QStringList postgresFunctions();

// Registers Date() (local today), Now(), DateDiff, jet_right, jet_left, Year,
// Month, Day, IIf, Len, Mid and Val on a connection.
bool registerFunctions(sqlite3 *db);

} // namespace Dialect
