/*
 * Copies a whole register between an SQLite file and a PostgreSQL database for the --copy-register
 * command. run calls copy and then removes every connection whose name starts with "copy-". copy
 * opens the source: either a read-only file inside one read transaction, or a server whose
 * register must be at Schema::kVersion. It then prepares the target inside one open transaction,
 * using either a fresh temporary file or a server register that is created or emptied. copyRows
 * then walks Schema::tables(), and copyTable moves each table in batched multi-row INSERTs and
 * checks the row counts. A temporary file gets its final name only after COMMIT. On failure the
 * target is rolled back and the temporary file is removed.
 */
#include "data/RegisterCopy.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/PgSchema.h"
#include "data/PgServer.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>
#include <cstdio>

namespace RegisterCopy {

namespace {

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool execute(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    DbError::log(sql, q.lastError());
    return fail(error, q.lastError().text());
}

// Returns -1 on failure so that 0 stays a valid row count.
qint64 countRows(QSqlDatabase &db, const QString &table, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !q.next()) {
        fail(error, q.lastError().text());
        return -1;
    }
    return q.value(0).toLongLong();
}

// Rows per INSERT: fewer round trips to a server, within SQLite's limit of bound values.
int batchRows(int columns)
{
    // About 30,000 bound values per statement, clamped to between 1 and 200 rows. Example: 12
    // columns gives 30000/12 = 2500, capped to 200 rows; 300 columns gives 100 rows, which is
    // 30,000 values.
    return qBound(1, 30000 / qMax(1, columns), 200);
}

// One placeholder group per row. Example: cols (A,B) with 2 rows gives INSERT INTO T (A,B) VALUES
// (?,?),(?,?).
QString insertSql(const QString &table, const QStringList &cols, int rows)
{
    const QString one
        = QLatin1Char('(') + QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(table, cols.join(QLatin1Char(',')), QStringList(rows, one).join(QLatin1Char(',')));
}

bool copyTable(
    QSqlDatabase &source, QSqlDatabase &target, const Schema::Table &table, QString *error, const Progress &progress)
{
    const QString name = QString::fromLatin1(table.name);
    QStringList cols;
    for (const Schema::Column &c : table.columns) {
        // the pinyin key is the server's own column there; a file makes its keys when opened
        if (QLatin1String(c.name) == QLatin1String("F_NameKey") && (isPostgres(source) || isPostgres(target)))
            continue;
        cols << QString::fromLatin1(c.name);
    }
    const qint64 total = countRows(source, name, error);
    if (total < 0)
        return false;
    QSqlQuery read(source);
    read.setForwardOnly(true);
    // The column list is the filtered one, so reading and writing agree on column order. Rows come
    // in F_ID order.
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY F_ID").arg(cols.join(QLatin1Char(',')), name)))
        return fail(error, read.lastError().text());

    // The full-batch statement is prepared once and reused for every full batch. A final partial
    // batch gets its own statement sized to exactly the rows left.
    const int batch = batchRows(static_cast<int>(cols.size()));
    QSqlQuery full(target);
    if (!full.prepare(insertSql(name, cols, batch)))
        return fail(error, full.lastError().text());
    QVariantList pending;
    int pendingRows = 0;
    qint64 done = 0;
    // Row r's column c sits at index r·cols+c, the same order as the placeholders. Progress is
    // reported after each batch that is written.
    auto flush = [&](QSqlQuery &q) {
        for (int i = 0; i < pending.size(); ++i)
            q.bindValue(i, pending.at(i));
        if (!q.exec()) {
            DbError::log(q);
            return fail(error, QStringLiteral("%1: %2").arg(name, q.lastError().text()));
        }
        done += pendingRows;
        pending.clear();
        pendingRows = 0;
        if (progress)
            progress(name, done, total);
        return true;
    };
    while (read.next()) {
        for (int i = 0; i < cols.size(); ++i)
            pending << read.value(i);
        // Example: 450 rows with a batch of 200 flush at 200 and 400 through the full statement,
        // and the remaining 50 go through rest.
        if (++pendingRows == batch && !flush(full))
            return false;
    }
    // A read that stopped on an error rather than at the end would otherwise pass for a shorter
    // table.
    if (read.lastError().isValid())
        return fail(error, QStringLiteral("%1: %2").arg(name, read.lastError().text()));
    if (pendingRows > 0) {
        QSqlQuery rest(target);
        if (!rest.prepare(insertSql(name, cols, pendingRows)))
            return fail(error, rest.lastError().text());
        if (!flush(rest))
            return false;
    }
    const qint64 written = countRows(target, name, error);
    if (written < 0)
        return false;
    // done counts the rows read and inserted, and written counts the target afterwards. Both must
    // equal the source count, or the copy fails and the caller rolls back.
    if (done != total || written != total)
        return fail(error,
            QStringLiteral("数据表 %1 行数不符：源 %2 行，读出 %3 行，写入后 %4 行")
                .arg(name)
                .arg(total)
                .arg(done)
                .arg(written));
    // the server numbers new rows after the copied ones
    if (isPostgres(target) && total > 0
        && !execute(target,
            QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'f_id'), max(F_ID)) FROM %1")
                .arg(name.toLower()),
            error))
        return false;
    return true;
}

} // namespace

// Stops at the first table that fails. The tables written before it are still inside the caller's
// open transaction.
bool copyRows(QSqlDatabase &source, QSqlDatabase &target, QString *error, const Progress &progress)
{
    for (const Schema::Table &t : Schema::tables())
        if (!copyTable(source, target, t, error, progress))
            return false;
    return true;
}

bool isServerAddress(const QString &text)
{
    // Any text containing "dbname=" is taken as a connection string; anything else is a file or a
    // folder.
    return text.contains(QStringLiteral("dbname="));
}

namespace {

QString filePathOf(const QString &end)
{
    const QFileInfo fi(end);
    // A folder names the register file inside it; any other text becomes an absolute path, whether
    // or not the file exists.
    return fi.isDir() ? QDir(end).filePath(QLatin1String(Database::kFileName)) : fi.absoluteFilePath();
}

QSqlDatabase connectServer(const QString &name, const QString &conninfo)
{
    // No password is given, so the connection relies on ~/.pgpass or libpq's other sources. The
    // connection is returned unopened on failure so the caller can read lastError().
    QSqlDatabase db = PgServer::fromConnInfo(conninfo).addConnection(name);
    // the server's notices (a table or function already there) are not the clerk's business
    if (db.open())
        QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    return db;
}

QStringList registerTables()
{
    QStringList names;
    for (const Schema::Table &t : Schema::tables())
        names << QString::fromLatin1(t.name).toLower();
    return names;
}

void say(const QString &text)
{
    QTextStream err(stderr);
    err << text << Qt::endl;
}

int copy(const QString &from, const QString &to)
{
    // Unique names keep these connections apart from any others, and the "copy-" prefix is what
    // run removes afterwards.
    const QString srcName = QStringLiteral("copy-from-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString dstName = QStringLiteral("copy-to-") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;

    QSqlDatabase source;
    if (isServerAddress(from)) {
        source = connectServer(srcName, from);
        if (!source.isOpen()) {
            say(QStringLiteral("无法连接源数据库：%1").arg(source.lastError().text()));
            return 1;
        }
        if (!PgSchema::exists(source) || PgSchema::version(source) != Schema::kVersion) {
            say(QStringLiteral("源数据库不是本程序当前版本的户口数据库"));
            return 1;
        }
    } else {
        const QString path = filePathOf(from);
        if (!Database::isValidFile(path, &error)) {
            say(QStringLiteral("源文件 %1 不能使用：%2").arg(path, error));
            return 1;
        }
        source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), srcName);
        source.setDatabaseName(path);
        // The file is opened read-only, and a lock held by another writer is waited on for up to
        // 10 seconds instead of failing at once.
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        QSqlQuery v(source);
        // user_version must equal Schema::kVersion. An older file has to be opened by the program
        // first, which upgrades it.
        if (!source.open() || !v.exec(QStringLiteral("PRAGMA user_version")) || !v.next()
            || v.value(0).toInt() != Schema::kVersion) {
            say(QStringLiteral("源文件 %1 不是本程序当前版本的户口数据库，请先用本程序打开一次").arg(path));
            return 1;
        }
        // other workstations may write meanwhile: read one consistent state
        if (!execute(source, QStringLiteral("BEGIN"), &error)) {
            say(error);
            return 1;
        }
    }

    QString tmpFile;
    QString finalFile;
    QSqlDatabase target;
    if (isServerAddress(to)) {
        target = connectServer(dstName, to);
        if (!target.isOpen()) {
            say(QStringLiteral("无法连接目标数据库：%1").arg(target.lastError().text()));
            return 1;
        }
        // The transaction starts before any table is created, so the schema and the rows commit or
        // roll back together.
        if (!execute(target, QStringLiteral("BEGIN"), &error)) {
            say(error);
            return 1;
        }
        if (!PgSchema::exists(target)) {
            if (!PgSchema::create(target, false, &error)) {
                say(QStringLiteral("无法在目标数据库建立数据表：%1").arg(error));
                return 1;
            }
        } else {
            const qint64 residents = countRows(target, QStringLiteral("ZuZav"), &error);
            // An existing register is accepted only when its ZuZav table has no rows and its
            // version matches. All of its tables are then emptied so the copied F_IDs meet no
            // existing rows.
            if (residents != 0 || PgSchema::version(target) != Schema::kVersion) {
                say(QStringLiteral("目标数据库已有户口资料，不能覆盖"));
                return 1;
            }
            // a new register's delivered content makes way for the copied one
            for (const Schema::Table &t : Schema::tables())
                if (!execute(target, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t.name)), &error)) {
                    say(error);
                    return 1;
                }
        }
    } else {
        finalFile = filePathOf(to);
        if (QFileInfo::exists(finalFile)) {
            say(QStringLiteral("目标文件 %1 已存在，不能覆盖").arg(finalFile));
            return 1;
        }
        QDir().mkpath(QFileInfo(finalFile).absolutePath());
        // The copy is built under a sibling name with ".new-" and 8 characters of a UUID. Only a
        // committed copy is renamed to finalFile, so a failed one never sits under the final name.
        tmpFile = finalFile + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (!Database::createFile(tmpFile, &error)) {
            say(QStringLiteral("无法建立目标文件：%1").arg(error));
            return 1;
        }
        target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), dstName);
        target.setDatabaseName(tmpFile);
        if (!target.open() || !execute(target, QStringLiteral("BEGIN"), &error)) {
            say(QStringLiteral("无法打开目标文件：%1").arg(error));
            QFile::remove(tmpFile);
            return 1;
        }
        for (const Schema::Table &t : Schema::tables())
            execute(target, QStringLiteral("DELETE FROM %1").arg(QLatin1String(t.name)), &error);
    }

    // "\r" rewrites the same console line for each batch, and a newline ends it once a table is
    // complete. COMMIT runs only if every table copied.
    const bool ok = copyRows(source, target, &error, [](const QString &table, qint64 done, qint64 total) {
        QTextStream err(stderr);
        err << QStringLiteral("\r%1：%2 / %3").arg(table).arg(done).arg(total);
        if (done == total)
            err << Qt::endl;
        err.flush();
    }) && execute(target, QStringLiteral("COMMIT"), &error);
    // counts read the indexes alone once the visibility map is set; a server
    // left to its autovacuum counts a fresh copy from the table for a while.
    // Only the register's own tables: a plain VACUUM also visits the catalogue,
    // which only a superuser may, and each refusal is a warning on stderr.
    if (ok && isPostgres(target))
        execute(
            target, QStringLiteral("VACUUM (ANALYZE) %1").arg(registerTables().join(QStringLiteral(", "))), nullptr);
    // Also runs when COMMIT itself failed.
    if (!ok)
        execute(target, QStringLiteral("ROLLBACK"), nullptr);
    // Both connections are closed before the rename, so the file is no longer open when it moves.
    target.close();
    source.close();
    if (!tmpFile.isEmpty()) {
        // QFile::rename does not overwrite, so a file that appeared at finalFile in the meantime
        // makes this fail.
        if (ok && !QFile::rename(tmpFile, finalFile)) {
            say(QStringLiteral("无法写入 %1").arg(finalFile));
            QFile::remove(tmpFile);
            return 1;
        }
        if (!ok)
            QFile::remove(tmpFile);
    }
    if (!ok) {
        say(QStringLiteral("\n复制失败，目标未作任何改动：%1").arg(error));
        return 1;
    }
    say(QStringLiteral("复制完成"));
    return 0;
}

} // namespace

int run(const QString &from, const QString &to)
{
    // The connections are removed only after copy has returned and its QSqlDatabase handles are
    // gone, because removing a connection that is still referenced leaves it in use.
    int rc = copy(from, to);
    for (const QString &name : QSqlDatabase::connectionNames())
        if (name.startsWith(QLatin1String("copy-")))
            QSqlDatabase::removeDatabase(name);
    return rc;
}

} // namespace RegisterCopy
