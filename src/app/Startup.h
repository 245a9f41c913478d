#pragma once

#include "RegisterChoiceDialog.h"

#include <QString>

class QWidget;
class SplashScreen;

namespace Startup {

// Folder that holds ZuZav.db as Config.ini names it: [config] ds, or the program
// folder's data/ when ds is blank. An explicit folder is used as written.
QString databaseFolder(bool *isDefault = nullptr);

// The register Config.ini names: a server when [config] engine says so, else
// the folder; the other kind's last settings come along for the dialog.
RegisterLocation currentLocation(bool *isDefault = nullptr);

// Opens the database; on failure says why and offers "连接网络数据库" (a folder
// or a server) again, until a connection opens (true) or the user cancels (false).
// The splash is destroyed while the dialog is up and made anew after a choice.
bool connectDatabase(SplashScreen *&splash);

// "连接网络数据库" while running: the folder of ZuZav.db or a server, stored
// in Config.ini for the next start. Returns true when a choice was stored.
bool chooseDatabaseLocation(QWidget *parent);

} // namespace Startup
