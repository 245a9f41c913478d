/*
 * Sets the application up once with its resources, upward hooks, Chinese locale, fallback fonts
 * and Qt's Chinese translation. It then drives start-up: connect to the register under a splash
 * screen, start the background damage check, build the main window, ask for the login and hand
 * control to the event loop.
 */
#include "app/Program.h"

#include "app/DamageWatch.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"
#include "auth/LoginDialog.h"
#include "mainwin/MainWindow.h"
#include "reports/PreparedReport.h"
#include "support/AppInfo.h"
#include "widgets/DesktopHooks.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QThread>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-level
// function.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace Program {

void installHooks()
{
    DesktopHooks::install();
    MainWindow::setRegisterLocationChooser([](QWidget *parent) { Startup::chooseDatabaseLocation(parent); });
}

void initApplication(QApplication &app)
{
    initResources();
    installHooks();
    app.setApplicationName(QStringLiteral("ZuZav"));
    app.setApplicationDisplayName(AppInfo::AppTitle);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // grids and editors show rare name characters (𡒄) the usual fonts lack, as printing does
    QFont font = QApplication::font();
    // The current family stays first; the report fallback families are used only for characters it
    // lacks.
    font.setFamilies(QStringList { font.family() } + Rpt::PreparedReport::fallbackFamilies());
    QApplication::setFont(font);
    if (!installQtChinese())
        qWarning("qtbase_zh_CN not found: Qt's own dialogs stay in English (install qt6-translations-l10n)");
}

int run(QApplication &app)
{
    auto *splash = new SplashScreen;
    splash->show();
    splash->setStatus(splash->status());
    app.setApplicationDisplayName(AppInfo::AppTitle);

    // When no register gets connected, the run ends with exit code 0 and no window.
    if (!Startup::connectDatabase(splash)) {
        delete splash;
        return 0;
    }
    if (!splash) {
        splash = new SplashScreen;
        splash->show();
    }
    splash->setStatus(QStringLiteral("连接成功，正在登录 ....."));
    // what the check at opening did not reach is read while the clerk logs in
    DamageWatch damage;

    MainWindow main;
    splash->setStatus(QStringLiteral("连接成功，正在登录 ..."));
    QThread::msleep(20);
    splash->setStatus(QStringLiteral("连接成功，正在登录 ....."));
    delete splash;

    LoginDialog login(LoginDialog::FirstLogin, QString());
    login.exec();
    // A login that did not succeed ends with exit code 0. Leaving the function stops the damage
    // check through its destructor.
    if (login.outcome() != LoginDialog::LoggedIn)
        return 0;
    main.startSession(login.session(), login.typedName());
    main.show();
    damage.onOtherChosen([&app] {
        ShowMess(QStringLiteral("所选的户口数据库已保存，下次启动时使用。程序现在退出。"), MessInfo);
        app.quit();
    });
    damage.setWindow(&main);
    return app.exec();
}

} // namespace Program
