#pragma once

#include <QLoggingCategory>
#include <QString>

class QSqlError;
class QSqlQuery;

Q_DECLARE_LOGGING_CATEGORY(lcSql)

// Why a statement failed, as far as the user can do something about it.
enum class DbFailure {
    None,
    Busy, // another workstation holds the write lock
    Full, // disk or quota full
    ReadOnly, // file or folder not writable
    Corrupt, // damaged file (or not a database at all)
    Io, // the disk or network share failed a read or write
    Disconnected, // the connection to the database server is gone
    Other,
};

namespace DbError {

// The register's general message for a statement that failed.
inline const QString kOperationFailed = QStringLiteral("操作失败，请检查数据连接... ");

// SQLite's result codes and PostgreSQL's SQLSTATEs (what QPSQL gives as the
// native code) fall into the same classes, so that both engines say the same.
DbFailure classify(const QSqlError &error);
// The same for SQLite's own result code (primary or extended).
DbFailure classifyCode(int sqliteCode);
// The same for a PostgreSQL SQLSTATE ("40P01", "23505", ...).
DbFailure classifySqlState(const QString &sqlState);

// The message for a failed statement: a failure the user can act on gets its
// own sentence, anything else keeps the screen's own message (fallback).
QString message(const QSqlError &error, const QString &fallback);

// Logs the statement and SQLite's own text; every failure goes through here.
void log(const QString &sql, const QSqlError &error);
void log(const QSqlQuery &query);

// The last failure logged, so that a screen whose store only reports "failed"
// can still tell a lock from a full disk.
QSqlError last();
void clearLast();

// True once a failure logged here said the server connection is gone, until
// the connection is made again (Database reconnects before the next statement).
bool connectionLost();
void clearConnectionLost();

} // namespace DbError
