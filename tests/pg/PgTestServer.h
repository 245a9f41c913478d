#pragma once

#include "data/PgServer.h"

#include <QString>

// A database of its own on the test server that ZUZAV_TEST_PG names
// ("host=... port=... dbname=... user=..."; scripts/test starts one), dropped
// again when the object goes. Tests run in parallel, each on its own database.
class PgTestServer
{
public:
    // With templateDatabase, the new database is a copy of that one (which no
    // connection may hold open): a register made once, copied for every case.
    explicit PgTestServer(const QString &templateDatabase = {});
    ~PgTestServer();
    // False when no server is named or it cannot be reached; why() says which.
    bool isAvailable() const { return m_created; }
    QString why() const { return m_why; }
    PgServer server() const { return m_server; }
    QString connInfo() const { return m_server.toConnInfo(); }

    // Runs one statement (CREATE/DROP DATABASE …) on a connection of its own.
    static bool adminExec(const PgServer &admin, const QString &sql, QString *error);

private:
    PgServer m_admin;
    PgServer m_server;
    bool m_created = false;
    QString m_why;
};

// Inside a test function: skips the PostgreSQL case when there is no server.
#define REQUIRE_PG(pg)                                                                                                 \
    do {                                                                                                               \
        if (!(pg).isAvailable())                                                                                       \
            QSKIP(qPrintable((pg).why()));                                                                             \
    } while (false)
