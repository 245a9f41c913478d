#pragma once

#include "data/PgServer.h"

#include <QString>

// PostgreSQL's own programs for what a file copy does for ZuZav.db: a
// consistent dump of the register (pg_dump, custom format) and its check.
namespace PgTools {

// The program's path: on PATH, else the newest under /usr/lib/postgresql
// (where Debian keeps them); empty when not installed.
QString program(const QString &name);

// Writes a custom-format dump of the server's register to target. The
// password, when one was typed at start-up, goes to pg_dump in its
// environment only.
bool dump(const PgServer &server, const QString &password, const QString &target, QString *error);

// True when pg_restore can read the dump's table of contents and it holds the register.
bool checkDump(const QString &path, QString *error);

enum class RestoreOutcome {
    Restored,
    Busy, // another workstation held a table longer than the wait
    Failed,
};
// Replaces the register on the server with the dump, in one transaction: the
// register's tables, sequences, functions and collations go and the dump's come
// in their place, or, when anything fails, nothing changes. Owners and grants of
// the dumped database are not carried over: the objects belong to the user.
RestoreOutcome restore(const PgServer &server, const QString &password, const QString &dump, QString *error);

// Runs VACUUM ANALYZE on the server's register (outside any transaction).
bool vacuum(const PgServer &server, const QString &password, QString *error);

} // namespace PgTools
