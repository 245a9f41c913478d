#pragma once

// The database engine behind the one connection: the register file of one
// office, or a PostgreSQL server shared by several clerks and offices.
enum class EngineKind { Sqlite, Postgres };
