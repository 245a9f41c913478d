#include "auth/Permissions.h"

#include "data/DataModule.h"
#include "widgets/FaultMessage.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace Permissions {

const QList<Entry> &catalogue()
{
    using P = Permission;
    static const QList<Entry> all = {
        { P::CommunityInfo, QStringLiteral("社区信息"), "mi100" },
        { P::ChangePassword, QStringLiteral("更改密码"), "mi100" },
        { P::OperatorRights, QStringLiteral("用户权限"), "mi100" },
        { P::CodeTables, QStringLiteral("选项..."), "mi100" },
        { P::CustomSettings, QStringLiteral("自定义设置"), "mi100" },
        { P::AddResident, QStringLiteral("新增"), "mi200" },
        { P::EditResident, QStringLiteral("修改"), "mi200" },
        { P::DeleteResident, QStringLiteral("删除"), "mi200" },
        { P::SortList, QStringLiteral("排序..."), "mi200" },
        { P::ChooseColumns, QStringLiteral("显示字段选择"), "mi200" },
        { P::SaveGridLayout, QStringLiteral("保存当前网格"), "mi200" },
        { P::CopyResident, QStringLiteral("复制"), "mi200" },
        { P::ReliefRegister, QStringLiteral("救助对象簿"), "mi200" },
        { P::AddressBook, QStringLiteral("居民通讯录"), "mi200" },
        { P::FamilyRecords, QStringLiteral("家庭档案设置"), "mi200" },
        { P::ExportList, QStringLiteral("导出"), "mi300" },
        { P::ReportDesign, QStringLiteral("报表设计"), "mi300" },
        { P::PrintResidentDetails, QStringLiteral("当前户口详单"), "mi300" },
        { P::PrintDetailsWithChanges, QStringLiteral("当前户详单及户口变更"), "mi300" },
        { P::PrintResidentList, QStringLiteral("当前户口列表"), "mi300" },
        { P::PrintRegistrationForm, QStringLiteral("户口登记表打印"), "mi300" },
        { P::PrintBookletsByType, QStringLiteral("户口簿分类打印"), "mi300" },
        { P::MarriageCertificate, QStringLiteral("婚育状况证明表"), "mi300" },
        { P::OnlyChildCertificate, QStringLiteral("独生子女证明表"), "mi300" },
        { P::RegistrationCertificate, QStringLiteral("申办户籍证明表"), "mi300" },
        { P::DeathCertificate, QStringLiteral("人口死亡证明表"), "mi300" },
        { P::PovertyCertificate, QStringLiteral("贫困人口证明表"), "mi300" },
        { P::SubsistenceCertificate, QStringLiteral("低保人员证明表"), "mi300" },
        { P::StatsChart, QStringLiteral("人口信息图表统计"), "mi400" },
        { P::Reminders, QStringLiteral("户口提醒"), "mi400" },
        { P::AddressBookStats, QStringLiteral("居民通讯录查询统计"), "mi400" },
        { P::ReliefStats, QStringLiteral("救助对象查询统计"), "mi400" },
        { P::CommunityList, QStringLiteral("社区人口统计列表"), "mi400" },
        { P::NewResidentStats, QStringLiteral("新增人口查询统计"), "mi400" },
        { P::DeceasedStats, QStringLiteral("死亡人口查询统计"), "mi400" },
        { P::MovedInStats, QStringLiteral("迁入人口查询统计"), "mi400" },
        { P::MovedOutStats, QStringLiteral("迁出人口查询统计"), "mi400" },
        { P::CancelledStats, QStringLiteral("户口注销查询统计"), "mi400" },
        { P::FamilyStats, QStringLiteral("家庭信息统计列表"), "mi400" },
        { P::ImportResidents, QStringLiteral("导入户口资料"), "mi500" },
        { P::ClearData, QStringLiteral("系统数据清理"), "mi500" },
        { P::BackupRestore, QStringLiteral("数据备份恢复"), "mi500" },
        { P::CompactDatabase, QStringLiteral("压缩修复数据库"), "mi500" },
        { P::ConnectDatabase, QStringLiteral("连接网络数据库"), "mi500" },
    };
    return all;
}

QString code(Permission p)
{
    return QString::number(static_cast<int>(p));
}

QString actionName(Permission p)
{
    return QStringLiteral("Action") + code(p);
}

QString listActionName(Permission p)
{
    // 901-906 stand beside 201-206
    if (p >= Permission::AddResident && p <= Permission::SaveGridLayout)
        return QStringLiteral("Action%1").arg(static_cast<int>(p) + 700);
    if (p == Permission::ExportList)
        return QStringLiteral("Action31");
    return {};
}

bool isAdministrator(const QString &loginName)
{
    return loginName.trimmed().toLower() == QLatin1String("admin");
}

namespace {

void setActionVisible(QWidget *w, const QString &name, bool visible)
{
    if (QAction *a = w->findChild<QAction *>(name))
        a->setVisible(visible);
}

} // namespace

void SetLimits(QWidget *w, const QString &operatorName)
{
    const bool admin = isAdministrator(operatorName);
    QHash<QString, bool> menuVisible;
    for (const Entry &e : catalogue()) {
        const bool v = admin || reported(DataModule::HasPermission(operatorName, code(e.permission)));
        setActionVisible(w, actionName(e.permission), v);
        if (const QString twin = listActionName(e.permission); !twin.isEmpty())
            setActionVisible(w, twin, v);
        menuVisible[e.menu] = menuVisible.value(e.menu) || v;
    }
    for (auto it = menuVisible.cbegin(); it != menuVisible.cend(); ++it)
        if (QMenu *m = w->findChild<QMenu *>(it.key()))
            m->menuAction()->setVisible(it.value());
}

} // namespace Permissions
