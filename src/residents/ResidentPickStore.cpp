/*
 * Builds the SQL text and bound parameters for the resident picker's grid and for the resident
 * query dialog, with no widgets involved. pickerStatement selects F_ID plus pickerColumns, starts
 * from one base condition (an id list, a relief category's flag, or the address book's two flags),
 * then appends an "and ..." clause for each non-empty filter box. Each clause pushes its
 * parameters at the moment its text is appended, so placeholders and values stay in the same
 * order. When the engine has search aids and plain is false, searchNames adds either a name-pair
 * condition or a separate count statement. queryStatement starts from the resident list's
 * unconditioned statement and appends the query's LIKE clauses, cancelled choice, date ranges and
 * age condition.
 */
#include "residents/ResidentPickStore.h"

#include "data/Database.h"
#include "data/NamePairs.h"
#include "data/ValueCounts.h"

namespace {

// Indexed by category, so the order must match Subsistence..Disabled (0..5); both users index it
// only after checking the category lies in that range.
const char *const kCategoryFlags[] = { "F_DBflag", "F_SYflag", "F_YFflag", "F_LLflag", "F_LNflag", "F_CJflag" };

// Every clause begins with "and", so it can only follow a base condition already in s.sql. The
// typed value goes through ResidentStore::likeLiteral before the wildcards are added. With code
// "12" and contains false the parameter is "12%" (prefix match); with contains true it is "%12%".
void addLike(ResidentStore::Statement &s, const QString &column, const QString &value, bool contains)
{
    s.sql += QStringLiteral("and %1 like ? escape '\\' ").arg(column);
    s.params << (contains ? QStringLiteral("%") : QString()) + ResidentStore::likeLiteral(value) + QStringLiteral("%");
}

// A name of two characters or more: the rows holding its pairs, LIKE still
// decides (data/NamePairs.h). One character, searched alone: counted as
// every resident whose name holds it (data/ValueCounts.h) less those the
// picker leaves out, which its flag's index finds; LIKE finds the rows.
void searchNames(ResidentStore::Statement &s, int category, const QString &name, bool alone)
{
    QVariantList rowParams;
    // A non-empty result means the name was long enough for pairs; its parameters follow the LIKE
    // parameter already pushed, matching the order of the two clauses.
    const QString rows = NamePairs::containsCondition(name, QStringLiteral("F_ID"), rowParams);
    if (!rows.isEmpty()) {
        s.sql += QStringLiteral("and ") + rows + QLatin1Char(' ');
        s.params << rowParams;
        // With pairs no count statement is built; the LIKE clause added before this call still
        // filters the rows.
        return;
    }
    // True for AddressBook (6) and for any value outside 0..5, which then use F_TXflag instead of
    // a kCategoryFlags entry.
    const bool book = category < ResidentPickStore::Subsistence || category > ResidentPickStore::Disabled;
    // The same pattern addLike built for F_name, so the counts below match exactly the rows LIKE
    // keeps.
    const QString pattern = QStringLiteral("%") + ResidentStore::likeLiteral(name) + QStringLiteral("%");
    // the address book's picker keeps only residents not cancelled, as the counts can
    const std::optional<ValueCounts::Count> all = alone
        ? ValueCounts::quickCount(QStringLiteral("F_Name"), name, pattern, !book)
        : std::nullopt;
    // No total when another filter box is filled (alone false) or quickCount gives nothing;
    // s.countSql is then left untouched.
    if (!all)
        return;
    // a flag is left out unless it equals false: NULL, below and above it, each a seek
    const QString flag = book ? QStringLiteral("F_TXflag") : QLatin1String(kCategoryFlags[category]);
    QStringList outside;
    // Three subqueries count the matching names whose flag is NULL, below false or above false,
    // i.e. every row the base condition (flag = false) drops. For category 0 the first reads
    // "(select count(*) from ZuZav where F_DBflag is null and F_Name like ? escape '\')"; the
    // address book adds "and F_ZXflag = false" to each.
    for (const char *range : { "is null", "< false", "> false" })
        outside << QStringLiteral("(select count(*) from ZuZav where %1 %2%3 and F_Name like ? escape '\\')")
                       .arg(flag, QLatin1String(range),
                           book ? QStringLiteral(" and F_ZXflag = false") : QString());
    // Result shape: "select (ALL) - (A) - (B) - (C)". all->sql comes first, so its parameters come
    // first, then one pattern per subquery, which is why pattern is appended three times.
    s.countSql = QStringLiteral("select (%1) - %2").arg(all->sql, outside.join(QStringLiteral(" - ")));
    s.countParams = all->params;
    s.countParams << pattern << pattern << pattern;
}

// The last day is whole: a stored value with a time on it still counts.
void addRange(ResidentStore::Statement &s, const QString &column, const ResidentPickStore::DateRange &range)
{
    // With the range off, nothing is added even if its bounds are set.
    if (!range.on)
        return;
    if (range.from) {
        s.sql += QStringLiteral("and %1 >= ? ").arg(column);
        s.params << range.from->toString(Qt::ISODate);
    }
    if (range.to) {
        s.sql += QStringLiteral("and %1 < ? ").arg(column);
        // The upper bound is moved one day on and made exclusive: a to of day D gives "< D+1", so
        // a value stored on D with any time of day still matches.
        s.params << range.to->addDays(1).toString(Qt::ISODate);
    }
}

} // namespace

// Built once on first call and shared; the order is the grid's column order and the order
// pickerStatement selects them in, after F_ID.
const QList<QPair<QString, QString>> &ResidentPickStore::pickerColumns()
{
    static const QList<QPair<QString, QString>> columns {
        { QStringLiteral("F_code"), QStringLiteral("编号") },
        { QStringLiteral("F_name"), QStringLiteral("姓名") },
        { QStringLiteral("F_ZYname"), QStringLiteral("曾用名") },
        { QStringLiteral("F_HKtype"), QStringLiteral("户口类别") },
        { QStringLiteral("F_LDcode"), QStringLiteral("楼(幢)号") },
        { QStringLiteral("F_HScode"), QStringLiteral("户(室)号") },
        { QStringLiteral("F_HZname"), QStringLiteral("户主姓名") },
        { QStringLiteral("F_HZguanxi"), QStringLiteral("与户主关系") },
        { QStringLiteral("F_SFZcode"), QStringLiteral("身份证号") },
        { QStringLiteral("F_QFwork"), QStringLiteral("签发机关") },
        { QStringLiteral("F_QFdate"), QStringLiteral("签发日期") },
        { QStringLiteral("F_CSdate"), QStringLiteral("出生日期") },
        { QStringLiteral("F_CSaddress"), QStringLiteral("出生地址") },
        { QStringLiteral("F_Sex"), QStringLiteral("性别") },
        { QStringLiteral("F_SG"), QStringLiteral("身高") },
        { QStringLiteral("F_XX"), QStringLiteral("血型") },
        { QStringLiteral("F_JKmem"), QStringLiteral("健康状况") },
        { QStringLiteral("F_HJaddress"), QStringLiteral("户籍所在地") },
        { QStringLiteral("F_minZu"), QStringLiteral("民族") },
        { QStringLiteral("F_JGaddress"), QStringLiteral("籍贯") },
        { QStringLiteral("F_ZZaddress"), QStringLiteral("住址") },
        { QStringLiteral("F_QTaddress"), QStringLiteral("其他住址") },
        { QStringLiteral("F_WHchengdu"), QStringLiteral("文化程度") },
        { QStringLiteral("F_HYmem"), QStringLiteral("婚姻状况") },
        { QStringLiteral("F_BYmem"), QStringLiteral("兵役状况") },
        { QStringLiteral("F_ZJxinyang"), QStringLiteral("宗教信仰") },
        { QStringLiteral("F_ZZmianmao"), QStringLiteral("政治面貌") },
        { QStringLiteral("F_work"), QStringLiteral("职业") },
        { QStringLiteral("F_workAddress"), QStringLiteral("服务处所") },
        { QStringLiteral("F_memo1"), QStringLiteral("备注") },
        { QStringLiteral("F_QRdate"), QStringLiteral("迁入日期") },
        { QStringLiteral("F_OLDaddress"), QStringLiteral("原住址") },
        { QStringLiteral("F_QRtype"), QStringLiteral("迁入类别") },
        { QStringLiteral("F_QRreason"), QStringLiteral("迁入原因") },
        { QStringLiteral("F_QCdate"), QStringLiteral("迁出日期") },
        { QStringLiteral("F_NewAddress"), QStringLiteral("迁出到") },
        { QStringLiteral("F_QCtype"), QStringLiteral("迁出类别") },
        { QStringLiteral("F_QCreason"), QStringLiteral("迁出原因") },
        { QStringLiteral("F_QRflag"), QStringLiteral("迁入") },
        { QStringLiteral("F_QCflag"), QStringLiteral("迁出") },
        { QStringLiteral("F_WGflag"), QStringLiteral("亡故") },
        { QStringLiteral("F_ZXflag"), QStringLiteral("注销") },
        { QStringLiteral("F_DBflag"), QStringLiteral("低保") },
        { QStringLiteral("F_JSflag"), QStringLiteral("军属") },
        { QStringLiteral("F_SWdate"), QStringLiteral("亡故日期") },
        { QStringLiteral("F_SWreason"), QStringLiteral("亡故情况") },
        { QStringLiteral("F_ZXdate"), QStringLiteral("注销日期") },
        { QStringLiteral("F_ZXreason"), QStringLiteral("注销原因") },
    };
    return columns;
}

ResidentStore::Statement ResidentPickStore::pickerStatement(int category, const PickerFilter &filter, bool plain)
{
    // F_ID comes first so the picker can read the row's id from the grid.
    QStringList fields { QStringLiteral("F_ID") };
    for (const auto &c : pickerColumns())
        fields << c.first;
    ResidentStore::Statement s;
    s.sql = QStringLiteral("select %1 from ZuZav where ").arg(fields.join(QLatin1Char(',')));
    // An id list replaces the category condition, so those residents show whether or not they are
    // in the category. One "?" per id: three ids give "F_ID in (?,?,?)".
    if (!filter.ids.isEmpty()) {
        s.sql += QStringLiteral("(F_ID in (%1)) ").arg(QStringList(filter.ids.size(), QStringLiteral("?")).join(','));
        for (qint64 id : filter.ids)
            s.params << id;
    } else if (category >= Subsistence && category <= Disabled)
        s.sql += QStringLiteral("(%1 = false) ").arg(QLatin1String(kCategoryFlags[category]));
    else
        s.sql += QStringLiteral("(F_TXflag = false and F_ZXflag = false) ");
    // The number is matched from its start; every box is trimmed, and one holding only spaces adds
    // no clause.
    if (!filter.code.trimmed().isEmpty())
        addLike(s, QStringLiteral("F_code"), filter.code.trimmed(), false);
    if (!filter.name.trimmed().isEmpty()) {
        addLike(s, QStringLiteral("F_name"), filter.name.trimmed(), true);
        // The LIKE clause is always added; the search aids are skipped for plain statements, for
        // id lists and on engines without them.
        if (!plain && filter.ids.isEmpty() && Database::engineTraits().hasSearchAids()) {
            // The tree's household type counts as a filter too, so a name with a chosen type is
            // never "alone".
            const bool alone = filter.code.trimmed().isEmpty() && filter.origin.trimmed().isEmpty()
                && filter.address.trimmed().isEmpty() && filter.householdType.trimmed().isEmpty();
            searchNames(s, category, filter.name.trimmed(), alone);
        }
    }
    if (!filter.origin.trimmed().isEmpty())
        addLike(s, QStringLiteral("F_JGaddress"), filter.origin.trimmed(), true);
    if (!filter.address.trimmed().isEmpty())
        addLike(s, QStringLiteral("F_ZZaddress"), filter.address.trimmed(), true);
    if (!filter.householdType.trimmed().isEmpty()) {
        s.sql += QStringLiteral("and F_HKtype = ? ");
        s.params << filter.householdType.trimmed();
    }
    // F_ID breaks ties between equal numbers, so the row order is stable between searches.
    s.sql += QStringLiteral("order by F_code, F_ID");
    return s;
}

// Each entry gives caption, column, whether the value may appear anywhere (false: it must begin
// the column), a code type for lists, and for the last seven the family flag that moves them after
// the cancelled clause.
const QList<ResidentPickStore::QueryField> &ResidentPickStore::queryFields()
{
    static const QList<QueryField> fields {
        { QStringLiteral("类    别："), QStringLiteral("F_HKtype"), false, QStringLiteral("hktype") },
        { QStringLiteral("楼(幢)号："), QStringLiteral("F_LDcode"), true, {} },
        { QStringLiteral("户(室)号："), QStringLiteral("F_HScode"), true, {} },
        { QStringLiteral("编    号："), QStringLiteral("F_code"), true, {} },
        { QStringLiteral("姓    名："), QStringLiteral("F_name"), false, {} },
        { QStringLiteral("曾 用 名："), QStringLiteral("F_ZYname"), true, {} },
        { QStringLiteral("户主姓名："), QStringLiteral("F_HZname"), true, {} },
        { QStringLiteral("与户主关系"), QStringLiteral("F_HZguanxi"), false, QStringLiteral("hzguanxi") },
        { QStringLiteral("身份证号："), QStringLiteral("F_SFZcode"), true, {} },
        { QStringLiteral("签发机关："), QStringLiteral("F_QFwork"), true, {} },
        { QStringLiteral("出 生 地："), QStringLiteral("F_CSaddress"), true, {} },
        { QStringLiteral("性    别："), QStringLiteral("F_sex"), false, QStringLiteral("sex") },
        { QStringLiteral("身    高："), QStringLiteral("F_SG"), true, {} },
        { QStringLiteral("血    型："), QStringLiteral("F_XX"), true, QStringLiteral("xx") },
        { QStringLiteral("健康状况："), QStringLiteral("F_JKmem"), false, QStringLiteral("jkmem") },
        { QStringLiteral("户籍所在地"), QStringLiteral("F_HJaddress"), true, {} },
        // matched anywhere, as the resident list's 民族 entry does
        { QStringLiteral("民    族："), QStringLiteral("F_minZu"), true, QStringLiteral("minzu") },
        { QStringLiteral("籍    贯："), QStringLiteral("F_JGaddress"), true, {} },
        { QStringLiteral("现 住 址："), QStringLiteral("F_ZZaddress"), true, {} },
        { QStringLiteral("其他住址："), QStringLiteral("F_QTaddress"), true, {} },
        { QStringLiteral("文化程度："), QStringLiteral("F_WHchengdu"), false, QStringLiteral("whchengdu") },
        { QStringLiteral("婚姻状况："), QStringLiteral("F_HYmem"), false, QStringLiteral("hymem") },
        { QStringLiteral("兵役状况："), QStringLiteral("F_BYmem"), false, QStringLiteral("bymem") },
        { QStringLiteral("宗教信仰："), QStringLiteral("F_ZJxinyang"), false, QStringLiteral("zjxinyang") },
        { QStringLiteral("政治面貌："), QStringLiteral("F_ZZmianmao"), false, QStringLiteral("zzmianmao") },
        { QStringLiteral("职    业："), QStringLiteral("F_work"), false, QStringLiteral("work") },
        { QStringLiteral("服务处所："), QStringLiteral("F_workAddress"), true, {} },
        { QStringLiteral("户口性质："), QStringLiteral("F_HKxingzhi"), true, QStringLiteral("hkxingzhi") },
        { QStringLiteral("备    注："), QStringLiteral("F_memo1"), true, {} },
        { QStringLiteral("家庭编号："), QStringLiteral("F_JTcode"), true, {}, true },
        { QStringLiteral("户口簿号："), QStringLiteral("F_HKcode"), true, {}, true },
        { QStringLiteral("联系电话："), QStringLiteral("F_JTphone"), true, {}, true },
        { QStringLiteral("户籍状况："), QStringLiteral("F_HJstatus"), true, QStringLiteral("hjstatus"), true },
        { QStringLiteral("经济状况："), QStringLiteral("F_JJstatus"), true, QStringLiteral("jjstatus"), true },
        { QStringLiteral("住所类型："), QStringLiteral("F_ZStype"), true, QStringLiteral("zstype"), true },
        { QStringLiteral("家庭地址："), QStringLiteral("F_JTaddress"), true, {}, true },
    };
    return fields;
}

QString ResidentPickStore::baseStatement()
{
    // the resident list's own columns, without any of its conditions
    ResidentStore::Filter all;
    // Cancelled residents are included so the cancelled choice is left wholly to queryStatement;
    // only the SQL text is kept.
    all.includeCancelled = true;
    return ResidentStore::listStatement(all).sql;
}

ResidentStore::Statement ResidentPickStore::queryStatement(const Query &query, const QDate &today)
{
    // Parameters start empty and are filled only by the clauses appended below.
    ResidentStore::Statement s { baseStatement(), {} };
    // Values are trimmed and empty ones skipped; the family group runs in a second pass, so the
    // clause order is plain fields, cancelled choice, family fields, dates, age.
    auto addFields = [&](bool family) {
        for (const QueryField &f : queryFields()) {
            const QString v = query.values.value(f.column).trimmed();
            if (f.family == family && !v.isEmpty())
                addLike(s, f.column, v, f.contains);
        }
    };
    addFields(false);
    // Cancelled::All adds no clause.
    if (query.cancelled == Cancelled::NotCancelled)
        s.sql += QStringLiteral("and F_ZXflag = false ");
    else if (query.cancelled == Cancelled::OnlyCancelled)
        s.sql += QStringLiteral("and F_ZXflag = true ");
    addFields(true);
    addRange(s, QStringLiteral("F_editDate"), query.registered);
    addRange(s, QStringLiteral("F_CSdate"), query.born);
    // ageCondition appends its own parameters to s.params and returns its clause; age is measured
    // against the given today.
    if (query.age)
        s.sql += ResidentStore::ageCondition(*query.age, today, s.params);
    // No "order by" is appended, so the caller decides the ordering.
    return s;
}
