/*
 * Describes the six relief categories of the ZuZav register and builds the SQL that reads and
 * writes them. The category table is built once, on the first call to categories(). Every other
 * method looks a category up through category(), which clamps the index. A category's flag column
 * marks its members. Its filters list drives the list statement and the choice items by index.
 * Loading returns the category columns together with a RowSnapshot. save() converts and checks the
 * values, compares that snapshot inside a transaction, and then runs the named-parameter update
 * from updateStatement(), which also sets the flag.
 */
#include "relief/ReliefStore.h"

#include "codes/CodeStore.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Used where the table name is passed as a value (RowSnapshot::read, Schema::textSize). The SQL
// strings below spell ZuZav out themselves.
const QString kTable = QStringLiteral("ZuZav");

using K = ReliefColumn::Kind;

// Column names, control names and code types are taken as Latin-1, while titles and labels, which
// are Chinese, are taken as UTF-8. The three code fields default to empty for columns that are not
// of kind Code.
ReliefColumn col(const char *column, const char *title, K kind, const char *control, const char *label,
    const char *codeType = "", const char *pickerTitle = "", const char *pickerButton = "")
{
    return ReliefColumn { QString::fromLatin1(column), QString::fromUtf8(title), kind, QString::fromLatin1(control),
        QString::fromUtf8(label), QString::fromLatin1(codeType), QString::fromUtf8(pickerTitle),
        QString::fromLatin1(pickerButton) };
}

// Here contains true means a "%value%" match, and false means the value must start the column. A
// choices value of "sex" gives the fixed pair; any other non-empty text is a t_code type that
// choiceItems() queries.
ResidentStore::FieldEntry field(const char *caption, const char *column, bool contains, const char *choices = "")
{
    return ResidentStore::FieldEntry { QString::fromUtf8(caption), QString::fromLatin1(column), contains,
        QString::fromLatin1(choices) };
}

// The seven person filters come first in every category, so indices 0 to 6 mean the same field in
// every tab. Only the building and room captions change: categories 3 to 5 pass true and get the
// bracketed forms.
QList<ResidentStore::FieldEntry> commonFilters(bool bracketed)
{
    return { field("姓名", "F_name", false), field("身份证号", "F_SFZcode", true), field("性别", "F_sex", false, "sex"),
        field("文化程度", "F_WHchengdu", false, "whchengdu"), field("婚姻状况", "F_HYmem", false, "hymem"),
        field(bracketed ? "楼(幢)号" : "楼幢号", "F_LDcode", true),
        field(bracketed ? "户(室)号" : "户室号", "F_HScode", true) };
}

QList<ReliefCategory> buildCategories()
{
    // Six default entries are created up front so the lambda can fill them by index through c[i].
    QList<ReliefCategory> c(6);
    // Fills every field that is derived from the tag or the captions. The columns and the
    // category-specific filters are set per category afterwards.
    auto base = [&](int i, const char *tag, const char *tab, const char *what, const char *ending, const char *group,
                    const char *first) {
        ReliefCategory &r = c[i];
        r.tag = QString::fromLatin1(tag);
        r.tabCaption = QString::fromUtf8(tab);
        // For example, tag "DB" gives the flag column F_DBflag, which listStatement, remove and
        // updateStatement all use.
        r.flag = QStringLiteral("F_%1flag").arg(r.tag);
        // Category 0 has no numeric suffix; category 2, for example, gets "TfrmJZduxiangEdit2".
        r.editorName = i == 0 ? QStringLiteral("TfrmJZduxiangEdit") : QStringLiteral("TfrmJZduxiangEdit%1").arg(i);
        r.exportTitle = QStringLiteral("%1档案资料").arg(QString::fromUtf8(what));
        // The layout key and the report template are 1-based: category 0 gives "jzduxianggl1" and
        // "frJZduXiangGL1".
        r.layoutKey = QStringLiteral("jzduxianggl%1").arg(i + 1);
        r.reportTemplate = QStringLiteral("frJZduXiangGL%1").arg(i + 1);
        r.deleteEnding = QStringLiteral("”的%1记录吗？").arg(QString::fromUtf8(ending));
        r.groupTitle = QString::fromUtf8(group);
        r.newCaption = QStringLiteral("救助对象 - %1档案 - 新增").arg(QString::fromUtf8(what));
        r.editCaption = QStringLiteral("救助对象 - %1档案 - 修改").arg(QString::fromUtf8(what));
        r.firstControl = QString::fromLatin1(first);
        r.filters = commonFilters(i >= 3);
    };
    base(0, "DB", "低保人员", "低保人员", "低保", "低保信息", "edtDBZcode");
    base(1, "SY", "失业人员", "失业人员", "失业", "失业信息", "dtpSYdate");
    base(2, "YF", "优抚对象", "优抚对象", "优抚", "优抚信息", "edtYFZcode");
    base(3, "LL", "两劳人员", "两劳人员", "两劳", "两劳信息", "dtpCYdate");
    base(4, "LN", "老 年 人", "老年人", "老年人", "老年人信息", "edtWorkTime");
    base(5, "CJ", "残 疾 人", "残疾人", "残疾人", "残疾人信息", "edtCJZcode");

    c[0].columns = { col("F_DBZcode", "低保证号", K::Text, "edtDBZcode", "低保证号："),
        col("F_DBreason", "低保原因", K::Code, "cbbDBreason", "低保原因：", "dbreason", "低保原因资料", "sbDBreason"),
        col("F_BZprice", "保障金额", K::Money, "ceBZprice", "保障金额："),
        col("F_DBfromDate", "起始日期", K::Date, "dtpDBfromDate", "开始日期："),
        col("F_DBtoDate", "结束日期", K::Date, "dtpDBtoDate", "结束日期："),
        col("F_memo3", "备注", K::Memo, "Memo3", "备    注：") };
    // These are appended after the seven common filters, so in category 0 the certificate number
    // is field 7, the reason is field 8 and the memo is field 9.
    c[0].filters << field("低保证号", "F_DBZcode", true) << field("低保原因", "F_DBreason", false, "dbreason")
                 << field("备注", "F_memo3", true);

    c[1].columns = { col("F_SYdate", "失业日期", K::Date, "dtpSYdate", "失业日期："),
        col("F_SYZcode", "失业档案号", K::Text, "edtSYZcode", "失业档案号"),
        col("F_OLDwork", "原职业", K::Text, "edtOLDwork", "原 职 业："),
        col("F_OLDunit", "原工作单位", K::Text, "edtOLDunit", "原工作单位"),
        col("F_JYstatus", "就业状况", K::Code, "cbbJYstatus", "就业状况：", "jystatus", "就业状况", "sbJYstatus"),
        col("F_XSflag", "享受失业保障金", K::Flag, "cbXSflag", "享受失业保障金"),
        col("F_XStoDate", "结束日期", K::Date, "dtpXStoDate", "结束日期："),
        col("F_YBLflag", "已办理最低保障", K::Flag, "cbYBLflag", "已办理最低保障"),
        col("F_QZmem", "求职意向", K::Text, "edtQZmem", "求职意向："),
        col("F_YQprice", "要求月收入", K::Money, "ceYQprice", "要求月收入"),
        col("F_memo4", "备注", K::Memo, "Memo4", "备    注：") };
    c[1].filters << field("失业档案号", "F_SYZcode", true) << field("原职业", "F_OLDwork", true)
                 << field("原工作单位", "F_OLDunit", true) << field("就业状况", "F_JYstatus", true, "jystatus")
                 << field("求职意向", "F_QZmem", true) << field("备注", "F_memo4", true);

    c[2].columns = { col("F_YFZcode", "优抚证号", K::Text, "edtYFZcode", "优抚证号："),
        col("F_YFtype", "优抚类型", K::Code, "cbbYFtype", "优抚类型：", "yftype", "优抚类型资料", "sbYFtype"),
        col("F_LDnengli", "劳动能力", K::Code, "cbbLDnengli", "劳动能力：", "ldnengli", "劳动能力资料", "sbLDnengli"),
        col("F_SHnengli", "生活能力", K::Code, "cbbSHnengli", "生活能力：", "shnengli", "生活能力", "sbSHnengli"),
        col("F_YFJYstatus", "就业状况", K::Code, "cbbYFJYstatus", "就业状况：", "jystatus", "就业状况资料",
            "sbJYstatus"),
        col("F_YFprice", "月生活费", K::Money, "ceYFprice", "月生活费："),
        col("F_GYstatus", "供养情况", K::Code, "cbbGYstatus", "供养情况：", "gystatus", "供养情况", "sbGYstatus"),
        col("F_memo5", "备注", K::Memo, "Memo5", "备    注：") };
    c[2].filters << field("优抚证号", "F_YFZcode", true) << field("优抚类型", "F_YFtype", false, "yftype")
                 << field("劳动能力", "F_LDnengli", false, "ldnengli")
                 << field("生活能力", "F_SHnengli", false, "shnengli")
                 << field("就业状况", "F_YFJYstatus", false, "jystatus")
                 << field("供养情况", "F_GYstatus", true, "gystatus") << field("备注", "F_memo5", true);

    c[3].columns = { col("F_CYdate", "出狱日期", K::Date, "dtpCYdate", "出狱日期："),
        col("F_LJaddress", "劳改(教)场所", K::Text, "edtLJaddress", "劳改(教) 场   所"),
        col("F_xingQI", "刑期", K::Text, "edtXingQI", "刑    期："),
        col("F_AYreason", "案由", K::Text, "edtAYreason", "案    由："),
        col("F_LFflag", "累犯", K::Flag, "cbLFflag", "累犯(&L)"),
        col("F_LOLDwork", "原职业", K::Text, "edtLOLDwork", "原 职 业："),
        col("F_Xaddress", "现住址", K::Text, "edtXaddress", "现 住 址："),
        col("F_AZdate", "安置日期", K::Date, "dtpAZdate", "安置日期："),
        col("F_WAZreason", "未安置原因", K::Text, "edtWAZreason", "未 安 置 原    因"),
        col("F_memo6", "备注", K::Memo, "Memo6", "备    注：") };
    c[3].filters << field("劳改(教)场所", "F_LJaddress", true) << field("刑期", "F_xingQI", true)
                 << field("案由", "F_AYreason", true) << field("原职业", "F_LOLDwork", true)
                 << field("现住址", "F_Xaddress", true) << field("未安置原因", "F_WAZreason", true)
                 << field("备注", "F_memo6", true);

    c[4].columns = { col("F_workTime", "工作时间", K::Text, "edtWorkTime", "工作时间："),
        col("F_LTtime", "离退休时间", K::Text, "edtLTtime", "离退休时间"),
        col("F_LTprice", "退休金", K::Money, "ceLTprice", "退 休 金："),
        col("F_JZmem", "居住情况", K::Code, "cbbJZmem", "居住情况：", "jzmem", "居住情况", "sbJZmem"),
        col("F_LTmem", "离退休单位及职务", K::Text, "edtLTmem", "离 (退) 休 单位及职务"),
        col("F_POmem", "配偶状况", K::Code, "cbbPOmem", "配偶状况：", "pomem", "配偶状况", "sbPOmem"),
        col("F_MTmem", "目前状况", K::Code, "cbbMTmem", "目前状况：", "mtmem", "目前状况", "sbMTmem"),
        col("F_JJlaiyuan", "经济来源", K::Code, "cbbJJlaiyuan", "经济来源：", "jjlaiyuan", "经济来源", "sbJJlaiyuan"),
        col("F_TSmem", "特殊人员", K::Code, "cbbTSmem", "特殊人员：", "tsmem", "特殊人员", "sbTSmem"),
        col("F_memo7", "备注", K::Memo, "Memo7", "备    注：") };
    c[4].filters << field("工作时间", "F_workTime", true) << field("离退休时间", "F_LTtime", true)
                 << field("居住情况", "F_JZmem", true, "jzmem") << field("离退休单位及职务", "F_LTmem", true)
                 << field("配偶状况", "F_POmem", true, "pomem") << field("目前状况", "F_MTmem", true, "mtmem")
                 << field("经济来源", "F_JJlaiyuan", true, "jjlaiyuan") << field("特殊人员", "F_TSmem", true, "tsmem")
                 << field("备注", "F_memo7", true);

    c[5].columns = { col("F_CJZcode", "残疾证号", K::Text, "edtCJZcode", "残疾证号："),
        col("f_CJstatus", "残疾状况", K::Code, "cbbCJstatus", "残疾状况：", "cjstatus", "残疾状况", "sbCJstatus"),
        col("F_JHempName", "监护人", K::Text, "edtJHempname", "监 护 人："),
        col("F_CJLDnengLI", "劳动能力", K::Code, "cbbCJLDnengli", "劳动能力：", "ldnengli", "劳动能力", "sbLDnengli"),
        col("F_JNtechang", "技能特长", K::Text, "edtJNtechang", "技能特长："),
        col("F_memo8", "备注", K::Memo, "Memo8", "备    注：") };
    c[5].filters << field("残疾证号", "F_CJZcode", true) << field("残疾状况", "F_CJstatus", true, "cjstatus")
                 << field("监护人", "F_JHempname", true) << field("劳动能力", "F_CJLDnengli", true, "ldnengli")
                 << field("技能特长", "F_JNtechang", true) << field("备注", "F_memo8", true);
    return c;
}

// The order follows personColumns(). listStatement puts these columns right after F_ID, and
// loadPerson reads them back by position.
QStringList personColumnNames()
{
    QStringList names;
    for (const auto &p : ReliefStore::personColumns())
        names << p.first;
    return names;
}

QStringList categoryColumnNames(int category)
{
    QStringList names;
    for (const ReliefColumn &c : ReliefStore::category(category).columns)
        names << c.column;
    return names;
}

} // namespace

const QList<ReliefCategory> &ReliefStore::categories()
{
    static const QList<ReliefCategory> c = buildCategories();
    return c;
}

const ReliefCategory &ReliefStore::category(int index)
{
    return categories().at(qBound(0, index, count() - 1));
}

const QList<QPair<QString, QString>> &ReliefStore::personColumns()
{
    static const QList<QPair<QString, QString>> columns { { QStringLiteral("F_name"), QStringLiteral("姓名") },
        { QStringLiteral("F_SFZcode"), QStringLiteral("身份证号") },
        { QStringLiteral("F_sex"), QStringLiteral("性别") }, { QStringLiteral("F_CSdate"), QStringLiteral("出生日期") },
        { QStringLiteral("F_WHchengdu"), QStringLiteral("文化程度") },
        { QStringLiteral("F_HYmem"), QStringLiteral("婚姻状况") },
        { QStringLiteral("F_LDcode"), QStringLiteral("楼(幢)号") },
        { QStringLiteral("F_HScode"), QStringLiteral("户(室)号") },
        { QStringLiteral("F_Znum"), QStringLiteral("家庭人数") },
        { QStringLiteral("F_JJstatus"), QStringLiteral("经济状况") },
        { QStringLiteral("F_ZStype"), QStringLiteral("住所类型") },
        { QStringLiteral("F_SRprice"), QStringLiteral("月收入") },
        { QStringLiteral("F_JTphone"), QStringLiteral("家庭电话") },
        { QStringLiteral("F_JTaddress"), QStringLiteral("家住地址") } };
    return columns;
}

ResidentStore::Statement ReliefStore::listStatement(
    int category, int field, const QString &value, bool includeCancelled)
{
    const ReliefCategory &c = ReliefStore::category(category);
    ResidentStore::Statement s;
    // The columns are F_ID, the person columns, F_ZXflag, the category columns and the flag, in
    // that order. The where clause keeps only rows whose flag is true.
    s.sql = QStringLiteral("select F_ID,%1,%2,F_ZXflag,%3 from ZuZav where (%3=true) ")
                .arg(personColumnNames().join(QLatin1Char(',')), categoryColumnNames(category).join(QLatin1Char(',')),
                    c.flag);
    // A field index outside the category's filters adds no condition, so every member is listed.
    if (field >= 0 && field < c.filters.size()) {
        const ResidentStore::FieldEntry &f = c.filters.at(field);
        // an empty value still asks for a value in the column
        s.sql += QStringLiteral("and %1 like ? escape '\\' ").arg(f.column);
        // The value is trimmed and made literal by likeLiteral, with backslash as the escape
        // character. For example, " 张 " on the prefix field F_name gives "张%", while on F_SFZcode,
        // a contains field, it gives "%张%".
        s.params << (f.contains ? QStringLiteral("%") : QString()) + ResidentStore::likeLiteral(value.trimmed())
                + QStringLiteral("%");
    }
    // Rows whose F_ZXflag is true are kept only when the caller asks for the cancelled ones.
    if (!includeCancelled)
        s.sql += QStringLiteral("and F_ZXflag = false ");
    s.sql += QStringLiteral("order by f_code, F_ID");
    return s;
}

DbResult<QStringList> ReliefStore::choiceItems(int category, int field)
{
    const ReliefCategory &c = ReliefStore::category(category);
    // Returns a default-constructed result both for an index outside the filters and for a
    // text-box field.
    if (field < 0 || field >= c.filters.size())
        return {};
    const QString &choices = c.filters.at(field).choices;
    if (choices.isEmpty())
        return {};
    if (choices == QLatin1String("sex"))
        return QStringList { QStringLiteral("男"), QStringLiteral("女") };
    // The code type is the single bound parameter of CodeStore's item query.
    const DbResult<QStringList> names = DataModule::QueryColumn(CodeStore::itemsSql(), QVariantList { choices });
    if (!names)
        return names.fault().withFallback(QStringLiteral("打开操作失败，请检查数据连接... "));
    // On success the code names follow a single empty item.
    return QStringList { QString() } + names.value();
}

DbStatus ReliefStore::remove(int category, qint64 id)
{
    // Only the category flag is cleared. Other categories' flags, the person columns and the
    // category values are left untouched.
    return DataModule::ExecSql(
        QStringLiteral("update ZuZav set %1 = false where F_ID = ?").arg(ReliefStore::category(category).flag),
        QVariantList { id });
}

bool ReliefStore::loadPerson(qint64 id, QVariantMap *person)
{
    const QStringList names = personColumnNames();
    QSqlQuery q;
    // Returns false both when the query fails and when no row has this F_ID. In either case the
    // map is left as it was.
    if (!Database::exec(q, QStringLiteral("select %1 from ZuZav where F_ID = ?").arg(names.join(QLatin1Char(','))),
            QVariantList { id })
        || !q.next())
        return false;
    person->clear();
    // Fills the map by position, which relies on the select list having the same order as
    // personColumnNames().
    for (int i = 0; i < names.size(); ++i)
        person->insert(names.at(i), q.value(i));
    return true;
}

bool ReliefStore::load(int category, qint64 id, ReliefEntry *out)
{
    // The snapshot also covers the flag, so a concurrent removal from the category counts as a
    // change when the resident is saved.
    QStringList snapshotColumns = categoryColumnNames(category);
    snapshotColumns << ReliefStore::category(category).flag;
    bool failed = false;
    const RowSnapshot read = RowSnapshot::read(kTable, QStringLiteral("F_ID"), id, snapshotColumns, &failed);
    // Nothing is written to out unless both the snapshot and the person columns are read.
    if (!read.isValid() || !loadPerson(id, &out->person))
        return false;
    out->id = id;
    out->read = read;
    out->values.clear();
    // The values are taken from the snapshot itself, so values and read always describe the same
    // read of the row.
    for (const ReliefColumn &c : ReliefStore::category(category).columns)
        out->values.insert(c.column, read.value(c.column));
    return true;
}

QList<qint64> ReliefStore::findResidents(const QString &name, const QString &building, const QString &room)
{
    QList<qint64> ids;
    QSqlQuery q;
    // This is an exact match on the trimmed texts. A failed query returns an empty list, which
    // looks the same as finding no resident.
    if (!Database::exec(q,
            QStringLiteral("select F_ID from ZuZav where f_name = ? and f_LDcode = ? and f_HScode = ? order by F_ID"),
            QVariantList { name.trimmed(), building.trimmed(), room.trimmed() }))
        return ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

QString ReliefStore::updateStatement(int category)
{
    const ReliefCategory &c = ReliefStore::category(category);
    QStringList sets;
    for (const ReliefColumn &col : c.columns)
        sets << QStringLiteral("%1 = :%2").arg(col.column, col.column.mid(2));
    return QStringLiteral("Update ZuZav Set %1, %2 = true Where F_ID = :iID").arg(sets.join(QLatin1Char(',')), c.flag);
}

ReliefStore::Outcome ReliefStore::save(
    int category, const ReliefEntry &e, const QString &name, const QString &building, const QString &room)
{
    Outcome o;
    const ReliefCategory &c = ReliefStore::category(category);
    QVariantMap p;
    // Each value is converted by its kind before anything touches the database. The first
    // over-long text stops the save with no transaction begun.
    for (const ReliefColumn &col : c.columns) {
        QVariant v = e.values.value(col.column);
        switch (col.kind) {
        case ReliefColumn::Flag:
            v = v.toBool();
            break;
        case ReliefColumn::Money:
            v = v.toDouble();
            break;
        case ReliefColumn::Date:
            // An empty date is written as 1900-08-14. Otherwise the date text is passed on as it
            // is.
            v = v.toString().isEmpty() ? QStringLiteral("1900-08-14") : v.toString();
            break;
        default: {
            const QString text = v.toString().trimmed();
            // The size comes from Schema. A size of zero or less is taken as no limit, so only a
            // positive size can reject the text.
            const int size = Schema::textSize(kTable, col.column);
            if (size > 0 && text.size() > size) {
                o.result = Result::TooLong;
                o.column = col.column;
                o.message = QStringLiteral("“%1”太长，最多 %2 个字。").arg(col.title).arg(size);
                return o;
            }
            v = text;
        }
        }
        p.insert(col.column.mid(2), v);
    }

    o.id = e.id;
    // An entry without a resident (id below 1) is refused before the transaction begins.
    if (o.id < 1) {
        o.result = Result::NoResident;
        o.message = notFoundMessage(name.trimmed(), building.trimmed(), room.trimmed());
        return o;
    }
    p.insert(QStringLiteral("iID"), o.id);

    Transaction t;
    bool ok = t.ok();
    // the snapshot speaks only for the resident it was read from
    if (ok && e.read.isValid() && e.read.key().toLongLong() == o.id) {
        // compare fills differences and current, so a Changed outcome carries both for the
        // caller's conflict dialog. In that case it returns before the update runs.
        switch (e.read.compare(&o.differences, &o.current)) {
        case RowSnapshot::Check::Unchanged:
            break;
        case RowSnapshot::Check::Changed:
            o.result = Result::Changed;
            o.message = QStringLiteral("这条%1记录在您打开之后已被别处修改。").arg(c.tabCaption);
            return o;
        case RowSnapshot::Check::Missing:
            o.result = Result::NoResident;
            o.message = notFoundMessage(name.trimmed(), building.trimmed(), room.trimmed());
            return o;
        case RowSnapshot::Check::Failed:
            // A snapshot check that could not be run stops the write and is reported as a failure
            // below, not as a conflict.
            ok = false;
            break;
        }
    }
    QSqlQuery q;
    // The update runs only when the transaction began and the snapshot check neither failed nor
    // returned.
    ok = ok && Database::exec(q, updateStatement(category), p);
    // a refused BEGIN or COMMIT is told as what it was (a lock, a full disk)
    QSqlError failure = t.ok() ? q.lastError() : t.fault().error;
    // deleted since he was chosen: nothing to write on
    if (ok && q.numRowsAffected() == 0) {
        o.result = Result::NoResident;
        o.message = notFoundMessage(name.trimmed(), building.trimmed(), room.trimmed());
        return o;
    }
    if (ok) {
        const DbStatus committed = t.commit();
        ok = committed.ok();
        // A failed commit replaces the error to be reported, so the message describes the commit
        // rather than the update.
        failure = ok ? failure : committed.fault().error;
    }
    if (!ok) {
        o.result = Result::Failed;
        // The failure is worded by DbError::message, with this text as its fallback.
        o.message = DbError::message(failure, QStringLiteral("保存失败，请检测数据库连接！"));
        return o;
    }
    o.result = Result::Saved;
    return o;
}

QString ReliefStore::caption(int category, const QString &column)
{
    // The column is matched regardless of case. The category flag is captioned with the tab's
    // name, and any other name is returned unchanged.
    for (const ReliefColumn &c : ReliefStore::category(category).columns)
        if (c.column.compare(column, Qt::CaseInsensitive) == 0)
            return c.title;
    if (column.compare(ReliefStore::category(category).flag, Qt::CaseInsensitive) == 0)
        return ReliefStore::category(category).tabCaption;
    return column;
}

QString ReliefStore::notFoundMessage(const QString &name, const QString &building, const QString &room)
{
    return QStringLiteral("当前户名为“%1”、楼(幢)号为“%2”、户(室)号为“%3”的居民记录不存在，请检查后再录入！")
        .arg(name, building, room);
}

QString ReliefStore::manyFoundMessage(const QString &name, const QString &building, const QString &room, int count)
{
    // The count is filled in by a second arg() call because the first call takes only the three
    // strings.
    return QStringLiteral("户名为“%1”、楼(幢)号为“%2”、户(室)号为“%3”的居民共有 %4 位，请在列表中选定其中一位！")
        .arg(name, building, room)
        .arg(count);
}

QString ReliefStore::otherResidentQuestion(
    int category, const QString &name, const QString &building, const QString &room)
{
    return QStringLiteral("户名、楼(幢)号、户(室)号已改为另一位居民（户名“%1”、楼(幢)号“%2”、户(室)号“%3”），"
                          "真的要把这份%4资料存到这位居民名下吗？")
        .arg(name, building, room, ReliefStore::category(category).tabCaption);
}

QString ReliefStore::deleteQuestion(int category, const QString &name)
{
    // The ending holds the closing quote, so for category 0 the question reads
    // "真的要删除当前户名为“<name>”的低保记录吗？".
    return QStringLiteral("真的要删除当前户名为“") + name + ReliefStore::category(category).deleteEnding;
}

QString ReliefStore::countText(int rows)
{
    return QStringLiteral("记录数：%1").arg(rows);
}
