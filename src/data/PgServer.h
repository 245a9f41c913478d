#pragma once

#include <QSqlDatabase>
#include <QString>

// Where a register on a PostgreSQL server lives. The password is never kept
// here or in Config.ini: libpq reads ~/.pgpass, or the user is asked for it.
struct PgServer
{
    QString host; // a name, an address, or a folder holding the server's socket
    int port = 5432;
    QString database;
    QString user;

    bool isValid() const { return !database.isEmpty(); }

    // "host=... port=... dbname=... user=..." as libpq writes it; keys it does
    // not know are ignored, a value may be single-quoted.
    static PgServer fromConnInfo(const QString &text);
    QString toConnInfo() const;
    // How a message names the register: user@host:port/database
    QString displayName() const;

    // A QPSQL connection to this register under name, not yet opened; a
    // password given for this session only (never stored) goes with it.
    QSqlDatabase addConnection(const QString &name, const QString &password = {}) const;
};
