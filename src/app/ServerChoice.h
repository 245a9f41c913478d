#pragma once

#include "data/Database.h"
#include "data/PgServer.h"

#include <optional>

class QWidget;

// The register on a PostgreSQL server, as Config.ini keeps the choice:
// [config] engine=postgresql with pghost, pgport, pgdatabase and pguser. No
// password is ever written there: libpq's password file (~/.pgpass) gives it,
// or the clerk is asked at start-up.
namespace ServerChoice {

// The server Config.ini names; none when the register is a file (ds).
std::optional<PgServer> configured();
// Stores the server as the register for the next start.
bool store(const PgServer &server);
// Makes the folder in ds the register again (the server's settings are kept).
bool forget();

// Opens the register on the server; when the server wants a password that
// libpq's password file does not hold, asks for it (up to three times).
Database::OpenResult open(const PgServer &server, QString *error, QWidget *parent = nullptr);

// The sentence shown when the server's register could not be opened.
QString whyNotOpened(const PgServer &server, Database::OpenResult result, const QString &error);

} // namespace ServerChoice
