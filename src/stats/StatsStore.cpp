/*
 * Defines every statistics list and turns a list's definition plus the filter panel's values into
 * one parameterised SQL statement. The small helpers build filter specs and grid columns.
 * buildLists() fills one ListDefinition per List value in enum order, and lists() keeps that table
 * for the life of the program. statement() starts from a definition's baseSql and appends a date
 * range, radio conditions, LIKE tests and the family list's stopped test, then a fixed ordering.
 * The remaining functions read the stored statistics from cfg_stat or format labels.
 */
#include "stats/StatsStore.h"

#include "codes/CodeStore.h"
#include "data/DataModule.h"

#include <QSqlQuery>

namespace {

using F = StatsStore::FilterSpec;
using L = StatsStore::List;

// Builds a line-edit filter on one column. With contains true the typed text may appear anywhere
// (pattern "%text%"); with false it must begin the value ("text%").
F edit(const char *name, const char *label, const char *column, bool contains = true)
{
    return { QString::fromLatin1(name), QString::fromUtf8(label), F::Edit, {}, { QString::fromLatin1(column) },
        contains };
}

// Unlike edit(), it defaults to a prefix match and to CodeCombo. type is the t_code F_type the
// combo is filled from; sex() passes an empty type because SexCombo has fixed items.
F combo(const char *name, const char *label, const char *type, const char *column, bool contains = false,
    F::Kind kind = F::CodeCombo)
{
    return { QString::fromLatin1(name), QString::fromUtf8(label), kind, QString::fromLatin1(type),
        { QString::fromLatin1(column) }, contains };
}

// The label can be overridden; the moved-in list passes "类    别：" and keeps the same control name
// and column.
F hkType(const char *label = "户口类别：")
{
    return combo("cbbHKtype", label, "hktype", "F_HKtype");
}
// Prefix match: typing "王" binds "王%", so only names starting with it match.
F name()
{
    return edit("edtName", "姓    名：", "F_name", false);
}
F sex()
{
    // Prefix match with fixed items, so picking 男 binds "男%".
    return combo("cbbSex", "性    别：", "", "F_sex", false, F::SexCombo);
}
F minzu()
{
    // Contains match, so a typed fragment matches anywhere in F_minZu.
    return combo("cbbMinzu", "民    族：", "minzu", "F_minZu", true);
}
F building()
{
    return edit("edtLDcode", "楼(幢)号：", "F_LDcode");
}
F room()
{
    return edit("edtHScode", "户(室)号：", "F_HScode");
}

// Sets only fieldName and caption on each GridColumn; all other members keep their defaults. The
// grid order follows the initializer order.
QList<GridColumn> columns(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    QList<GridColumn> out;
    for (const auto &[field, caption] : fields) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        out << c;
    }
    return out;
}

// The identity columns the deceased, moved and cancelled lists share.
QList<GridColumn> personColumns()
{
    // 19 columns; each dated list adds its own columns before and/or after these.
    return columns({ { "F_Code", "编号" }, { "F_Name", "姓名" }, { "F_ZYname", "曾用名" }, { "F_HKtype", "户口类别" },
        { "F_LDcode", "楼(幢)号" }, { "F_HScode", "户(室)号" }, { "F_HZguanxi", "与户主关系" },
        { "F_HZname", "户主姓名" }, { "F_SFZcode", "身份证号" }, { "F_QFwork", "签发机关" }, { "F_QFdate", "签发日期" },
        { "F_CSdate", "出生日期" }, { "F_HJaddress", "户籍所在地" }, { "F_sex", "性别" }, { "F_SG", "身高" },
        { "F_XX", "血型" }, { "F_JKmem", "健康状况" }, { "F_MinZu", "民族" }, { "F_memo1", "备注" } });
}

// The community list's full grid. The newborn list reuses the first 19 entries (F_Code through
// F_MinZu), so reordering or inserting here also changes that list.
QList<GridColumn> communityColumns()
{
    return columns({ { "F_Code", "编号" }, { "F_Name", "姓名" }, { "F_ZYname", "曾用名" }, { "F_HKtype", "户口类别" },
        { "F_LDcode", "楼(幢)号" }, { "F_HScode", "户(室)号" }, { "F_HZname", "户主姓名" },
        { "F_HZguanxi", "与户主关系" }, { "F_SFZcode", "身份证号" }, { "F_QFwork", "签发机关" },
        { "F_QFdate", "签发日期" }, { "F_CSdate", "出生日期" }, { "F_CSaddress", "出生地址" }, { "F_sex", "性别" },
        { "F_SG", "身高" }, { "F_XX", "血型" }, { "F_JKmem", "健康状况" }, { "F_HJaddress", "户籍所在地" },
        { "F_MinZu", "民族" }, { "F_JGaddress", "籍贯" }, { "F_ZZaddress", "住址" }, { "F_QTaddress", "其他住址" },
        { "F_WHchengdu", "文化程度" }, { "F_HYmem", "婚姻状况" }, { "F_BYmem", "兵役状况" },
        { "F_ZJxinyang", "宗教信仰" }, { "F_ZZmianmao", "政治面貌" }, { "F_work", "职业" },
        { "F_workAddress", "服务处所" }, { "F_memo1", "备注" }, { "F_QRdate", "迁入日期" },
        { "F_OLDaddress", "原住址" }, { "F_QRtype", "迁入类别" }, { "F_QRreason", "迁入原因" },
        { "F_QCdate", "迁出日期" }, { "F_NewAddress", "迁出到" }, { "F_QCtype", "迁出类别" },
        { "F_QCreason", "迁出原因" }, { "F_QRflag", "迁入" }, { "F_QCflag", "迁出" }, { "F_WGflag", "亡故" },
        { "F_ZXflag", "注销" }, { "F_DBflag", "低保" }, { "F_JSflag", "军属" }, { "F_SWdate", "亡故日期" },
        { "F_SWreason", "亡故情况" }, { "F_ZXdate", "注销日期" }, { "F_ZXreason", "注销原因" } });
}

// The person columns of the dated lists; the education, marriage, service,
// religion, politics and work columns are not shown by them, so not selected.
const QString kDatedPerson = QStringLiteral(
    "select F_ID,F_mainID,F_Code,F_Name,F_HKtype,F_LDcode,F_HScode,F_ZYname,F_HZname,F_HZguanxi,F_SFZcode,"
    "F_QFwork,F_QFdate,F_CSdate,%1F_sex,F_SG,F_XX,F_JKmem,F_HJaddress,F_MinZu,F_JGaddress,F_ZZaddress,"
    "F_QTaddress,F_memo1");

// Fills kDatedPerson's %1 with "F_CSaddress," or nothing, then appends extra (which must begin
// with a comma, since the select ends at F_memo1) and the where condition. For example, extra
// ",F_ZXdate,F_ZXreason,F_ZXflag" with "(F_ZXflag = true)" gives
// "...,F_memo1,F_ZXdate,F_ZXreason,F_ZXflag from ZuZav where (F_ZXflag = true)". The condition
// must be a complete predicate because statement() appends " and ..." to it.
QString datedSelect(const QString &extra, const QString &condition, bool birthPlace = false)
{
    return kDatedPerson.arg(birthPlace ? QStringLiteral("F_CSaddress,") : QString()) + extra
        + QStringLiteral(" from ZuZav where ") + condition;
}

// Appends the lists in the same order as the List enum, because definition() looks a list up by
// the enum's integer value.
QList<StatsStore::ListDefinition> buildLists()
{
    QList<StatsStore::ListDefinition> out;

    StatsStore::ListDefinition sq;
    sq.list = L::Community;
    sq.objectName = QStringLiteral("TfrmSQdetailTJ");
    sq.caption = QStringLiteral("社区人口统计列表");
    sq.exportTitle = QStringLiteral("社区人口查询统计列表");
    sq.gridKey = QStringLiteral("sqdetailtj");
    sq.templateName = QStringLiteral("frSQdetailTJ");
    // The where clause ends in "(1=1)" so every filter statement() adds can start with " and".
    sq.baseSql = QStringLiteral(
        "select F_ID,F_mainID,F_Code,F_Name,F_HKtype,F_LDcode,F_HScode,F_ZYname,F_HZname,F_HZguanxi,F_SFZcode,"
        "F_QFwork,F_QFdate,F_CSdate,F_CSaddress,F_sex,F_SG,F_XX,F_JKmem,F_HJaddress,F_MinZu,F_JGaddress,"
        "F_ZZaddress,F_QTaddress,F_WHchengdu,F_HYmem,F_BYmem,F_ZJxinyang,F_ZZmianmao,F_work,F_workAddress,"
        "F_memo1,F_QRflag,F_QCflag,F_QRdate,F_OLDaddress,F_QRtype,F_QRreason,F_QCdate,F_NewAddress,F_QCtype,"
        "F_QCreason,F_WGflag,F_ZXflag,F_SWdate,F_SWreason,F_ZXdate,F_ZXreason,F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,"
        "F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3,F_HKcode,F_JSflag,F_HJstatus,F_JTphone,F_Znum,F_Nnum,F_Fnum,"
        "F_SRprice,F_JJstatus,F_ZStype,F_memo2,F_DBflag,F_SYflag,F_YFflag,F_LLflag,F_LNflag,F_CJflag,"
        "F_editDate,F_HKxingzhi from ZuZav where (1=1)");
    // statement() binds one value per column of each non-blank filter, in this order, so the
    // parameter order follows this list.
    sq.filters = { hkType(), building(), room(), edit("edtcode", "编    号：", "F_code"), name(), sex(),
        edit("edtSG", "身    高：", "F_SG"), combo("cbbXX", "血    型：", "xx", "F_XX", true),
        combo("cbbJKmem", "健康状况：", "jkmem", "F_JKmem"), edit("edtHJaddress", "户籍地址：", "F_HJaddress"), minzu(),
        combo("cbbWHchengdu", "文化程度：", "whchengdu", "F_WHchengdu"),
        combo("cbbHYmem", "婚姻状况：", "hymem", "F_HYmem", false, F::PickCombo),
        combo("cbbBYmem", "兵役状况：", "bymem", "F_BYmem"),
        combo("cbbHKxingzhi", "户口性质：", "hkxingzhi", "F_HKxingzhi"),
        combo("cbbZZmianmao", "政治面貌：", "zzmianmao", "F_ZZmianmao", false, F::PickCombo),
        combo("cbbWork", "职    业：", "work", "F_work"), edit("edtMemo1", "备    注：", "F_Memo1") };
    // Default index 1 adds " and F_ZXflag = false", so until the user picks 全部 or 已注销 the list
    // shows only people not cancelled.
    sq.radios = { { QStringLiteral("RadioGroup1"),
        { QStringLiteral("全    部"), QStringLiteral("未注销"), QStringLiteral("已注销") }, 1,
        QStringLiteral("F_ZXflag") } };
    // Rows with F_ZXflag set are drawn red, which only shows once the radio is moved off 未注销.
    sq.redCancelled = true;
    // Birth dates blank like the other dates: the empty date is no birthday.
    sq.blankDates = { QStringLiteral("F_QFdate"), QStringLiteral("F_CSdate"), QStringLiteral("F_QRdate"),
        QStringLiteral("F_QCdate"), QStringLiteral("F_SWdate"), QStringLiteral("F_ZXdate") };
    sq.columns = communityColumns();
    out << sq;

    StatsStore::ListDefinition xz;
    xz.list = L::NewBorn;
    xz.objectName = QStringLiteral("TfrmXZdetailTJ");
    xz.caption = QStringLiteral("新增人口统计列表");
    xz.exportTitle = QStringLiteral("新增人口查询统计列表");
    xz.gridKey = QStringLiteral("xzdetailtj");
    xz.templateName = QStringLiteral("frXZdetailTJ");
    // The base condition excludes cancelled people; the note shown in the panel says so.
    xz.baseSql = datedSelect(QStringLiteral(",F_HKxingzhi"), QStringLiteral("(F_ZXflag = false)"), true);
    // Here the date range bounds birth dates, so without 历史 the list shows the people born in the
    // current year.
    xz.dateColumn = QStringLiteral("F_CSdate");
    xz.dateLabel = QStringLiteral("出生日期：自");
    xz.note = QStringLiteral("以下统计没有包含已注销的人口");
    xz.filters = { edit("edtCSaddress", "出 生 地：", "F_CSaddress"), hkType(), name(), sex(), minzu(), building(),
        room(), combo("cbbHKxingzhi", "户口性质：", "hkxingzhi", "F_HKxingzhi", true) };
    xz.blankDates = { QStringLiteral("F_QFdate"), QStringLiteral("F_CSdate") };
    // First 19 community columns, ending at 民族, plus 备注.
    xz.columns = communityColumns().mid(0, 19) + columns({ { "F_memo1", "备注" } });
    out << xz;

    StatsStore::ListDefinition sw;
    sw.list = L::Deceased;
    sw.objectName = QStringLiteral("TfrmSWdetailTJ");
    sw.caption = QStringLiteral("死亡人口统计列表");
    sw.exportTitle = QStringLiteral("死亡人口查询统计列表");
    sw.gridKey = QStringLiteral("swdetailtj");
    sw.templateName = QStringLiteral("frSWdetailTJ");
    // Deceased people (F_WGflag set), whether or not they were also cancelled; the cancellation
    // columns are selected so the grid can show them.
    sw.baseSql = datedSelect(
        QStringLiteral(",F_SWdate,F_SWreason,F_ZXdate,F_ZXreason,F_ZXflag"), QStringLiteral("(F_WGflag = true)"));
    sw.dateColumn = QStringLiteral("F_SWdate");
    sw.dateLabel = QStringLiteral("亡故日期：自");
    sw.filters
        = { edit("edtSWreason", "死亡原因：", "F_SWreason"), hkType(), name(), sex(), minzu(), building(), room() };
    sw.redCancelled = true;
    sw.blankDates = { QStringLiteral("F_QFdate"), QStringLiteral("F_CSdate"), QStringLiteral("F_SWdate"),
        QStringLiteral("F_ZXdate") };
    sw.columns = columns({ { "F_SWdate", "死亡日期" }, { "F_SWreason", "死亡原因" } }) + personColumns()
        + columns({ { "F_ZXdate", "注销日期" }, { "F_ZXreason", "注销原因" }, { "F_ZXflag", "是否注销" } });
    out << sw;

    StatsStore::ListDefinition qr;
    qr.list = L::MovedIn;
    qr.objectName = QStringLiteral("TfrmQRdetailTJ");
    qr.caption = QStringLiteral("迁入人口统计列表");
    qr.exportTitle = QStringLiteral("迁入人口查询统计列表");
    qr.gridKey = QStringLiteral("qrdetailtj");
    qr.templateName = QStringLiteral("frQRdetailTJ");
    // Moved-in people who are not cancelled; there is no cancellation radio, so cancelled ones
    // cannot be shown.
    qr.baseSql = datedSelect(QStringLiteral(",F_QRflag,F_QRdate,F_OLDaddress,F_QRtype,F_QRreason"),
        QStringLiteral("(F_QRflag = true)and(F_ZXflag = false)"));
    qr.dateColumn = QStringLiteral("F_QRdate");
    qr.dateLabel = QStringLiteral("迁入日期：自");
    qr.note = QStringLiteral("以下统计没有包含已注销的人口");
    qr.filters
        = { edit("edtQRreason", "迁入原因：", "F_QRreason"), combo("cbbQRtype", "迁入类别：", "qrtype", "F_QRtype"),
              hkType("类    别："), name(), sex(), minzu(), building() };
    qr.blankDates = { QStringLiteral("F_QFdate"), QStringLiteral("F_CSdate"), QStringLiteral("F_QRdate") };
    qr.columns = columns({ { "F_QRdate", "迁入日期" }, { "F_QRtype", "迁入类别" }, { "F_OLDaddress", "原地址" },
                     { "F_QRreason", "迁入原因" } })
        + personColumns();
    out << qr;

    StatsStore::ListDefinition qc;
    qc.list = L::MovedOut;
    qc.objectName = QStringLiteral("TfrmQCdetailTJ");
    qc.caption = QStringLiteral("迁出人口统计列表");
    qc.exportTitle = QStringLiteral("迁出人口查询统计列表");
    qc.gridKey = QStringLiteral("qcdetailtj");
    qc.templateName = QStringLiteral("frQCdetailTJ");
    // Moved-out people, cancelled or not; cancelled rows are drawn red.
    qc.baseSql = datedSelect(
        QStringLiteral(",F_QCflag,F_QCdate,F_NEWaddress,F_QCtype,F_QCreason,F_ZXdate,F_ZXreason,F_ZXflag"),
        QStringLiteral("(F_QCflag = true)"));
    qc.dateColumn = QStringLiteral("F_QCdate");
    qc.dateLabel = QStringLiteral("迁出日期：自");
    qc.filters = { edit("edtQCreason", "迁出原因：", "F_QCreason"),
        combo("cbbQCtype", "迁出类别：", "qctype", "F_QCtype"), hkType(), name(), sex(), minzu(), building() };
    qc.redCancelled = true;
    qc.blankDates = { QStringLiteral("F_QFdate"), QStringLiteral("F_CSdate"), QStringLiteral("F_QCdate"),
        QStringLiteral("F_ZXdate") };
    qc.columns = columns({ { "F_QCdate", "迁出日期" }, { "F_QCtype", "迁出类别" }, { "F_Newaddress", "迁出到" },
                     { "F_QCreason", "迁出原因" } })
        + personColumns()
        + columns({ { "F_ZXflag", "是否注销" }, { "F_ZXdate", "注销日期" }, { "F_ZXreason", "注销原因" } });
    out << qc;

    StatsStore::ListDefinition zx;
    zx.list = L::Cancelled;
    zx.objectName = QStringLiteral("TfrmZXdetailTJ");
    zx.caption = QStringLiteral("注销人口统计列表");
    zx.exportTitle = QStringLiteral("注销人口查询统计列表");
    zx.gridKey = QStringLiteral("zxdetailtj");
    zx.templateName = QStringLiteral("frZXdetailTJ");
    // Only cancelled people; the date range bounds F_ZXdate, which is stored as plain text.
    zx.baseSql = datedSelect(QStringLiteral(",F_ZXdate,F_ZXreason,F_ZXflag"), QStringLiteral("(F_ZXflag = true)"));
    zx.dateColumn = QStringLiteral("F_ZXdate");
    zx.dateLabel = QStringLiteral("注销日期：自");
    zx.filters
        = { edit("edtZXreason", "注销原因：", "F_ZXreason"), hkType(), name(), sex(), minzu(), building(), room() };
    zx.blankDates = { QStringLiteral("F_QFdate"), QStringLiteral("F_CSdate"), QStringLiteral("F_ZXdate") };
    zx.columns = columns({ { "F_ZXdate", "注销日期" }, { "F_ZXreason", "注销原因" } }) + personColumns();
    out << zx;

    StatsStore::ListDefinition jt;
    jt.list = L::Families;
    jt.objectName = QStringLiteral("TfrmJTdetailTJ");
    jt.caption = QStringLiteral("家庭信息统计列表");
    jt.exportTitle = QStringLiteral("家庭信息查询统计列表");
    jt.gridKey = QStringLiteral("jtdetailtj");
    jt.templateName = QStringLiteral("frJTdetailTJ");
    // Selects every family column; the grid shows only those listed below.
    jt.baseSql = QStringLiteral("select * from t_JTinfo where (1=1)");
    // All three radios default to index 0, so by default no flag is tested; 1 and 2 test the flag
    // false or true.
    jt.radios
        = { { QStringLiteral("rgJS"), { QStringLiteral("所  有"), QStringLiteral("非军属"), QStringLiteral("军  属") },
                0, QStringLiteral("F_JSflag") },
              { QStringLiteral("rgDB"),
                  { QStringLiteral("所    有"), QStringLiteral("非低保户"), QStringLiteral("低 保 户") }, 0,
                  QStringLiteral("F_DBflag") },
              { QStringLiteral("rgYF"),
                  { QStringLiteral("所    有"), QStringLiteral("非优抚户"), QStringLiteral("优抚对象") }, 0,
                  QStringLiteral("F_YFflag") } };
    // Radio conditions come before the text filters in the SQL. Radios bind no values, so this
    // changes only the statement text, not the parameter order.
    jt.radiosFirst = true;
    F hj = combo("cbbHJstatus", "户籍状况：", "hjstatus", "F_HJstatus");
    F jj = combo("cbbJJstatus", "经济状况：", "jjstatus", "F_JJstatus");
    F zs = combo("cbbZStype", "住所类型：", "zstype", "F_ZStype");
    // These three combos are refilled each time they receive the focus, not only when the panel is
    // built.
    hj.fillOnFocus = jj.fillOnFocus = zs.fillOnFocus = true;
    jt.filters = { building(), room(), edit("edtHKcode", "户口簿号：", "F_HKcode"),
        edit("edtHZname", "户主姓名：", "F_HZname"), hj, edit("edtJTaddress", "家庭住址：", "F_JTaddress"), jj, zs };
    // Unless 包含已停用 is checked, statement() adds "F_flag = false".
    jt.hasStoppedFilter = true;
    jt.columns = columns(
        { { "F_code", "家庭编号" }, { "F_LDcode", "楼(幢)号" }, { "F_HScode", "户(室)号" }, { "F_HZname", "户主姓名" },
            { "F_HKcode", "户口簿号" }, { "F_JTaddress", "家庭地址" }, { "F_JTphone", "联系电话" },
            { "F_Znum", "总人数" }, { "F_Nnum", "男人数" }, { "F_Fnum", "女人数" }, { "F_SRprice", "月均收入" },
            { "F_JJstatus", "经济状况" }, { "F_HJstatus", "户籍状况" }, { "F_ZStype", "住所类型" },
            { "F_JSflag", "军属否" }, { "F_DBflag", "低保户" }, { "F_YFflag", "优抚对象" }, { "F_memo1", "备注" } });
    out << jt;

    StatsStore::ListDefinition txl;
    txl.list = L::AddressBook;
    txl.objectName = QStringLiteral("TfrmTXLdetailTJ");
    txl.caption = QStringLiteral("居民通讯录查询统计");
    txl.exportTitle = QStringLiteral("居民通讯录查询统计列表");
    txl.gridKey = QStringLiteral("txldetailtj");
    txl.templateName = QStringLiteral("frTXLdetailTJ");
    // Only people with F_TXflag set appear in the address book.
    txl.baseSql = QStringLiteral("select F_ID,F_name,F_LDcode,F_HScode,F_ZZaddress,F_TXhandphone,F_TXphone,"
                                 "F_TXworkPhone,F_TXqq,F_TXfax,F_TXhomepage,F_TXemail,F_memo9,F_ZXflag "
                                 "from ZuZav where (F_TXflag=true)");
    F txType = hkType();
    txType.fillOnFocus = true;
    F phone = edit("edtLXphone", "电    话：", "F_TXhandphone");
    // One phone filter tests three columns joined by or. Typing "138" binds "%138%" three times,
    // once per column.
    phone.columns << QStringLiteral("F_TXphone") << QStringLiteral("F_TXworkPhone");
    txl.filters = { edit("edtName", "姓    名：", "F_Name"), building(), txType, room(),
        edit("edtZZaddress", "现 住 址：", "F_ZZaddress"), phone, edit("edtQQ", "QQ：", "F_TXqq"),
        edit("edtHomePage", "主    页：", "F_TXhomepage"), edit("edtMemo9", "备    注：", "F_Memo9") };
    txl.columns = columns({ { "F_name", "姓名" }, { "F_LDcode", "楼(幢)号" }, { "F_HScode", "户(室)号" },
        { "F_ZZaddress", "现住址" }, { "F_TXhandphone", "手机" }, { "F_TXphone", "住宅电话" },
        { "F_TXworkPhone", "办公电话" }, { "F_TXqq", "QQ" }, { "F_TXfax", "传真" }, { "F_TXhomepage", "主页" },
        { "F_TXemail", "电子邮件" }, { "F_memo9", "备注" } });
    out << txl;

    return out;
}

// Any index other than 1 or 2, including 0 and out-of-range values, adds nothing.
QString radioFragment(const StatsStore::RadioSpec &radio, int index)
{
    if (index == 1)
        return QStringLiteral(" and %1 = false").arg(radio.column);
    if (index == 2)
        return QStringLiteral(" and %1 = true").arg(radio.column);
    return {};
}

} // namespace

const QList<StatsStore::ListDefinition> &StatsStore::lists()
{
    // Built on the first call; C++ guarantees that a function-local static is initialised once,
    // even with concurrent first calls.
    static const QList<ListDefinition> all = buildLists();
    return all;
}

const StatsStore::ListDefinition &StatsStore::definition(List list)
{
    // Relies on buildLists() appending exactly one definition per enum value, in enum order.
    return lists().at(static_cast<int>(list));
}

// Prefixes each backslash, % and _ with a backslash so LIKE treats them literally. For example,
// "5%_a" becomes "5\%\_a". reserve() is only a size hint; the result can be longer than the input.
QString StatsStore::likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

StatsStore::Statement StatsStore::statement(const ListDefinition &definition, const Filter &filter, const QDate &today)
{
    Statement st;
    st.sql = definition.baseSql;

    // Dates are kept as "yyyy-MM-dd" text (the cancellation date as plain
    // text), so the range compares text; the upper bound is the next day so
    // that a stored time of day on the last day still counts.
    if (!definition.dateColumn.isEmpty()) {
        std::optional<QDate> from = filter.from;
        std::optional<QDate> to = filter.to;
        // Without 历史 the pickers are ignored and the range is January 1 to December 31 of today's
        // year, so the bound actually passed is January 1 of the next year.
        if (!filter.history) {
            from = QDate(today.year(), 1, 1);
            to = QDate(today.year(), 12, 31);
        }
        // With 历史 on, a missing from or to leaves that side of the range open, and with neither
        // set no date test is added.
        if (from) {
            st.sql += QStringLiteral(" and %1 >= ?").arg(definition.dateColumn);
            st.params << from->toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (to) {
            st.sql += QStringLiteral(" and %1 < ?").arg(definition.dateColumn);
            // Strict less-than against the following day, so a value of "yyyy-MM-dd hh:mm" on the
            // last day still compares below the bound.
            st.params << to->addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        }
    }

    // A radio the Filter does not mention uses its defaultIndex, so an empty Filter still gets the
    // community list's 未注销 condition.
    auto addRadios = [&] {
        for (const RadioSpec &r : definition.radios)
            st.sql += radioFragment(r, filter.radios.value(r.objectName, r.defaultIndex));
    };
    if (definition.radiosFirst)
        addRadios();
    for (const FilterSpec &f : definition.filters) {
        // Trimmed before use: text made only of spaces is skipped, and leading or trailing spaces
        // never reach the pattern.
        const QString text = filter.texts.value(f.objectName).trimmed();
        if (text.isEmpty())
            continue;
        // Always ends with %, so even a non-contains filter is a prefix match. For example, "王"
        // gives "%王%" for a contains filter and "王%" otherwise.
        const QString pattern = (f.contains ? QStringLiteral("%") : QString()) + likeLiteral(text) + QLatin1Char('%');
        QStringList tests;
        for (const QString &column : f.columns) {
            // The C++ "\\" becomes a single backslash in the SQL, matching the escape character
            // likeLiteral() uses.
            tests << QStringLiteral("%1 like ? escape '\\'").arg(column);
            st.params << pattern;
        }
        // Column tests are wrapped in parentheses so the or-joined columns of a multi-column
        // filter stay under the preceding and.
        st.sql += QStringLiteral(" and (%1)").arg(tests.join(QStringLiteral(" or ")));
    }
    if (!definition.radiosFirst)
        addRadios();
    if (definition.hasStoppedFilter && !filter.includeStopped)
        st.sql += QStringLiteral(" and F_flag = false");
    // Always appended last, so no baseSql may carry its own order by; F_ID breaks ties between
    // equal codes.
    st.sql += QStringLiteral(" order by F_code, F_ID");
    return st;
}

// Code combos use the same item statement as the code tables.
QString StatsStore::codeItemsSql()
{
    return CodeStore::itemsSql();
}

// For example, 12 rows gives "记录数/12".
QString StatsStore::countText(int rows)
{
    return QStringLiteral("记录数/%1").arg(rows);
}

// The day is always 1, so the month start for any date in a given month is the same date.
QDate StatsStore::monthStart(const QDate &today)
{
    return QDate(today.year(), today.month(), 1);
}

// If the statement fails to open, its fault is returned and no names are read. Otherwise the names
// come from the first column in F_ID order.
DbResult<QStringList> StatsStore::statisticNames()
{
    QSqlQuery q;
    if (const DbStatus opened = DataModule::OpenSql(QStringLiteral("select F_name from cfg_stat order by F_ID"), q);
        !opened)
        return opened.fault();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

DbResult<QString> StatsStore::statisticSql(const QString &name)
{
    // The name is bound as a parameter, not spliced into the SQL.
    return DataModule::QueryText(
        QStringLiteral("select F_SQLtext from cfg_stat where F_name = ?"), QVariantList { name });
}

QString StatsStore::chartTitle(const QString &name)
{
    // For example, name "A" gives "A/户口数分析图".
    return name + QStringLiteral("/户口数分析图");
}

QString StatsStore::totalText(int rows)
{
    // Differs from countText() in its label and separator: 12 rows gives "记录总数：12".
    return QStringLiteral("记录总数：%1").arg(rows);
}
