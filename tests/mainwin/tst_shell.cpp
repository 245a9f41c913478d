/*
 * Runs a Qt Test suite that builds a MainWindow for each case and drives it through its menus,
 * toolbar, shortcut keys, list pages and commands, then checks captions, recorded message boxes,
 * database rows and report data sets. Qt calls init before and cleanup after every private slot,
 * so each case gets a new TestHome and an admin Session. Cases whose names end in _data feed rows
 * to the slot of the same name through QFETCH. A MessageRecorder is set up before a command is
 * triggered so its boxes are captured and answered from its answers list in order. Modal dialogs
 * are driven by QTimer::singleShot lambdas, which are queued before the trigger call that opens
 * them.
 */
#include "TestSupport.h"
#include "auth/LoginDialog.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "mainwin/MainWindow.h"
#include "mainwin/ResidentListPanel.h"
#include "printing/Reports.h"
#include "reports/ReportDataSet.h"
#include "reports/ReportPreview.h"
#include "residents/ChangeRecordEditor.h"
#include "support/AppPaths.h"
#include "support/Passwords.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Fixture for the suite: the two members below are rebuilt around every test slot, and captions
// flattens action lists so whole menus can be compared in one QCOMPARE.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A new TestHome is created before every case and destroyed in cleanup, so no case reuses
        // the previous case's home.
        m_home = std::make_unique<TestHome>();
        // Resetting to a default Session before setting the operator clears any field a previous
        // case may have changed.
        m_session = Session();
        m_session.operatorName = QStringLiteral("admin");
    }
    // Releasing the unique_ptr destroys this case's TestHome before the next init makes a new one.
    void cleanup() { m_home.reset(); }

    void menusInOrder_data();
    void menusInOrder();
    void toolbarInOrder();
    void viewToggles();
    void keysRunVisibleCommandsOnly();
    void keysLeaveTextBoxesAlone();
    void everyVisibleCommandHasAHandler();
    void clearEmptyRows_data();
    void clearEmptyRows();
    void quitQuestion();
    void classifiedPrintReadsTheShownList_data();
    void classifiedPrintReadsTheShownList();
    void helpFilesGoToTheDesktopViewer_data();
    void helpFilesGoToTheDesktopViewer();
    void compactionKeepsDataAndReconnects();
    void helpFilesMissingSaySo();
    void aboutBox();
    void toolsFindAProgramOrSaySo();
    void detailCommandsFollowThePage();
    void detailCommandsOnEmptyLists();
    void hiddenEditCommandIgnoresDoubleClick();
    void printActionsNeedResidents();
    void changeRecordRoundTripFromMainWindow();
    void addAndEditResidentFromMainWindow();
    void editAndCopyNeedResidents();
    void printedListReadsPhotosItDoesNotHold();

private:
    // Separators become "-" so the expected lists can mark menu breaks. Any other action gives its
    // text, so a toolbar widget action with no text gives an empty string, which toolbarInOrder
    // relies on.
    static QStringList captions(const QList<QAction *> &actions)
    {
        QStringList out;
        for (QAction *a : actions)
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    std::unique_ptr<TestHome> m_home;
    Session m_session;
};

// Each row names a menu by object name and gives its title and its full caption list in order,
// with "-" for each separator.
void TestShell::menusInOrder_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("file") << "mi100"
                          << "文件"
                          << QStringList { "社区信息", "更改密码", "用户权限", "-", "选项...", "自定义设置", "-",
                                 "重新登录", "退出系统" };
    QTest::newRow("edit") << "mi200"
                          << "编辑"
                          << QStringList { "新增", "复制", "修改", "删除", "-", "家庭档案表", "救助对象簿",
                                 "居民通讯录", "-", "排序...", "导出", "-", "显示字段选择", "保存当前网格" };
    QTest::newRow("output") << "mi300"
                            << "输出"
                            << QStringList { "导出", "报表设计", "-", "当前户口详单", "当前户口列表",
                                   "当前户详单及户口变更", "户口登记表打印", "户口簿分类打印", "婚育状况证明表",
                                   "独生子女证明表", "申办户籍证明表", "人口死亡证明表", "贫困人口证明表",
                                   "低保人员证明表" };
    QTest::newRow("stat") << "mi400"
                          << "统计"
                          << QStringList { "人口信息图表统计", "户口提醒", "-", "居民通讯录查询统计",
                                 "救助对象查询统计", "社区人口统计列表", "新增人口查询统计", "死亡人口查询统计",
                                 "迁入人口查询统计", "迁出人口查询统计", "户口注销查询统计", "家庭信息统计列表" };
    QTest::newRow("data") << "mi500"
                          << "数据"
                          << QStringList { "导入户口资料", "清空户口空行", "系统数据清理", "数据备份恢复", "-",
                                 "压缩修复数据库", "连接网络数据库" };
    QTest::newRow("view") << "N9"
                          << "视图" << QStringList { "工具栏", "导航树", "状态栏" };
    QTest::newRow("tools") << "N45"
                           << "工具" << QStringList { "计算器", "笔记本" };
    QTest::newRow("help") << "nFz"
                          << "帮助"
                          << QStringList { "帮助文件", "每日一贴", "常见问题", "-", "自述文件", "最新功能", "-",
                                 "关于我们", "浏览作者的网站" };
}

// Each menu is found by object name on a new window, so the check covers titles, order and
// separators as the window builds them.
void TestShell::menusInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    MainWindow main(m_session);
    QMenu *m = main.findChild<QMenu *>(menu);
    QVERIFY(m);
    QCOMPARE(m->title(), title);
    QCOMPARE(captions(m->actions()), items);
    if (menu == QLatin1String("nFz")) // the daily tip is there but hidden
        QVERIFY(!m->actions().at(1)->isVisible());
}

// Checks the toolbar caption by caption, including the position of the print drop-down and the
// size of that drop-down's menu.
void TestShell::toolbarInOrder()
{
    MainWindow main(m_session);
    auto *tb = main.findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    QStringList got = captions(tb->actions());
    // the print drop-down is a widget in the bar
    const int printAt = got.indexOf(QString());
    // Requiring more than zero rejects both a missing widget (-1) and a widget placed at the very
    // start of the bar.
    QVERIFY(printAt > 0);
    // Replacing the empty caption with a name lets the whole bar be compared against one literal
    // list.
    got[printAt] = QStringLiteral("打印");
    QCOMPARE(got,
        (QStringList { "重新登录", "-", "家庭档案", "救助对象", "通讯录", "-", "新增", "复制", "修改", "删除", "-",
            "户口提醒", "排序", "打印", "-", "关闭" }));
    auto *print = main.findChild<QToolButton *>(QStringLiteral("tbPrint"));
    // The drop-down holds 11 actions, and the first must be Action303; printActionsNeedResidents
    // triggers the eleven codes 303 to 313.
    QCOMPARE(print->menu()->actions().size(), 11);
    QCOMPARE(print->menu()->actions().first()->objectName(), QStringLiteral("Action303"));
}

// All three view actions must start checked. Triggering one hides the toolbar, and triggering the
// status action twice hides and then shows the status bar again.
void TestShell::viewToggles()
{
    MainWindow main(m_session);
    // The window is shown and exposed first, because isVisible on the child bars is only true
    // while the window itself is visible.
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    for (const char *name : { "actViewToolbar", "actViewStatus", "actViewTree" })
        QVERIFY(main.findChild<QAction *>(QString::fromLatin1(name))->isChecked());
    main.findChild<QAction *>(QStringLiteral("actViewToolbar"))->trigger();
    QVERIFY(!main.findChild<QToolBar *>(QStringLiteral("ToolBar1"))->isVisible());
    main.findChild<QAction *>(QStringLiteral("actViewStatus"))->trigger();
    QVERIFY(!main.statusBar()->isVisible());
    main.findChild<QAction *>(QStringLiteral("actViewStatus"))->trigger();
    QVERIFY(main.statusBar()->isVisible());
    // close raises the quit question checked in quitQuestion; this answers OK so the window really
    // closes.
    MessageRecorder rec;
    rec.answers = { MessOk };
    main.close();
}

// Action202 adds 1 and Action203 adds 10. Ctrl+E, Delete and Ctrl+S give 21, which can only be 1 +
// 10 + 10: one key runs Action202 and two run Action203. Once Action202 is hidden, Ctrl+E leaves
// the count at 21, so Ctrl+E is Action202's key and hidden actions ignore their shortcuts.
void TestShell::keysRunVisibleCommandsOnly()
{
    MainWindow main(m_session);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    int runs = 0;
    main.setActionHandler(QStringLiteral("Action202"), [&] { ++runs; });
    main.setActionHandler(QStringLiteral("Action203"), [&] { runs += 10; });
    main.activateWindow();
    QTest::keyClick(&main, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&main, Qt::Key_Delete);
    QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(runs, 21);
    main.action(QStringLiteral("Action202"))->setVisible(false);
    QTest::keyClick(&main, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(runs, 21);
    // Installed before close so the quit question goes to the recorder and is not shown on screen.
    MessageRecorder rec;
    main.close();
}

// Delete runs Action203 in the previous case. Here, with focus in a line edit, it only deletes the
// character after the cursor: "张三" with the cursor at 0 becomes "三", and the handler never runs.
void TestShell::keysLeaveTextBoxesAlone()
{
    MainWindow main(m_session);
    auto *edit = new QLineEdit(&main);
    main.setCentralWidget(edit);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    int runs = 0;
    main.setActionHandler(QStringLiteral("Action203"), [&] { ++runs; });
    edit->setFocus();
    edit->setText(QStringLiteral("张三"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("三"));
    QCOMPARE(runs, 0);
    MessageRecorder rec;
    main.close();
}

void TestShell::everyVisibleCommandHasAHandler()
{
    MainWindow main(m_session);
    // Action503 is first confirmed visible so it falls within the handler check.
    QVERIFY(main.action(QStringLiteral("Action503"))->isVisible());
    const QStringList missing = main.actionsWithoutHandler();
    // actionsWithoutHandler names every visible action with no handler, and joining them puts
    // those names in the failure message.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
}

// Two base rows are always inserted; "withEmptyRows" adds four more. Confirming deletes the four
// and leaves 2, cancelling leaves all 6, and with nothing to clear the 2 base rows remain after a
// single info message.
void TestShell::clearEmptyRows_data()
{
    QTest::addColumn<bool>("withEmptyRows");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("left");
    QTest::newRow("confirmed") << true << int(MessOk)
                               << QStringList { "编号和姓名都为空的户口记录共有 4 条，真的要删除吗？",
                                      "已删除 4 条户口空行。" }
                               << 2;
    QTest::newRow("cancelled") << true << int(MessCancel)
                               << QStringList { "编号和姓名都为空的户口记录共有 4 条，真的要删除吗？" } << 6;
    QTest::newRow("nothing to clear") << false << int(MessOk) << QStringList { "没有编号和姓名都为空的户口记录。" }
                                      << 2;
}

// Asks before deleting and says how many rows went; blank and NULL are empty too.
void TestShell::clearEmptyRows()
{
    QFETCH(bool, withEmptyRows);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(int, left);
    // Each base row has only one of code and name empty, so neither counts as an empty row and
    // both survive every case.
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code,F_Name) values('','张三'),('00000001',NULL)"));
    if (withEmptyRows)
        DataModule::ExecSql(
            QStringLiteral("insert into ZuZav(F_Code,F_Name) values('',''),('',''),(NULL,NULL),(' ',NULL)"));
    MainWindow main(m_session);
    main.firstShow();
    QSignalSpy rebuilt(&main, &MainWindow::listRebuildRequested);
    MessageRecorder rec;
    rec.answers = { answer };
    main.findChild<QAction *>(QStringLiteral("actClearEmpty"))->trigger();
    QCOMPARE(rec.texts(), texts);
    // The first box is a question only when there are rows to delete; otherwise the single box is
    // information.
    QCOMPARE(rec.messages.first().kind, int(withEmptyRows ? MessQuestion : MessInfo));
    // With two boxes, the second, which reports the deletion, must be information; with one box,
    // first and last are the same message.
    QCOMPARE(rec.messages.last().kind, int(rec.messages.size() == 2 ? MessInfo : rec.messages.first().kind));
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value(), left);
    // The list is rebuilt once, and only when rows were actually deleted, which is the two-message
    // case.
    QCOMPARE(rebuilt.count(), texts.size() == 2 ? 1 : 0);
    // The count label must show the rows left after the command, using the same number as the
    // table count.
    QCOMPARE(main.listPanel()->countText(), QStringLiteral("户口总数： %1 个").arg(left));
}

// The answers are consumed in order: Cancel keeps the window open on the first close, and OK lets
// the second close hide it. Both asks use the same text, and the window title is checked as well.
void TestShell::quitQuestion()
{
    MainWindow main(m_session);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    MessageRecorder rec;
    rec.answers = { MessCancel, MessOk };
    main.close();
    QVERIFY(main.isVisible());
    main.close();
    QVERIFY(!main.isVisible());
    QCOMPARE(rec.texts(), (QStringList { "真的要退出“岚舟户口管理软件”吗？", "真的要退出“岚舟户口管理软件”吗？" }));
    QCOMPARE(main.windowTitle(), QStringLiteral("岚舟户口管理软件 v1.85(社区版)"));
}

// Of the three residents, 钱二 (born 1980) and 孙三 (born 1970) are expected under 成年人, while 赵一 (born
// 2020) is not. Typing "三" in the name filter keeps only 孙三.
void TestShell::classifiedPrintReadsTheShownList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ageNode");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("value typed, then cleared") << ""
                                               << "" << QStringList { "钱二", "孙三", "赵一" };
    QTest::newRow("value typed") << "三"
                                 << "" << QStringList { "孙三" };
    QTest::newRow("age band") << ""
                              << "成年人" << QStringList { "钱二", "孙三" };
}

// 户口簿分类打印 reads the list as it is filtered, ordered by household type.
void TestShell::classifiedPrintReadsTheShownList()
{
    QFETCH(QString, typed);
    QFETCH(QString, ageNode);
    QFETCH(QStringList, expected);
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_HKtype,F_CSdate) values"
                                       "(1,'00000001','赵一','非农业家庭户口','2020-01-01'),"
                                       "(2,'00000002','钱二','农业家庭户口','1980-01-01'),"
                                       "(3,'00000003','孙三','集体户口','1970-01-01')"));
    MainWindow main(m_session);
    main.firstShow();
    MessageRecorder rec;
    main.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(1); // 姓名
    auto *value = main.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    // The value is set to "一" first and then replaced, so the report must follow the final text.
    // In the cleared case the filter must be lifted again and all three rows come back.
    value->setText(QStringLiteral("一"));
    value->setText(typed);
    if (!ageNode.isEmpty()) {
        // Tab 1 holds the tree that is searched for the age band; exact text matching selects that
        // band's node.
        main.findChild<QTabWidget *>(QStringLiteral("rpcTVtree"))->setCurrentIndex(1);
        auto *ages = main.findChild<QTreeWidget *>(QStringLiteral("tvTree1"));
        ages->setCurrentItem(ages->findItems(ageNode, Qt::MatchExactly).first());
    }
    std::shared_ptr<Rpt::Report> shown;
    // setPresenter returns the previous presenter. The lambda only keeps the report so no preview
    // window opens, and the old presenter is restored as soon as the command returns.
    const ReportPreview::Presenter before
        = ReportPreview::setPresenter([&shown](std::shared_ptr<Rpt::Report> report,
                                          std::shared_ptr<Rpt::PreparedReport>, QWidget *) { shown = report; });
    main.action(QStringLiteral("Action307"))->trigger();
    ReportPreview::setPresenter(before);
    // Any message here means the print was refused; joining the texts shows which one.
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
    QVERIFY(shown);
    const auto ds = shown->dataSet(QStringLiteral("frxDM"));
    QVERIFY(ds);
    QStringList got;
    // The data set's rows are read in order, so the comparison checks both which residents appear
    // and their order.
    for (int r = 0; r < ds->rowCount(); ++r)
        got << ds->value(r, ds->fieldIndex(QStringLiteral("F_Name"))).toString();
    QCOMPARE(got, expected);
}

// "handler" is what the fake xdg-mime prints and "withLauncher" says whether a fake xdg-open
// exists. A viewer opens the file only when both are present.
void TestShell::helpFilesGoToTheDesktopViewer_data()
{
    QTest::addColumn<QString>("handler"); // what the desktop answers for the file's type
    QTest::addColumn<bool>("withLauncher");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a viewer") << "org.gnome.TextEditor.desktop" << true << true;
    QTest::newRow("no viewer") << "" << true << false;
    QTest::newRow("no desktop launcher") << "org.gnome.TextEditor.desktop" << false << false;
}

// The launcher hands any file on and then fails quietly when nothing takes it.
void TestShell::helpFilesGoToTheDesktopViewer()
{
    QFETCH(QString, handler);
    QFETCH(bool, withLauncher);
    QFETCH(bool, opened);
    // The temporary directory becomes the whole PATH, so the program can only find the two scripts
    // written into it.
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("opened.txt"));
    // Each script is a sh body given owner execute permission so it can be run from PATH.
    auto script = [&bin](const QString &name, const QString &body) {
        QFile f(bin.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    script(
        QStringLiteral("xdg-mime"), handler.isEmpty() ? QStringLiteral("exit 0") : QStringLiteral("echo ") + handler);
    if (withLauncher)
        script(QStringLiteral("xdg-open"), QStringLiteral("echo \"$1\" > '%1'").arg(marker));
    // The readme is written under the program folder with two lines, which are compared exactly in
    // the fallback window.
    QDir().mkpath(AppPaths::programFolder() + QStringLiteral("help"));
    const QString readme = AppPaths::programFolder() + QStringLiteral("help/readme.txt");
    QFile f(readme);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("自述：第一行\n第二行\n");
    f.close();

    // qgetenv returns a null array for an unset variable. That lets the restore step set DISPLAY
    // and WAYLAND_DISPLAY again only if they existed, and leave them unset otherwise.
    const QByteArray path = qgetenv("PATH"), display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("PATH", QFile::encodeName(bin.path()));
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    MainWindow main(m_session);
    MessageRecorder rec;
    // The action runs while the fake PATH is in place; the environment is restored right after,
    // before any assertion can end the case early.
    main.findChild<QAction *>(QStringLiteral("actReadme"))->trigger();
    qputenv("PATH", path);
    if (!display.isNull())
        qputenv("DISPLAY", display);
    if (!wayland.isNull())
        qputenv("WAYLAND_DISPLAY", wayland);
    if (opened) {
        QVERIFY(rec.messages.isEmpty());
        // QTRY_VERIFY polls because the launcher may finish after trigger returns; the marker must
        // then hold the readme's full path.
        QTRY_VERIFY(QFileInfo(marker).size() > 0);
        QFile m(marker);
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(m.readAll()).trimmed(), readme);
    } else {
        // without a viewer the text shows in the program's own window
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        // The marker must not exist, so the launcher was not used even when it was present; the
        // file's text must show in a visible read-only window.
        QVERIFY(!QFileInfo::exists(marker));
        QWidget *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("helpTextWindow") && w->isVisible())
                shown = w;
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), QStringLiteral("自述文件"));
        auto *text = shown->findChild<QPlainTextEdit *>(QStringLiteral("helpText"));
        QVERIFY(text && text->isReadOnly());
        QCOMPARE(text->toPlainText(), QStringLiteral("自述：第一行\n第二行\n"));
        shown->close();
    }
}

void TestShell::compactionKeepsDataAndReconnects()
{
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000001','李四')"));
    // The junk table is filled with random 1000-byte blobs, up to 3000 rows from a cross join of
    // ZuZav's one row with t_code twice. It is then dropped, so the file keeps free space that
    // compaction can reclaim.
    DataModule::ExecSql(QStringLiteral("create table junk(x); "));
    DataModule::ExecSql(
        QStringLiteral("insert into junk select randomblob(1000) from ZuZav, t_code, t_code limit 3000"));
    DataModule::ExecSql(QStringLiteral("drop table junk"));
    // The size is measured before the window exists, so the later comparison reflects only
    // Action504.
    const qint64 before = QFileInfo(Database::filePath()).size();
    MainWindow main(m_session);
    MessageRecorder rec;
    main.action(QStringLiteral("Action504"))->trigger();
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("压缩数据库成功！") });
    // After compaction the database must be open again and smaller on disk, and the resident
    // inserted earlier must read back unchanged.
    QVERIFY(Database::isOpen());
    QVERIFY(QFileInfo(Database::filePath()).size() < before);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Name from ZuZav")).value(), QStringLiteral("李四"));
}

// No readme is written in this case, so the command reports one message that contains the expected
// relative path.
void TestShell::helpFilesMissingSaySo()
{
    MainWindow main(m_session);
    MessageRecorder rec;
    main.findChild<QAction *>(QStringLiteral("actReadme"))->trigger();
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("help/readme.txt")));
}

void TestShell::aboutBox()
{
    MainWindow main(m_session);
    // The About box is modal, so trigger blocks. The timer, queued first, inspects the box after
    // 50 ms and closes it with Escape, which lets trigger return.
    QTimer::singleShot(50, [] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("TfrmAbout"));
        QVERIFY(
            w->findChild<QLabel *>(QStringLiteral("lblTitle"))->text().contains(QStringLiteral("岚舟户口管理软件")));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    main.findChild<QAction *>(QStringLiteral("actAbout"))->trigger();
}

void TestShell::toolsFindAProgramOrSaySo()
{
    // with an empty PATH no calculator can be found
    const QByteArray path = qgetenv("PATH");
    // The only PATH entry is a directory that does not exist, so neither tool can be found. PATH
    // is restored before the asserts run.
    qputenv("PATH", QByteArray("/nonexistent"));
    MainWindow main(m_session);
    MessageRecorder rec;
    main.findChild<QAction *>(QStringLiteral("actCalc"))->trigger();
    main.findChild<QAction *>(QStringLiteral("actNotepad"))->trigger();
    qputenv("PATH", path);
    // Each command must report exactly one message, and each message must name the tool it could
    // not start.
    QCOMPARE(rec.messages.size(), 2);
    QVERIFY(rec.messages.at(0).text.contains(QStringLiteral("计算器")));
    QVERIFY(rec.messages.at(1).text.contains(QStringLiteral("文本编辑器")));
}

// Selects a row in the page list, which decides which detail grid the add, edit, delete and
// save-layout commands act on.
static void pickPage(MainWindow &main, int row)
{
    main.findChild<QListWidget *>(QStringLiteral("ListView1"))->setCurrentRow(row);
}

void TestShell::detailCommandsFollowThePage()
{
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name) values(1,'00000001','赵一')"));
    DataModule::ExecSql(QStringLiteral("insert into t_BGrec(F_mainID,F_Date,F_BGtype) values(1,'2024-05-01','迁入')"));
    MainWindow main(m_session);
    main.firstShow();
    MessageRecorder rec;
    // before any page is picked: add does nothing, delete asks to pick a grid
    main.action(QStringLiteral("Action201"))->trigger();
    QVERIFY(rec.messages.isEmpty());
    main.action(QStringLiteral("Action203"))->trigger();
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("请点击一下相关的表格。") });

    // the family page: save-layout asks and saves under detail2 only
    rec.clear();
    pickPage(main, 2);
    rec.answers = { MessOk };
    // Answering OK lets save-layout go ahead; the check is that exactly this one question is
    // asked.
    main.action(QStringLiteral("Action206"))->trigger();
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("真的要保存当前网格设置吗？") });

    // change records: delete asks with the record's date; Cancel keeps it
    rec.clear();
    pickPage(main, 0);
    rec.answers = { MessCancel };
    // The question quotes the record's F_Date, and Cancel must leave the single t_BGrec row in
    // place.
    main.action(QStringLiteral("Action203"))->trigger();
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("真的要删除当前变更日期为“2024-05-01”的户口变更记录吗？") });
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_BGrec")).value(), 1);
}

// Four commands on empty pages give three messages. Page 0 add and edit and page 2 add each
// report, while edit on page 1 stays silent. The second message, editing an empty change list,
// must be an error.
void TestShell::detailCommandsOnEmptyLists()
{
    MainWindow main(m_session);
    main.firstShow();
    MessageRecorder rec;
    pickPage(main, 0);
    main.action(QStringLiteral("Action201"))->trigger();
    main.action(QStringLiteral("Action202"))->trigger();
    pickPage(main, 2);
    main.action(QStringLiteral("Action201"))->trigger();
    pickPage(main, 1);
    main.action(QStringLiteral("Action202"))->trigger();
    QCOMPARE(rec.texts(),
        (QStringList { QStringLiteral("请先选择要增加变更记录的户口！"),
            QStringLiteral("此表为空，没有户口变更记录需要修改！"),
            QStringLiteral("请先选择要增加提醒事务的户口！") }));
    QCOMPARE(rec.messages.at(1).kind, int(MessError));
}

void TestShell::hiddenEditCommandIgnoresDoubleClick()
{
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name) values(1,'00000001','赵一')"));
    MainWindow main(m_session);
    main.firstShow();
    int edits = 0;
    main.setActionHandler(QStringLiteral("Action902"), [&] { ++edits; });
    // A double-click runs Action902's handler only while that action is visible; hiding it drops
    // the second double-click.
    emit main.listPanel()->residentDoubleClicked();
    QCOMPARE(edits, 1);
    main.action(QStringLiteral("Action902"))->setVisible(false);
    emit main.listPanel()->residentDoubleClicked();
    QCOMPARE(edits, 1);
}

void TestShell::printActionsNeedResidents()
{
    MainWindow main(m_session);
    main.firstShow();
    QCOMPARE(main.listPanel()->rowCount(), 0);
    MessageRecorder rec;
    // With no residents, each print code from 303 to 313 must return without a message and without
    // leaving a modal window open.
    for (int code = 303; code <= 313; ++code)
        main.action(QStringLiteral("Action%1").arg(code))->trigger();
    QVERIFY(rec.messages.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestShell::changeRecordRoundTripFromMainWindow()
{
    DataModule::ExecSql(
        QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_CSdate) values(5,'00000005','钱五','1980-02-03')"));
    MainWindow main(m_session);
    main.firstShow();
    pickPage(main, 0);
    // A zero timer fires once the dialog's modal loop is running. The dialog must prefill the
    // resident's birth date. Unticking cbContinue makes one OK save and close, so trigger returns.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<ChangeRecordEditor *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QVERIFY(dlg->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))
                    ->toPlainText()
                    .contains(QStringLiteral("  出生日期:1980-02-03")));
        dlg->findChild<QComboBox *>(QStringLiteral("cbbBGtype"))->setEditText(QStringLiteral("户主变更"));
        dlg->findChild<QCheckBox *>(QStringLiteral("cbContinue"))->setChecked(false);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    main.action(QStringLiteral("Action201"))->trigger();
    // The new record must belong to resident 5, and the change-record grid must refresh to show
    // it.
    QCOMPARE(
        DataModule::QueryInteger(QStringLiteral("select F_mainID from t_BGrec where F_BGtype = '户主变更'")).value(),
        5);
    QCOMPARE(main.listPanel()->detailModel1()->rowCount(), 1);
}

void TestShell::addAndEditResidentFromMainWindow()
{
    MainWindow main(m_session);
    main.firstShow();
    // Unticking CheckBox1 before Button1 makes the dialog close after one save, so trigger returns
    // with the new resident selected.
    QTimer::singleShot(0, [] {
        QWidget *dlg = QApplication::activeModalWidget();
        QVERIFY(dlg);
        QCOMPARE(dlg->objectName(), QStringLiteral("TfrmZuzavEdit"));
        dlg->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("孙新"));
        dlg->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(false);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    main.action(QStringLiteral("Action901"))->trigger();
    ResidentListPanel *list = main.listPanel();
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->currentValue(QStringLiteral("F_Name")).toString(), QStringLiteral("孙新"));
    // trimmed allows for padding around the label text while still checking the count of 1.
    QCOMPARE(list->countText().trimmed(), QStringLiteral("户口总数： 1 个"));

    // The edit dialog must open on the same resident with its saved name. The count staying at 1
    // afterwards shows the edit updated the row and did not insert a new one.
    QTimer::singleShot(0, [] {
        QWidget *dlg = QApplication::activeModalWidget();
        QVERIFY(dlg);
        QCOMPARE(dlg->findChild<QLineEdit *>(QStringLiteral("edtName"))->text(), QStringLiteral("孙新"));
        dlg->findChild<QLineEdit *>(QStringLiteral("edtName"))->setText(QStringLiteral("孙新民"));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    emit list->residentDoubleClicked();
    QCOMPARE(list->currentValue(QStringLiteral("F_Name")).toString(), QStringLiteral("孙新民"));
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value(), 1);
}

void TestShell::editAndCopyNeedResidents()
{
    MainWindow main(m_session);
    main.firstShow();
    MessageRecorder rec;
    // Both commands must refuse with their own message on an empty list and open no dialog.
    main.action(QStringLiteral("Action902"))->trigger();
    main.action(QStringLiteral("Action207"))->trigger();
    QCOMPARE(rec.texts(),
        (QStringList {
            QStringLiteral("此表为空，没有户口记录需要修改！"), QStringLiteral("户口记录是空，不能复制！") }));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestShell::printedListReadsPhotosItDoesNotHold()
{
    // The explicit length of 15 counts every byte of the literal, excluding the terminating zero.
    const QByteArray photo("\x89PNG fake bytes", 15);
    // The photo is bound as a parameter, so its bytes go into F_EmpImage unchanged.
    DataModule::ExecSql(
        QStringLiteral(
            "insert into ZuZav(F_mainID,F_Code,F_Name,F_EmpImage,F_imagePath) values(1,'00000001','周一',?,'a.png')"),
        QVariantList { photo });
    MainWindow main(m_session);
    main.firstShow();
    ResidentListPanel *list = main.listPanel();
    QCOMPARE(list->listModel()->fieldIndex(QStringLiteral("F_EmpImage")), -1); // the list never loads photos
    Rpt::Report report;
    Reports::MainSources sources;
    // The report is bound from the list model together with the list's SQL.
    sources.residents = list->listModel();
    sources.listSql = list->listSql();
    Reports::bindMainWindow(report, sources);
    auto ds = report.dataSet(QStringLiteral("frxMain"));
    QVERIFY(ds);
    const int field = ds->fieldIndex(QStringLiteral("F_EmpImage"));
    QVERIFY(field >= 0);
    // The report data set must still expose F_EmpImage with the stored bytes, although the list
    // model has no such field, next to the name from the same row.
    QCOMPARE(ds->value(0, field).toByteArray(), photo);
    QCOMPARE(ds->value(0, ds->fieldIndex(QStringLiteral("F_Name"))).toString(), QStringLiteral("周一"));
}

// QTEST_MAIN creates the application object and runs every slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
