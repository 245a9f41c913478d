/*
 * Holds the permission catalogue that a new register delivers: a single static list pairing each
 * command's Permission with its main-window caption and the listed flag.
 */
#include "data/PermissionCatalogue.h"

namespace PermissionCatalogue {

const QList<Entry> &entries()
{
    using P = Permission;
    // A function-local static, built once on first call and returned by reference, so every caller
    // shares the same list. Its 44 entries follow the enum in ascending code order, 101 to 505,
    // each Permission appearing once and every entry marked listed.
    static const QList<Entry> all = {
        { P::CommunityInfo, QStringLiteral("社区信息"), true },
        { P::ChangePassword, QStringLiteral("更改密码"), true },
        { P::OperatorRights, QStringLiteral("用户权限"), true },
        { P::CodeTables, QStringLiteral("选项..."), true },
        { P::CustomSettings, QStringLiteral("自定义设置"), true },
        { P::AddResident, QStringLiteral("新增"), true },
        { P::EditResident, QStringLiteral("修改"), true },
        { P::DeleteResident, QStringLiteral("删除"), true },
        { P::SortList, QStringLiteral("排序..."), true },
        { P::ChooseColumns, QStringLiteral("显示字段选择"), true },
        { P::SaveGridLayout, QStringLiteral("保存当前网格"), true },
        { P::CopyResident, QStringLiteral("复制"), true },
        { P::ReliefRegister, QStringLiteral("救助对象簿"), true },
        { P::AddressBook, QStringLiteral("居民通讯录"), true },
        { P::FamilyRecords, QStringLiteral("家庭档案设置"), true },
        { P::ExportList, QStringLiteral("导出"), true },
        { P::ReportDesign, QStringLiteral("报表设计"), true },
        { P::PrintResidentDetails, QStringLiteral("当前户口详单"), true },
        { P::PrintDetailsWithChanges, QStringLiteral("当前户详单及户口变更"), true },
        { P::PrintResidentList, QStringLiteral("当前户口列表"), true },
        { P::PrintRegistrationForm, QStringLiteral("户口登记表打印"), true },
        { P::PrintBookletsByType, QStringLiteral("户口簿分类打印"), true },
        { P::MarriageCertificate, QStringLiteral("婚育状况证明表"), true },
        { P::OnlyChildCertificate, QStringLiteral("独生子女证明表"), true },
        { P::RegistrationCertificate, QStringLiteral("申办户籍证明表"), true },
        { P::DeathCertificate, QStringLiteral("人口死亡证明表"), true },
        { P::PovertyCertificate, QStringLiteral("贫困人口证明表"), true },
        { P::SubsistenceCertificate, QStringLiteral("低保人员证明表"), true },
        { P::StatsChart, QStringLiteral("人口信息图表统计"), true },
        { P::Reminders, QStringLiteral("户口提醒"), true },
        { P::AddressBookStats, QStringLiteral("居民通讯录查询统计"), true },
        { P::ReliefStats, QStringLiteral("救助对象查询统计"), true },
        { P::CommunityList, QStringLiteral("社区人口统计列表"), true },
        { P::NewResidentStats, QStringLiteral("新增人口查询统计"), true },
        { P::DeceasedStats, QStringLiteral("死亡人口查询统计"), true },
        { P::MovedInStats, QStringLiteral("迁入人口查询统计"), true },
        { P::MovedOutStats, QStringLiteral("迁出人口查询统计"), true },
        { P::CancelledStats, QStringLiteral("户口注销查询统计"), true },
        { P::FamilyStats, QStringLiteral("家庭信息统计列表"), true },
        { P::ImportResidents, QStringLiteral("导入户口资料"), true },
        { P::ClearData, QStringLiteral("系统数据清理"), true },
        { P::BackupRestore, QStringLiteral("数据备份恢复"), true },
        { P::CompactDatabase, QStringLiteral("压缩修复数据库"), true },
        { P::ConnectDatabase, QStringLiteral("连接网络数据库"), true },
    };
    return all;
}

QString code(Permission p)
{
    // The enum values are the codes themselves, so the decimal form is the stored text:
    // Permission::ExportList gives "301".
    return QString::number(static_cast<int>(p));
}

} // namespace PermissionCatalogue
