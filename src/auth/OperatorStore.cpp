/*
 * Provides static SQL access to operators in OperList, their grants in OperLimit and the offered
 * permissions in Limits. Grants are tied to operators by name, not by id, so save and remove
 * delete grants by name, and a rename clears both the old and the new name. save validates the
 * input and hashes any password, then within one transaction checks for a duplicate name, compares
 * the editor's snapshot with the stored row, and writes the row and its grant list. Every early
 * return inside leaves the transaction uncommitted. Failed reads give empty lists, 0 or nullopt.
 */
#include "auth/OperatorStore.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "support/Passwords.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

QString OperatorStore::listSql(bool showDisabled)
{
    // (1=1) lets the optional filter start with "and".
    return QStringLiteral("select * from OperList where (1=1) ")
        + (showDisabled ? QString() : QStringLiteral("and F_flag = false ")) + QStringLiteral("order by F_ID");
}

std::optional<OperatorRecord> OperatorStore::byId(qint64 id)
{
    QSqlQuery q;
    if (!Database::exec(q, QStringLiteral("select F_ID, F_Name, F_Mem, F_Flag, F_xtFlag from OperList where F_ID = ?"),
            QVariantList { id })
        || !q.next())
        return std::nullopt;
    // F_Flag and F_xtFlag are read as integers, and any value other than zero is true.
    return OperatorRecord { q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
        q.value(3).toInt() != 0, q.value(4).toInt() != 0 };
}

qint64 OperatorStore::idOfName(const QString &name)
{
    QSqlQuery q;
    if (!Database::exec(
            q, QStringLiteral("select F_ID from OperList where F_Name = ? order by F_ID"), QVariantList { name })
        || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

QStringList OperatorStore::offeredPermissions()
{
    QStringList out;
    QSqlQuery q;
    // A failed query gives an empty list.
    if (Database::exec(q, QStringLiteral("select F_name from Limits where F_flag = true order by F_ID")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList OperatorStore::grantsOf(const QString &name)
{
    QStringList out;
    QSqlQuery q;
    // The name is trimmed here to match the trimmed names that save writes.
    if (Database::exec(q, QStringLiteral("select F_lmtName from OperLimit where F_OperName = ? order by F_ID"),
            QVariantList { name.trimmed() }))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

RowSnapshot OperatorStore::snapshot(qint64 id)
{
    // F_PassWord is part of the snapshot, so a password changed elsewhere counts as a conflict,
    // though its value is never shown.
    return RowSnapshot::read(QStringLiteral("OperList"), QStringLiteral("F_ID"), id,
        { QStringLiteral("F_Name"), QStringLiteral("F_PassWord"), QStringLiteral("F_Mem"), QStringLiteral("F_Flag"),
            QStringLiteral("F_xtFlag") });
}

QString OperatorStore::caption(const QString &column)
{
    // Keys are lowercase and the lookup lowercases the column, so letter case does not matter. An
    // unknown column is returned as it was given.
    static const QHash<QString, QString> captions = { { QStringLiteral("f_name"), QStringLiteral("用户名称") },
        { QStringLiteral("f_password"), QStringLiteral("密码") },
        { QStringLiteral("f_mem"), QStringLiteral("详细描述") },
        { QStringLiteral("f_flag"), QStringLiteral("用户禁用") },
        { QStringLiteral("f_xtflag"), QStringLiteral("只看到自己的合同") },
        { QStringLiteral("operlimit"), QStringLiteral("权限") } };
    return captions.value(column.toLower(), column);
}

int OperatorStore::nameLimit()
{
    return Schema::textSize(QStringLiteral("OperList"), QStringLiteral("F_Name"));
}

OperatorStore::SaveResult OperatorStore::save(
    qint64 id, const OperatorInput &input, qint64 *savedId, OperatorConflict *conflict, QSqlError *error)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        return SaveResult::EmptyName;
    // Length is counted in code points through toUcs4, so a character outside the Basic
    // Multilingual Plane counts once rather than twice.
    if (name.toUcs4().size() > nameLimit())
        return SaveResult::NameTooLong;
    // The comparison is exact and untrimmed: a trailing blank in one box is a mismatch.
    if (input.password != input.confirm)
        return SaveResult::PasswordMismatch;
    // Editing with both boxes left empty keeps the password; a new operator
    // always gets one, if only the empty password.
    const bool setPassword = id == 0 || !input.password.isEmpty();
    // hashed before the transaction: the hash takes long, and others wait for a save
    const QString hashed = setPassword ? SavePass(input.password) : QString();

    Transaction t;
    if (!t.ok()) {
        if (error)
            *error = t.fault().error;
        return SaveResult::Failed;
    }
    // inside the transaction, so that two workstations cannot add the same name
    QSqlQuery q;
    const auto statementFailed = [error](const QSqlQuery &failed) {
        DbError::log(failed);
        if (error)
            *error = failed.lastError();
        return SaveResult::Failed;
    };
    // F_ID <> id skips the row itself when an operator keeps or changes his name. With id 0 every
    // row is checked.
    if (!Database::exec(q, QStringLiteral("select F_ID from OperList where F_Name = ? and F_ID <> ? order by F_ID"),
            QVariantList { name, id }))
        return statementFailed(q);
    if (q.next())
        return SaveResult::Duplicate;
    QString formerName;
    // formerName holds the stored name, so grants filed under it can be deleted after a rename.
    if (id > 0) {
        const auto old = byId(id);
        if (!old)
            return SaveResult::Failed;
        formerName = old->name;
    }
    // inside the transaction: nobody can write between this look and the update
    if (id > 0 && input.read.isValid()) {
        OperatorConflict found;
        // compare fills the differences and the row as it now stands. Missing means the row is
        // gone, and Failed means it could not be read.
        switch (input.read.compare(&found.differences, &found.current)) {
        case RowSnapshot::Check::Missing:
            return SaveResult::Missing;
        case RowSnapshot::Check::Failed:
            return SaveResult::Failed;
        default:
            break;
        }
        for (RowSnapshot::Difference &d : found.differences) {
            // a stored password is never shown, not even as its hash
            if (d.column.compare(QLatin1String("F_PassWord"), Qt::CaseInsensitive) == 0) {
                d.read = QStringLiteral("******");
                d.stored = QStringLiteral("（已更改）");
            }
        }
        found.currentGrants = grantsOf(found.current.value(QStringLiteral("F_Name")).toString());
        // Sorted copies are compared, so the same grants in a different order are no conflict. The
        // message shows both lists in their original order.
        QStringList before = input.readGrants;
        QStringList now = found.currentGrants;
        before.sort();
        now.sort();
        if (before != now)
            found.differences.append({ QStringLiteral("OperLimit"), input.readGrants.join(QStringLiteral("、")),
                found.currentGrants.join(QStringLiteral("、")) });
        // Any difference, even a password changed elsewhere alone, returns Changed and writes
        // nothing.
        if (!found.differences.isEmpty()) {
            if (conflict)
                *conflict = found;
            return SaveResult::Changed;
        }
    }
    QVariantMap values { { QStringLiteral(":fName"), name }, { QStringLiteral(":mem"), input.mem },
        { QStringLiteral(":fFlag"), input.disabled ? 1 : 0 }, { QStringLiteral(":xtFlag"), input.ownOnly ? 1 : 0 } };
    if (setPassword)
        values.insert(QStringLiteral(":fPassword"), hashed);
    qint64 rowId = id;
    if (id > 0) {
        values.insert(QStringLiteral(":iID"), id);
        // Two statements, so that a kept password is neither bound nor overwritten.
        const QString sql = setPassword
            ? QStringLiteral("Update OperList Set F_Name = :fName, F_Password = :fPassword, F_mem = :mem, "
                             "F_Flag = :fFlag, F_xtFlag = :xtFlag Where F_ID = :iID")
            : QStringLiteral("Update OperList Set F_Name = :fName, F_mem = :mem, "
                             "F_Flag = :fFlag, F_xtFlag = :xtFlag Where F_ID = :iID");
        if (!Database::exec(q, sql, values))
            return statementFailed(q);
    } else {
        if (!Database::exec(q,
                QStringLiteral("Insert into OperList(F_Name, F_password, F_mem, F_flag, F_xtFlag) "
                               "Values(:fName, :fPassword, :mem, :fFlag, :xtFlag)"),
                values))
            return statementFailed(q);
        // The new row's F_ID, as the query reports it, is what savedId receives.
        rowId = q.lastInsertId().toLongLong();
    }
    // Grants are replaced, not merged. They are deleted under the new name and, when a former name
    // exists, under it too, then inserted from input.grants in list order. For an edit without a
    // rename, the second delete targets the same name again.
    const QString deleteGrants = QStringLiteral("delete from OperLimit where F_OperName = ?");
    if (!Database::exec(q, deleteGrants, QVariantList { name }))
        return statementFailed(q);
    if (!formerName.isEmpty() && !Database::exec(q, deleteGrants, QVariantList { formerName }))
        return statementFailed(q);
    for (const QString &grant : input.grants) {
        if (!Database::exec(q, QStringLiteral("insert into OperLimit(F_OperName, F_lmtName) values(?, ?)"),
                QVariantList { name, grant }))
            return statementFailed(q);
    }
    // Even after every statement succeeded, a failed commit returns Failed with the commit's
    // error.
    if (const DbStatus committed = t.commit(); !committed) {
        if (error)
            *error = committed.fault().error;
        return SaveResult::Failed;
    }
    if (savedId)
        *savedId = rowId;
    return SaveResult::Saved;
}

bool OperatorStore::remove(qint64 id)
{
    // The operator is looked up first to learn the name his grants are filed under.
    const auto op = byId(id);
    if (!op)
        return false;
    Transaction t;
    QSqlQuery q;
    // && stops at the first failing step, so commit is reached only when the transaction opened
    // and both deletes ran.
    return t.ok()
        && Database::exec(q, QStringLiteral("delete from OperLimit where F_OperName = ?"), QVariantList { op->name })
        && Database::exec(q, QStringLiteral("delete from OperList where F_ID = ?"), QVariantList { id }) && t.commit();
}

OperatorStore::PasswordResult OperatorStore::changePassword(
    const QString &name, const QString &oldPassword, const QString &newPassword, const QString &repeated)
{
    QSqlQuery q;
    // When several rows share the name, the one with the lowest F_ID is used.
    if (!Database::exec(q, QStringLiteral("select F_ID, F_PassWord from OperList where F_Name = ? order by F_ID"),
            QVariantList { name })
        || !q.next())
        return PasswordResult::NoOperator;
    const qint64 id = q.value(0).toLongLong();
    // The old password is checked against the stored value before the new ones are compared, so a
    // wrong old password is reported even when the new ones also differ.
    if (!CheckPass(q.value(1).toString(), oldPassword))
        return PasswordResult::WrongOld;
    // Compared as stored: a blank typed at the end of one box is a different password.
    if (newPassword != repeated)
        return PasswordResult::Mismatch;
    if (!Database::exec(q, QStringLiteral("update OperList set F_PassWord = ? where F_ID = ?"),
            QVariantList { SavePass(newPassword), id }))
        return PasswordResult::Failed;
    return PasswordResult::Changed;
}
