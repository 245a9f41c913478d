#include "data/Database.h"

#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/NameKey.h"
#include "data/NamePairs.h"
#include "data/PgSchema.h"
#include "data/PgTools.h"
#include "data/RowReader.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "data/Seed.h"
#include "data/TextGrams.h"
#include "data/ValueCounts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

Connection &connection()
{
    return Connection::current();
}

// advisory lock keys on a server: making a new register, and saving
constexpr int kCreateLock = 20260818;
// Both keys go to pg_advisory_xact_lock, so each is held only until its transaction ends:
// kCreateLock serializes creating the schema in openServer, and kSaveLock every outermost save in
// Transaction.
constexpr int kSaveLock = 20260819;
// a leftover younger than this may be another workstation's start in progress
constexpr qint64 kLeftoverAgeSecs = 600;

// another workstation's lock is waited for, not failed on at once
int waitForLock(void *, int count)
{
    // SQLite's busy handler retries the locked step when it returns nonzero and gives up with
    // SQLITE_BUSY on 0, so the hook's false ends the wait; count is the number of earlier calls
    // for the same lock.
    return DataHooks::waitForLock(count) ? 1 : 0;
}

QSqlDatabase addConnection(const QString &name, const QString &path, bool readOnly = false)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // The driver's 10 s busy timeout applies only until open() installs waitForLock as busy
    // handler, which replaces it. The read-only option makes any write fail instead of trying the
    // file.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000")
        + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    return db;
}

// Database files this program half-made and never moved into place.
void removeLeftovers(const QString &path)
{
    const QFileInfo fi(path);
    const QDir dir = fi.absoluteDir();
    const QDateTime old = QDateTime::currentDateTime().addSecs(-kLeftoverAgeSecs);
    // Matches the names createFile gives its temporaries, the path plus ".new-" and eight
    // characters, hidden files included.
    const QStringList pattern { fi.fileName() + QStringLiteral(".new-*") };
    for (const QFileInfo &f : dir.entryInfoList(pattern, QDir::Files | QDir::Hidden))
        if (f.lastModified() < old)
            QFile::remove(f.absoluteFilePath());
}

bool hasSqliteHeader(const QString &path)
{
    QFile f(path);
    // A SQLite 3 file starts with these 16 bytes, the last one a NUL. A shorter or unreadable file
    // fails this test too.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Why opening failed, from what SQLite said.
Database::OpenResult openFailure(const QSqlError &error)
{
    switch (DbError::classify(error)) {
    case DbFailure::Busy:
        return Database::OpenResult::Locked;
    case DbFailure::Corrupt:
        return Database::OpenResult::Damaged;
    case DbFailure::ReadOnly:
        return Database::OpenResult::NoPermission;
    case DbFailure::Io:
    case DbFailure::Full:
    case DbFailure::Disconnected:
        return Database::OpenResult::Failed;
    case DbFailure::None:
    case DbFailure::Other:
        break;
    }
    // An error of no known class, or no error at all, is reported as NotADatabase.
    return Database::OpenResult::NotADatabase;
}

bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    // Used in this file only while building a new register: on failure it logs, records the error
    // on the Connection and copies the text into error.
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    DbError::log(q);
    connection().setOpenError(q.lastError());
    if (error)
        *error = q.lastError().text();
    return false;
}

// A rollback journal and full sync: the file may sit in a shared network folder.
void applyPragmas(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // DELETE keeps a journal beside the file only while a write runs, and FULL sync waits for each
    // commit to reach the disk. A negative cache_size is in KiB, so -65536 asks for 64 MiB of page
    // cache. The results are not checked.
    q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    q.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
}

const QStringList &requiredTables()
{
    // Built once from the schema's table names in lower case, matching the lower(name) that
    // checkTables compares against.
    static const QStringList t = [] {
        QStringList names;
        for (const Schema::Table &table : Schema::tables())
            names << QString::fromLatin1(table.name).toLower();
        return names;
    }();
    return t;
}

// Set by setUpgradeProgress and copied by upgradeInBackground at the start of each upgrade; when
// empty, the relay shows nothing.
Database::UpgradeProgress g_upgradeProgress;

bool isDisconnected(const QSqlError &error)
{
    return DbError::classify(error) == DbFailure::Disconnected;
}

// A read can be repeated on a new connection; a write that broke may have been done.
bool isRead(const QString &sql)
{
    const QString s = sql.trimmed();
    // Only statements beginning with select or with count as reads. Any other statement that fails
    // on a broken server connection is reported, not repeated.
    return s.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}

// The upgrade on a thread of its own while the calling thread keeps its
// windows painted; tell() is called on the calling thread, and the steps wait
// for it, so what it shows is the step running.
SchemaUpgrade::Result upgradeInBackground(const QString &path)
{
    const Database::UpgradeProgress tell = g_upgradeProgress;
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or off its main thread, there is no event loop to keep running, so
    // the upgrade runs inline with the progress callback as given.
    if (!app || QThread::currentThread() != app->thread())
        return SchemaUpgrade::upgradeFile(path, tell);
    QObject receiver;
    const Database::UpgradeProgress relay = [&](int step, int steps, const QString &name) {
        if (tell)
            QMetaObject::invokeMethod(
                &receiver, [&] { tell(step, steps, name); }, Qt::BlockingQueuedConnection);
    };
    SchemaUpgrade::Result result;
    QThread *thread = QThread::create([&] { result = SchemaUpgrade::upgradeFile(path, relay); });
    QEventLoop loop;
    // Connected before start, so even a very short upgrade ends the loop: the queued quit is
    // delivered once exec is running.
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // paint and run timers, but take no clicks or keys while the file changes
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // wait makes sure the thread has fully ended before it is deleted and result is read.
    thread->wait();
    delete thread;
    return result;
}

Database::OpenResult upgradeFailure(int code)
{
    // Only Busy, Corrupt and ReadOnly get results of their own; every other code, a lost share
    // included, becomes Failed.
    switch (DbError::classifyCode(code)) {
    case DbFailure::Busy:
        return Database::OpenResult::Locked;
    case DbFailure::Corrupt:
        return Database::OpenResult::Damaged;
    case DbFailure::ReadOnly:
        return Database::OpenResult::NoPermission;
    default:
        return Database::OpenResult::Failed;
    }
}

// -1 when it cannot be read; the upgrade then tells why.
int schemaVersion(QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
}

bool checkTables(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type='table'"))) {
        connection().setOpenError(q.lastError());
        if (error)
            *error = q.lastError().text();
        return false;
    }
    QStringList present;
    while (q.next())
        present << q.value(0).toString();
    // A read that stops partway leaves an error on q; without this check a cut-short list would be
    // reported as a missing table.
    if (q.lastError().isValid()) {
        connection().setOpenError(q.lastError());
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Extra tables are allowed; only a schema table that is absent fails, and the message names
    // it.
    for (const QString &t : requiredTables()) {
        if (!present.contains(t)) {
            if (error)
                *error = QStringLiteral("缺少数据表 %1").arg(t);
            return false;
        }
    }
    return true;
}

} // namespace

Database::OpenResult Database::open(const QString &folder, bool create, QString *error)
{
    // Closing first means the previous register is never left connected, whatever this open
    // returns.
    close();
    const QString path = folder + QLatin1String(kFileName);
    // Leftovers are cleared only when the folder exists, so a missing folder falls through to the
    // existence test below.
    if (QFileInfo(path).absoluteDir().exists())
        removeLeftovers(path);
    QFileInfo fi(path);
    if (!fi.exists()) {
        if (!create) {
            if (error)
                *error = QStringLiteral("文件 %1 不存在").arg(path);
            return OpenResult::Missing;
        }
        // With create set the folder is made as needed; the new file then passes through the same
        // screening as an existing one.
        QDir().mkpath(fi.absolutePath());
        if (!createFile(path, error))
            return OpenResult::Failed;
        // refresh drops the cached "does not exist" answer so the permission checks below see the
        // new file.
        fi.refresh();
    } else if (!fi.isFile()) {
        if (error)
            *error = QStringLiteral("%1 不是文件").arg(path);
        return OpenResult::NotADatabase;
    }
    QFile probe(path);
    // Both the reported permission and an actual open are tried; either failing gives
    // NoPermission.
    if (!fi.isReadable() || !probe.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("没有读取文件 %1 的权限").arg(path);
        return OpenResult::NoPermission;
    }
    probe.close();
    if (!hasSqliteHeader(path)) {
        if (error)
            *error = QStringLiteral("文件 %1 不是 SQLite 数据库").arg(path);
        return OpenResult::NotADatabase;
    }
    // the rollback journal is made beside the file, so the folder must be writable too
    const bool readOnly = !fi.isWritable() || !QFileInfo(fi.absolutePath()).isWritable();

    // Cleared so that a stale error from an earlier open cannot change how a checkTables failure
    // is classified below.
    connection().setOpenError(QSqlError());
    QSqlDatabase db = addConnection(QLatin1String(kConnectionName), path, readOnly);
    // Every failure after addConnection goes through fail, which drops the local handle before
    // removeDatabase so the named connection can be removed, and returns the chosen result.
    auto fail = [&](OpenResult r, const QString &why) {
        if (error)
            *error = why;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
        return r;
    };
    if (!db.open()) {
        connection().setOpenError(db.lastError());
        return fail(openFailure(db.lastError()), db.lastError().text());
    }
    QString why;
    if (!checkTables(db, &why))
        return fail(
            connection().openError().isValid() ? openFailure(connection().openError()) : OpenResult::NotADatabase, why);
    // a read-only file is read as it is; the upgrade waits for a writable one
    if (!readOnly && schemaVersion(db) < Schema::kVersion) {
        const SchemaUpgrade::Result upgraded = upgradeInBackground(path);
        // Any upgrade code other than SQLITE_OK fails the open with the upgrade's own message.
        if (upgraded.code != SQLITE_OK)
            return fail(upgradeFailure(upgraded.code), QStringLiteral("数据库升级失败（%1）").arg(upgraded.error));
    }
    applyPragmas(db);
    sqlite3 *h = Connection::handleOf(db);
    bool checkedWhole = false;
    // openCheckBudget limits how long the check may run (0 skips it). checkedWhole records whether
    // it reached the end, so a clean but partial check is not taken as a clean file.
    const QString damage = quickCheck(h, connection().openCheckBudget(), &checkedWhole);
    Dialect::registerFunctions(h);
    ValueCounts::registerFunctions(h);
    // a read-only or busy file still opens; its missing keys are made next time
    NameKey::maintain(h);
    // Installing waitForLock replaces the 10 s driver timeout. From here, a locked file is waited
    // for as long as the lockWait hook keeps returning true.
    if (h)
        sqlite3_busy_handler(h, &waitForLock, nullptr);
    connection().openedFile(fi.absoluteFilePath(), readOnly, damage, checkedWhole);
    return OpenResult::Opened;
}

void Database::setUpgradeProgress(UpgradeProgress progress)
{
    g_upgradeProgress = std::move(progress);
}

Database::OpenResult Database::openServer(const PgServer &server, bool create, QString *error, const QString &password)
{
    close();
    QSqlDatabase db = server.addConnection(QLatin1String(kConnectionName), password);
    auto fail = [&](OpenResult r, const QString &why) {
        if (error)
            *error = why;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
        return r;
    };
    // A server gets no leftover, permission or header screening; failing to connect is simply
    // Failed.
    if (!db.open())
        return fail(OpenResult::Failed, db.lastError().text());
    QString why;
    OpenResult failure = OpenResult::Failed;
    {
        QSqlQuery q(db);
        Connection::applyServerSession(db);
        // With the register's tables absent there are three cases: a plain open fails with
        // NotADatabase, a database holding other tables is refused, and an empty one gets the
        // schema inside a transaction.
        if (!PgSchema::exists(db)) {
            if (!create) {
                failure = OpenResult::NotADatabase;
                why = QStringLiteral("数据库 %1 中没有户口资料").arg(server.database);
            } else if (!PgSchema::isEmpty(db)) {
                // another program's tables: the register is made only in a database of its own
                failure = OpenResult::NotADatabase;
                why = QStringLiteral("数据库 %1 中已有其他数据表，不是空数据库").arg(server.database);
            } else if (q.exec(QStringLiteral("BEGIN"))) {
                // two workstations starting on a new database: one creates, the other waits
                bool ok = q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kCreateLock));
                // The schema is checked again after taking the lock, because another workstation
                // may have created it while this one waited.
                ok = ok && (PgSchema::exists(db) || PgSchema::create(db, true, &why));
                ok = ok && q.exec(QStringLiteral("COMMIT"));
                if (!ok) {
                    if (why.isEmpty())
                        why = q.lastError().text();
                    // ROLLBACK also releases the transaction-scoped advisory lock.
                    q.exec(QStringLiteral("ROLLBACK"));
                }
            } else {
                why = q.lastError().text();
            }
        } else if (!PgSchema::upgrade(db, &why) && why.isEmpty()) {
            why = QStringLiteral("无法升级数据库");
        }
    }
    // Success is decided by why being empty, so every failing branch above must set it.
    if (!why.isEmpty())
        return fail(failure, why);
    connection().openedServer(server, password);
    return OpenResult::Opened;
}

EngineKind Database::engine()
{
    return connection().engine();
}

const EngineTraits &Database::engineTraits()
{
    return EngineTraits::of(connection().engine());
}

PgServer Database::server()
{
    return connection().server();
}

QString Database::serverPassword()
{
    return connection().serverPassword();
}

bool Database::isReadOnly()
{
    return connection().isReadOnly();
}

QString Database::damage()
{
    return connection().damage();
}

namespace {

// SQLite's quick check, stopped once budgetMs (when not negative) has passed
// or going() says so; finished tells whether it read the whole file. The
// check of the file's trees is a single step of SQLite's program, during which
// no progress handler is called: a watchdog thread interrupts it instead.
QString runQuickCheck(sqlite3 *handle, int budgetMs, const std::function<bool()> &going, bool *finished)
{
    if (finished)
        *finished = false;
    if (!handle)
        return {};
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    // The watchdog polls every 10 ms under mutex. sqlite3_interrupt makes the running step return
    // SQLITE_INTERRUPT; once done is set, the watchdog stops without interrupting.
    std::thread watchdog([&] {
        QElapsedTimer timer;
        timer.start();
        std::unique_lock lock(mutex);
        while (!done) {
            // A budgetMs of -1 never expires, so checkWhole is stopped only by going(); quickCheck
            // passes no going.
            if ((budgetMs >= 0 && timer.hasExpired(budgetMs)) || (going && !going())) {
                sqlite3_interrupt(handle);
                return;
            }
            wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    });
    sqlite3_stmt *st = nullptr;
    QString found;
    // quick_check(5) reports at most five problems; a clean file gives the single row "ok".
    int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check(5)", -1, &st, nullptr);
    QStringList lines;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    {
        const std::lock_guard lock(mutex);
        // done is set under the mutex before the notify, so the watchdog cannot miss it between
        // testing done and waiting.
        done = true;
    }
    wake.notify_all();
    watchdog.join();
    // Any result other than exactly one "ok" row is damage, joined line by line. An error code
    // classed as corruption is damage too, while an interrupt or any other error reports nothing.
    if (rc == SQLITE_DONE && lines != QStringList { QStringLiteral("ok") })
        found = lines.join(QLatin1Char('\n'));
    else if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT && DbError::classifyCode(rc) == DbFailure::Corrupt)
        found = QString::fromUtf8(sqlite3_errmsg(handle));
    if (finished)
        *finished = rc != SQLITE_INTERRUPT && (rc == SQLITE_DONE || !found.isEmpty());
    sqlite3_finalize(st);
    return found;
}

} // namespace

QString Database::quickCheck(sqlite3 *handle, int budgetMs, bool *finished)
{
    // A large file on a slow share is checked only as far as the budget goes.
    if (budgetMs == 0) {
        if (finished)
            *finished = false;
        return {};
    }
    return runQuickCheck(handle, budgetMs, {}, finished);
}

QString Database::checkWhole(const QString &path, const std::function<bool()> &going, bool *finished)
{
    if (finished)
        *finished = false;
    sqlite3 *h = nullptr;
    QString found;
    // A read-only connection of its own keeps the whole-file check off the shared connection; the
    // 10 s busy timeout lets it wait out a writer.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 10000);
        found = runQuickCheck(h, -1, going, finished);
    }
    // Closed whether or not the open succeeded, since sqlite3_open_v2 can hand back a handle even
    // when it fails.
    sqlite3_close(h);
    return found;
}

void Database::setOpenCheckBudget(int ms)
{
    connection().setOpenCheckBudget(ms);
}

bool Database::damageCheckedWhole()
{
    return connection().damageCheckedWhole();
}

void Database::close()
{
    connection().close();
}

bool Database::isOpen()
{
    return connection().isOpen();
}

QSqlDatabase Database::db()
{
    return connection().db();
}

void Database::setReconnectNotice(ReconnectNotice notice)
{
    connection().setReconnectNotice(std::move(notice));
}

bool Database::reconnect(QString *why)
{
    return connection().reconnect(why);
}

sqlite3 *Database::handle()
{
    return connection().handle();
}

QString Database::filePath()
{
    return connection().filePath();
}

SchemaStampHold::SchemaStampHold()
{
    // The constructor takes the Connection's schema-stamp hold and the destructor releases it, so
    // the hold covers every path out of the holder's scope.
    connection().holdSchemaStamp();
}

SchemaStampHold::~SchemaStampHold()
{
    connection().releaseSchemaStamp();
}

QString Database::schemaStamp()
{
    return connection().schemaStamp();
}

bool Database::createFile(const QString &path, QString *error)
{
    // Built under a temporary name and moved into place, so that a failure never
    // leaves a half-made database where the program looks for one.
    const QString tmp = path + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString conn = QStringLiteral("create-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = addConnection(conn, tmp);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            // Everything from the first table to the user_version stamp runs in one transaction.
            // ok short-circuits each later run after the first failure, whose message stays in
            // error.
            ok = run(db, QStringLiteral("PRAGMA journal_mode=DELETE"), error)
                && run(db, QStringLiteral("BEGIN"), error);
            for (const QString &s : Schema::createStatements())
                ok = ok && run(db, s, error);
            for (const QString &s : Schema::indexStatements() + Schema::fileIndexStatements()
                    + NamePairs::createStatements() + TextGrams::createStatements() + ValueCounts::createStatements())
                ok = ok && run(db, s, error);
            ok = ok && Seed::apply(db, error);
            // The stamp marks the new file as current, so open() compares it with Schema::kVersion
            // and skips the upgrade.
            ok = ok && run(db, QStringLiteral("PRAGMA user_version=%1").arg(Schema::kVersion), error);
            ok = ok && run(db, QStringLiteral("COMMIT"), error);
            db.close();
        }
    }
    // By now db has gone out of scope at the closing brace, so no handle to the named connection
    // remains when it is removed.
    QSqlDatabase::removeDatabase(conn);
    if (ok) {
        // The old target is removed first because QFile::rename does not overwrite an existing
        // file.
        QFile::remove(path);
        ok = QFile::rename(tmp, path);
        if (!ok && error)
            *error = QStringLiteral("无法创建文件 %1").arg(path);
    }
    if (!ok)
        QFile::remove(tmp);
    return ok;
}

bool Database::isValidFile(const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("文件 %1 不存在").arg(path);
        return false;
    }
    // Checks a file without touching the shared connection: opened read-only under a unique name,
    // it must hold every schema table and give "ok" as the first row of quick_check(1).
    const QString conn = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = addConnection(conn, path, true);
        if (db.open()) {
            ok = checkTables(db, error);
            if (ok) {
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next()
                    && q.value(0).toString() == QLatin1String("ok");
                if (!ok && error)
                    *error = QStringLiteral("数据库文件已损坏");
            }
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

namespace {

// The copy itself, on whatever thread runs it; sets percent as pages go by.
bool copyDatabase(const QString &source, const QString &tmp, std::atomic<int> &percent, QString *error)
{
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    // The source is opened read-only and the destination created if absent; both handles are
    // closed at the end whether or not they opened.
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(
            QFile::encodeName(tmp).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(src, 10000);
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
        if (b) {
            int waits = 0;
            do {
                rc = sqlite3_backup_step(b, 256);
                if (const int total = sqlite3_backup_pagecount(b); total > 0)
                    percent = 100 - 100 * sqlite3_backup_remaining(b) / total;
                // A busy or locked source is retried after 50 ms up to 199 times, about ten
                // seconds, and then the copy gives up with that code.
                if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 200)
                    sqlite3_sleep(50);
                else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    break;
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(b);
            // SQLITE_DONE from the last step is success; any other code is kept and described by
            // sqlite3_errstr.
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        } else {
            // When sqlite3_backup_init fails, its error is recorded on the destination handle.
            rc = sqlite3_errcode(dst);
        }
    }
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close(dst);
    sqlite3_close(src);
    return rc == SQLITE_OK;
}

} // namespace

QString Database::integrityCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    QString found;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        found = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open");
    } else {
        sqlite3_stmt *st = nullptr;
        // Unlike quick_check, integrity_check also verifies index contents. It runs with no time
        // limit on a read-only handle of its own and reports at most five messages.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(5)", -1, &st, nullptr) == SQLITE_OK) {
            QStringList lines;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (rc != SQLITE_DONE)
                found = QString::fromUtf8(sqlite3_errmsg(db));
            else if (lines != QStringList { QStringLiteral("ok") })
                found = lines.join(QLatin1Char('\n'));
        } else {
            found = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return found;
}

bool Database::backupTo(const QString &targetPath, QString *error)
{
    // A server register is dumped instead of copied page by page.
    if (connection().engine() == EngineKind::Postgres)
        return backupServerTo(targetPath, error);
    if (connection().filePath().isEmpty()) {
        if (error)
            *error = QStringLiteral("数据库未连接");
        return false;
    }
    // A connection of its own sees only committed data, so work in progress on
    // the shared connection never reaches the copy.
    const QString source = connection().filePath();
    // Writing to ".part" first means the target is only ever replaced by a copy that passed the
    // check.
    const QString tmp = targetPath + QStringLiteral(".part");
    QFile::remove(tmp);
    QString why;
    // runLong hands the work to the background hook, which may run it elsewhere. The work uses
    // only its own SQLite handles and the captured strings, never the shared connection.
    const bool ok = DataHooks::runLong(QStringLiteral("正在备份户口数据库……"), [&](std::atomic<int> &percent) {
        if (!copyDatabase(source, tmp, percent, &why))
            return false;
        // a copy only counts once SQLite has read every page of it back
        const QString bad = integrityCheck(tmp);
        if (!bad.isEmpty()) {
            why = QStringLiteral("备份文件校验失败：%1").arg(bad);
            return false;
        }
        QFile::remove(targetPath);
        if (!QFile::rename(tmp, targetPath)) {
            why = QStringLiteral("无法写入 %1").arg(targetPath);
            return false;
        }
        return true;
    });
    // tmp is removed again on failure, so no partial copy is left beside the target.
    if (!ok) {
        QFile::remove(tmp);
        qCWarning(lcSql).noquote() << "backup to" << targetPath << "failed:" << why;
        if (error)
            *error = why;
    }
    return ok;
}

bool Database::backupServerTo(const QString &targetPath, QString *error)
{
    const PgServer server = connection().server();
    const QString password = connection().serverPassword();
    const QString tmp = targetPath + QStringLiteral(".part");
    QFile::remove(tmp);
    QString why;
    const bool ok = DataHooks::runLong(QStringLiteral("正在备份户口数据库……"), [&](std::atomic<int> &percent) {
        // Progress stays unknown (-1) for the whole dump and check.
        percent = -1;
        // a dump only counts once pg_restore has read it back
        if (!PgTools::dump(server, password, tmp, &why) || !PgTools::checkDump(tmp, &why))
            return false;
        QFile::remove(targetPath);
        if (!QFile::rename(tmp, targetPath)) {
            why = QStringLiteral("无法写入 %1").arg(targetPath);
            return false;
        }
        return true;
    });
    if (!ok) {
        QFile::remove(tmp);
        qCWarning(lcSql).noquote() << "backup to" << targetPath << "failed:" << why;
        if (error)
            *error = why;
    }
    return ok;
}

QVariant Database::storable(const QVariant &v)
{
    // Dates become yyyy-MM-dd text and date-times yyyy-MM-dd hh:mm:ss text, an invalid one
    // becoming null. Bools become 1 or 0, and every other type passes through unchanged.
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                        : QVariant();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

bool Database::prepare(QSqlQuery &q, const QString &sql, const QVariant &params)
{
    // A fresh forward-only query on the shared connection; OpenSql turns scrolling on again after
    // calling this.
    q = QSqlQuery(db());
    q.setForwardOnly(true);
    // Dialect::forEngine rewrites the program's dialect for the open engine before the driver
    // parses it.
    if (!q.prepare(Dialect::forEngine(sql, connection().engine())))
        return false;
    if (params.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = params.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            // Keys may be given with or without the colon: both "EmpName" and ":EmpName" bind
            // :EmpName.
            const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
            q.bindValue(key, storable(it.value()));
        }
    } else if (params.isValid()) {
        // A single value that is not a list is bound as the one positional parameter, so passing
        // an id equals passing QVariantList { id }. An invalid params binds nothing.
        const QVariantList list
            = params.typeId() == QMetaType::QVariantList ? params.toList() : QVariantList { params };
        for (int i = 0; i < list.size(); ++i)
            q.bindValue(i, storable(list.at(i)));
    }
    return true;
}

bool Database::execSchema(const QStringList &statements, QSqlError *error)
{
    // Each statement runs straight through the SQLite handle, stopping at the first failure. On a
    // server, or with no file open, h is null and the first statement fails with the no-register
    // message; an empty list succeeds.
    sqlite3 *h = connection().engine() == EngineKind::Sqlite ? handle() : nullptr;
    for (const QString &st : statements) {
        char *message = nullptr;
        if (!h || sqlite3_exec(h, st.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QSqlError failed(QString(), message ? QString::fromUtf8(message) : QStringLiteral("no register file"),
                QSqlError::StatementError);
            sqlite3_free(message);
            DbError::log(st, failed);
            if (error)
                *error = failed;
            return false;
        }
    }
    return true;
}

bool Database::exec(QSqlQuery &q, const QString &sql, const QVariant &params)
{
    bool ok = prepare(q, sql, params) && q.exec();
    // The one retry happens only for a read on a server, outside any transaction, when
    // reconnecting is not held and the error says the connection dropped. An open transaction does
    // not survive a new connection.
    if (!ok && connection().engine() == EngineKind::Postgres && connection().transactionDepth() == 0
        && !connection().reconnectHeld() && isDisconnected(q.lastError()) && isRead(sql)) {
        // The first failure is logged before the retry, so a failing retry puts both attempts in
        // the log.
        DbError::log(q.lastQuery().isEmpty() ? sql : q.lastQuery(), q.lastError());
        if (reconnect())
            ok = prepare(q, sql, params) && q.exec();
    }
    // Called after every statement, failed or not, so the hook hears that the statement is through
    // either way.
    DataHooks::lockWaitOver();
    if (!ok)
        DbError::log(q.lastQuery().isEmpty() ? sql : q.lastQuery(), q.lastError());
    return ok;
}

Transaction::Transaction()
{
    QSqlQuery q(Database::db());
    // Only the outermost Transaction begins a real transaction; nested ones become savepoints
    // named by depth: sp1, sp2 and so on.
    if (connection().transactionDepth() == 0) {
        // Saves follow one another, as SQLite's write lock makes them do: a save
        // that reads the highest number and writes the next one is never raced.
        if (Database::engine() == EngineKind::Sqlite) {
            // IMMEDIATE takes the write lock at BEGIN, so a busy file is waited for here rather
            // than at the first write.
            m_ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            m_ok = q.exec(QStringLiteral("BEGIN"));
            // nothing is written yet: a connection found broken here is made again and the save goes on
            if (!m_ok && isDisconnected(q.lastError()) && !connection().reconnectHeld()) {
                DbError::log(q);
                if (Database::reconnect()) {
                    q = QSqlQuery(Database::db());
                    m_ok = q.exec(QStringLiteral("BEGIN"));
                }
            }
            // The save lock is held until COMMIT or ROLLBACK, so server saves follow one another
            // just as SQLite's do.
            if (m_ok && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSaveLock))) {
                DbError::log(q);
                // A fresh query runs the ROLLBACK so that q still carries the lock's error, which
                // the fault below reports.
                QSqlQuery(Database::db()).exec(QStringLiteral("ROLLBACK"));
                m_ok = false;
            }
        }
    } else {
        m_savepoint = QStringLiteral("sp%1").arg(connection().transactionDepth());
        m_ok = q.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    DataHooks::lockWaitOver();
    if (m_ok) {
        // transactionBegun is called only on success, so the depth that names savepoints counts
        // only transactions that started.
        connection().transactionBegun();
    } else {
        DbError::log(q);
        m_fault = DbFault::fromError(q.lastQuery(), q.lastError(), DbError::kOperationFailed);
        // m_done set on failure makes the destructor do nothing and commit return m_fault.
        m_done = true;
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    QSqlQuery q(Database::db());
    // Without a commit everything is undone: the whole transaction, or for a savepoint only its
    // own work, after which RELEASE removes the savepoint from the stack.
    if (m_savepoint.isEmpty()) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        q.exec(QStringLiteral("RELEASE ") + m_savepoint);
    }
    connection().transactionEnded();
}

DbStatus Transaction::commit()
{
    if (m_done)
        return m_ok ? DbFault { {}, {}, DbError::kOperationFailed } : m_fault;
    QSqlQuery q(Database::db());
    const bool ok
        = m_savepoint.isEmpty() ? q.exec(QStringLiteral("COMMIT")) : q.exec(QStringLiteral("RELEASE ") + m_savepoint);
    DataHooks::lockWaitOver();
    // A failed COMMIT or RELEASE leaves m_done false, so the destructor still rolls back and
    // lowers the depth.
    if (!ok) {
        DbError::log(q);
        m_fault = DbFault::fromError(q.lastQuery(), q.lastError(), DbError::kOperationFailed);
        return m_fault;
    }
    m_done = true;
    connection().transactionEnded();
    return {};
}
