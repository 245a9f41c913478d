#pragma once

#include "data/Database.h"
#include "data/PgServer.h"

#include <optional>

class QWidget;

// The register on a PostgreSQL server, as Config.ini keeps the choice:
// [config] engine=postgresql with pghost, pgport, pgdatabase and pguser. No
// password is ever written there: libpq's password file (~/.pgpass) gives it,
// or the clerk is asked when connecting.
namespace ServerChoice {

// The server Config.ini names; none when the register is a file (ds).
std::optional<PgServer> configured();
// The server's settings Config.ini keeps, also while the register is a file.
PgServer kept();
// Stores the server as the register for the next start.
bool store(const PgServer &server);
// Makes the folder in ds the register again (the server's settings are kept).
bool forget();

// Opens the register on the server; when the server wants a password that
// libpq's password file does not hold, asks for it (up to three times). A
// database without any tables is offered for a new register first.
Database::OpenResult open(const PgServer &server, QString *error, QWidget *parent = nullptr);

// What a connection of its own finds in the server's database.
enum class Contents { Register, Empty, OtherTables, Unreachable };
Contents probe(const PgServer &server, QString *error, QWidget *parent = nullptr);

// The sentence shown when the server's register could not be opened: a server
// that cannot be reached, a refused password, a missing database or user are
// each told as such.
QString whyNotOpened(const PgServer &server, Database::OpenResult result, const QString &error);

} // namespace ServerChoice
