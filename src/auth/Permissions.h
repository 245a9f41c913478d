#pragma once

#include "data/DbResult.h"
#include "data/PermissionCatalogue.h"

#include <QList>
#include <QString>

class QWidget;

namespace Permissions {

struct Entry
{
    Permission permission;
    QString caption; // the main window's caption for the command
    QString menu; // objectName of its top menu
};

// The permission catalogue in the order SetLimits tests it.
const QList<Entry> &catalogue();

// The code as Limits.F_code stores it: "203".
using PermissionCatalogue::code;
// The main window's action for the command: "Action203".
QString actionName(Permission p);
// The resident list's own action under the same permission ("Action903" for
// 203, "Action31" for 301); empty for the others.
QString listActionName(Permission p);

// Shows the commands the operator holds and hides the others on the main window:
// each permission's actions and the top menus mi100 … mi500.
void SetLimits(QWidget *mainWindow, const QString &operatorName);

bool isAdministrator(const QString &loginName);

// Whether the operator may use the command: the administrator always, anyone else
// by a grant of its caption.
DbResult<bool> mayUse(const QString &operatorName, Permission p);

} // namespace Permissions
