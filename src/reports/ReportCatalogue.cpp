/*
 * Builds once the fixed list of delivered report templates: each entry's name, display title, the
 * place it is opened from, and for lists the SQL that fills it. Column lists and the six
 * relief-category queries are put together from shared string pieces. build puts the entries in
 * order, and entries keeps the result in a function-local static, so later calls share one list.
 * find looks a name up ignoring case. The remaining functions give SQL for data sets, some with a
 * :F_mainID placeholder; bindCommon binds the SysInfo rows as frxSysInfo.
 */
#include "reports/ReportCatalogue.h"

#include "reports/Report.h"
#include "reports/ReportDataSet.h"

namespace ReportCatalogue {

namespace {

// These are the person columns shared by personList. The extra columns come right after them, so
// an extra list must begin with a comma.
const QString kPersonColumns = QStringLiteral(
    "F_ID,F_mainID,F_Code,F_Name,F_HKtype,F_LDcode,F_HScode, F_ZYname,F_HZname,F_HZguanxi,F_SFZcode,F_QFwork,"
    "F_QFdate,F_CSdate, F_sex,F_SG,F_XX,F_JKmem,F_HJaddress,F_MinZu,F_JGaddress, F_ZZaddress,F_QTaddress,"
    "F_WHchengdu,F_HYmem,F_BYmem,F_ZJxinyang, F_ZZmianmao,F_work,F_workAddress,F_memo1");

// These columns are common to all relief categories. Entry i of kReliefOwn adds category i's own
// columns, and entry i of kReliefFlag names the flag a record must have set. Both arrays follow
// one index order.
const QString kReliefColumns = QStringLiteral(
    "F_ID,F_name,F_SFZcode,F_sex,F_CSdate,F_WHchengdu,F_HYmem,F_LDcode, F_HScode,F_Znum,F_JJstatus,F_ZStype,"
    "F_SRprice,F_JTphone,F_JTaddress");

const QString kReliefOwn[6] = {
    QStringLiteral("F_DBZcode,F_DBreason,F_BZprice,F_DBfromDate,F_DBtoDate,F_memo3,F_ZXflag,F_DBflag"),
    QStringLiteral("F_SYdate,F_SYZcode,F_OLDwork,F_OLDunit,F_JYstatus,F_XSflag,F_XStoDate, F_YBLflag,F_QZmem,"
                   "F_YQprice,F_memo4,F_ZXflag,F_SYflag"),
    QStringLiteral("F_YFZcode, F_YFtype,F_LDnengli,F_SHnengli,F_YFJYstatus,F_YFprice,F_GYstatus,F_memo5,F_ZXflag,"
                   "F_YFflag"),
    QStringLiteral("F_CYdate,F_LJaddress,F_xingQI,F_AYreason,F_LFflag,F_LOLDwork,F_Xaddress, F_AZdate,F_WAZreason,"
                   "F_memo6,F_ZXflag,F_LLflag"),
    QStringLiteral("F_workTime,F_LTtime,F_LTprice,F_JZmem,F_LTmem,F_POmem,F_MTmem,F_JJlaiyuan, F_TSmem,F_memo7,"
                   "F_ZXflag,F_LNflag"),
    QStringLiteral("F_CJZcode, f_CJstatus,F_JHempName,F_CJLDnengLI,F_JNtechang,F_memo8,F_ZXflag,F_CJflag"),
};
// The order matches kReliefOwn and the relief titles in build.
const char *const kReliefFlag[6] = { "F_DBflag", "F_SYflag", "F_YFflag", "F_LLflag", "F_LNflag", "F_CJflag" };

// category indexes both arrays, 0 to 5, as build passes it. Category 0 gives "select <common>,
// <own columns> from ZuZav where (F_DBflag=true) and F_ZXflag = false order by F_code".
QString reliefSql(int category)
{
    QString sql = QStringLiteral("select ") + kReliefColumns + QStringLiteral(", ") + kReliefOwn[category]
        + QStringLiteral(" from ZuZav where (") + QLatin1String(kReliefFlag[category]) + QStringLiteral("=true) ");
    // Category 3 also requires both F_CYdate and F_AZdate to lie within the fixed range. Rows
    // where either date is null fail these comparisons and drop out.
    if (category == 3)
        sql += QStringLiteral("and (F_CYdate >= #1900-08-14# and F_CYdate <= #3000-08-14# "
                              "and F_AZdate >= #1900-08-14# and F_AZdate <= #3000-08-14#) ");
    // Cancelled records (F_ZXflag set) are left out of every category.
    return sql + QStringLiteral("and F_ZXflag = false order by F_code");
}

// Only records with F_TXflag set are listed, in code order. Cancelled records are not filtered out
// here.
const QString kAddressBookSql = QStringLiteral(
    "select F_ID,F_name,F_LDcode,F_HScode,F_ZZaddress,F_TXhandphone, F_TXphone,F_TXworkPhone,F_TXqq,F_TXfax,"
    "F_TXhomepage,F_TXemail,F_memo9,F_ZXflag,F_TXflag from ZuZav where (F_TXflag=true) order by F_code");

// Reminders due within a month, as the reminder window lists them.
const QString kReminderSql = QStringLiteral(
    "select c.F_HKtype,c.F_ID,c.F_LDcode,c.F_HScode, c.F_code,c.F_name,c.F_sex,c.F_SFZcode,c.F_HJaddress,"
    "c.F_HKxingzhi, t.F_awokeDate,t.F_awokeTime,t.F_caption,t.F_memo1,t.F_editDate, t.F_operName, "
    "DateDiff(\"y\",date(),t.F_awokeDate) as f_num from t_TXrec as t left join ZuZav as c on t.F_mainID = c.F_mainID "
    "where DateDiff(\"y\",date(),t.F_awokeDate) >= 0 and DateDiff(\"y\",date(),t.F_awokeDate) <= 30 "
    // due order, as the reminder window lists them
    "order by t.F_awokeDate, t.F_awokeTime, t.F_ID");

// extra goes straight after the shared columns and where inside the where clause:
// personList(",F_CSaddress", "(F_ZXflag = false)") lists current residents with their birthplace.
QString personList(const QString &extra, const QString &where)
{
    return QStringLiteral("select ") + kPersonColumns + extra + QStringLiteral(" from ZuZav where ") + where
        + QStringLiteral(" order by F_code");
}

// Each entry is a name, a title, a source and an SQL text. The SQL is empty where the entry has no
// query of its own.
QList<Entry> build()
{
    using S = Source;
    QList<Entry> e = {
        { QStringLiteral("frHkXianqing"), QStringLiteral("当前户口详单"), S::MainWindow, {} },
        { QStringLiteral("frHkBianGeng"), QStringLiteral("当前户口详单及户口变更"), S::MainWindow, {} },
        { QStringLiteral("frHkList"), QStringLiteral("当前户口列表"), S::MainWindow, {} },
        { QStringLiteral("frHkDengJiBiao"), QStringLiteral("户口登记表打印"), S::MainWindow, {} },
        { QStringLiteral("frHkFenLei"), QStringLiteral("户口簿分类打印"), S::Classified, {} },
        { QStringLiteral("frHKreport1"), QStringLiteral("婚育状况证明表"), S::MainWindow, {} },
        { QStringLiteral("frHKreport2"), QStringLiteral("独生子女证明表"), S::MainWindow, {} },
        { QStringLiteral("frHKreport3"), QStringLiteral("申办户籍证明表"), S::MainWindow, {} },
        { QStringLiteral("frHKreport4"), QStringLiteral("人口死亡证明表"), S::MainWindow, {} },
        { QStringLiteral("frHKreport5"), QStringLiteral("贫困人口证明表"), S::MainWindow, {} },
        { QStringLiteral("frHKreport6"), QStringLiteral("低保人员证明表"), S::MainWindow, {} },
        { QStringLiteral("frJiaTingGL"), QStringLiteral("家庭档案列表"), S::List,
            QStringLiteral("select * from t_JTinfo where (1=1) and F_flag = false order by F_code") },
    };
    // The titles follow the relief arrays' order. Index i gets the suffix i+1, so frJZduXiangGL1
    // is category 0.
    const QString relief[6] = { QStringLiteral("低保人员"), QStringLiteral("失业人员"), QStringLiteral("优抚对象"),
        QStringLiteral("两劳人员"), QStringLiteral("老年人"), QStringLiteral("残疾人") };
    // The same six queries also serve the frJZdetailTJ entries further down.
    for (int i = 0; i < 6; ++i)
        e.append({ QStringLiteral("frJZduXiangGL%1").arg(i + 1), relief[i] + QStringLiteral("档案资料"), S::List,
            reliefSql(i) });
    e.append({ QStringLiteral("frTongXuLuGL"), QStringLiteral("居民通讯录"), S::List, kAddressBookSql });
    e.append({ QStringLiteral("frAwokeFx"), QStringLiteral("户口提醒"), S::List, kReminderSql });
    // This list takes current residents with the full set of residence, change and relief columns.
    e.append({ QStringLiteral("frSQdetailTJ"), QStringLiteral("社区人口查询统计列表"), S::List,
        personList(QStringLiteral(",F_CSaddress,F_QRflag,F_QCflag,F_QRdate, F_OLDaddress,F_QRtype,F_QRreason,"
                                  "F_QCdate,F_NewAddress,F_QCtype, F_QCreason,F_WGflag,F_ZXflag,F_SWdate,F_SWreason,"
                                  "F_ZXdate,F_ZXreason, F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_SZ1,F_SZ2,F_SZ3,F_RQ1,"
                                  "F_RQ2,F_RQ3, F_HKcode,F_JSflag,F_HJstatus,F_JTphone,F_Znum,F_Nnum,F_Fnum, "
                                  "F_SRprice,F_JJstatus,F_ZStype,F_memo2, F_DBflag,F_SYflag,F_YFflag,F_LLflag,"
                                  "F_LNflag,F_CJflag,F_editDate,F_HKxingzhi"),
            QStringLiteral("(1=1) and F_ZXflag = false")) });
    e.append({ QStringLiteral("frXZdetailTJ"), QStringLiteral("新增人口查询统计列表"), S::List,
        personList(QStringLiteral(",F_CSaddress,F_HKxingzhi"), QStringLiteral("(F_ZXflag = false)")) });
    e.append({ QStringLiteral("frSWdetailTJ"), QStringLiteral("死亡人口查询统计列表"), S::List,
        personList(QStringLiteral(",F_SWdate,F_SWreason, F_ZXdate,F_ZXreason,F_ZXflag"),
            QStringLiteral("(F_WGflag = true)")) });
    e.append({ QStringLiteral("frQRdetailTJ"), QStringLiteral("迁入人口查询统计列表"), S::List,
        personList(QStringLiteral(",F_QRflag,F_QRdate, F_OLDaddress,F_QRtype,F_QRreason"),
            QStringLiteral("(F_QRflag = true)and(F_ZXflag = false)")) });
    e.append({ QStringLiteral("frQCdetailTJ"), QStringLiteral("迁出人口查询统计列表"), S::List,
        personList(QStringLiteral(",F_QCflag,F_QCdate, F_NEWaddress,F_QCtype,F_QCreason,F_ZXdate,F_ZXreason,F_ZXflag"),
            QStringLiteral("(F_QCflag = true)")) });
    e.append({ QStringLiteral("frZXdetailTJ"), QStringLiteral("注销人口查询统计列表"), S::List,
        personList(QStringLiteral(",F_ZXdate,F_ZXreason,F_ZXflag"), QStringLiteral("(F_ZXflag = true)")) });
    // Unlike frJiaTingGL, this list does not filter on F_flag.
    e.append({ QStringLiteral("frJTdetailTJ"), QStringLiteral("家庭信息查询统计列表"), S::List,
        QStringLiteral("select * from t_JTinfo where (1=1) order by F_code") });
    e.append({ QStringLiteral("frTXLdetailTJ"), QStringLiteral("居民通讯录查询统计列表"), S::List,
        QStringLiteral("select F_ID,F_name,F_LDcode,F_HScode,F_ZZaddress,F_TXhandphone, F_TXphone,F_TXworkPhone,"
                       "F_TXqq,F_TXfax,F_TXhomepage,F_TXemail,F_memo9,F_ZXflag from ZuZav where (F_TXflag=true) "
                       "order by F_code") });
    for (int i = 0; i < 6; ++i)
        e.append({ QStringLiteral("frJZdetailTJ%1").arg(i + 1), relief[i] + QStringLiteral("查询统计"), S::List,
            reliefSql(i) });
    // This entry carries no SQL of its own.
    e.append({ QStringLiteral("frStatFx"), QStringLiteral("户口信息统计分析"), S::List, {} });
    return e;
}

} // namespace

// The list is built on the first call; C++ makes this static's setup thread-safe. Pointers and
// references into it stay valid for the program's life.
const QList<Entry> &entries()
{
    static const QList<Entry> e = build();
    return e;
}

// A linear search returns the first name equal ignoring case, or null when none matches.
const Entry *find(const QString &name)
{
    for (const Entry &e : entries())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// The photo column is fetched only when withPhoto is set. The text ends in the where clause with a
// trailing space and no ordering, so text a caller appends follows after a space.
QString residentListSql(bool withPhoto)
{
    return QStringLiteral(
               "select F_ID,F_mainID,F_Code,F_Name,F_HKtype,F_LDcode,F_HScode, F_ZYname,F_HZname,F_HZguanxi,F_SFZcode,"
               "F_QFwork,F_QFdate,F_CSdate, F_CSaddress,F_sex,F_SG,F_XX,F_JKmem,F_HJaddress,F_MinZu,F_JGaddress, "
               "F_ZZaddress,F_QTaddress,F_WHchengdu,F_HYmem,F_BYmem,F_ZJxinyang, F_ZZmianmao,F_work,F_workAddress,"
               "F_memo1,F_QRflag,F_QCflag,F_QRdate, F_OLDaddress,F_QRtype,F_QRreason,F_QCdate,F_NewAddress,F_QCtype, "
               "F_QCreason,F_WGflag,F_ZXflag,F_SWdate,F_SWreason,F_ZXdate,F_ZXreason, F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,"
               "F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3, F_HKcode,F_JSflag,F_HJstatus,F_JTphone,F_Znum,F_Nnum,F_Fnum, "
               "F_SRprice,F_JJstatus,F_ZStype,F_memo2, F_DBflag,F_SYflag,F_YFflag,F_LLflag,F_LNflag,F_CJflag,"
               "F_editDate,")
        + (withPhoto ? QStringLiteral("F_empImage,") : QString())
        + QStringLiteral("F_imagePath,F_HKxingzhi,F_JTcode,F_JTaddress from ZuZav where (1=1) and F_ZXflag = false ");
}

QString changeRecordsSql()
{
    // :F_mainID picks one master person; the change records come in date order, with F_ID breaking
    // ties.
    return QStringLiteral("select * from t_BGrec where F_mainID = :F_mainID order by F_Date, F_ID");
}

QString cancellationRecordsSql()
{
    // This returns every cancellation record, not only one person's.
    return QStringLiteral("select * from t_ZXrec order by F_date, F_ID");
}

QString remindersSql()
{
    // The same placeholder selects one person's reminders in due order.
    return QStringLiteral("select * from t_TXrec where F_mainID = :F_mainID order by F_AwokeDate, F_ID");
}

void bindCommon(Rpt::Report &report)
{
    // Binding under this name replaces any data set bound before under the same name, ignoring
    // case.
    report.bind(
        QStringLiteral("frxSysInfo"), ModelDataSet::fromSql(QStringLiteral("select * from SysInfo order by F_ID")));
}

} // namespace ReportCatalogue
