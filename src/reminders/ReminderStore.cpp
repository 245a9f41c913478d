/*
 * Builds the query behind the due-reminder list, loads one reminder row from t_TXrec, and saves a
 * reminder after checking its text lengths against the schema. load reads F_ID followed by the
 * columns of checkedColumns, in that order, and keeps their raw values as the snapshot in
 * Reminder::read. save passes that snapshot on to writeRow together with the update and insert
 * statements, so an edit is compared with the row as it was loaded. caption supplies the column
 * names used in the length-error messages.
 */
#include "reminders/ReminderStore.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The order matters: load reads these as result columns 1 to 7 (column 0 is F_ID) and keys the
// snapshot by these names.
const QStringList &checkedColumns()
{
    static const QStringList c = { QStringLiteral("F_mainID"), QStringLiteral("F_AwokeDate"),
        QStringLiteral("F_AwokeTime"), QStringLiteral("F_Caption"), QStringLiteral("F_Memo1"),
        QStringLiteral("F_OperName"), QStringLiteral("F_editDate") };
    return c;
}

} // namespace

int ReminderStore::clampDays(int days)
{
    // For example, a stored 0 becomes 1 and 40 becomes 31.
    return qBound(kMinDays, days, kMaxDays);
}

// The upper bound is exclusive and one day past the look-ahead: with 3 days it keeps dates from
// today through today + 3. Comparing the text works because yyyy-MM-dd is zero-padded, so text
// order is date order.
ReminderStore::Statement ReminderStore::dueStatement(int days, const QDate &today)
{
    // a range on the stored "yyyy-MM-dd" text lets the date index find the rows;
    // the day count is worked out for the listed rows only
    return { QStringLiteral(
                 "select c.F_HKtype,c.F_ID,c.F_LDcode,c.F_HScode, c.F_code,c.F_name,c.F_sex,c.F_SFZcode,"
                 "c.F_HJaddress,c.F_HKxingzhi, t.F_awokeDate,t.F_awokeTime,t.F_caption,t.F_memo1,t.F_editDate, "
                 "t.F_operName, DateDiff('y',date(),t.F_awokeDate) as f_num, t.F_ID as F_awokeID "
                 "from t_TXrec as t left join ZuZav as c on t.F_mainID = c.F_mainID "
                 "where t.F_awokeDate >= ? and t.F_awokeDate < ? "
                 "order by t.F_awokeDate, t.F_awokeTime, t.F_ID"),
        { today.toString(QStringLiteral("yyyy-MM-dd")),
            today.addDays(clampDays(days) + 1).toString(QStringLiteral("yyyy-MM-dd")) } };
}

QString ReminderStore::caption(const QString &column)
{
    // The lookup ignores case, and a column with no entry comes back under its own name.
    static const QHash<QString, QString> captions = { { QStringLiteral("f_mainid"), QStringLiteral("所属人员") },
        { QStringLiteral("f_awokedate"), QStringLiteral("提醒日期") },
        { QStringLiteral("f_awoketime"), QStringLiteral("提醒时间") },
        { QStringLiteral("f_caption"), QStringLiteral("事务主题") },
        { QStringLiteral("f_memo1"), QStringLiteral("详细描述") },
        { QStringLiteral("f_opername"), QStringLiteral("录入人员") },
        { QStringLiteral("f_editdate"), QStringLiteral("录入日期") } };
    return captions.value(column.toLower(), column);
}

// Returns false when the query fails or finds no row, and out is then left as it was.
bool ReminderStore::load(qint64 id, Reminder *out)
{
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral("select F_ID,") + checkedColumns().join(QLatin1Char(','))
                + QStringLiteral(" from t_TXrec where F_ID = ?"),
            QVariantList { id })
        || !q.next())
        return false;
    out->id = q.value(0).toLongLong();
    out->mainId = q.value(1).toLongLong();
    // Only the first ten characters are kept, so any time part stored after the date is dropped.
    out->date = q.value(2).toString().left(10);
    out->time = q.value(3).toString();
    out->caption = q.value(4).toString();
    out->memo = q.value(5).toString();
    out->operName = q.value(6).toString();
    out->editDate = q.value(7).toString();
    // Index i + 1 skips F_ID at result column 0, so each snapshot value lands under its own column
    // name.
    QVariantMap raw;
    for (int i = 0; i < checkedColumns().size(); ++i)
        raw.insert(checkedColumns().at(i), q.value(i + 1));
    out->read = RowSnapshot(QStringLiteral("t_TXrec"), QStringLiteral("F_ID"), out->id, raw);
    return true;
}

// Only time and subject are trimmed; operName is checked as given and memo and date are not
// length-checked. Lengths are counted in UTF-16 units, and any column over its size returns 0 with
// nothing written.
qint64 ReminderStore::save(const Reminder &r, QString *error, ReminderConflict *conflict)
{
    const QString time = r.time.trimmed();
    const QString subject = r.caption.trimmed();
    // refuse what the columns cannot hold rather than cut it silently
    for (const auto &[column, text] :
        { std::pair { QStringLiteral("F_AwokeTime"), time }, std::pair { QStringLiteral("F_Caption"), subject },
            std::pair { QStringLiteral("F_OperName"), r.operName } }) {
        const int size = Schema::textSize(QStringLiteral("t_TXrec"), column);
        if (text.size() > size) {
            if (error)
                *error = QStringLiteral("“%1”太长，最多 %2 个字。").arg(caption(column)).arg(size);
            return 0;
        }
    }
    // An update writes only date, time, subject and description, while the operator and entry time
    // in insertParams go into new rows only.
    RowWrite w;
    w.id = r.id;
    w.read = r.read;
    w.what = QStringLiteral("这条提醒记录");
    w.params = { { QStringLiteral("AwokeDate"), r.date }, { QStringLiteral("AwokeTime"), time },
        { QStringLiteral("Caption"), subject }, { QStringLiteral("Memo1"), r.memo } };
    w.updateSql = QStringLiteral("Update t_TXrec Set F_AwokeDate = :AwokeDate,F_AwokeTime = :AwokeTime, "
                                 "F_Caption = :Caption,F_Memo1 = :Memo1 Where F_ID = :ID");
    w.insertSql
        = QStringLiteral("Insert into t_TXrec(F_mainID,F_AwokeDate,F_AwokeTime,F_Caption,F_memo1,F_OperName,"
                         "F_editDate) Values(:mainID,:AwokeDate,:AwokeTime,:Caption,:Memo1,:OperName,:EditDate)");
    // The entry time is when this call runs, not when the form was opened.
    w.insertParams = { { QStringLiteral("mainID"), r.mainId }, { QStringLiteral("OperName"), r.operName },
        { QStringLiteral("EditDate"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) } };
    return writeRow(w, error, conflict);
}
