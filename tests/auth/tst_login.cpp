/*
 * Tests the login dialog in its two modes, the Session it loads, and how MainWindow shows or hides
 * its menus and actions according to an operator's granted permission codes. Operators and grants
 * are written straight into OperList and OperLimit through addOperator, and the dialog is driven
 * by setting its fields and clicking its buttons by object name. A login reaches the main window
 * through startSession, either from a dialog that reported LoggedIn or by loading a Session for a
 * name directly, which skips the password. Messages, LogRec rows and the config file are read back
 * to check each outcome.
 */
#include "TestSupport.h"
#include "support/AppPaths.h"
#include "support/IniFile.h"
#include "auth/LoginDialog.h"
#include "auth/Permissions.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "mainwin/MainWindow.h"
#include "widgets/Messages.h"
#include "support/Passwords.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void adminWithEmptyPassword_data();
    void adminWithEmptyPassword();
    void namesTheDialogRefusesWithoutCounting_data();
    void namesTheDialogRefusesWithoutCounting();
    void fourWrongPasswordsAtStartUp();
    void fourWrongPasswordsWhenChanging();
    void cancelByMode();
    void rememberedNameIsPreset();
    void sessionLoadsRunWideValues();
    void operatorSeesOnlyGrantedMenus();
    void grant201ShowsBothNewCommands();
    void changingOperatorReplacesRights();
    void enterMovesOn();
    void reloginReplacesTheSession();
    void permissionNames_data();
    void permissionNames();
    void catalogueMatchesStoredCodes();

private:
    // Inserts the operator with the SavePass form of the password, then one OperLimit row per
    // code, copying F_name from the Limits row with that F_code; a code with no Limits row selects
    // nothing, so no grant is added for it. A failing QVERIFY here records the failure but returns
    // only from this helper.
    void addOperator(const QString &name, const QString &password, const QStringList &codes);
    // Fills the fields directly rather than by key events, so no per-key handling of the dialog
    // runs.
    static void type(LoginDialog &dlg, const QString &name, const QString &password)
    {
        dlg.findChild<QComboBox *>(QStringLiteral("cbbOperName"))->setEditText(name);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtPassWord"))->setText(password);
    }
    static void clickOk(LoginDialog &dlg)
    {
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    }
    static bool visible(MainWindow &m, const char *name) { return m.action(QString::fromLatin1(name))->isVisible(); }
    static bool menuVisible(MainWindow &m, const char *name)
    {
        return m.findChild<QMenu *>(QString::fromLatin1(name))->menuAction()->isVisible();
    }
    int logRows(const QString &what)
    {
        return DataModule::QueryInteger(
            QStringLiteral("select count(*) from LogRec where F_OperType = ?"), QVariantList { what })
            .value();
    }

    // What the program does with a login that succeeded.
    static void startSession(MainWindow &main, const LoginDialog &dlg)
    {
        QCOMPARE(dlg.outcome(), LoginDialog::LoggedIn);
        main.startSession(dlg.session(), dlg.typedName());
    }
    // Loads the session for the name without any dialog or password check and uses the same name
    // as the typed one.
    static void startSession(MainWindow &main, const QString &name) { main.startSession(Session::load(name), name); }

    std::unique_ptr<TestHome> m_home;
};

void TestLogin::init()
{
    m_home = std::make_unique<TestHome>();
}

void TestLogin::cleanup()
{
    m_home.reset();
}

void TestLogin::addOperator(const QString &name, const QString &password, const QStringList &codes)
{
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into OperList(F_Name, F_PassWord) values(?, ?)"),
        QVariantList { name, SavePass(password) }));
    for (const QString &code : codes)
        QVERIFY(DataModule::ExecSql(QStringLiteral("insert into OperLimit(F_OperName, F_lmtName) "
                                                   "select ?, F_name from Limits where F_code = ?"),
            QVariantList { name, code }));
}

void TestLogin::adminWithEmptyPassword_data()
{
    QTest::addColumn<QString>("typed");
    // No operator is added here; each row expects admin with an empty password to log in whatever
    // the case or surrounding blanks. For "  admin " the session name becomes "admin" while
    // typedName and the status panel keep "  admin ".
    QTest::newRow("admin") << "admin";
    QTest::newRow("capitals") << "ADMIN";
    QTest::newRow("mixed") << "Admin";
    QTest::newRow("blanks") << "  admin ";
}

void TestLogin::adminWithEmptyPassword()
{
    QFETCH(QString, typed);
    MessageRecorder rec;
    MainWindow main;
    LoginDialog dlg(LoginDialog::FirstLogin, QString());
    QVERIFY(dlg.findChild<QLineEdit *>(QStringLiteral("edtPassWord"))->echoMode() == QLineEdit::Password);
    type(dlg, typed, QString());
    clickOk(dlg);
    QCOMPARE(dlg.outcome(), LoginDialog::LoggedIn);
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(dlg.session().operatorName, typed.trimmed());
    QCOMPARE(dlg.typedName(), typed);
    startSession(main, dlg);
    QCOMPARE(main.session().operatorName, typed.trimmed());
    // the status bar shows the name as typed until the first show
    QCOMPARE(main.statusPanel(1), typed);
    // admin must see every command in the catalogue, without any OperLimit rows.
    for (const Permissions::Entry &e : Permissions::catalogue())
        QVERIFY2(main.action(Permissions::actionName(e.permission))->isVisible(),
            qPrintable(Permissions::code(e.permission)));
    // The name remembered for the next start is the trimmed one, not the typed one.
    QCOMPARE(IniFile(AppPaths::configFile()).readString(QStringLiteral("Config"), QStringLiteral("CurOperName")),
        typed.trimmed());
}

void TestLogin::namesTheDialogRefusesWithoutCounting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A blank name, an unknown name and a name carrying quotes and an or clause all get a refusal
    // that is not counted as a failed login; the quote row must be treated as just another unknown
    // name.
    QTest::newRow("empty") << "   " << QStringLiteral("请选择用户！");
    QTest::newRow("unknown") << "nobody" << QStringLiteral("此操作员并不存在，请重新选择操作员！");
    QTest::newRow("quote") << "x' or '1'='1" << QStringLiteral("此操作员并不存在，请重新选择操作员！");
}

void TestLogin::namesTheDialogRefusesWithoutCounting()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    MessageRecorder rec;
    LoginDialog dlg(LoginDialog::FirstLogin, QString());
    // Five tries, one more than the four that end a login with wrong passwords, prove these
    // refusals never reach that limit.
    for (int i = 0; i < 5; ++i) {
        type(dlg, name, QStringLiteral("pw"));
        clickOk(dlg);
    }
    QCOMPARE(rec.texts(), QStringList(5, message));
    QCOMPARE(dlg.failCount(), 0);
    QCOMPARE(dlg.outcome(), LoginDialog::Cancelled); // still open, nothing decided
    QCOMPARE(int(rec.messages.first().kind), int(MessInfo));
}

void TestLogin::fourWrongPasswordsAtStartUp()
{
    addOperator(QStringLiteral("clerk"), QStringLiteral("right"), {});
    MessageRecorder rec;
    LoginDialog dlg(LoginDialog::FirstLogin, QString());
    // Three wrong passwords each get the retry message; the fourth ends the dialog with an error
    // and Terminate instead.
    for (int i = 0; i < 4; ++i) {
        type(dlg, QStringLiteral("clerk"), QStringLiteral("wrong"));
        clickOk(dlg);
    }
    const QString wrong = QStringLiteral("用户名或密码不正确，请重新输入！");
    QCOMPARE(rec.texts(), (QStringList { wrong, wrong, wrong, QStringLiteral("非法操作员!") }));
    QCOMPARE(rec.messages.last().kind, int(MessError));
    QCOMPARE(dlg.outcome(), LoginDialog::Terminate);
    // One failure row per aborted login, not one per wrong password, and its operator field is
    // empty because nobody is logged in yet.
    QCOMPARE(logRows(QStringLiteral("登录失败！")), 1);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_EmpName from LogRec")).value(), QString());
    QVERIFY(dlg.session().operatorName.isEmpty());
}

void TestLogin::fourWrongPasswordsWhenChanging()
{
    addOperator(QStringLiteral("clerk"), QStringLiteral("right"), { QStringLiteral("101") });
    MessageRecorder rec;
    MainWindow main;
    startSession(main, QStringLiteral("admin"));
    LoginDialog dlg(LoginDialog::ChangeOperator, main.session().operatorName);
    for (int i = 0; i < 4; ++i) {
        // "Right" differs from the stored "right" only in case, so each of the four tries counts
        // as wrong.
        type(dlg, QStringLiteral("clerk"), QStringLiteral("Right"));
        clickOk(dlg);
    }
    QCOMPARE(rec.texts().last(), QStringLiteral("更换操作员失败!"));
    QCOMPARE(dlg.outcome(), LoginDialog::Cancelled);
    // When changing operators, four failures cancel the change instead of ending the program, and
    // admin keeps the session and its rights.
    QCOMPARE(logRows(QStringLiteral("更换操作员失败！")), 1);
    // the log names the operator still in charge
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_EmpName from LogRec")).value(), QStringLiteral("admin"));
    QCOMPARE(main.session().operatorName, QStringLiteral("admin"));
    QVERIFY(visible(main, "Action503"));

    // the right password on the third try still logs in
    rec.clear();
    // A new dialog starts counting again, so two wrong passwords followed by the right one stay
    // under the limit. "CLERK" matches the stored "clerk", yet the session keeps the name as
    // typed.
    LoginDialog again(LoginDialog::ChangeOperator, main.session().operatorName);
    for (const QString &pw : { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("right") }) {
        type(again, QStringLiteral("CLERK"), pw);
        clickOk(again);
    }
    QCOMPARE(again.outcome(), LoginDialog::LoggedIn);
    QCOMPARE(again.session().operatorName, QStringLiteral("CLERK"));
}

void TestLogin::cancelByMode()
{
    LoginDialog first(LoginDialog::FirstLogin, QString());
    QTest::mouseClick(first.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    // Cancel ends the program only at start-up; while changing operators it only cancels the
    // change.
    QCOMPARE(first.outcome(), LoginDialog::Terminate);

    LoginDialog change(LoginDialog::ChangeOperator, QStringLiteral("admin"));
    QTest::mouseClick(change.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QCOMPARE(change.outcome(), LoginDialog::Cancelled);

    // the close box and Alt+F4 do nothing
    LoginDialog noClose(LoginDialog::FirstLogin, QString());
    noClose.show();
    // close() returning false means the close was refused, and Escape must not hide the dialog
    // either.
    QVERIFY(!noClose.close());
    QVERIFY(noClose.isVisible());
    QTest::keyClick(&noClose, Qt::Key_Escape);
    QVERIFY(noClose.isVisible());
}

void TestLogin::rememberedNameIsPreset()
{
    addOperator(QStringLiteral("王芳"), QString(), {});
    appConfig().writeString(QStringLiteral("Config"), QStringLiteral("CurOperName"), QStringLiteral("王芳"));
    LoginDialog dlg(LoginDialog::FirstLogin, QString());
    auto *box = dlg.findChild<QComboBox *>(QStringLiteral("cbbOperName"));
    // The name stored under Config/CurOperName is preset, while item 0 of the list stays blank, so
    // every operator, admin included, sits at index 1 or later.
    QCOMPARE(box->currentText(), QStringLiteral("王芳"));
    QCOMPARE(box->itemText(0), QString());
    QVERIFY(box->findText(QStringLiteral("admin")) > 0);
    QVERIFY(box->findText(QStringLiteral("王芳")) > 0);
}

void TestLogin::sessionLoadsRunWideValues()
{
    // The last KeyValue row with F_flag 1 is set to 4 and the first to a text; the checks below
    // read them back as customValues[12] and customValues[1].
    DataModule::ExecSql(QStringLiteral("update KeyValue set F_Value = '4' where F_flag = 1 and F_ID = (select "
                                       "max(F_ID) from KeyValue where F_flag = 1)"));
    DataModule::ExecSql(QStringLiteral("update KeyValue set F_Value = '身高备注' where F_flag = 1 and F_ID = (select "
                                       "min(F_ID) from KeyValue where F_flag = 1)"));
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_ZDhkcode = 0"));
    Session session = Session::load(QStringLiteral(" admin "));
    QCOMPARE(session.operatorName, QStringLiteral("admin"));
    QCOMPARE(session.autoNumbering, false);
    QCOMPARE(session.customValues[1], QStringLiteral("身高备注"));
    QCOMPARE(session.customValues[12], QStringLiteral("4"));
    // The value 4 yields four decimals in the amount format, two always shown and two only when
    // needed.
    QCOMPARE(session.amountFormat, QStringLiteral("￥,0.00##"));

    // a decimals slot that is not a number falls back to two places
    DataModule::ExecSql(QStringLiteral("update KeyValue set F_Value = 'x' where F_flag = 1 and F_ID = (select "
                                       "max(F_ID) from KeyValue where F_flag = 1)"));
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_ZDhkcode = 1"));
    session = Session::load(QStringLiteral("admin"));
    QCOMPARE(session.amountFormat, QStringLiteral("￥,0.00"));
    QCOMPARE(session.autoNumbering, true);
}

void TestLogin::operatorSeesOnlyGrantedMenus()
{
    // An operator with no grants keeps only the menus not tied to a permission.
    addOperator(QStringLiteral("nogrant"), QString(), {});
    MainWindow main;
    startSession(main, QStringLiteral("nogrant"));
    for (const char *menu : { "mi100", "mi200", "mi300", "mi400", "mi500" })
        QVERIFY2(!menuVisible(main, menu), menu);
    for (const char *menu : { "N9", "N45", "nFz" })
        QVERIFY2(menuVisible(main, menu), menu);
    for (const char *a : { "Action901", "Action906", "Action31", "Action505" })
        QVERIFY2(!visible(main, a), a);
    // ungated toolbar buttons stay
    QVERIFY(visible(main, "tbRelogin"));
    QVERIFY(visible(main, "tbClose"));
    // a hidden action does nothing even when triggered
    MessageRecorder rec;
    // Triggering a hidden command directly must raise no message, so a hidden action is inert as
    // well as invisible.
    main.action(QStringLiteral("Action502"))->trigger();
    QVERIFY(rec.messages.isEmpty());
}

void TestLogin::grant201ShowsBothNewCommands()
{
    // Granting 201 shows both Action201 and its list twin Action901, and granting 301 shows
    // Action31, the twin given for 301 in permissionNames. Each granted code makes its menu
    // visible, mi200, mi300 and mi500, while mi100 and mi400 stay hidden.
    addOperator(
        QStringLiteral("clerk"), QString(), { QStringLiteral("201"), QStringLiteral("301"), QStringLiteral("505") });
    MainWindow main;
    startSession(main, QStringLiteral("clerk"));
    QVERIFY(visible(main, "Action201"));
    QVERIFY(visible(main, "Action901"));
    QVERIFY(!visible(main, "Action202"));
    QVERIFY(!visible(main, "Action902"));
    QVERIFY(visible(main, "Action31"));
    QVERIFY(menuVisible(main, "mi200"));
    QVERIFY(menuVisible(main, "mi300"));
    QVERIFY(menuVisible(main, "mi500"));
    QVERIFY(!menuVisible(main, "mi100"));
    QVERIFY(!menuVisible(main, "mi400"));
    // 505 is granted but 504 is not, so a shared menu does not reveal its other commands.
    QVERIFY(!visible(main, "Action504"));
}

void TestLogin::changingOperatorReplacesRights()
{
    addOperator(QStringLiteral("clerk"), QString(), { QStringLiteral("101") });
    MainWindow main;
    startSession(main, QStringLiteral("clerk"));
    // Switching clerk, admin, clerk must drop admin's rights again, so each startSession replaces
    // the visible set rather than adding to it.
    QVERIFY(!visible(main, "Action503"));
    startSession(main, QStringLiteral("admin"));
    QVERIFY(visible(main, "Action503"));
    QVERIFY(menuVisible(main, "mi500"));
    startSession(main, QStringLiteral("clerk"));
    QVERIFY(!visible(main, "Action503"));
    QVERIFY(!menuVisible(main, "mi500"));
    QVERIFY(visible(main, "Action101"));
}

void TestLogin::enterMovesOn()
{
    MainWindow main;
    LoginDialog dlg(LoginDialog::FirstLogin, QString());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *name = dlg.findChild<QComboBox *>(QStringLiteral("cbbOperName"));
    name->setFocus();
    name->setEditText(QStringLiteral("admin"));
    // Return moves from the name to the password and then to OK, and only Return on OK submits;
    // admin with an empty password then logs in.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.findChild<QLineEdit *>(QStringLiteral("edtPassWord")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dlg.findChild<QPushButton *>(QStringLiteral("btnOk")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dlg.outcome(), LoginDialog::LoggedIn);
}

// The main window's 重新登录 hands the new operator's session to the screens and
// keeps the old one when the change is cancelled.
void TestLogin::reloginReplacesTheSession()
{
    addOperator(QStringLiteral("clerk"), QStringLiteral("pw"), { QStringLiteral("101") });
    MainWindow main;
    startSession(main, QStringLiteral("admin"));
    // The callback handed to whenShown drives the dialog that relogin opens, since the test cannot
    // reach that dialog otherwise.
    whenShown<LoginDialog>([](LoginDialog *dlg) {
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    main.relogin(false);
    QCOMPARE(main.session().operatorName, QStringLiteral("admin"));
    QVERIFY(visible(main, "Action503"));

    whenShown<LoginDialog>([](LoginDialog *dlg) {
        type(*dlg, QStringLiteral(" clerk"), QStringLiteral("pw"));
        clickOk(*dlg);
    });
    main.relogin(false);
    QCOMPARE(main.session().operatorName, QStringLiteral("clerk"));
    // The session name is trimmed to clerk while the status bar shows " clerk" as typed.
    QCOMPARE(main.statusPanel(1), QStringLiteral(" clerk"));
    QVERIFY(!visible(main, "Action503"));
    QVERIFY(visible(main, "Action101"));
}

void TestLogin::permissionNames_data()
{
    QTest::addColumn<Permission>("permission");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("listAction");
    // Most list twins are the code with a leading 9 in place of the 2, but export maps to
    // Action31, and copy and connect have no twin, shown by an empty listActionName.
    QTest::newRow("delete") << Permission::DeleteResident << "203"
                            << "Action203"
                            << "Action903";
    QTest::newRow("add") << Permission::AddResident << "201"
                         << "Action201"
                         << "Action901";
    QTest::newRow("save layout") << Permission::SaveGridLayout << "206"
                                 << "Action206"
                                 << "Action906";
    QTest::newRow("copy") << Permission::CopyResident << "207"
                          << "Action207"
                          << "";
    QTest::newRow("export") << Permission::ExportList << "301"
                            << "Action301"
                            << "Action31";
    QTest::newRow("connect") << Permission::ConnectDatabase << "505"
                             << "Action505"
                             << "";
}

void TestLogin::permissionNames()
{
    QFETCH(Permission, permission);
    QFETCH(QString, code);
    QFETCH(QString, action);
    QFETCH(QString, listAction);
    QCOMPARE(Permissions::code(permission), code);
    QCOMPARE(Permissions::actionName(permission), action);
    QCOMPARE(Permissions::listActionName(permission), listAction);
}

// Every permission of the catalogue is a code the delivered database grants by,
// and a command of the main window.
void TestLogin::catalogueMatchesStoredCodes()
{
    // The codes are read in F_code order, so the catalogue must list its permissions in that same
    // order, with no code missing or extra on either side.
    QStringList stored;
    QSqlQuery q(Database::db());
    QVERIFY(q.exec(QStringLiteral("select F_code from Limits order by F_code")));
    while (q.next())
        stored << q.value(0).toString();
    QStringList known;
    MainWindow main;
    for (const Permissions::Entry &e : Permissions::catalogue()) {
        known << Permissions::code(e.permission);
        // Each catalogue entry must name an existing main window action, and so must its list twin
        // when it has one.
        QVERIFY2(main.action(Permissions::actionName(e.permission)), qPrintable(known.last()));
        if (const QString twin = Permissions::listActionName(e.permission); !twin.isEmpty())
            QVERIFY2(main.action(twin), qPrintable(twin));
    }
    QCOMPARE(known, stored);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
