#include "Startup.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "RegisterChoiceDialog.h"
#include "ServerChoice.h"
#include "SplashScreen.h"
#include "data/Database.h"
#include "support/Messages.h"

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
                                        "两处同时修改同一条记录时，后保存的会覆盖先保存的。\r\r"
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

bool connectDatabase(SplashScreen *&splash)
{
    std::optional<RegisterLocation> chosen; // used when Config.ini could not take the choice
    for (;;) {
        appConfig().reload();
        bool isDefault = false;
        const RegisterLocation where = chosen ? *chosen : currentLocation(&isDefault);
        if (splash)
            splash->setStatus(QStringLiteral("正在连接数据库 ....."));
        QString error;
        const Database::OpenResult r = where.onServer ? ServerChoice::open(where.server, &error) : [&] {
            const UpgradeProgressDialog progress;
            return Database::open(where.folder, isDefault, &error);
        }();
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
