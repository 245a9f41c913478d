/*
 * Builds and runs the SQL for families in t_JTinfo and their members in ZuZav, without widgets.
 * statement() turns a Filter into parameterised SQL whose column names come only from fixed
 * tables. load() and save() move a Family in and out of the table: save() checks lengths, a
 * concurrent change and a duplicate book number before writing, and can copy the family's columns
 * to its members. remove() deletes a family and clears its members' ties in one transaction.
 * columns() fixes the column order that load() indexes by and save() names its parameters from,
 * and written() normalises each value save() writes.
 */
#include "families/FamilyStore.h"

#include "codes/CodeStore.h"
#include "data/ColumnCatalogue.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "register/ResidentStore.h"
#include "widgets/Messages.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const char *const kTable = "t_JTinfo";

// What ties a member's row to his family; a deleted family's members lose these
// (and the question says so, every one by name).
const char *const kMemberTies[] = { "F_JTcode", "F_JTaddress", "F_Znum", "F_Nnum", "F_Fnum" };

// Parallel arrays indexed by item type 0 to 2, in the order of itemTypeCaptions(): the code type
// passed to CodeStore::itemsSql() and the family column that type filters.
const char *const kItemTypes[] = { "hjstatus", "jjstatus", "zstype" };
const char *const kItemColumns[] = { "F_HJstatus", "F_JJstatus", "F_ZStype" };

// Indexed by the filter-field number in the order of fieldCaptions(); statement() also accepts
// only these columns as text filters.
const char *const kFieldColumns[]
    = { "F_HKcode", "F_HZname", "F_LDcode", "F_HScode", "F_JTphone", "F_JTaddress", "F_memo1" };

// What the copy into the members writes: person column <- family column.
const char *const kCopied[][2] = { { "F_HKcode", "F_HKcode" }, { "F_HZname", "F_HZname" }, { "F_LDcode", "F_LDcode" },
    { "F_HScode", "F_HScode" }, { "F_HJstatus", "F_HJstatus" }, { "F_JTaddress", "F_JTaddress" },
    { "F_JTphone", "F_JTphone" }, { "F_Znum", "F_Znum" }, { "F_Nnum", "F_Nnum" }, { "F_Fnum", "F_Fnum" },
    { "F_SRprice", "F_SRprice" }, { "F_JJstatus", "F_JJstatus" }, { "F_ZStype", "F_ZStype" },
    { "F_JSflag", "F_JSflag" }, { "F_DBflag", "F_DBflag" }, { "F_YFflag", "F_YFflag" }, { "F_memo2", "F_memo1" } };

// A column counts as text when the schema gives it a text size greater than zero.
bool isText(const QString &column)
{
    return Schema::textSize(QLatin1String(kTable), column) > 0;
}

// Choice 1 keeps unmarked rows, 2 keeps marked rows, and any other value adds nothing:
// flagCondition("F_JSflag", 2) gives "and F_JSflag = true ".
QString flagCondition(const char *column, int choice)
{
    if (choice == 1)
        return QStringLiteral("and %1 = false ").arg(QLatin1String(column));
    if (choice == 2)
        return QStringLiteral("and %1 = true ").arg(QLatin1String(column));
    return {};
}

// The value a column is written with: texts trimmed, the remark as typed.
QVariant written(const QString &column, const QVariant &v)
{
    // The remark test must come first because F_memo1 is also a text column and would otherwise be
    // trimmed; any column whose name ends in "flag" in any case, F_flag included, is stored as 1
    // or 0.
    if (column == QLatin1String("F_memo1"))
        return v.toString();
    if (isText(column))
        return v.toString().trimmed();
    if (column.endsWith(QLatin1String("flag"), Qt::CaseInsensitive))
        return v.toBool() ? 1 : 0; // marks are never NULL
    return v;
}

} // namespace

// load() reads values by index in this order, and save() writes its insert and update columns in
// it; parameters drop the F_ prefix, so F_HZname binds as :HZname.
const QStringList &FamilyStore::columns()
{
    static const QStringList c = { QStringLiteral("F_HKcode"), QStringLiteral("F_HZname"), QStringLiteral("F_LDcode"),
        QStringLiteral("F_HScode"), QStringLiteral("F_HJstatus"), QStringLiteral("F_JTaddress"),
        QStringLiteral("F_JTphone"), QStringLiteral("F_Znum"), QStringLiteral("F_Nnum"), QStringLiteral("F_Fnum"),
        QStringLiteral("F_SRprice"), QStringLiteral("F_JJstatus"), QStringLiteral("F_ZStype"),
        QStringLiteral("F_memo1"), QStringLiteral("F_flag"), QStringLiteral("F_JSflag"), QStringLiteral("F_DBflag"),
        QStringLiteral("F_YFflag") };
    return c;
}

QString FamilyStore::caption(const QString &column)
{
    static const QHash<QString, QString> captions = { { QStringLiteral("f_code"), QStringLiteral("编号") },
        { QStringLiteral("f_hkcode"), QStringLiteral("户口簿号") },
        { QStringLiteral("f_hzname"), QStringLiteral("户主姓名") },
        { QStringLiteral("f_ldcode"), QStringLiteral("楼(幢)号") },
        { QStringLiteral("f_hscode"), QStringLiteral("户(室)号") },
        { QStringLiteral("f_hjstatus"), QStringLiteral("户籍状况") },
        { QStringLiteral("f_jtaddress"), QStringLiteral("家庭地址") },
        { QStringLiteral("f_jtphone"), QStringLiteral("联系电话") },
        { QStringLiteral("f_znum"), QStringLiteral("总人数") }, { QStringLiteral("f_nnum"), QStringLiteral("男人数") },
        { QStringLiteral("f_fnum"), QStringLiteral("女人数") },
        { QStringLiteral("f_srprice"), QStringLiteral("月均收入") },
        { QStringLiteral("f_jjstatus"), QStringLiteral("经济状况") },
        { QStringLiteral("f_zstype"), QStringLiteral("住所类型") },
        { QStringLiteral("f_memo1"), QStringLiteral("备注信息") }, { QStringLiteral("f_flag"), QStringLiteral("停用") },
        { QStringLiteral("f_jsflag"), QStringLiteral("军属") },
        { QStringLiteral("f_dbflag"), QStringLiteral("低保户") },
        { QStringLiteral("f_yfflag"), QStringLiteral("优抚对象") } };
    // The lookup ignores case; an unknown column is returned as its own caption.
    return captions.value(column.toLower(), column);
}

QStringList FamilyStore::itemTypeCaptions()
{
    return { QStringLiteral("户籍状况"), QStringLiteral("经济状况"), QStringLiteral("住所类型") };
}

DbResult<QStringList> FamilyStore::itemNames(int type)
{
    QStringList names;
    // An unknown type gives an empty list, not a fault.
    if (type < 0 || type > 2)
        return names;
    QSqlQuery q;
    if (const DbStatus opened
        = DataModule::OpenSql(CodeStore::itemsSql(), q, QVariantList { QLatin1String(kItemTypes[type]) });
        !opened)
        return opened.fault();
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList FamilyStore::fieldCaptions()
{
    return { QStringLiteral("户口簿号"), QStringLiteral("户主姓名"), QStringLiteral("楼(幢)号"),
        QStringLiteral("户(室)号"), QStringLiteral("联系电话"), QStringLiteral("家庭住址"),
        QStringLiteral("备    注") };
}

QString FamilyStore::fieldColumn(int field)
{
    // An index out of range gives an empty string, which statement() then drops as an unknown
    // column.
    return field >= 0 && field < int(std::size(kFieldColumns)) ? QLatin1String(kFieldColumns[field]) : QString();
}

FamilyStore::Statement FamilyStore::statement(const Filter &f)
{
    // (1=1) lets each later condition start with "and".
    Statement s { QStringLiteral("select * from t_JTinfo where (1=1) "), {} };
    for (const auto &[column, text] : f.texts) {
        // Only whitelisted column names are written into the SQL text, and any other entry is
        // skipped; the values always go in as parameters.
        if (!std::any_of(std::begin(kFieldColumns), std::end(kFieldColumns),
                [&](const char *c) { return column == QLatin1String(c); }))
            continue;
        // In SQL the escape character is one backslash; the trimmed text goes through
        // ResidentStore::likeLiteral and is wrapped in %, so it may match anywhere in the column.
        s.sql += QStringLiteral("and %1 like ? escape '\\' ").arg(column);
        s.params << QStringLiteral("%") + ResidentStore::likeLiteral(text.trimmed()) + QStringLiteral("%");
    }
    if (!f.includeDisabled)
        s.sql += QStringLiteral("and F_flag = false ");
    s.sql += flagCondition("F_JSflag", f.military);
    s.sql += flagCondition("F_DBflag", f.subsistence);
    s.sql += flagCondition("F_YFflag", f.specialCare);
    // The item condition needs both a name and a type from 0 to 2; an empty name (全部) adds no
    // condition.
    if (!f.itemName.isEmpty() && f.itemType >= 0 && f.itemType <= 2) {
        s.sql += QStringLiteral("and %1 = ? ").arg(QLatin1String(kItemColumns[f.itemType]));
        s.params << f.itemName;
    }
    // Rows are ordered by family number, then by F_ID among equal numbers.
    s.sql += QStringLiteral("order by f_code, F_ID");
    return s;
}

DbResult<QString> FamilyStore::nextCode()
{
    try {
        return DataModule::NextCode(QStringLiteral("select max(F_code) from t_JTinfo "), 8);
    } catch (const DataError &e) {
        // A DataError from NextCode becomes a fault that carries only a message.
        return DbFault { {}, {}, QStringLiteral("无法生成新的家庭编号：%1").arg(QString::fromStdString(e.what())) };
    }
}

bool FamilyStore::load(qint64 id, Family *out)
{
    QSqlQuery q;
    // Returns false when the query fails or no row has the id; out must not be null.
    if (!Database::exec(q,
            QStringLiteral("select F_ID,F_code,") + columns().join(QLatin1Char(','))
                + QStringLiteral(" from t_JTinfo where F_ID = ?"),
            QVariantList { id })
        || !q.next())
        return false;
    out->id = q.value(0).toLongLong();
    out->code = q.value(1).toString();
    out->values.clear();
    // The snapshot gets F_code plus every column, with F_ID passed separately as its key; values
    // keeps only the columns.
    QVariantMap raw { { QStringLiteral("F_code"), q.value(1) } };
    for (int i = 0; i < columns().size(); ++i) {
        // Columns start at index 2 because F_ID and F_code come first in the select.
        out->values.insert(columns().at(i), q.value(i + 2));
        raw.insert(columns().at(i), q.value(i + 2));
    }
    out->read = RowSnapshot(QLatin1String(kTable), QStringLiteral("F_ID"), out->id, raw);
    return true;
}

FamilyStore::SaveResult FamilyStore::save(const Family &family, bool copyToMembers)
{
    SaveResult r;
    // Lengths are checked on the value as written, so spaces that will be trimmed don't count:
    // with a size of 10, "张三" followed by nine spaces is written as 2 characters and passes.
    for (const QString &c : columns()) {
        const int size = Schema::textSize(QLatin1String(kTable), c);
        if (size > 0 && written(c, family.values.value(c)).toString().size() > size) {
            r.outcome = Outcome::TooLong;
            r.column = c;
            r.message = QStringLiteral("“%1”太长，最多 %2 个字。").arg(caption(c)).arg(size);
            return r;
        }
    }
    const QString book = family.values.value(QStringLiteral("F_HKcode")).toString().trimmed();
    const QString failedText = QStringLiteral("保存失败，请检测数据库连接！");

    Transaction t;
    QSqlQuery q;
    bool ok = t.ok();
    auto fail = [&](QSqlQuery &failed) {
        r.outcome = Outcome::Failed;
        r.message = DbError::message(failed.lastError(), failedText);
        return r;
    };
    if (!ok) {
        r.message = DbError::message(t.fault().error, failedText);
        return r;
    }
    // The snapshot check runs only for an existing family with a valid read, so a new family, or
    // one without a snapshot, is written unchecked; a failed comparison keeps the default Failed
    // outcome.
    if (family.id > 0 && family.read.isValid()) {
        switch (family.read.compare(&r.differences, &r.current)) {
        case RowSnapshot::Check::Unchanged:
            break;
        case RowSnapshot::Check::Changed:
            r.outcome = Outcome::Conflict;
            r.message = QStringLiteral("这条家庭资料在您打开之后已被别处修改。");
            return r;
        case RowSnapshot::Check::Missing:
            r.outcome = Outcome::Missing;
            r.message = RowConflict::missingMessage(QStringLiteral("这条家庭资料"));
            return r;
        case RowSnapshot::Check::Failed:
            r.message = failedText;
            return r;
        }
    }
    // inside the transaction, so a second workstation cannot slip the same number in
    if (!book.isEmpty()) {
        // "F_ID <> ?" excludes the family's own row, and a new family passes 0 here; a blank book
        // number skips the check, so many families may leave it empty.
        if (!Database::exec(q, QStringLiteral("Select F_ID From t_JTinfo Where F_HKcode = ? and F_ID <> ?"),
                QVariantList { book, family.id }))
            return fail(q);
        if (q.next()) {
            r.outcome = Outcome::DuplicateBook;
            r.column = QStringLiteral("F_HKcode");
            r.message = QStringLiteral("户口簿号重复，请重新输入！");
            return r;
        }
    }
    QVariantMap p;
    for (const QString &c : columns())
        p.insert(c.mid(2), written(c, family.values.value(c)));
    QString code = family.code;
    if (family.id > 0) {
        // the number of an existing family never changes
        if (!Database::exec(
                q, QStringLiteral("select F_code from t_JTinfo where F_ID = ?"), QVariantList { family.id }))
            return fail(q);
        // The stored number wins over the caller's; if no row has this id, the caller's code is
        // kept.
        code = q.next() ? q.value(0).toString() : family.code;
        QStringList sets;
        for (const QString &c : columns())
            sets << QStringLiteral("%1 = :%2").arg(c, c.mid(2));
        p.insert(QStringLiteral("ID"), family.id);
        if (!Database::exec(q,
                QStringLiteral("Update t_JTinfo set ") + sets.join(QLatin1Char(','))
                    + QStringLiteral(" Where F_ID = :ID"),
                p))
            return fail(q);
        r.id = family.id;
    } else {
        // A new number is taken only here, after all the checks and inside the transaction.
        try {
            code = DataModule::NextCode(QStringLiteral("select max(F_code) from t_JTinfo "), 8);
        } catch (const DataError &e) {
            r.message = QStringLiteral("无法生成新的家庭编号：%1").arg(QString::fromStdString(e.what()));
            return r;
        }
        QStringList names;
        for (const QString &c : columns())
            names << QLatin1Char(':') + c.mid(2);
        p.insert(QStringLiteral("code"), code);
        if (!Database::exec(q,
                QStringLiteral("Insert into t_JTinfo(F_code,") + columns().join(QLatin1Char(','))
                    + QStringLiteral(") Values(:code,") + names.join(QLatin1Char(',')) + QLatin1Char(')'),
                p))
            return fail(q);
        // The new F_ID comes from the driver's last insert id.
        r.id = q.lastInsertId().toLongLong();
    }
    // a family without a number has no members: copying to "no number" would hit every loose person
    if (copyToMembers && !code.trimmed().isEmpty()) {
        QStringList sets;
        QVariantMap cp;
        // Each member column is set from its family column through written(), so members get the
        // same normalised values; the family's remark F_memo1 goes to the member's F_memo2.
        for (const auto &pair : kCopied) {
            const QString person = QLatin1String(pair[0]);
            const QString own = QLatin1String(pair[1]);
            sets << QStringLiteral("%1 = :%2").arg(person, person.mid(2));
            cp.insert(person.mid(2), written(own, family.values.value(own)));
        }
        // Members are matched on the trimmed number.
        cp.insert(QStringLiteral("code"), code.trimmed());
        if (!Database::exec(q,
                QStringLiteral("Update ZuZav set ") + sets.join(QLatin1Char(','))
                    + QStringLiteral(" where F_JTcode = :code "),
                cp))
            return fail(q);
    }
    // Nothing counts as saved until the commit succeeds; a failed commit leaves the outcome
    // Failed.
    if (const DbStatus committed = t.commit(); !committed) {
        r.message = DbError::message(committed.fault().error, failedText);
        return r;
    }
    r.outcome = Outcome::Saved;
    r.code = code;
    return r;
}

DbResult<int> FamilyStore::memberCount(const QString &code)
{
    // A blank code gives 0 without a query, just as save() and remove() leave members alone when
    // the number is blank.
    if (code.trimmed().isEmpty())
        return 0;
    return DataModule::QueryInteger(
        QStringLiteral("select count(*) from ZuZav where F_JTcode = ?"), QVariantList { code.trimmed() });
}

DbStatus FamilyStore::remove(qint64 id, const QString &code)
{
    const QString failed = QStringLiteral("删除操作失败，请检查数据连接... ");
    Transaction t;
    if (!t.ok())
        return t.fault().withFallback(failed);
    QSqlQuery q;
    QString sql = QStringLiteral("delete from t_JTinfo where F_ID = ?");
    if (!Database::exec(q, sql, QVariantList { id }))
        return DbFault::fromError(sql, q.lastError(), failed);
    // members keep their own building, room and the rest; only what ties
    // them to the family goes, unless another family still has the number
    if (!code.trimmed().isEmpty()) {
        QStringList sets;
        // A column the catalogue lists as Integer is set to 0; any other column, or one the
        // catalogue does not know, gets an empty string.
        for (const char *column : kMemberTies) {
            const ColumnCatalogue::Column *c = ColumnCatalogue::residentColumn(QLatin1String(column));
            sets << QLatin1String(column)
                    + (c && c->kind == Schema::Kind::Integer ? QStringLiteral(" = 0") : QStringLiteral(" = ''"));
        }
        // "not exists" sees t_JTinfo after the delete, so members are cleared only when no other
        // family still uses the number; the code is bound twice, once for each placeholder.
        sql = QStringLiteral("update ZuZav set %1 where F_JTcode = ? and not exists "
                             "(select 1 from t_JTinfo where F_code = ?)")
                  .arg(sets.join(QStringLiteral(", ")));
        if (!Database::exec(q, sql, QVariantList { code.trimmed(), code.trimmed() }))
            return DbFault::fromError(sql, q.lastError(), failed);
    }
    const DbStatus committed = t.commit();
    if (!committed)
        return committed.fault().withFallback(failed);
    return {};
}

QString FamilyStore::deleteQuestion(const QString &headName, int members)
{
    QString text = QStringLiteral("真的要删除户主姓名 \"") + headName + QStringLiteral("\" 的家庭资料吗？");
    // The cleared columns are named only when the family has members, joined with 、.
    if (members > 0) {
        QStringList captions;
        for (const char *column : kMemberTies)
            captions << ColumnCatalogue::residentCaption(QLatin1String(column));
        text += QStringLiteral("\n有 %1 个户口属于这个家庭，删除后他们的%2将被清空。")
                    .arg(members)
                    .arg(captions.join(QStringLiteral("、")));
    }
    return text;
}
