#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// Moving a whole register between a ZuZav.db file and a PostgreSQL database,
// in either direction.
namespace RegisterCopy {

// table, rows copied so far, rows the table has
using Progress = std::function<void(const QString &, qint64, qint64)>;

// Copies the rows of every register table from source into target, whose
// tables exist and are empty, keeping every F_ID. Runs inside the caller's
// transaction on target; each table's row count is checked afterwards.
bool copyRows(QSqlDatabase &source, QSqlDatabase &target, QString *error, const Progress &progress = {});

// zuzav --copy-register FROM TO. Each end is a ZuZav.db file (or the folder
// holding it) or a PostgreSQL connection string ("host=... dbname=... user=...").
// The target is a file that does not exist yet, or a database without a
// register or with a register that holds no residents. Everything is written in
// one transaction on the target: a failure leaves it as it was.
// Progress and errors go to stderr; returns the process's exit code.
int run(const QString &from, const QString &to);

// True when text names a PostgreSQL database rather than a file.
bool isServerAddress(const QString &text);

} // namespace RegisterCopy
