/*
 * Reads and writes the household change records kept in table t_BGrec. load fills a ChangeRecord
 * and also takes a RowSnapshot of the stored columns, which later edits are checked against. save
 * trims and length-checks the text, builds a RowWrite holding both the update and the insert
 * statement, and hands it to writeRow, which returns the key or 0. caption turns a column name
 * into the Chinese caption used in messages.
 */
#include "residents/ChangeRecordStore.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// These are the columns kept in the snapshot. Their order matches the select in load from its
// second column on, so entry i here is query column i + 1.
const QStringList &checkedColumns()
{
    static const QStringList c = { QStringLiteral("F_mainID"), QStringLiteral("F_Date"), QStringLiteral("F_BGtype"),
        QStringLiteral("F_Memo1"), QStringLiteral("F_Memo2"), QStringLiteral("F_Memo3"), QStringLiteral("F_EmpName"),
        QStringLiteral("F_editDate") };
    return c;
}

} // namespace

QString ChangeRecordStore::caption(const QString &column)
{
    static const QHash<QString, QString> captions = { { QStringLiteral("f_mainid"), QStringLiteral("所属人员") },
        { QStringLiteral("f_date"), QStringLiteral("日期") },
        { QStringLiteral("f_bgtype"), QStringLiteral("变更类型") },
        { QStringLiteral("f_memo1"), QStringLiteral("原始内容") },
        { QStringLiteral("f_memo2"), QStringLiteral("变更后内容") },
        { QStringLiteral("f_memo3"), QStringLiteral("备注") },
        { QStringLiteral("f_empname"), QStringLiteral("经手人") },
        { QStringLiteral("f_editdate"), QStringLiteral("录入日期") } };
    // The lookup is done in lower case, so "F_BGtype" and "f_bgtype" both give 变更类型. An unknown
    // column name comes back unchanged.
    return captions.value(column.toLower(), column);
}

bool ChangeRecordStore::load(qint64 id, ChangeRecord *out)
{
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral("select F_ID,F_mainID,F_Date,F_BGtype,F_Memo1,F_Memo2,F_Memo3,F_EmpName,F_editDate "
                           "from t_BGrec where F_ID = ?"),
            QVariantList { id })
        || !q.next())
        return false;
    out->id = q.value(0).toLongLong();
    out->mainId = q.value(1).toLongLong();
    // A stored date that carries a time part is cut to its first ten characters, the yyyy-MM-dd
    // date.
    out->date = q.value(2).toString().left(10);
    out->type = q.value(3).toString();
    out->before = q.value(4).toString();
    out->after = q.value(5).toString();
    out->remark = q.value(6).toString();
    out->handler = q.value(7).toString();
    out->editDate = q.value(8).toString();
    QVariantMap raw;
    // The snapshot holds the values exactly as read, not the cut date, so a later conflict check
    // compares against what is really stored.
    for (int i = 0; i < checkedColumns().size(); ++i)
        raw.insert(checkedColumns().at(i), q.value(i + 1));
    out->read = RowSnapshot(QStringLiteral("t_BGrec"), QStringLiteral("F_ID"), out->id, raw);
    return true;
}

qint64 ChangeRecordStore::save(const ChangeRecord &r, QString *error, ChangeConflict *conflict)
{
    // Both values are trimmed before the length check and the write, so surrounding spaces neither
    // count against the column size nor get stored.
    const QString type = r.type.trimmed();
    const QString handler = r.handler.trimmed();
    // refuse what the columns cannot hold rather than cut it silently
    if (type.size() > Schema::textSize(QStringLiteral("t_BGrec"), QStringLiteral("F_BGtype"))) {
        if (error)
            *error = QStringLiteral("“变更类型”太长，最多 %1 个字。")
                         .arg(Schema::textSize(QStringLiteral("t_BGrec"), QStringLiteral("F_BGtype")));
        return 0;
    }
    if (handler.size() > Schema::textSize(QStringLiteral("t_BGrec"), QStringLiteral("F_EmpName"))) {
        if (error)
            *error = QStringLiteral("“经手人”太长，最多 %1 个字。")
                         .arg(Schema::textSize(QStringLiteral("t_BGrec"), QStringLiteral("F_EmpName")));
        return 0;
    }
    RowWrite w;
    w.id = r.id;
    w.read = r.read;
    w.what = QStringLiteral("这条变更记录");
    w.params = { { QStringLiteral("Date"), r.date }, { QStringLiteral("BGtype"), type },
        { QStringLiteral("Memo1"), r.before }, { QStringLiteral("Memo2"), r.after },
        { QStringLiteral("Memo3"), r.remark }, { QStringLiteral("EmpName"), handler } };
    w.updateSql = QStringLiteral("Update t_BGrec Set F_Date = :Date,F_BGtype = :BGtype,F_Memo1 = :Memo1, "
                                 "F_Memo2 = :Memo2,F_Memo3 = :Memo3,F_EmpName = :EmpName Where F_ID = :ID");
    w.insertSql = QStringLiteral("Insert into t_BGrec(F_mainID,F_Date,F_BGtype,F_memo1,F_memo2,F_memo3,F_empName,"
                                 "F_editDate) Values(:mainID,:Date,:BGtype,:Memo1,:Memo2,:Memo3,:EmpName,:EditDate)");
    // mainID and the entry time appear only in the insert, so an update never moves a record to
    // another person or changes when it was entered.
    w.insertParams = { { QStringLiteral("mainID"), r.mainId },
        { QStringLiteral("EditDate"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) } };
    // The result is writeRow's: the row's key, or 0 when the write failed or hit a conflict.
    return writeRow(w, error, conflict);
}
