#pragma once

#include "data/EngineKind.h"
#include "data/PgServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>
#include <optional>

struct sqlite3;

// The register's connection and what is known about it: which engine and file
// or server, whether it is read-only or damaged, how deep the transactions
// nest, and the state of a broken server connection being made again.
// Database's static functions work on the current one.
class Connection
{
public:
    static Connection &current();

    // The Qt SQL connection name of the register.
    static constexpr const char *kName = "zuzav";

    // What the register's connection sets first on a server, also after a reconnect.
    static void applyServerSession(QSqlDatabase &db);
    static sqlite3 *handleOf(const QSqlDatabase &db);

    // The register is open: a file, or on a server with the password typed at start-up.
    void openedFile(const QString &path, bool readOnly, const QString &damage, bool damageCheckedWhole);
    void openedServer(const PgServer &server, const QString &password);
    void close();

    bool isOpen() const;
    // A server connection found broken between transactions is made again first.
    QSqlDatabase db();
    sqlite3 *handle();

    EngineKind engine() const { return m_engine; }
    QString filePath() const { return m_filePath; }
    PgServer server() const;
    QString serverPassword() const;
    bool isReadOnly() const { return m_readOnly; }
    QString damage() const { return m_damage; }
    bool damageCheckedWhole() const { return m_damageCheckedWhole; }
    int openCheckBudget() const { return m_openCheckMs; }
    void setOpenCheckBudget(int ms) { m_openCheckMs = ms; }
    // SQLite's complaint while the file was being opened; cleared as each opening starts.
    QSqlError openError() const { return m_openError; }
    void setOpenError(const QSqlError &error) { m_openError = error; }

    struct ReconnectNotice
    {
        std::function<bool(int attempt, const QString &why)> attempt;
        std::function<void(bool reconnected)> done;
    };
    void setReconnectNotice(ReconnectNotice notice) { m_reconnectNotice = std::move(notice); }
    bool reconnect(QString *why = nullptr);
    // After a round of tries failed, until the event loop turns again.
    bool reconnectHeld() const { return m_reconnectHeld; }

    int transactionDepth() const { return m_transactionDepth; }
    void transactionBegun() { ++m_transactionDepth; }
    void transactionEnded() { --m_transactionDepth; }

    QString schemaStamp();
    void holdSchemaStamp() { ++m_stampHolds; }
    void releaseSchemaStamp();

private:
    QString m_filePath;
    EngineKind m_engine = EngineKind::Sqlite;
    PgServer m_server;
    // typed at start-up; kept in memory only, for pg_dump
    QString m_password;
    bool m_readOnly = false;
    QString m_damage;
    bool m_damageCheckedWhole = false;
    // The check at opening stops after this; what it did not reach is checked on a
    // thread of its own (Database::checkWhole), so that a large register opens at once.
    int m_openCheckMs = 250;
    QSqlError m_openError;
    ReconnectNotice m_reconnectNotice;
    // After a round of tries that failed, the rest of the same piece of work (one
    // save asks the server several things) fails at once instead of trying again;
    // the next turn of the event loop (the clerk's next click) may try again.
    bool m_reconnectHeld = false;
    // the notice keeps the window painting: what runs meanwhile must not start another round
    bool m_reconnecting = false;
    int m_transactionDepth = 0;
    int m_stampHolds = 0;
    std::optional<QString> m_heldStamp;
};
