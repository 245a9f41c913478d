/*
 * Builds the permission list from PermissionCatalogue, maps each permission to the names of the
 * main window's actions, and decides per operator whether a command may be used by querying the
 * OperLimit and Limits tables. SetLimits walks the catalogue in order, asks mayUse for each entry,
 * shows or hides the entry's action and its list twin, and then shows each top menu only when at
 * least one of its entries is visible.
 */
#include "auth/Permissions.h"

#include "data/DataModule.h"
#include "widgets/FaultMessage.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace Permissions {

const QList<Entry> &catalogue()
{
    // Built once on the first call and returned by reference afterwards.
    static const QList<Entry> all = [] {
        QList<Entry> out;
        for (const PermissionCatalogue::Entry &e : PermissionCatalogue::entries())
            // each hundred of codes is one top menu: 203 is under mi200
            out.append(
                { e.permission, e.caption, QStringLiteral("mi%1").arg(static_cast<int>(e.permission) / 100 * 100) });
        return out;
    }();
    return all;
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
    // Spaces and letter case are stripped from the login name only; the catalogue constant is
    // compared as it is stored.
    return loginName.trimmed().toLower() == PermissionCatalogue::kAdministrator;
}

DbResult<bool> mayUse(const QString &operatorName, Permission p)
{
    // The administrator never reaches the database, so a failed query cannot hide his commands.
    if (isAdministrator(operatorName))
        return true;
    // grants name the permission by its caption, as registers have always stored them
    const DbResult<int> granted = DataModule::QueryInteger(
        QStringLiteral("Select o.F_ID from OperLimit as O left join Limits as l On O.F_lmtName = L.F_name "
                       "Where (O.F_OperName = ?) And (l.F_code = ?)"),
        QVariantList { operatorName, code(p) });
    // A failed query passes its fault up instead of reading as "not granted".
    if (!granted)
        return granted.fault();
    // Only a positive F_ID counts as a grant.
    return granted.value() > 0;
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
    QHash<QString, bool> menuVisible;
    for (const Entry &e : catalogue()) {
        // Each entry costs one query for an operator who is not the administrator.
        const bool v = reported(mayUse(operatorName, e.permission));
        setActionVisible(w, actionName(e.permission), v);
        if (const QString twin = listActionName(e.permission); !twin.isEmpty())
            setActionVisible(w, twin, v);
        // OR-accumulates per menu: value() gives false for a menu not yet seen, and once any entry
        // is visible the menu stays visible.
        menuVisible[e.menu] = menuVisible.value(e.menu) || v;
    }
    for (auto it = menuVisible.cbegin(); it != menuVisible.cend(); ++it)
        if (QMenu *m = w->findChild<QMenu *>(it.key()))
            m->menuAction()->setVisible(it.value());
}

} // namespace Permissions
