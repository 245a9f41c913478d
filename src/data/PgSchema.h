#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The register's tables on PostgreSQL: the same tables, columns and indexes as
// the file, with types that keep the file's meaning (text that ignores case,
// dates as "yyyy-MM-dd" text, flags as 0/1 integers).
namespace PgSchema {

// Holds the schema version, as PRAGMA user_version does in the file.
constexpr const char *kVersionTable = "zuzav_schema";

QStringList createStatements();

// True when the database holds the register (its version table).
bool exists(QSqlDatabase &db);
// True when the database has no tables of its own at all.
bool isEmpty(QSqlDatabase &db);
// The version of the register in db; -1 when it cannot be read.
int version(QSqlDatabase &db);

// Creates the dialect's functions, the tables and the indexes (their columns
// with nulls first, the order the lists read in) inside the caller's transaction; with seed, the delivered content too
// (the same rows a new file gets).
bool create(QSqlDatabase &db, bool seed, QString *error = nullptr);

// Takes an older register to the current version, in one transaction; then
// makes again, in a transaction of its own, any list index made without nulls first.
bool upgrade(QSqlDatabase &db, QString *error = nullptr);

} // namespace PgSchema
