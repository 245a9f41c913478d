#pragma once

#include "data/Connection.h"
#include "data/DbResult.h"
#include "data/EngineKind.h"
#include "data/EngineTraits.h"
#include "data/PgServer.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

struct sqlite3;

// The one connection of the program (Connection::current()). Every screen's
// statements run on it.
class Database
{
public:
    static constexpr const char *kFileName = "ZuZav.db";
    static constexpr const char *kNullDate = "1900-08-14";

    enum class OpenResult {
        Opened,
        Missing,
        NotADatabase, // not an SQLite file, or not this program's tables
        Damaged, // an SQLite file that cannot be read
        Locked, // another program kept its lock longer than the wait
        NoPermission, // the file cannot be read
        Failed,
    };

    // Opens folder + ZuZav.db. With create, a missing file is made with the whole
    // schema and the delivered content first. The file must hold this program's
    // tables; an older schema is upgraded in place. A file that cannot be written
    // opens read-only; a file whose quick check finds damage opens, and damage()
    // says what was found.
    static OpenResult open(const QString &folder, bool create, QString *error = nullptr);
    // Told on the thread that called open(), before each step of an upgrade of
    // an older file (step from 0, then once more with step == steps when it is
    // done). A current file tells nothing. The steps run on a thread and a
    // connection of their own, in one transaction: the file stays as it was
    // until the last step commits.
    using UpgradeProgress = std::function<void(int step, int steps, const QString &name)>;
    static void setUpgradeProgress(UpgradeProgress progress);
    // Opens the register on a PostgreSQL server. With create, a database without
    // the register gets the whole schema, the dialect's functions and the
    // delivered content; an older register is upgraded. The password, when the
    // server asks for one and libpq's password file has none, comes from the caller.
    static OpenResult openServer(
        const PgServer &server, bool create, QString *error = nullptr, const QString &password = {});
    static EngineKind engine();
    // What the open register's engine does differently.
    static const EngineTraits &engineTraits();
    // The server of the open register; invalid for a file.
    static PgServer server();
    // The password typed at start-up, for PostgreSQL's own programs; empty when
    // libpq's password file gives it.
    static QString serverPassword();
    static bool isReadOnly();
    // SQLite's first complaint about the open file; empty when the check passed.
    static QString damage();
    // True when the check at opening read the whole file. A large file is
    // checked there only as far as a short budget goes; the rest is for checkWhole().
    static bool damageCheckedWhole();
    // How long the check at opening may take (250 ms); tests and benchmarks set it.
    static void setOpenCheckBudget(int ms);
    // Checks at most budgetMs of the file's structure (none with 0); empty when nothing was found.
    static QString quickCheck(sqlite3 *handle, int budgetMs, bool *finished = nullptr);
    // The same check of the whole file, on a read-only connection of its own (so
    // on any thread), for as long as going() says so; finished is false when it
    // was stopped or the file could not be opened.
    static QString checkWhole(const QString &path, const std::function<bool()> &going = {}, bool *finished = nullptr);
    static void close();
    static bool isOpen();
    static QSqlDatabase db();
    static sqlite3 *handle();
    static QString filePath();
    // Changes whenever the open file, its connection or its schema does; empty on
    // a server. What is learned from the schema may be kept under it.
    static QString schemaStamp();

    // Makes a new database file with the schema and the delivered content.
    static bool createFile(const QString &path, QString *error = nullptr);
    // True when the file is an SQLite database holding this program's tables.
    static bool isValidFile(const QString &path, QString *error = nullptr);

    // Consistent copy of the open database through SQLite's online backup, made on
    // a thread and a connection of its own. The copy counts only after a full
    // integrity check; a copy that fails it is removed.
    // On a server: a custom-format pg_dump of the register, read back by pg_restore.
    static bool backupTo(const QString &targetPath, QString *error = nullptr);
    // Full integrity check of a closed file; empty when sound, else SQLite's complaint.
    static QString integrityCheck(const QString &path);

    // Prepares a statement in the program's dialect and binds the values in
    // order (positional ?) or, for a QVariantMap, by :name.
    static bool prepare(class QSqlQuery &q, const QString &sql, const QVariant &params = {});
    static bool exec(class QSqlQuery &q, const QString &sql, const QVariant &params = {});
    // Statements of the file's own schema (triggers, their tables) run on the
    // register file as written, without binding or rewriting, in whatever
    // transaction is open; the first failure is logged and ends them.
    static bool execSchema(const QStringList &statements, class QSqlError *error = nullptr);
    // Values as the file keeps them: dates as "yyyy-MM-dd", date-times with a blank.
    static QVariant storable(const QVariant &v);

    static constexpr const char *kConnectionName = Connection::kName;

    // A server connection that broke (the server restarted, the network went)
    // is made again before the next statement outside a transaction; a read or
    // a transaction's start that found it broken runs once more on the new one.
    // What was being written when it broke is not repeated: the clerk saves again.
    // The app tells the clerk while it tries: attempt() before each try (from 1,
    // with why the last one failed), false to give up; done() after the last.
    // Without a notice it tries once.
    using ReconnectNotice = Connection::ReconnectNotice;
    static void setReconnectNotice(ReconnectNotice notice);
    // Makes the server connection again; false with why when the server does not answer.
    static bool reconnect(QString *why = nullptr);

private:
    static bool backupServerTo(const QString &targetPath, QString *error);
};

// While one stands, Database::schemaStamp() reads the schema's version once: a
// list's rebuild asks the schema caches many questions and changes no schema.
class SchemaStampHold
{
public:
    SchemaStampHold();
    ~SchemaStampHold();
    SchemaStampHold(const SchemaStampHold &) = delete;
    SchemaStampHold &operator=(const SchemaStampHold &) = delete;
};

// All-or-nothing work on the shared connection. Nested uses become savepoints.
// Not copyable: a copy would roll back or release the same savepoint twice.
class Transaction
{
public:
    Transaction();
    ~Transaction(); // rolls back unless committed
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // A failed COMMIT leaves the work to the destructor's rollback.
    DbStatus commit();
    bool ok() const { return m_ok; }
    // Why BEGIN (or COMMIT) failed, so that a lock is told as a lock.
    const DbFault &fault() const { return m_fault; }

private:
    QString m_savepoint;
    DbFault m_fault;
    bool m_ok = false;
    bool m_done = false;
};
