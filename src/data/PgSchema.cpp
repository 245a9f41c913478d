/*
 * Builds, checks and upgrades the register's tables on a PostgreSQL connection. run() executes one
 * statement, logging a failure and passing its text back. create() issues the dialect's functions,
 * the tables with the version table, the server-side indexes and the version row, then for a
 * seeded register builds a temporary SQLite file and copies its rows over. upgrade() applies the
 * SchemaUpgrade plan and the new version number in one transaction, rolling back on any failure,
 * and then remakes, in a transaction of its own, any index whose first column does not place nulls
 * first.
 */
#include "data/PgSchema.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/RegisterCopy.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace PgSchema {

namespace {

bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    DbError::log(sql, q.lastError());
    if (error)
        *error = q.lastError().text();
    return false;
}

// A list orders text as the file does, nulls first going up; an index whose
// columns keep the server's own order (nulls last) cannot give that order, and
// the server would sort every row instead. Such indexes are made again.
bool mendIndexes(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    // Bit 2 of indoption marks a column as NULLS FIRST, so this lists the indexes of the current
    // schema whose first column lacks it. The server keeps unquoted names in lower case, which is
    // why the schema's names are lowered before comparing.
    if (!q.exec(QStringLiteral("SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                               "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                               "AND (i.indoption[0] & 2) = 0")))
        return true; // nothing to learn: the register keeps the indexes it has
    QStringList stale;
    while (q.next())
        stale << q.value(0).toString();
    // Indexes marked fileOnly do not exist on the server and are skipped. A failed drop or create
    // stops here, and the caller rolls back.
    for (const Schema::Index &ix : Schema::indexes())
        if (!ix.fileOnly && stale.contains(ix.name.toLower())
            && !(run(db, QStringLiteral("DROP INDEX %1").arg(ix.name.toLower()), error)
                && run(db, Schema::createIndexStatement(ix, EngineKind::Postgres), error)))
            return false;
    return true;
}

} // namespace

QStringList createStatements()
{
    return Schema::createStatements(EngineKind::Postgres)
        << QStringLiteral("CREATE TABLE %1 (version integer NOT NULL)").arg(QLatin1String(kVersionTable));
}

bool exists(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // to_regclass gives NULL rather than an error for a missing table, so a register without one
    // simply reads false.
    return q.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(kVersionTable))) && q.next()
        && q.value(0).toBool();
}

bool isEmpty(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // Counts the tables and views of the current schema; a failed query also reads as false.
    return q.exec(
               QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"))
        && q.next() && q.value(0).toInt() == 0;
}

int version(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // An empty version table gives max() NULL, which toInt() turns into 0 rather than -1.
    if (!q.exec(QStringLiteral("SELECT max(version) FROM %1").arg(QLatin1String(kVersionTable))) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool create(QSqlDatabase &db, bool seed, QString *error)
{
    // The dialect's functions are created first, ahead of the tables and indexes.
    for (const QString &s : Dialect::postgresFunctions())
        if (!run(db, s, error))
            return false;
    for (const QString &s : createStatements())
        if (!run(db, s, error))
            return false;
    for (const Schema::Index &ix : Schema::indexes())
        if (!ix.fileOnly && !run(db, Schema::createIndexStatement(ix, EngineKind::Postgres), error))
            return false;
    if (!run(db,
            QStringLiteral("INSERT INTO %1(version) VALUES(%2)")
                .arg(QLatin1String(kVersionTable))
                .arg(Schema::kVersion),
            error))
        return false;
    if (!seed)
        return true;
    // The delivered content is what a new file gets: made in a file, then copied.
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(Database::kFileName));
    if (!dir.isValid() || !Database::createFile(path, error))
        return false;
    // A fresh UUID keeps the connection name distinct from every other connection Qt holds.
    const QString conn = QStringLiteral("seed-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        source.setDatabaseName(path);
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!source.open()) {
            if (error)
                *error = source.lastError().text();
        } else {
            ok = RegisterCopy::copyRows(source, db, error);
            source.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

bool upgrade(QSqlDatabase &db, QString *error)
{
    const int from = version(db);
    if (from < 0) {
        if (error)
            *error = QStringLiteral("无法读取数据库版本");
        return false;
    }
    // A register at or above the current version skips this step and goes straight to mending the
    // indexes.
    if (from < Schema::kVersion) {
        if (!run(db, QStringLiteral("BEGIN"), error))
            return false;
        bool ok = true;
        // ok short-circuits, so the first failing statement ends the run and its error is the one
        // reported.
        for (const SchemaUpgrade::Statement &st : SchemaUpgrade::plan(from, EngineKind::Postgres))
            ok = ok && run(db, st.sql, error);
        ok = ok
            && run(db,
                QStringLiteral("UPDATE %1 SET version = %2").arg(QLatin1String(kVersionTable)).arg(Schema::kVersion),
                error)
            && run(db, QStringLiteral("COMMIT"), error);
        if (!ok) {
            // The rollback passes a null error, keeping the message of the statement that failed.
            run(db, QStringLiteral("ROLLBACK"), nullptr);
            return false;
        }
    }
    // Lists read faster with the indexes in their order; a user who may not
    // change them still reads the register, the failure logged.
    if (run(db, QStringLiteral("BEGIN"), nullptr)) {
        if (mendIndexes(db, nullptr))
            run(db, QStringLiteral("COMMIT"), nullptr);
        else
            run(db, QStringLiteral("ROLLBACK"), nullptr);
    }
    // Failures while mending the indexes are only logged by run(), so upgrade() still returns
    // true.
    return true;
}

} // namespace PgSchema
