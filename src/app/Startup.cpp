#include "app/Startup.h"

#include "support/AppPaths.h"
#include "support/IniFile.h"
#include "app/RegisterChoiceDialog.h"
#include "app/ServerChoice.h"
#include "app/SplashScreen.h"
#include "data/Database.h"
#include "widgets/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProgressDialog>
#include <memory>

namespace Startup {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What is wrong with the register, said before the folder chooser comes up.
QString whyNotOpened(Database::OpenResult r, const QString &folder, const QString &error)
{
    const QString file = shown(folder + QLatin1String(Database::kFileName));
    switch (r) {
    case Database::OpenResult::Missing:
        return QStringLiteral("在文件夹 %1 中没有找到户口数据库 %2。")
            .arg(shown(folder), QLatin1String(Database::kFileName));
    case Database::OpenResult::NotADatabase:
        return QStringLiteral("文件 %1 不是本软件的户口数据库（%2）。").arg(file, error);
    case Database::OpenResult::Damaged:
        return QStringLiteral("户口数据库 %1 已损坏，无法打开（%2）。\r"
                              "请把最近的备份文件（备份文件夹中的 dp日期.back）复制到该文件夹，改名为 %3 后重新启动。")
            .arg(file, error, QLatin1String(Database::kFileName));
    case Database::OpenResult::Locked:
        return QStringLiteral("户口数据库 %1 被另一个程序锁定，等待后仍无法打开。\r"
                              "请关闭正在使用它的程序（或等另一台工作站的操作结束）后再试。")
            .arg(file);
    case Database::OpenResult::NoPermission:
        return QStringLiteral("没有读取户口数据库 %1 的权限。\r请让系统管理员开放该文件及其文件夹的读写权限。")
            .arg(file);
    case Database::OpenResult::Failed:
    case Database::OpenResult::Opened:
        break;
    }
    return QStringLiteral("无法打开户口数据库 %1（%2）。").arg(file, error);
}

// Held for the whole run beside the database, so that a second window on the
// same register finds it.
std::unique_ptr<QLockFile> &registerLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

// Takes the lock beside the database; false, with who holds it, when another
// window has the register open.
bool claimRegister(const QString &databaseFile, QString *holder)
{
    registerLock().reset();
    auto lock = std::make_unique<QLockFile>(databaseFile + QStringLiteral(".lock"));
    // only a holder that has ended counts as gone, however old its lock is
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        registerLock() = std::move(lock);
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock->error() != QLockFile::LockFailedError || !lock->getLockInfo(&pid, &host, &app))
        return true; // a folder we may not write to: nothing to learn
    *holder = QStringLiteral("计算机 %1，进程号 %2").arg(host).arg(pid);
    return false;
}

QString settingsNotSaved()
{
    return QStringLiteral("设置文件 %1 无法读取或写入，数据库位置没有保存，下次启动时需要重新选择。")
        .arg(shown(appConfig().path()));
}

// Shows the steps of the upgrade of an older register while it opens; a
// current register shows nothing. The upgrade cannot be cancelled: the program
// cannot use the register without it, and stopping it only leaves the old file.
class UpgradeProgressDialog
{
public:
    UpgradeProgressDialog()
    {
        Database::setUpgradeProgress([this](int step, int steps, const QString &name) { show(step, steps, name); });
    }
    ~UpgradeProgressDialog() { Database::setUpgradeProgress({}); }
    UpgradeProgressDialog(const UpgradeProgressDialog &) = delete;
    UpgradeProgressDialog &operator=(const UpgradeProgressDialog &) = delete;

private:
    void show(int step, int steps, const QString &name)
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<QProgressDialog>();
            m_dialog->setObjectName(QStringLiteral("upgradeProgress"));
            m_dialog->setWindowTitle(QStringLiteral("升级数据库"));
            m_dialog->setCancelButton(nullptr);
            m_dialog->setAutoReset(false);
            m_dialog->setAutoClose(false);
            m_dialog->setMinimumWidth(360);
            m_dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
        }
        m_dialog->setRange(0, steps);
        m_dialog->setValue(step);
        m_dialog->setLabelText(step < steps
                ? QStringLiteral("正在升级数据库…\n%1（第 %2 步，共 %3 步）").arg(name).arg(step + 1).arg(steps)
                : QStringLiteral("数据库升级完成"));
        m_dialog->show();
        m_dialog->raise();
    }

    std::unique_ptr<QProgressDialog> m_dialog;
};

// A restore replaces ZuZav.db by two renames (the file to ZuZav.db.old, the
// backup's copy into its place); stopped between them, the register sits in
// the .old file. It goes back before anything could make an empty one there.
QString putBackStoppedRestore(const QString &file)
{
    const QString old = file + QStringLiteral(".old");
    QFile probe(old);
    // damage, if any, is the open's to find and tell
    if (QFileInfo::exists(file) || !probe.open(QIODevice::ReadOnly)
        || probe.read(16) != QByteArray("SQLite format 3\0", 16))
        return {};
    probe.close();
    if (!QFile::rename(old, file))
        return QStringLiteral("上次从备份恢复户口数据库时中断，原来的户口数据库留在 %1 中，无法放回原处。\r"
                              "请把它改名为 %2。")
            .arg(shown(old), QLatin1String(Database::kFileName));
    return QStringLiteral(
        "上次从备份恢复户口数据库时中断（没有恢复）。原来的户口数据库已从 %1 放回原处，数据没有丢失。\r"
        "如仍需从备份恢复，请重新使用“数据备份恢复”。")
        .arg(shown(old));
}

// A first start: nothing configured, and the program's own data folder holds
// nothing yet (a register that was there would have left a trace).
bool isFirstStart(const QString &folder)
{
    const QDir dir(folder);
    return !dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

enum class Verdict { Use, ChooseOther, Quit };

// Notices about a register that did open: damage found by the quick check, a
// read-only file, another window on the same file.
Verdict reviewOpened()
{
    const QString file = shown(Database::filePath());
    if (!Database::damage().isEmpty()
        && ShowMess(QStringLiteral("户口数据库 %1 已损坏（%2），读出的数据可能不完整。\r"
                                   "请尽快用“数据备份恢复”从最近的备份（dp日期.back）恢复。\r\r"
                                   "点“确定”仍然打开，点“取消”另选数据库。")
                        .arg(file, Database::damage()),
               MessQuestion)
            != MessOk)
        return Verdict::ChooseOther;
    if (Database::isReadOnly())
        ShowMess(QStringLiteral("户口数据库 %1 是只读的（文件或所在文件夹没有写入权限）。\r"
                                "可以查看和打印，但不能保存任何修改。")
                     .arg(file),
            MessWarning);
    else if (QString holder; !claimRegister(Database::filePath(), &holder)
             && ShowMess(QStringLiteral("户口数据库 %1 已经在另一个窗口中打开（%2）。\r"
                                        "两处同时修改同一条记录时，后保存的一方会看到对方改了哪些项目，"
                                        "再决定覆盖还是重新读取。\r\r"
                                        "点“确定”继续打开，点“取消”退出程序。")
                             .arg(file, holder),
                    MessQuestion)
                 != MessOk)
        return Verdict::Quit;
    return Verdict::Use;
}

// A chosen folder is the register from then on, also after a server.
bool storeLocation(const RegisterLocation &l)
{
    if (l.onServer)
        return ServerChoice::store(l.server);
    // the program's own data folder stays "the default", which a first start may create
    const QString ds
        = QDir::cleanPath(l.folder) == QDir::cleanPath(AppPaths::defaultDataFolder()) ? QString() : l.folder;
    return appConfig().writeString(QStringLiteral("config"), QStringLiteral("ds"), ds) && ServerChoice::forget();
}

} // namespace

QString databaseFolder(bool *isDefault)
{
    QString ds = appConfig().readString(QStringLiteral("config"), QStringLiteral("ds"));
    if (isDefault)
        *isDefault = ds.trimmed().isEmpty();
    if (ds.trimmed().isEmpty())
        return AppPaths::defaultDataFolder();
    // a folder typed by hand often lacks its last separator
    if (!ds.endsWith(QLatin1Char('/')) && !ds.endsWith(QLatin1Char('\\')))
        ds += QLatin1Char('/');
    return ds;
}

QString settingsProblem()
{
    if (appConfig().isReadable())
        return {};
    return QStringLiteral("设置文件 %1 无法读取：%2。\r"
                          "程序不能确定该用哪个户口数据库，因此没有启动。请修复该文件（用记事本另存为 UTF-8 编码），"
                          "或把它移走后重新启动。")
        .arg(shown(appConfig().path()), appConfig().errorString());
}

Database::OpenResult openRegister(
    const RegisterLocation &where, bool isDefault, Asking asking, QString *error, QString *notice)
{
    if (where.onServer) {
        if (asking == Asking::Clerk)
            return ServerChoice::open(where.server, error);
        if (!where.server.isValid()) {
            if (error)
                *error = QStringLiteral("Config.ini 中没有数据库名（pgdatabase）");
            return Database::OpenResult::Failed;
        }
        return Database::openServer(where.server, false, error);
    }
    const QString file = where.folder + QLatin1String(Database::kFileName);
    if (const QString told = putBackStoppedRestore(file); !told.isEmpty() && notice)
        *notice = told;
    bool create = false;
    if (!QFileInfo::exists(file)) {
        create = isDefault && isFirstStart(where.folder);
        if (!create && asking == Asking::Clerk && QFileInfo(where.folder).isDir())
            create = ShowMess(QStringLiteral("在文件夹 %1 中没有户口数据库 %2。\r\r"
                                             "点“确定”在这个文件夹中建立新的（空的）户口数据库，"
                                             "点“取消”另选户口数据库。")
                                  .arg(shown(where.folder), QLatin1String(Database::kFileName)),
                         MessQuestion)
                == MessOk;
    }
    return Database::open(where.folder, create, error);
}

Database::OpenResult openConfigured(Asking asking, QString *error, QString *notice)
{
    appConfig().reload();
    if (const QString problem = settingsProblem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return Database::OpenResult::Failed;
    }
    bool isDefault = false;
    const RegisterLocation where = currentLocation(&isDefault);
    return openRegister(where, isDefault, asking, error, notice);
}

bool connectDatabase(SplashScreen *&splash)
{
    std::optional<RegisterLocation> chosen; // used when Config.ini could not take the choice
    for (;;) {
        appConfig().reload();
        if (const QString problem = settingsProblem(); !problem.isEmpty() && !chosen) {
            delete splash;
            splash = nullptr;
            ShowMess(problem, MessError);
            return false;
        }
        bool isDefault = false;
        const RegisterLocation where = chosen ? *chosen : currentLocation(&isDefault);
        if (splash)
            splash->setStatus(QStringLiteral("正在连接数据库 ....."));
        // the question about a missing file must not hide behind the splash
        if (!where.onServer && !QFileInfo::exists(where.folder + QLatin1String(Database::kFileName))
            && !(isDefault && isFirstStart(where.folder))) {
            delete splash;
            splash = nullptr;
        }
        QString error;
        QString notice;
        const Database::OpenResult r = [&] {
            const UpgradeProgressDialog progress;
            return openRegister(where, isDefault, Asking::Clerk, &error, &notice);
        }();
        if (!notice.isEmpty()) {
            delete splash;
            splash = nullptr;
            ShowMess(notice, MessWarning);
        }
        QString holder;
        if (r == Database::OpenResult::Opened
            && (where.onServer
                || (Database::damage().isEmpty() && !Database::isReadOnly()
                    && claimRegister(Database::filePath(), &holder)))) {
            if (splash)
                splash->setStatus(QStringLiteral("连接成功，正在登录 ..."));
            return true;
        }
        // messages must not hide behind the splash
        delete splash;
        splash = nullptr;
        QString reason;
        if (r == Database::OpenResult::Opened) {
            const Verdict v = reviewOpened();
            if (v == Verdict::Use)
                return true;
            Database::close();
            if (v == Verdict::Quit)
                return false;
        } else {
            reason = where.onServer ? ServerChoice::whyNotOpened(where.server, r, error)
                                    : whyNotOpened(r, where.folder, error);
            ShowMess(reason + QStringLiteral("\r\r请重新选择户口数据库：文件夹中的 ZuZav.db，或数据库服务器。"),
                MessWarning);
        }
        RegisterChoiceDialog dlg(where, reason, true);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        chosen.reset();
        if (!storeLocation(dlg.choice())) {
            ShowMess(settingsNotSaved(), MessWarning);
            chosen = dlg.choice();
        }
        splash = new SplashScreen;
        splash->show();
        splash->setStatus(splash->status());
    }
}

RegisterLocation currentLocation(bool *isDefault)
{
    RegisterLocation l;
    l.folder = databaseFolder(isDefault);
    // a server's settings stay in Config.ini when a folder is chosen, and are offered again
    l.onServer = ServerChoice::configured().has_value();
    l.server = ServerChoice::kept();
    return l;
}

bool chooseDatabaseLocation(QWidget *parent)
{
    RegisterChoiceDialog dlg(currentLocation(), QString(), false, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (storeLocation(dlg.choice()))
        return true;
    ShowMess(settingsNotSaved(), MessWarning);
    return false;
}

} // namespace Startup
