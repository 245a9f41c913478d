/*
 * Writes one editor record in its own transaction. A record with an id and a valid snapshot is
 * first compared with the stored row, so a change or deletion elsewhere refuses the write. The
 * update or insert then runs and is committed, and every failure returns 0 with a message.
 */
#include "data/RowSave.h"

#include "data/Database.h"
#include "data/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

qint64 writeRow(const RowWrite &w, QString *error, RowWriteConflict *conflict)
{
    Transaction t;
    QSqlQuery q;
    bool ok = t.ok();
    qint64 id = w.id;
    if (ok && w.id > 0 && w.read.isValid()) {
        RowWriteConflict found;
        // Changed and Missing return before writing anything, leaving t uncommitted; Failed falls
        // through with ok false to the generic error.
        switch (w.read.compare(&found.differences, &found.current)) {
        case RowSnapshot::Check::Unchanged:
            break;
        case RowSnapshot::Check::Changed:
            if (error)
                *error = w.what + QStringLiteral("在您打开之后已被别处修改。");
            if (conflict)
                *conflict = found;
            return 0;
        case RowSnapshot::Check::Missing:
            if (error)
                *error = RowConflict::missingMessage(w.what);
            return 0;
        case RowSnapshot::Check::Failed:
            ok = false;
            break;
        }
    }
    if (ok && w.id > 0) {
        QVariantMap p = w.params;
        p.insert(QStringLiteral("ID"), w.id);
        ok = Database::exec(q, w.updateSql, p);
    } else if (ok) {
        QVariantMap p = w.params;
        p.insert(w.insertParams);
        ok = Database::exec(q, w.insertSql, p);
        if (ok)
            id = q.lastInsertId().toLongLong();
    }
    // a refused BEGIN or COMMIT is told as what it was (a lock, a full disk)
    QSqlError failure = t.ok() ? q.lastError() : t.fault().error;
    if (ok) {
        const DbStatus committed = t.commit();
        ok = committed.ok();
        failure = ok ? failure : committed.fault().error;
    }
    if (!ok) {
        if (error)
            *error = DbError::message(failure, QStringLiteral("保存失败，请检测数据库连接！"));
        return 0;
    }
    return id;
}
