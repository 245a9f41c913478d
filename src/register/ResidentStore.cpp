#include "register/ResidentStore.h"

#include "data/ColumnCatalogue.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/ListPlan.h"
#include "data/NamePairs.h"
#include "data/TextGrams.h"
#include "data/ValueCounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Photo bytes stay out of the list: a screenful would read megabytes.
QString listSelect()
{
    static const QString sql = QStringLiteral("select ")
        + ColumnCatalogue::residentColumnNames(ColumnCatalogue::Listed).join(QLatin1Char(','))
        + QStringLiteral(" from ZuZav where (1=1) ");
    return sql;
}

// The day after today `years` years ago, as stored text: whoever was born
// before it is at least that old. Beyond the years a stored date can have, a
// text that sorts before or after every stored date.
QString dayAfterBirthday(const QDate &today, int years)
{
    const QDate d = today.addYears(-qBound(-20000, years, 20000)).addDays(1);
    if (d.year() < 1)
        return QStringLiteral("0000-01-01");
    if (d.year() > 9999)
        return QStringLiteral(":");
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Columns whose values repeat, each with a narrow index led by F_ZXflag
// (data/Schema.cpp): the drop-downs, 性别, 身高, 楼(幢)号 and 户(室)号, and the
// long columns where the same few texts come back (签发单位, 出生地, …).
bool byValues(const QString &column)
{
    static const QStringList columns { QStringLiteral("F_HZguanxi"), QStringLiteral("F_sex"), QStringLiteral("F_SG"),
        QStringLiteral("F_XX"), QStringLiteral("F_JKmem"), QStringLiteral("F_minZu"), QStringLiteral("F_WHchengdu"),
        QStringLiteral("F_HYmem"), QStringLiteral("F_BYmem"), QStringLiteral("F_ZJxinyang"),
        QStringLiteral("F_ZZmianmao"), QStringLiteral("F_work"), QStringLiteral("F_HKxingzhi"),
        QStringLiteral("F_LDcode"), QStringLiteral("F_HScode"), QStringLiteral("F_ZYname"), QStringLiteral("F_QFwork"),
        QStringLiteral("F_CSaddress"), QStringLiteral("F_HJaddress"), QStringLiteral("F_JGaddress"),
        QStringLiteral("F_ZZaddress"), QStringLiteral("F_QTaddress"), QStringLiteral("F_workAddress") };
    return columns.contains(column, Qt::CaseInsensitive);
}

// Without statistics, more distinct values than this and a search scans the
// column's index instead; as many are bound one by one, more go as one list.
constexpr int kMostValues = 256;

// A seek to the next value costs about as much as testing a dozen rows of the
// index: values repeated fewer times than this are cheaper to scan.
constexpr double kFewestRowsPerValue = 16;

// How many distinct values to skip through before giving up on column's
// narrow index: what the statistics say it holds (with room for growth), or
// kMostValues without them. 0 when the index is missing or scanning it costs less.
int mostValues(const QString &column)
{
    // without its index (a read-only file of an older version) each step would read every row
    QSqlQuery index;
    if (!Database::exec(index,
            QStringLiteral(
                "select il.name, exists (select 1 from sqlite_master where type = 'table' and name = 'sqlite_stat1') "
                "from pragma_index_list('ZuZav') il where il.partial = 0 "
                "and (select name from pragma_index_info(il.name) where seqno = 0) = 'F_ZXflag' collate nocase "
                "and (select name from pragma_index_info(il.name) where seqno = 1) = ? collate nocase"),
            QVariantList { column })
        || !index.next())
        return 0;
    if (!index.value(1).toBool())
        return kMostValues;
    // "rows, rows per flag, rows per flag and value"
    QSqlQuery stat;
    if (!Database::exec(
            stat, QStringLiteral("select stat from sqlite_stat1 where idx = ?"), QVariantList { index.value(0) })
        || !stat.next())
        return kMostValues;
    const QStringList figures = stat.value(0).toString().split(QLatin1Char(' '));
    const double rows = figures.value(0).toDouble();
    const double perValue = figures.value(2).toDouble();
    if (rows <= 0 || perValue <= 0)
        return kMostValues;
    const double values = rows / perValue;
    if (values <= kMostValues)
        return kMostValues;
    if (perValue < kFewestRowsPerValue)
        return 0;
    return static_cast<int>(qMin(2 * values + kMostValues, 1e6));
}

// The distinct values of column (among residents with the cancellation flag
// given, or all) that match the LIKE pattern, found by skipping through the
// column's narrow index from one value to the next: a seek per value instead
// of reading every row. Nothing when there are more than the index is thought
// to hold (mostValues) or the register cannot be read.
std::optional<QVariantList> matchingValues(
    const QString &column, const QString &pattern, bool includeCancelled, int most)
{
    if (most <= 0)
        return std::nullopt;
    QVariantList flags { false };
    if (includeCancelled) {
        flags.clear();
        QSqlQuery q;
        if (!Database::exec(q,
                QStringLiteral("with recursive f(x) as (select min(F_ZXflag) from ZuZav union all "
                               "select (select min(F_ZXflag) from ZuZav where F_ZXflag > f.x) from f "
                               "where f.x is not null limit 9) select x from f where x is not null")))
            return std::nullopt;
        while (q.next())
            flags << q.value(0);
        if (flags.size() > 8)
            return std::nullopt;
    }
    // min() and ">" compare as the column does (NOCASE): values equal under it
    // match LIKE alike, and "in" finds all of them. One row back: how many
    // values there are (up to the limit), and those that match.
    const QString sql = QStringLiteral("with recursive v(x) as (select (select min(%1) from ZuZav where F_ZXflag = ?) "
                                       "union all select (select min(%1) from ZuZav where F_ZXflag = ? and %1 > v.x) "
                                       "from v where v.x is not null limit %2) "
                                       "select count(*), json_group_array(x) filter (where x like ? escape '\\') "
                                       "from v where x is not null")
                            .arg(column)
                            .arg(most + 1);
    QVariantList values;
    QSet<QString> kept;
    qint64 seen = 0;
    for (const QVariant &flag : std::as_const(flags)) {
        QSqlQuery q;
        if (!Database::exec(q, sql, QVariantList { flag, flag, pattern }) || !q.next())
            return std::nullopt;
        seen += q.value(0).toLongLong();
        if (seen > most)
            return std::nullopt;
        const QJsonArray matching = QJsonDocument::fromJson(q.value(1).toString().toUtf8()).array();
        for (const QJsonValue &v : matching)
            if (!kept.contains(v.toString())) {
                kept.insert(v.toString());
                values << v.toString();
            }
    }
    return values;
}

// Whether the residents count finds are enough that the row model reads a
// page by walking the list's order (data/ListPlan.h), as it will decide.
bool manyMatch(const ValueCounts::Count &count)
{
    QSqlQuery q;
    if (!Database::exec(q, count.sql, count.params) || !q.next())
        return false;
    const qint64 n = q.value(0).toLongLong();
    QSqlQuery span;
    // as the row model measures the table: each end found by its own seek
    if (!Database::exec(
            span, QStringLiteral("select (select max(rowid) from ZuZav) - (select min(rowid) from ZuZav) + 1"))
        || !span.next())
        return false;
    return ListPlan::preferDense(n, span.value(0).toLongLong(), ListPlan::kPageRows);
}

// Distinct values of a counted column (data/ValueCounts.h) read through its
// narrow index one by one; more match, and LIKE finds the rows.
constexpr int kMostListed = 4096;

// Rows the trigram index may read for a search before scanning the column's
// narrow index is cheaper: a row read by id costs some dozens of index entries.
// Each end of the ids on its own: min() and max() together would read them all.
qint64 mostGramRows()
{
    QSqlQuery q;
    const qint64 span
        = Database::exec(q, QStringLiteral("select (select max(F_ID) from ZuZav) - (select min(F_ID) from ZuZav) + 1"))
            && q.next()
        ? q.value(0).toLongLong()
        : 0;
    return qMax<qint64>(2000, span / 32);
}

} // namespace

const QList<ResidentStore::FieldEntry> &ResidentStore::fieldEntries()
{
    static const QList<FieldEntry> entries {
        { QStringLiteral("编号"), QStringLiteral("F_code"), true, {} },
        { QStringLiteral("姓名"), QStringLiteral("F_name"), true, {} },
        { QStringLiteral("楼(幢)号"), QStringLiteral("F_LDcode"), true, {} },
        { QStringLiteral("户(室)号"), QStringLiteral("F_HScode"), true, {} },
        { QStringLiteral("曾用名"), QStringLiteral("F_ZYname"), true, {} },
        { QStringLiteral("户主姓名"), QStringLiteral("F_HZname"), true, {} },
        { QStringLiteral("与户主关系"), QStringLiteral("F_HZguanxi"), false, QStringLiteral("hzguanxi") },
        { QStringLiteral("身份证号"), QStringLiteral("F_SFZcode"), true, {} },
        { QStringLiteral("签发单位"), QStringLiteral("F_QFwork"), true, {} },
        { QStringLiteral("出生地"), QStringLiteral("F_CSaddress"), true, {} },
        { QStringLiteral("性别"), QStringLiteral("F_sex"), false, QStringLiteral("sex") },
        { QStringLiteral("身高"), QStringLiteral("F_SG"), true, {} },
        { QStringLiteral("血型"), QStringLiteral("F_XX"), false, QStringLiteral("xx") },
        { QStringLiteral("健康状况"), QStringLiteral("F_JKmem"), false, QStringLiteral("jkmem") },
        { QStringLiteral("户籍所在地"), QStringLiteral("F_HJaddress"), true, {} },
        { QStringLiteral("民族"), QStringLiteral("F_minZu"), false, QStringLiteral("minzu") },
        { QStringLiteral("籍贯"), QStringLiteral("F_JGaddress"), true, {} },
        { QStringLiteral("现住址"), QStringLiteral("F_ZZaddress"), true, {} },
        { QStringLiteral("其他住址"), QStringLiteral("F_QTaddress"), true, {} },
        { QStringLiteral("文化程度"), QStringLiteral("F_WHchengdu"), false, QStringLiteral("whchengdu") },
        { QStringLiteral("婚姻状况"), QStringLiteral("F_HYmem"), false, QStringLiteral("hymem") },
        { QStringLiteral("兵役状况"), QStringLiteral("F_BYmem"), false, QStringLiteral("bymem") },
        { QStringLiteral("宗教信仰"), QStringLiteral("F_ZJxinyang"), false, QStringLiteral("zjxinyang") },
        { QStringLiteral("政治面貌"), QStringLiteral("F_ZZmianmao"), false, QStringLiteral("zzmianmao") },
        { QStringLiteral("职业"), QStringLiteral("F_work"), false, QStringLiteral("work") },
        { QStringLiteral("服务处所"), QStringLiteral("F_workAddress"), true, {} },
        // a drop-down, yet matched anywhere in the column
        { QStringLiteral("户口性质"), QStringLiteral("F_HKxingzhi"), true, QStringLiteral("hkxingzhi") },
        { QStringLiteral("备注"), QStringLiteral("F_memo1"), true, {} },
    };
    return entries;
}

QStringList ResidentStore::fieldCaptions()
{
    QStringList out;
    for (const FieldEntry &e : fieldEntries())
        out << e.caption;
    return out;
}

DbResult<QStringList> ResidentStore::choiceItems(int entry)
{
    if (entry < 0 || entry >= fieldEntries().size())
        return {};
    const QString &choices = fieldEntries().at(entry).choices;
    if (choices.isEmpty())
        return {};
    if (choices == QLatin1String("sex"))
        return QStringList { QStringLiteral("男"), QStringLiteral("女") };
    const DbResult<QStringList> names = DataModule::QueryColumn(
        QStringLiteral("select F_name from t_code where (F_name <> '') and F_type = ? group by F_name "
                       "order by min(F_ID)"),
        QVariantList { choices });
    if (!names)
        return names.fault();
    QStringList items { QString() };
    for (const QString &n : names.value())
        if (!n.trimmed().isEmpty())
            items << n;
    return items;
}

QString ResidentStore::likeLiteral(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString ResidentStore::ageCondition(const AgeRange &range, const QDate &today, QVariantList &params)
{
    // Age in completed years: at least n when born on or before today n years
    // ago (QDate moves 29 February to the 28th, so a leap-day child is a year
    // older on 1 March of other years). The bounds are whole days, the first
    // inside and the first outside, so a stored date-time on the last day
    // inside still counts. As a range on the text the birth-date index serves
    // it; empty and NULL dates fall outside, and the null date 1900-08-14 is a
    // birthday as any.
    params << dayAfterBirthday(today, range.to + 1) << dayAfterBirthday(today, range.from);
    return QStringLiteral("and F_CSdate >= ? and F_CSdate < ? ");
}

ResidentStore::Statement ResidentStore::listStatement(const Filter &filter, const QDate &today, bool plain)
{
    Statement s { listSelect(), {} };
    bool pairs = false; // an index of row ids finds the rows, the flag is only checked
    if (filter.field >= 0 && filter.field < fieldEntries().size()) {
        const FieldEntry &e = fieldEntries().at(filter.field);
        const QString value = filter.value.trimmed();
        // one bound pattern keeps a prefix match open to the column's index
        const QString pattern
            = (e.contains ? QStringLiteral("%") : QString()) + likeLiteral(value) + QStringLiteral("%");
        const bool aided = !plain && Database::engineTraits().hasSearchAids();
        const bool empty = !plain && value.isEmpty();
        // A search the value counts count in a few rows, matching enough
        // residents that a page is found by walking the list's order: LIKE
        // alone, and that count.
        const bool searchAlone = filter.householdType.trimmed().isEmpty() && !filter.age;
        std::optional<ValueCounts::Count> quick;
        if (aided && e.contains && !empty && searchAlone) {
            quick = ValueCounts::quickCount(e.column, value, pattern, filter.includeCancelled);
            if (quick && !manyMatch(*quick))
                quick.reset();
        }
        // A column's matching values, when they are few, before its trigrams;
        // then the trigrams; then as many values as its statistics promise.
        const int most = aided && !empty && !quick && byValues(e.column) ? mostValues(e.column) : 0;
        std::optional<QVariantList> values;
        if (most == kMostValues)
            values = matchingValues(e.column, pattern, filter.includeCancelled, most);
        // the rows holding the value's character pairs or runs of three; LIKE still decides
        QString rows;
        QVariantList rowParams;
        if (aided && e.contains && !empty && !values && !quick) {
            qint64 found = -1;
            if (e.column.compare(QLatin1String("F_name"), Qt::CaseInsensitive) == 0) {
                rows = NamePairs::containsCondition(value, QStringLiteral("F_ID"), rowParams);
                if (!rows.isEmpty())
                    found = NamePairs::candidates(value, kFewRows);
            } else if (TextGrams::isIndexed(e.column)) {
                rows = TextGrams::containsCondition(
                    e.column, value, QStringLiteral("F_ID"), mostGramRows(), rowParams, &found);
            }
            s.fewRows = found >= 0 && found <= kFewRows;
        }
        bool counted = false; // LIKE finds the rows, the value counts count them
        if (empty) {
            // an empty value keeps every row whose column is set: said so, the
            // column's narrow index counts them without LIKE on each value; the
            // remark has an index of whether it is set instead (data/Schema.cpp)
            if (aided && e.column.compare(QLatin1String("F_memo1"), Qt::CaseInsensitive) == 0)
                s.sql += QStringLiteral("and (%1 is not null) = 1 ").arg(e.column);
            else
                s.sql += QStringLiteral("and %1 is not null ").arg(e.column);
        } else if (aided && !values && rows.isEmpty() && most > kMostValues) {
            values = matchingValues(e.column, pattern, filter.includeCancelled, most);
        } else if (aided && !values && rows.isEmpty() && !quick && ValueCounts::isCounted(e.column)
            && ValueCounts::available()) {
            values = ValueCounts::matching(e.column, pattern, filter.includeCancelled, kMostListed);
            counted = !values;
        }
        if (values) {
            // the values LIKE matches, each read through the column's index
            if (values->isEmpty()) {
                s.sql += QStringLiteral("and 1 = 0 ");
            } else if (values->size() <= kMostValues) {
                s.sql += QStringLiteral("and %1 in (%2) ")
                             .arg(e.column, QStringList(values->size(), QStringLiteral("?")).join(QLatin1Char(',')));
                s.params << *values;
            } else {
                s.sql += QStringLiteral("and %1 in (select value from json_each(?)) ").arg(e.column);
                s.params << QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromVariantList(*values)).toJson(QJsonDocument::Compact));
            }
        } else if (aided && e.contains && !value.isEmpty()) {
            // A bound pattern has SQLite prepare the statement again once it is
            // bound, to see whether the pattern has a prefix an index could
            // seek; a contains-pattern never has one.
            s.sql += QStringLiteral("and %1 like ('%' || ?) escape '\\' ").arg(e.column);
            s.params << pattern.mid(1);
        } else if (plain || !value.isEmpty()) {
            s.sql += QStringLiteral("and %1 like ? escape '\\' ").arg(e.column);
            s.params << pattern;
        }
        pairs = !rows.isEmpty();
        if (pairs) {
            s.sql += QStringLiteral("and ") + rows + QLatin1Char(' ');
            s.params << rowParams;
        }
        // the search alone is counted by adding up its values' residents
        if (quick) {
            s.countSql = quick->sql;
            s.countParams = quick->params;
        } else if (counted && searchAlone) {
            const ValueCounts::Count c = ValueCounts::countOf(e.column, pattern, filter.includeCancelled);
            s.countSql = c.sql;
            s.countParams = c.params;
        }
    }
    if (!filter.householdType.trimmed().isEmpty()) {
        s.sql += QStringLiteral("and F_HKtype = ? ");
        s.params << filter.householdType.trimmed();
    }
    if (filter.age)
        s.sql += ageCondition(*filter.age, today, s.params);
    // Nearly everyone is not cancelled: the flag leads the narrow indexes that
    // count a filtered list, and the list's reading plan is the row model's
    // (data/ListPlan.h). Beside the name pairs or the trigrams it is only checked
    // (+), so that they alone find the rows.
    if (!filter.includeCancelled)
        s.sql += pairs ? QStringLiteral("and +F_ZXflag = false ") : QStringLiteral("and F_ZXflag = false ");
    return s;
}

std::optional<ResidentStore::AgeRange> ResidentStore::ageBand(const QString &nodeText)
{
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral("select F_from,F_to from KeyValue where KeyID like 'nl%' and F_name = ? order by KeyID"),
            QVariantList { nodeText })
        || !q.next())
        return std::nullopt;
    if (q.value(0).isNull() || q.value(1).isNull())
        return std::nullopt;
    return AgeRange { q.value(0).toInt(), q.value(1).toInt() };
}

ResidentStore::Statement ResidentStore::changeRecords(const QVariant &mainId)
{
    return { QStringLiteral("select * from t_BGrec where F_mainID = ? order by F_ID"), { mainId } };
}

ResidentStore::Statement ResidentStore::reminders(const QVariant &mainId)
{
    return { QStringLiteral("select * from t_TXrec where F_mainID = ? order by F_ID"), { mainId } };
}

DbStatus ResidentStore::deleteResident(const QVariant &mainId, const QVariant &rowId)
{
    const QString failed = QStringLiteral("操作失败，请检查连接...");
    Transaction t;
    if (!t.ok())
        return t.fault().withFallback(failed);
    QStringList statements;
    QVariant key = mainId;
    if (mainId.isNull()) {
        // without a serial nothing can hang on him: remove just his row
        statements << QStringLiteral("delete from ZuZav where F_ID = ?");
        key = rowId;
    } else {
        statements << QStringLiteral("delete from ZuZav where F_mainID = ?")
                   << QStringLiteral("delete from t_BGrec where F_mainID = ?")
                   << QStringLiteral("delete from t_TXrec where F_mainID = ?");
    }
    for (const QString &sql : std::as_const(statements)) {
        QSqlQuery q;
        if (!Database::exec(q, sql, QVariantList { key }))
            return DbFault::fromError(sql, q.lastError(), failed);
    }
    const DbStatus committed = t.commit();
    if (!committed)
        return committed.fault().withFallback(failed);
    return {};
}

DbStatus ResidentStore::deleteChangeRecord(qint64 id)
{
    return DataModule::DeleteRecord(QStringLiteral("t_BGrec"), id);
}

DbStatus ResidentStore::deleteReminder(qint64 id)
{
    return DataModule::DeleteRecord(QStringLiteral("t_TXrec"), id);
}

namespace {

const char *const kEmptyRow = " from ZuZav where trim(coalesce(F_code, '')) = '' and trim(coalesce(F_name, '')) = ''";

} // namespace

DbResult<int> ResidentStore::emptyRowCount()
{
    const QString sql = QStringLiteral("select count(*)") + QLatin1String(kEmptyRow);
    QSqlQuery q;
    if (!Database::exec(q, sql) || !q.next())
        return DbFault::fromError(sql, q.lastError(), QStringLiteral("打开操作失败，请检查数据连接... "));
    return q.value(0).toInt();
}

DbResult<int> ResidentStore::clearEmptyRows()
{
    const QString sql = QStringLiteral("delete") + QLatin1String(kEmptyRow);
    QSqlQuery q;
    if (!Database::exec(q, sql))
        return DbFault::fromError(sql, q.lastError(), DbError::kOperationFailed);
    return q.numRowsAffected();
}

QString ResidentStore::countText(int rows)
{
    return QStringLiteral("户口总数： %1 个").arg(rows);
}

QString ResidentStore::deleteResidentQuestion(const QString &name)
{
    return QStringLiteral("删除当前户口资料，将删除当前户口所有的相关记录，\n真的要删除当前姓名为“") + name
        + QStringLiteral("”的相关资料吗？");
}

QString ResidentStore::deleteChangeQuestion(const QString &date)
{
    return QStringLiteral("真的要删除当前变更日期为“") + date + QStringLiteral("”的户口变更记录吗？");
}

QString ResidentStore::deleteReminderQuestion(const QString &editDate)
{
    return QStringLiteral("真的要删除当前") + editDate + QStringLiteral("日的事务提醒记录吗？");
}
