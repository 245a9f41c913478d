/*
 * Compacts the register in one of two ways: a file is opened directly with SQLite and vacuumed,
 * and a server register is vacuumed through PgTools. Both run inside runInBackground, which shows
 * the wait.
 */
#include "maintenance/Compact.h"

#include "widgets/BackgroundTask.h"
#include "data/PgTools.h"

#include <QFile>
#include <sqlite3.h>

bool CompactDatabase(const QString &path)
{
    // A missing path returns false without starting a task.
    if (!QFile::exists(path))
        return false;
    const QByteArray file = QFile::encodeName(path);
    // The path is encoded into local 8-bit form before the task starts, and the lambda captures
    // those bytes by value.
    return runInBackground(QStringLiteral("正在压缩修复户口数据库……"), [file](std::atomic<int> &) {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (ok) {
            // A locked database is waited on for up to 10 seconds before a statement reports busy.
            sqlite3_busy_timeout(db, 10000);
            sqlite3_stmt *st = nullptr;
            // VACUUM runs only when integrity_check(1) returns the single row ok, so a damaged
            // file is left as it was.
            ok = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW
                && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
            sqlite3_finalize(st);
            ok = ok && sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // sqlite3_close also runs after a failed open, because the open can still return a handle.
        sqlite3_close(db);
        return ok;
    });
}

bool CompactServer(const PgServer &server, const QString &password, QString *error)
{
    QString why;
    const bool ok
        = runInBackground(QStringLiteral("正在整理数据库服务器上的户口数据……"), [&](std::atomic<int> &percent) {
              percent = -1;
              return PgTools::vacuum(server, password, &why);
          });
    if (!ok && error)
        *error = why;
    return ok;
}
