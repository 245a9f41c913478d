/*
 * Keeps the one process-wide connection record, reached through current(), and the state around
 * it: the opened functions record which file or server is in use, close() drops the Qt connection
 * and resets every field, and db() hands out the named Qt connection, first making a broken server
 * connection again while no transaction is open. reconnect() retries under the control of an
 * optional notice, and schemaStamp() names the SQLite schema as it stands, frozen between hold and
 * release calls.
 */
#include "data/Connection.h"

#include "data/DbError.h"
#include "data/RowReader.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimeZone>
#include <QTimer>
#include <sqlite3.h>

Connection &Connection::current()
{
    static Connection connection;
    return connection;
}

void Connection::applyServerSession(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Date() is the clerk's today, whatever zone the server keeps
    q.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(QTimeZone::systemTimeZoneId())));
    // a save waits for another workstation's as long as SQLite's busy timeout lets it
    q.exec(QStringLiteral("SET lock_timeout = '10s'"));
}

sqlite3 *Connection::handleOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    QVariant v = db.driver()->handle();
    // The driver's handle holds a sqlite3 pointer only for the SQLite driver; any other type name,
    // or no handle at all, yields null.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 **>(v.data());
}

void Connection::openedFile(const QString &path, bool readOnly, const QString &damage, bool damageCheckedWhole)
{
    m_filePath = path;
    m_readOnly = readOnly;
    m_damage = damage;
    m_damageCheckedWhole = damageCheckedWhole;
}

void Connection::openedServer(const PgServer &server, const QString &password)
{
    m_engine = EngineKind::Postgres;
    m_server = server;
    m_password = password;
}

void Connection::close()
{
    // statements read outside the driver, which could not close the file under them
    RowReader::finishAll();
    if (QSqlDatabase::contains(QLatin1String(kName))) {
        {
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(kName), false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(kName));
    }
    m_filePath.clear();
    // The engine goes back to SQLite, the state every field has before any opening.
    m_engine = EngineKind::Sqlite;
    m_server = PgServer();
    m_password.clear();
    m_readOnly = false;
    m_damage.clear();
    m_damageCheckedWhole = false;
    DbError::clearConnectionLost();
    m_reconnectHeld = false;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(QLatin1String(kName)) && QSqlDatabase::database(QLatin1String(kName), false).isOpen();
}

QSqlDatabase Connection::db()
{
    // between transactions only: one that broke is rolled back by the server
    if (m_engine == EngineKind::Postgres && m_transactionDepth == 0 && !m_reconnectHeld && !m_reconnecting
        && (DbError::connectionLost() || !QSqlDatabase::database(QLatin1String(kName), false).isOpen()))
        reconnect();
    return QSqlDatabase::database(QLatin1String(kName), false);
}

sqlite3 *Connection::handle()
{
    // Goes through db(), so a server connection may be made again first; on a server handleOf then
    // yields null.
    return handleOf(db());
}

PgServer Connection::server() const
{
    return m_engine == EngineKind::Postgres ? m_server : PgServer();
}

QString Connection::serverPassword() const
{
    return m_engine == EngineKind::Postgres ? m_password : QString();
}

bool Connection::reconnect(QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kName), false);
    // Only a server connection Qt still knows is retried; m_reconnecting stops a nested round
    // started by code that runs while the notice paints.
    if (m_engine != EngineKind::Postgres || !db.isValid() || m_reconnecting)
        return false;
    m_reconnecting = true;
    QString failed;
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        // With no attempt callback, attempt 1 passes and attempt 2 breaks, so there is one try; a
        // callback is asked before each try with the last error text, empty on the first, and
        // returning false ends the round.
        if (m_reconnectNotice.attempt ? !m_reconnectNotice.attempt(attempt, failed) : attempt > 1)
            break;
        db.close();
        if (db.open()) {
            // A new server session starts without the earlier settings, so they are set again.
            applyServerSession(db);
            reconnected = true;
            break;
        }
        failed = db.lastError().text().trimmed();
        qCWarning(lcSql).noquote() << "reconnecting to the server failed:" << failed;
    }
    m_reconnecting = false;
    if (m_reconnectNotice.done)
        m_reconnectNotice.done(reconnected);
    if (reconnected) {
        DbError::clearConnectionLost();
        return true;
    }
    if (why)
        *why = failed;
    // The hold lasts until the event loop turns; singleShot with 0 clears it then, and without an
    // application instance nothing is held.
    if (QCoreApplication::instance()) {
        m_reconnectHeld = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { m_reconnectHeld = false; });
    }
    return false;
}

void Connection::releaseSchemaStamp()
{
    // Each release must pair with one holdSchemaStamp; the cached stamp is dropped when the last
    // hold ends.
    if (--m_stampHolds == 0)
        m_heldStamp.reset();
}

QString Connection::schemaStamp()
{
    // While held, the first stamp computed is reused, so one piece of work sees one value even if
    // the schema changes meanwhile.
    if (m_stampHolds > 0 && m_heldStamp)
        return *m_heldStamp;
    // A server connection, or a file without a handle, has no stamp: an empty text.
    sqlite3 *h = m_engine == EngineKind::Sqlite ? handle() : nullptr;
    if (!h)
        return {};
    sqlite3_stmt *st = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(h, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (version < 0)
        return {};
    // For path /r.db and schema_version 7 this gives "/r.db|<handle address>|7", which differs
    // when the file, the handle or the schema version differs.
    const QString stamp = QStringLiteral("%1|%2|%3").arg(m_filePath).arg(reinterpret_cast<quintptr>(h)).arg(version);
    if (m_stampHolds > 0)
        m_heldStamp = stamp;
    return stamp;
}
