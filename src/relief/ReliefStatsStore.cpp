/*
 * Defines the statistics filter specs for the six relief categories and turns a filled-in Filter
 * into SQL. build() lists seven person filters shared by every category, named with the category
 * number as suffix except for category 0, followed by the category's fixed-name filters. filters()
 * builds all six lists once and hands out references to them. statement() starts from the
 * register's list statement for the category and appends one parameterised like clause for each
 * non-empty text, the category 3 date range and the cancelled condition, then its own ordering.
 */
#include "relief/ReliefStatsStore.h"

#include "relief/ReliefStore.h"

namespace {

using F = ReliefStatsStore::FilterSpec;

// With contains true, statement() matches the text anywhere in the column; with false, only at its
// start. An empty choices key means free text.
F definition(const QString &control, const char *caption, const char *column, bool contains, const char *choices = "")
{
    return F { control, QString::fromUtf8(caption), QString::fromLatin1(column), contains,
        QString::fromLatin1(choices) };
}

QList<F> build(int category)
{
    // n is empty for category 0 and the number otherwise, so category 2's name filter is edtName2
    // and category 0's is edtName.
    const QString n = category == 0 ? QString() : QString::number(category);
    auto c = [&](const char *name) { return QString::fromLatin1(name) + n; };
    // the disabled tab alone matches names by their beginning
    QList<F> f { definition(c("edtName"), "姓名", "F_name", category != 5),
        definition(c("edtSFZcode"), "身份证号", "F_SFZcode", true),
        definition(c("cbbSex"), "性别", "F_sex", false, "sex"),
        definition(c("cbbWHchengdu"), "文化程度", "F_WHchengdu", false, "whchengdu"),
        definition(c("cbbHYmem"), "婚姻状况", "F_HYmem", false, "HYmem"),
        definition(c("edtLDcode"), "楼(幢)号", "F_LDcode", true),
        definition(c("edtHScode"), "户(室)号", "F_HScode", true) };
    auto l = [](const char *name) { return QString::fromLatin1(name); };
    switch (category) {
    case 0:
        f << definition(l("edtDBZcode"), "低保证号", "F_DBZcode", true)
          << definition(l("cbbDBreason"), "低保原因", "F_DBreason", false, "DBreason")
          << definition(l("edtMemo3"), "备注", "F_memo3", true);
        break;
    case 1:
        f << definition(l("edtSYZcode1"), "失业档案号", "F_SYZcode", true)
          << definition(l("cbbJYstatus1"), "就业状况", "F_JYstatus", true, "JYstatus")
          << definition(l("edtQZmem1"), "求职意向", "F_QZmem", true)
          << definition(l("edtMemo4"), "备注", "F_memo4", true);
        break;
    case 2:
        f << definition(l("edtYFZcode2"), "优抚证号", "F_YFZcode", true)
          << definition(l("cbbYFtype2"), "优抚类型", "F_YFtype", false, "YFtype")
          << definition(l("cbbLDnengli2"), "劳动能力", "F_LDnengli", false, "LDnengli")
          << definition(l("cbbSHnengli2"), "生活能力", "F_SHnengli", false, "SHnengli")
          << definition(l("cbbYFJYstatus2"), "就业状况", "F_YFJYstatus", false, "JYstatus")
          << definition(l("cbbGYstatus2"), "供养情况", "F_GYstatus", true, "GYstatus")
          << definition(l("edtMemo5"), "备注", "F_memo5", true);
        break;
    case 3:
        f << definition(l("edtLJaddress"), "劳教场所", "F_LJaddress", true)
          << definition(l("edtXingQI"), "刑期", "F_xingQI", true)
          << definition(l("edtAYreason"), "案由", "F_AYreason", true)
          << definition(l("edtLoldwork"), "原职业", "F_LOLDwork", true)
          << definition(l("edtXaddress"), "现住址", "F_Xaddress", true)
          << definition(l("cbbWAZreason"), "未安置原因", "F_WAZreason", false, "WAZreason")
          << definition(l("edtMemo6"), "备注", "F_memo6", true);
        break;
    case 4:
        f << definition(l("edtWorkTime"), "工作时间", "F_workTime", true)
          << definition(l("edtLTtime"), "离退休时间", "F_LTtime", true)
          << definition(l("cbbJZmem"), "居住情况", "F_JZmem", false, "JZmem")
          << definition(l("edtLTmem"), "离退休单位及职务", "F_LTmem", true)
          << definition(l("cbbPOmem"), "配偶状况", "F_POmem", false, "POmem")
          << definition(l("cbbMTmem"), "目前状况", "F_MTmem", false, "MTmem")
          << definition(l("cbbJJlaiyuan"), "经济来源", "F_JJlaiyuan", false, "JJlaiyuan")
          << definition(l("cbbTSmem"), "特殊人员", "F_TSmem", false, "TSmem")
          << definition(l("edtMemo7"), "备注", "F_memo7", true);
        break;
    default:
        f << definition(l("edtCJZcode"), "残疾证号", "F_CJZcode", true)
          << definition(l("cbbCJstatus"), "残疾状况", "F_CJstatus", true, "CJstatus")
          << definition(l("edtJHempname"), "监护人", "F_JHempname", true)
          << definition(l("cbbCJLDnengli"), "劳动能力", "F_CJLDnengli", true, "LDnengli")
          << definition(l("cbbJNtechang"), "技能特长", "F_JNtechang", true, "JNtechang")
          << definition(l("edtMemo8"), "备注", "F_memo8", true);
        break;
    }
    return f;
}

QString bound(const std::optional<QDate> &d, const char *open)
{
    // An unset bound becomes the given literal, so the date clause always binds four parameters.
    return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QString::fromLatin1(open);
}

} // namespace

const QList<ReliefStatsStore::FilterSpec> &ReliefStatsStore::filters(int category)
{
    // The lists are built once on first use. Out-of-range categories clamp to 0 or 5, so category
    // 7 gets category 5's filters.
    static const QList<QList<FilterSpec>> all { build(0), build(1), build(2), build(3), build(4), build(5) };
    return all.at(qBound(0, category, 5));
}

ResidentStore::Statement ReliefStatsStore::statement(int category, const Filter &filter)
{
    // the same columns as the register's tabs, the flag not among them
    const ResidentStore::Statement base = ReliefStore::listStatement(category, -1, QString(), true);
    ResidentStore::Statement s;
    const QString flag = ReliefStore::category(category).flag;
    // Everything from "order by" on is dropped, and the category's flag column is removed after
    // F_ZXflag. The appended clauses then come before a new order by.
    s.sql = base.sql.left(base.sql.indexOf(QStringLiteral("order by")));
    s.sql.replace(QStringLiteral(",F_ZXflag,%1 from").arg(flag), QStringLiteral(",F_ZXflag from"));
    if (category == 3) {
        // both dates always bounded: a missing date never passes, the empty-date value does
        s.sql += QStringLiteral("and (F_CYdate >= ? and F_CYdate <= ? and F_AZdate >= ? and F_AZdate <= ?) ");
        s.params << bound(filter.releasedFrom, "1900-08-14") << bound(filter.releasedTo, "3000-08-14")
                 << bound(filter.placedFrom, "1900-08-14") << bound(filter.placedTo, "3000-08-14");
    }
    for (const FilterSpec &f : filters(category)) {
        const QString text = filter.texts.value(f.control).trimmed();
        if (text.isEmpty())
            continue;
        // Each non-empty trimmed text adds one like clause with backslash as the escape character,
        // and the text goes through likeLiteral first. The pattern is %text% when contains is set
        // and text% otherwise. For example, "12" in edtLDcode matches 12 anywhere, while 男 in the
        // sex combo matches only at the start.
        s.sql += QStringLiteral("and %1 like ? escape '\\' ").arg(f.column);
        s.params << (f.contains ? QStringLiteral("%") : QString()) + ResidentStore::likeLiteral(text)
                + QStringLiteral("%");
    }
    // Cancelled rows are kept only when the checkbox is ticked.
    if (!filter.includeCancelled)
        s.sql += QStringLiteral("and F_ZXflag = false ");
    s.sql += QStringLiteral("order by f_code, F_ID");
    return s;
}

QString ReliefStatsStore::exportTitle(int category)
{
    static const QStringList titles { QStringLiteral("低保人员查询统计列表"), QStringLiteral("失业人员查询统计列表"),
        QStringLiteral("优抚对象查询统计列表"), QStringLiteral("两劳人员查询统计列表"),
        QStringLiteral("老年人查询统计列表"), QStringLiteral("残疾人查询统计列表") };
    // Out-of-range categories clamp to the first or last title.
    return titles.at(qBound(0, category, 5));
}
