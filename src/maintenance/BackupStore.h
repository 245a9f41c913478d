#pragma once

#include "data/DbResult.h"

#include <QDate>
#include <QString>

// Backup folder, automatic-backup mode and the copies of the open register:
// backup, compaction and restore always act on the database the program has open.
class BackupStore
{
public:
    enum Mode { NoBackup = 0, EveryStart = 1, Mondays = 2, FirstOfMonth = 3 };

    // The stored backup folder; the default one when none is stored.
    static DbResult<QString> backupFolder();
    // Where backups go while no folder is set: backup/ in the program folder.
    static QString defaultFolder();
    static int storedMode();
    // Folder into SysInfo, mode into Config.ini [config] ibak.
    static bool saveSettings(const QString &folder, int mode, QString *error = nullptr);

    static QString databasePath();
    static QString backupPath(const QString &folder, const QDate &day);
    // Where the register is copied before a restore replaces it.
    static QString safetyCopyPath(const QString &folder, const QDate &day);

    // Consistent copy of the open register into target, replacing an older file.
    static bool backup(const QString &target, QString *error = nullptr);
    // Closes the connection, compacts the file and opens it again; false when the
    // connection could not be opened again. On a server the register stays open.
    static bool compact(QString *error = nullptr);

    // True when the operator may restore and typed his own login password.
    static bool mayRestore(const QString &operatorName, const QString &password);

    enum class RestoreResult {
        Restored,
        NotABackup, // not this program's database, or it fails the integrity check
        SafetyCopyFailed,
        InUse, // the register file could not be replaced, or a server's tables were held too long
        Failed, // the server refused the backup's content; the register is as it was
        ReopenFailed, // the restored register would not open; the register was put back
    };
    // Checks source, copies the register to safetyCopy, replaces the register with
    // source and opens it again (an older schema is upgraded). Nothing changes
    // unless the checks and the safety copy succeed. On a server source is a
    // pg_dump archive, loaded in one transaction.
    static RestoreResult restore(const QString &source, const QString &safetyCopy, QString *error = nullptr);
};
