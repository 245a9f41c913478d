#pragma once

#include "app/RegisterChoiceDialog.h"
#include "data/Database.h"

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

// Why Config.ini cannot be used, naming the file; empty when it was read (or
// is absent). Start-up and every batch mode stop on it rather than open the
// default register in place of the configured one.
QString settingsProblem();

// Who can be asked while the register opens: the clerk at start-up (a
// password, a new register in an empty folder), nobody in a batch run.
enum class Asking { Clerk, Nobody };

// Opens the register the program uses, as Config.ini names it (read afresh):
// the server when [config] engine says so, else ZuZav.db in the folder. A
// missing file is made only on a first start (nothing configured and the
// program's data/ folder absent or empty) or when the clerk agrees to a new
// register in the folder named; anywhere else it is Missing. A file a restore
// left as ZuZav.db.old, stopped between its two renames, is put back first,
// and notice says so.
Database::OpenResult openConfigured(Asking asking, QString *error, QString *notice = nullptr);
// The same for a register given by place; isDefault when it is the program's data/.
Database::OpenResult openRegister(
    const RegisterLocation &where, bool isDefault, Asking asking, QString *error, QString *notice = nullptr);

// Opens the database; on failure says why and offers "连接网络数据库" (a folder
// or a server) again, until a connection opens (true) or the user cancels (false).
// The splash is destroyed while the dialog is up and made anew after a choice.
bool connectDatabase(SplashScreen *&splash);

// "连接网络数据库" while running: the folder of ZuZav.db or a server, stored
// in Config.ini for the next start. Returns true when a choice was stored.
bool chooseDatabaseLocation(QWidget *parent);

} // namespace Startup
