/*
 * Holds the resident table's columns as one static vector built on first use and answers lookups
 * on it: a column by name with letter case ignored, the names carrying a use flag, and a caption
 * for messages. Each lookup scans the vector from the start, so the first match wins and results
 * keep table order.
 */
#include "data/ColumnCatalogue.h"

namespace ColumnCatalogue {

// Built once, on the first call, as a function-local static and returned by reference, so the
// Column pointers residentColumn hands out stay valid for the rest of the program. Text columns
// carry their length in characters, 50 or 255; every other kind carries 0. Columns without Listed,
// such as the relief, unemployment and care details, F_EmpImage and F_NameKey, stay out of the
// list's select list; Listed columns without Edited, such as F_ID, F_mainID, F_imagePath and the
// three family counts, are read but never written through an editor control.
const std::vector<Column> &residentColumns()
{
    using K = Schema::Kind;
    // clang-format off
    static const std::vector<Column> all = {
    {"F_ID", K::AutoKey, 0, "序号", Listed},
    {"F_mainID", K::Integer, 0, "人员序号", Listed},
    {"F_Code", K::Text, 50, "编号", Listed | Edited},
    {"F_Name", K::Text, 50, "姓名", Listed | Edited},
    {"F_HKtype", K::Text, 50, "类别", Listed | Edited},
    {"F_LDcode", K::Text, 50, "楼(幢)号", Listed | Edited},
    {"F_HScode", K::Text, 50, "户(室)号", Listed | Edited},
    {"F_ZYname", K::Text, 50, "曾用名", Listed | Edited},
    {"F_HZname", K::Text, 50, "户主姓名", Listed | Edited},
    {"F_HZguanxi", K::Text, 50, "与户主关系", Listed | Edited},
    {"F_SFZcode", K::Text, 50, "身份证号", Listed | Edited},
    {"F_QFwork", K::Text, 50, "签发机关", Listed | Edited},
    {"F_QFdate", K::Date, 0, "签发日期", Listed | Edited},
    {"F_CSdate", K::Date, 0, "出生日期", Listed | Edited},
    {"F_CSaddress", K::Text, 255, "出生地", Listed | Edited},
    {"F_sex", K::Text, 50, "性别", Listed | Edited},
    {"F_SG", K::Text, 50, "身高", Listed | Edited},
    {"F_XX", K::Text, 50, "血型", Listed | Edited},
    {"F_JKmem", K::Memo, 0, "健康状况", Listed | Edited},
    {"F_HJaddress", K::Text, 255, "户籍所在地", Listed | Edited},
    {"F_MinZu", K::Text, 50, "民族", Listed | Edited},
    {"F_JGaddress", K::Text, 255, "籍贯", Listed | Edited},
    {"F_ZZaddress", K::Text, 255, "现住址", Listed | Edited},
    {"F_QTaddress", K::Text, 255, "其他住址", Listed | Edited},
    {"F_WHchengdu", K::Text, 50, "文化程度", Listed | Edited},
    {"F_HYmem", K::Memo, 0, "婚姻状况", Listed | Edited},
    {"F_BYmem", K::Memo, 0, "兵役状况", Listed | Edited},
    {"F_ZJxinyang", K::Text, 50, "宗教信仰", Listed | Edited},
    {"F_ZZmianmao", K::Text, 50, "政治面貌", Listed | Edited},
    {"F_work", K::Text, 50, "职业", Listed | Edited},
    {"F_workAddress", K::Text, 255, "服务处所", Listed | Edited},
    {"F_HKxingzhi", K::Text, 50, "户口性质", Listed | Edited},
    {"F_memo1", K::Memo, 0, "备注", Listed | Edited},
    {"F_JSflag", K::Bool, 0, "军属", Listed | Edited},
    {"F_editDate", K::Date, 0, "登记日期", Listed | Edited},
    {"F_EmpImage", K::Binary, 0, "相片", 0},
    {"F_imagePath", K::Text, 255, "相片文件名", Listed},
    // movement and status
    {"F_QRflag", K::Bool, 0, "已迁入", Listed | Edited},
    {"F_QRdate", K::Date, 0, "迁入日期", Listed | Edited},
    {"F_OLDaddress", K::Text, 255, "原住址", Listed | Edited},
    {"F_QRtype", K::Text, 50, "迁入类别", Listed | Edited},
    {"F_QRreason", K::Text, 255, "迁入原因", Listed | Edited},
    {"F_QCflag", K::Bool, 0, "已迁出", Listed | Edited},
    {"F_QCdate", K::Date, 0, "迁出日期", Listed | Edited},
    {"F_NewAddress", K::Text, 255, "迁出到", Listed | Edited},
    {"F_QCtype", K::Text, 50, "迁出类别", Listed | Edited},
    {"F_QCreason", K::Memo, 0, "迁出原因", Listed | Edited},
    {"F_WGflag", K::Bool, 0, "已亡故", Listed | Edited},
    {"F_SWdate", K::Date, 0, "死亡日期", Listed | Edited},
    {"F_SWreason", K::Text, 50, "死亡情况", Listed | Edited},
    {"F_ZXflag", K::Bool, 0, "户口已注销", Listed | Edited},
    {"F_ZXdate", K::Text, 50, "注销日期", Listed | Edited},
    {"F_ZXreason", K::Text, 50, "注销原因", Listed | Edited},
    // custom fields
    {"F_ZF1", K::Text, 50, "字符项一", Listed | Edited},
    {"F_ZF2", K::Text, 50, "字符项二", Listed | Edited},
    {"F_ZF3", K::Text, 50, "字符项三", Listed | Edited},
    {"F_ZF4", K::Text, 50, "字符项四", Listed | Edited},
    {"F_ZF5", K::Text, 50, "字符项五", Listed | Edited},
    {"F_SZ1", K::Float, 0, "数值项一", Listed | Edited},
    {"F_SZ2", K::Float, 0, "数值项二", Listed | Edited},
    {"F_SZ3", K::Float, 0, "数值项三", Listed | Edited},
    {"F_RQ1", K::Date, 0, "日期项一", Listed | Edited},
    {"F_RQ2", K::Date, 0, "日期项二", Listed | Edited},
    {"F_RQ3", K::Date, 0, "日期项三", Listed | Edited},
    // family data held in the person's row
    {"F_JTcode", K::Text, 50, "家庭编号", Listed | Edited},
    {"F_JTaddress", K::Text, 255, "家庭地址", Listed | Edited},
    {"F_HKcode", K::Text, 255, "户口簿号", Listed | Edited},
    {"F_HJstatus", K::Text, 50, "户籍状况", Listed | Edited},
    {"F_JTphone", K::Text, 255, "联系电话", Listed | Edited},
    {"F_Znum", K::Integer, 0, "总人数", Listed},
    {"F_Nnum", K::Integer, 0, "男人数", Listed},
    {"F_Fnum", K::Integer, 0, "女人数", Listed},
    {"F_SRprice", K::Float, 0, "月均收入", Listed | Edited},
    {"F_JJstatus", K::Text, 255, "经济状况", Listed | Edited},
    {"F_ZStype", K::Text, 50, "住所类型", Listed | Edited},
    {"F_memo2", K::Memo, 0, "家庭备注", Listed | Edited},
    // relief: subsistence allowance
    {"F_DBflag", K::Bool, 0, "低保户", Listed | Edited},
    {"F_DBZcode", K::Text, 50, "低保证号", 0},
    {"F_DBreason", K::Text, 255, "低保原因", 0},
    {"F_BZprice", K::Float, 0, "保障金额", 0},
    {"F_DBfromDate", K::Date, 0, "起始日期", 0},
    {"F_DBtoDate", K::Date, 0, "结束日期", 0},
    {"F_memo3", K::Memo, 0, "备注", 0},
    // unemployed
    {"F_SYflag", K::Bool, 0, "失业", Listed | Edited},
    {"F_SYdate", K::Date, 0, "失业日期", 0},
    {"F_SYZcode", K::Text, 255, "失业档案号", 0},
    {"F_OLDwork", K::Text, 50, "原职业", 0},
    {"F_OLDunit", K::Text, 255, "原工作单位", 0},
    {"F_JYstatus", K::Text, 50, "就业状况", 0},
    {"F_XSflag", K::Bool, 0, "享受失业保障金", 0},
    {"F_XStoDate", K::Date, 0, "结束日期", 0},
    {"F_YBLflag", K::Bool, 0, "已办理最低保障", 0},
    {"F_QZmem", K::Memo, 0, "求职意向", 0},
    {"F_YQprice", K::Float, 0, "要求月收入", 0},
    {"F_memo4", K::Memo, 0, "备注", 0},
    // special care
    {"F_YFflag", K::Bool, 0, "优抚对象", Listed | Edited},
    {"F_YFZcode", K::Text, 50, "优抚证号", 0},
    {"F_YFtype", K::Text, 255, "优抚类型", 0},
    {"F_LDnengli", K::Text, 50, "劳动能力", 0},
    {"F_SHnengli", K::Text, 50, "生活能力", 0},
    {"F_YFJYstatus", K::Text, 50, "就业状况", 0},
    {"F_YFprice", K::Float, 0, "月生活费", 0},
    {"F_GYstatus", K::Text, 50, "供养情况", 0},
    {"F_memo5", K::Memo, 0, "备注", 0},
    // released offenders
    {"F_LLflag", K::Bool, 0, "两劳人员", Listed | Edited},
    {"F_CYdate", K::Date, 0, "出狱日期", 0},
    {"F_LJaddress", K::Text, 255, "劳改(教)场所", 0},
    {"F_xingQI", K::Text, 255, "刑期", 0},
    {"F_AYreason", K::Memo, 0, "案由", 0},
    {"F_LFflag", K::Bool, 0, "累犯", 0},
    {"F_LOLDwork", K::Text, 50, "原职业", 0},
    {"F_Xaddress", K::Text, 255, "现住址", 0},
    {"F_AZdate", K::Date, 0, "安置日期", 0},
    {"F_WAZreason", K::Memo, 0, "未安置原因", 0},
    {"F_memo6", K::Memo, 0, "备注", 0},
    // elderly
    {"F_LNflag", K::Bool, 0, "老年人", Listed | Edited},
    {"F_workTime", K::Text, 50, "工作时间", 0},
    {"F_LTtime", K::Text, 50, "离退休时间", 0},
    {"F_LTprice", K::Float, 0, "退休金", 0},
    {"F_JZmem", K::Text, 50, "居住情况", 0},
    {"F_LTmem", K::Memo, 0, "离退休单位及职务", 0},
    {"F_POmem", K::Text, 50, "配偶状况", 0},
    {"F_MTmem", K::Text, 50, "目前状况", 0},
    {"F_JJlaiyuan", K::Text, 50, "经济来源", 0},
    {"F_TSmem", K::Memo, 0, "特殊人员", 0},
    {"F_memo7", K::Memo, 0, "备注", 0},
    // disabled
    {"F_CJflag", K::Bool, 0, "残疾人", Listed | Edited},
    {"F_CJZcode", K::Text, 50, "残疾证号", 0},
    {"F_CJstatus", K::Text, 50, "残疾状况", 0},
    {"F_JHempName", K::Text, 50, "监护人", 0},
    {"F_CJLDnengLI", K::Text, 255, "劳动能力", 0},
    {"F_JNtechang", K::Text, 255, "技能特长", 0},
    {"F_memo8", K::Memo, 0, "备注", 0},
    // address book
    {"F_TXflag", K::Bool, 0, "通讯录", 0},
    {"F_TXhandphone", K::Text, 255, "手机", 0},
    {"F_TXphone", K::Text, 255, "住宅电话", 0},
    {"F_TXworkPhone", K::Text, 255, "办公电话", 0},
    {"F_TXfax", K::Text, 255, "传真", 0},
    {"F_TXqq", K::Text, 255, "QQ", 0},
    {"F_TXhomepage", K::Text, 255, "主页", 0},
    {"F_TXemail", K::Text, 255, "电子邮件", 0},
    {"F_memo9", K::Memo, 0, "备注", 0},
    // pinyin sort key of F_Name, kept by the program (data/NameKey.h)
    {"F_NameKey", K::Binary, 0, "姓名拼音", 0},
    };
    // clang-format on
    return all;
}

const Column *residentColumn(const QString &name)
{
    // Case is ignored, so "f_name" finds the F_Name entry; the scan is linear over the whole
    // vector on each call.
    for (const Column &c : residentColumns())
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    // Also reached for an empty name, since no entry has one.
    return nullptr;
}

QStringList residentColumnNames(Use use)
{
    QStringList names;
    // The test is bitwise, so F_Code, which carries Listed | Edited, is named for either flag,
    // F_ID only for Listed, and F_EmpImage for neither.
    for (const Column &c : residentColumns())
        if (c.uses & use)
            names << c.columnName();
    // Names come in table order and in their declared letter case, whatever case callers use
    // elsewhere.
    return names;
}

QString residentCaption(const QString &name)
{
    // Several columns share the caption 备注 (F_memo1, F_memo3 and others), so a caption alone does
    // not identify a column.
    const Column *c = residentColumn(name);
    // An unknown name comes back unchanged, so "F_Unknown" yields "F_Unknown", while "f_name"
    // yields the declared caption 姓名.
    return c ? c->captionText() : name;
}

} // namespace ColumnCatalogue
