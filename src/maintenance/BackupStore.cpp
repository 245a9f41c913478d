/*
 * Carries out backup, compaction and restore on whichever register the program has open, and picks
 * the file path or the server path from the engine's traits. The backup folder is kept in SysInfo
 * and the automatic mode in the ini file. A restore checks the source, takes a safety copy with
 * Database::backupTo, closes the connection, replaces the register and opens it again. If that
 * reopen fails, the safety copy is put back and opened, so the program keeps a register it can
 * use. Files are swapped through replaceFile, and a server dump is loaded through PgTools in a
 * background task.
 */
#include "maintenance/BackupStore.h"

#include "auth/Permissions.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/PgTools.h"
#include "maintenance/Compact.h"
#include "support/AppPaths.h"
#include "support/IniFile.h"
#include "support/Passwords.h"
#include "widgets/BackgroundTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Returns the directory that holds path, with a trailing slash, in the form passed to
// Database::open below; for example /data/ZuZav.db gives /data/.
QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

// Writes the new file beside the target first, so a failed copy leaves the target whole.
bool replaceFile(const QString &source, const QString &target)
{
    const QString incoming = target + QStringLiteral(".restore");
    const QString old = target + QStringLiteral(".old");
    // Leftover .restore and .old files from an earlier attempt are removed first, because
    // QFile::copy and QFile::rename fail when their destination already exists.
    QFile::remove(incoming);
    QFile::remove(old);
    // The target is moved aside only after the copy has succeeded, so a failed copy never touches
    // the target.
    bool replaced = QFile::copy(source, incoming) && QFile::rename(target, old);
    // If the final rename fails, the old file is moved back, so the target path again holds the
    // original register.
    if (replaced && !QFile::rename(incoming, target)) {
        QFile::rename(old, target);
        replaced = false;
    }
    // Cleanup runs on every outcome: after a success .old is the replaced register and is
    // discarded, and after a failure both helper files are leftovers.
    QFile::remove(old);
    QFile::remove(incoming);
    // a journal left by the replaced file must never be played into the new one
    if (replaced)
        QFile::remove(target + QStringLiteral("-journal"));
    return replaced;
}

// A backup of the other engine's register: a file's copy on a server, or a
// server's dump beside a file. It cannot be restored, but it can be moved over.
QString otherEngineHint(const QString &source, bool onServer)
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the first 16 bytes are read to tell which engine wrote the file; an unreadable file
    // gives no hint, and the caller's own error stays.
    const QByteArray head = f.read(16);
    // On a server, a file that begins with the 16-byte SQLite header, including its terminating
    // zero byte, is a copy of a file register.
    if (onServer && head == QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("所选文件是户口数据库文件（ZuZav.db）的备份，不能直接恢复到数据库服务器上；"
                              "可用“zuzav --copy-register 文件 服务器”把它复制到服务器。");
    // Beside a file, a PGDMP prefix marks a pg_dump archive made on a server.
    if (!onServer && head.startsWith("PGDMP"))
        return QStringLiteral("所选文件是数据库服务器上户口数据库的备份，不能直接恢复为户口数据库文件；"
                              "请先把它恢复到服务器上，再用“zuzav --copy-register 服务器 文件”复制。");
    return {};
}

// The program goes on with the register on the server it had open.
BackupStore::RestoreResult restoreServer(const QString &source, const QString &safetyCopy, QString *error)
{
    using R = BackupStore::RestoreResult;
    // A file that fails the dump check is rejected before anything changes; when its header shows
    // the other engine, the hint replaces the tool's message.
    if (!PgTools::checkDump(source, error)) {
        if (const QString hint = otherEngineHint(source, true); !hint.isEmpty() && error)
            *error = hint;
        return R::NotABackup;
    }
    // The safety copy is taken while the connection is still open, and a failure stops here with
    // nothing changed.
    if (!Database::backupTo(safetyCopy, error))
        return R::SafetyCopyFailed;
    // Server and password are captured before closing; they are used to open the same server again
    // whatever the outcome.
    const PgServer server = Database::server();
    const QString password = Database::serverPassword();
    // load runs PgTools::restore in a background task and returns the outcome itself rather than
    // the task's bool, so Busy can be told apart from Failed.
    auto load = [&](const QString &dump, QString *why) {
        PgTools::RestoreOutcome outcome = PgTools::RestoreOutcome::Failed;
        runInBackground(QStringLiteral("正在恢复户口数据库……"), [&](std::atomic<int> &percent) {
            percent = -1;
            outcome = PgTools::restore(server, password, dump, why);
            return outcome == PgTools::RestoreOutcome::Restored;
        });
        return outcome;
    };
    // no transaction of ours may hold a table the restore replaces
    Database::close();
    const PgTools::RestoreOutcome outcome = load(source, error);
    if (outcome != PgTools::RestoreOutcome::Restored) {
        // one transaction: the register is as it was
        Database::openServer(server, false, nullptr, password);
        // Busy becomes InUse, and every other failed outcome becomes Failed.
        return outcome == PgTools::RestoreOutcome::Busy ? R::InUse : R::Failed;
    }
    // If the restored register will not open, the safety copy is loaded back and opened again; the
    // error from the failed open is kept for the caller.
    if (Database::openServer(server, false, error, password) != Database::OpenResult::Opened) {
        // the register the program had stays in use rather than one it cannot open
        if (load(safetyCopy, nullptr) == PgTools::RestoreOutcome::Restored)
            Database::openServer(server, false, nullptr, password);
        return R::ReopenFailed;
    }
    return R::Restored;
}

} // namespace

DbResult<QString> BackupStore::backupFolder()
{
    const DbResult<QString> stored = DataModule::QueryText(QStringLiteral("Select F_BakPath from SysInfo"));
    // A stored folder that is blank after trimming gives the default folder, while a failed query
    // is passed back as it is and not replaced by the default.
    if (stored && stored.value().trimmed().isEmpty())
        return defaultFolder();
    return stored;
}

QString BackupStore::defaultFolder()
{
    return QDir::toNativeSeparators(AppPaths::programFolder() + QStringLiteral("backup"));
}

int BackupStore::storedMode()
{
    const int mode = appConfig().readInteger(QStringLiteral("config"), QStringLiteral("ibak"), NoBackup);
    // A value outside 0..3 in the ini, such as 7 or -1, falls back to NoBackup, and so does a
    // missing key.
    return mode >= NoBackup && mode <= FirstOfMonth ? mode : NoBackup;
}

bool BackupStore::saveSettings(const QString &folder, int mode, QString *error)
{
    // The mode is written first, so the folder is not stored when the ini cannot be written; if
    // the database update then fails, the written mode stays.
    if (!appConfig().writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), mode)) {
        if (error)
            *error = QStringLiteral("Config.ini 无法写入");
        return false;
    }
    const DbStatus saved
        = DataModule::ExecSql(QStringLiteral("update sysInfo set F_bakPath = ?"), QVariantList { folder });
    if (!saved && error)
        *error = saved.message();
    return saved.ok();
}

QString BackupStore::databasePath()
{
    return Database::filePath();
}

QString BackupStore::backupPath(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(DataModule::backupFileName(day));
}

QString BackupStore::safetyCopyPath(const QString &folder, const QDate &day)
{
    // The name is dp, then the day as eight digits with the year first, then the -恢复前.back suffix.
    return QDir(folder).filePath(
        QStringLiteral("dp") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-恢复前.back"));
}

bool BackupStore::backup(const QString &target, QString *error)
{
    return Database::backupTo(target, error);
}

bool BackupStore::compact(QString *error)
{
    // An engine whose compaction does not reopen the connection is vacuumed on the server while
    // the register stays open; otherwise the file is closed, compacted and opened again from its
    // folder.
    if (!Database::engineTraits().compactionReopens())
        return CompactServer(Database::server(), Database::serverPassword(), error);
    const QString path = databasePath();
    Database::close();
    // The result of CompactDatabase is not used; only whether the register opens again decides the
    // return value.
    CompactDatabase(path);
    return Database::open(folderOf(path), false) == Database::OpenResult::Opened;
}

bool BackupStore::mayRestore(const QString &operatorName, const QString &password)
{
    QSqlQuery q;
    // The password is checked against the first operator of that name by F_ID. A failed query, an
    // unknown name or a wrong password refuses the restore before any grant is read.
    if (!Database::exec(q, QStringLiteral("select F_PassWord from OperList where F_Name = ? order by F_ID"),
            QVariantList { operatorName })
        || !q.next() || !CheckPass(q.value(0).toString(), password))
        return false;
    // a grant that cannot be read is no grant
    return Permissions::mayUse(operatorName, Permission::BackupRestore).value();
}

BackupStore::RestoreResult BackupStore::restore(const QString &source, const QString &safetyCopy, QString *error)
{
    // An engine whose backup is not a plain file copy takes the server path.
    if (!Database::engineTraits().backupIsFileCopy())
        return restoreServer(source, safetyCopy, error);
    QString why;
    // why first receives the reason from isValidFile; for a valid file it is then overwritten by
    // integrityCheck's result, and a non-empty result means the check failed.
    if (!Database::isValidFile(source, &why) || !(why = Database::integrityCheck(source)).isEmpty()) {
        // A header from the other engine replaces that reason with a hint on how to move the
        // register over.
        if (const QString hint = otherEngineHint(source, false); !hint.isEmpty())
            why = hint;
        if (error)
            *error = why;
        return RestoreResult::NotABackup;
    }
    if (!Database::backupTo(safetyCopy, error))
        return RestoreResult::SafetyCopyFailed;

    const QString target = databasePath();
    // The connection is closed before the file is swapped, so nothing holds the old file open.
    Database::close();
    // A failed swap leaves the original file in place, so the original is opened again and InUse
    // is reported.
    if (!replaceFile(source, target)) {
        Database::open(folderOf(target), false);
        return RestoreResult::InUse;
    }
    // The reopen error goes to the caller; the safety copy is then swapped back in and opened, and
    // ReopenFailed is returned either way.
    if (Database::open(folderOf(target), false, error) != Database::OpenResult::Opened) {
        // the register the program had stays in use rather than one it cannot open
        if (replaceFile(safetyCopy, target))
            Database::open(folderOf(target), false);
        return RestoreResult::ReopenFailed;
    }
    return RestoreResult::Restored;
}
