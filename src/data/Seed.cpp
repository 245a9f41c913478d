/*
 * Fills a newly made register file in three steps: the permission catalogue goes into Limits, then
 * the seed script from the resources runs on the connection's own SQLite handle, then the
 * administrator's row goes into OperList. Each step stops the whole at its first failure, with the
 * message in *error when the caller gave one.
 */
#include "data/Seed.h"

#include "data/PermissionCatalogue.h"
#include "support/Passwords.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace Seed {

namespace {

// Copies the query's last error into *error when one was asked for and always returns false, so a
// caller can end with `return failed(q, error)`.
bool failed(const QSqlQuery &q, QString *error)
{
    if (error)
        *error = q.lastError().text();
    return false;
}

bool addPermissions(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    // One statement, prepared once and bound anew for each catalogue entry; a listed entry is
    // stored with flag 1, any other with 0.
    if (!q.prepare(QStringLiteral("INSERT INTO Limits(F_name, F_code, F_flag) VALUES(?, ?, ?)")))
        return failed(q, error);
    for (const PermissionCatalogue::Entry &e : PermissionCatalogue::entries()) {
        q.addBindValue(e.caption);
        q.addBindValue(PermissionCatalogue::code(e.permission));
        q.addBindValue(e.listed ? 1 : 0);
        if (!q.exec())
            return failed(q, error);
    }
    return true;
}

} // namespace

bool apply(QSqlDatabase &db, QString *error)
{
    if (!addPermissions(db, error))
        return false;
    QFile f(QStringLiteral(":/data/seed.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("缺少初始数据");
        return false;
    }
    const QByteArray script = f.readAll();
    // The Qt SQLite driver hands out its sqlite3 pointer in a QVariant. sqlite3_exec runs every
    // statement of the script in turn, where one QSqlQuery would run only the first.
    sqlite3 *h = *static_cast<sqlite3 **>(db.driver()->handle().data());
    char *msg = nullptr;
    if (sqlite3_exec(h, script.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(msg ? msg : "seed");
        // sqlite3_exec allocated the message; freeing it here also covers a null msg.
        sqlite3_free(msg);
        return false;
    }
    // The administrator starts with an empty password, stored hashed like any other.
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO OperList(F_Name, F_PassWord, F_Mem, F_Flag, F_xtFlag) VALUES(?, ?, ?, 0, 0)"));
    q.addBindValue(PermissionCatalogue::kAdministrator);
    q.addBindValue(SavePass(QString()));
    q.addBindValue(QStringLiteral("系统管理员"));
    // True when the insert ran; otherwise failed() fills *error and gives false.
    return q.exec() || failed(q, error);
}

} // namespace Seed
