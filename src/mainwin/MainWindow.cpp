/*
 * Builds the program's main window: every command is a named QAction, placed in menus and the
 * toolbar by object name, and each dispatched one goes through runAction to a handler found by
 * that same name in m_handlers. An action that is hidden does not run, whether it is triggered
 * from a menu, a proxy or a shortcut. Construction order matters: actions first, because menus,
 * toolbar and icons look them up by name, then handlers and the list panel. Five status-bar labels
 * show the operator and a clock ticking once a second. The first showing sets the locale, may run
 * an automatic backup and shows startup reminders.
 */
#include "mainwin/MainWindow.h"

#include "ui_MainWindow.h"

#include "addressbook/AddressBookList.h"
#include "auth/LoginDialog.h"
#include "auth/OperatorManager.h"
#include "auth/PasswordChangeDialog.h"
#include "auth/Permissions.h"
#include "codes/CodePickerDialog.h"
#include "codes/CodeTableManager.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "families/FamilyEditor.h"
#include "families/FamilyList.h"
#include "families/FamilyPicker.h"
#include "grid/DataGrid.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/BackupDialog.h"
#include "maintenance/CommunityInfoDialog.h"
#include "maintenance/Compact.h"
#include "maintenance/CustomSettingsDialog.h"
#include "maintenance/DataClearingDialog.h"
#include "maintenance/ImportWizard.h"
#include "mainwin/AboutDialog.h"
#include "mainwin/HelpTextWindow.h"
#include "mainwin/ReconnectProgress.h"
#include "mainwin/ResidentListPanel.h"
#include "register/ResidentStore.h"
#include "relief/ReliefList.h"
#include "relief/ReliefStatistics.h"
#include "reminders/ReminderWindow.h"
#include "residents/ChangeRecordEditor.h"
#include "residents/ResidentEditor.h"
#include "stats/StatsChartDialog.h"
#include "stats/StatsListDialog.h"
#include "support/AppInfo.h"
#include "support/AppPaths.h"
#include "support/DesktopOpener.h"
#include "support/IniFile.h"
#include "widgets/FaultMessage.h"
#include "widgets/Messages.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// A function-local static, so the one chooser exists before any window and is shared by all of
// them; it starts empty, and the ConnectDatabase handler does nothing until one is installed.
MainWindow::RegisterLocationChooser &registerLocationChooser()
{
    static MainWindow::RegisterLocationChooser chooser;
    return chooser;
}

} // namespace

// The chooser is looked up each time the handler runs, so setting it also reaches windows already
// built.
void MainWindow::setRegisterLocationChooser(RegisterLocationChooser chooser)
{
    registerLocationChooser() = std::move(chooser);
}

namespace {
// Used by updateClock; startSession writes the same pattern out by hand.
const QString kClockFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

using P = Permission;

// The object name of a permission's action; the handler map is keyed by the same name, so menus,
// toolbar, shortcuts and handlers all meet on it.
QString actionOf(Permission p)
{
    return Permissions::actionName(p);
}

// The name of the resident list's twin of a permission's action, or an empty string when the
// permission has none; createActions skips the empty ones.
QString listActionOf(Permission p)
{
    return Permissions::listActionName(p);
}
} // namespace

MainWindow::MainWindow(const Session &session, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_session(session)
{
    ui->setupUi(this);
    setWindowTitle(AppInfo::AppTitle);
    // Database gets a reconnect notice tied to this window; the destructor replaces it with an
    // empty one, so Database keeps no notice for a deleted window.
    Database::setReconnectNotice(ReconnectProgress::notice(this));

    // Panel order is fixed: 0 and 2 are captions, 1 holds the operator, 3 the clock and 4 the
    // title. setStatusPanel(1, …) and setStatusPanel(3, …) depend on it.
    const QStringList initial
        = { QStringLiteral(" 当前用户"), QString(), QStringLiteral(" 当前日期时间"), QString(), AppInfo::AppTitle };
    // A width of 0 means no minimum; panel 4 is instead added as a stretching permanent widget at
    // the right.
    const int widths[] = { 70, 120, 100, 160, 0 };
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(initial.at(i), this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (widths[i] > 0)
            l->setMinimumWidth(widths[i]);
        if (i == 4) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ui->StatusBar1->addPermanentWidget(l, 1);
        } else {
            ui->StatusBar1->addWidget(l);
        }
        m_panels << l;
    }
    // Menus, toolbar and icons find actions by object name through action(), which finds nothing
    // for a name not yet created, so actions are made first.
    createActions();
    createMenus();
    createToolBar();
    createHandlers();
    createListPanel();
    // Installed on the whole application so key presses for any widget reach eventFilter before
    // the widget does; the destructor removes it again.
    qApp->installEventFilter(this);

    // Ticks once a second to rewrite panel 3.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::updateClock);
    m_clock->start();
}

MainWindow::~MainWindow()
{
    Database::setReconnectNotice({});
    qApp->removeEventFilter(this);
    delete ui;
}

// Marks the actions that run through runAction (others toggle a view or forward).
static constexpr const char *kDispatched = "dispatched";

// Every command made here is a direct child of the window carrying the kDispatched mark. Its name
// is captured in the lambda, so triggering it calls runAction with that name, which finds both the
// action and its handler by it.
QAction *MainWindow::newAction(const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setProperty(kDispatched, true);
    connect(a, &QAction::triggered, this, [this, name] { runAction(name); });
    return a;
}

// The same command under another caption in one place: follows the source's
// visibility and runs the source.
QAction *MainWindow::proxy(QAction *source, const QString &caption)
{
    auto *a = new QAction(caption, this);
    // Source name plus "_as_" plus caption keeps each proxy's name apart from its source's, so
    // action() on the source's name does not return a proxy.
    a->setObjectName(source->objectName() + QStringLiteral("_as_") + caption);
    a->setIcon(source->icon());
    // The visibility is copied once here and then kept in step, so hiding the source also hides
    // every proxy of it.
    a->setVisible(source->isVisible());
    connect(source, &QAction::visibleChanged, a, [a, source] { a->setVisible(source->isVisible()); });
    // A proxy has no kDispatched mark and no handler of its own; triggering it triggers the
    // source, so the source's visibility check in runAction still applies.
    connect(a, &QAction::triggered, source, &QAction::trigger);
    return a;
}

void MainWindow::createActions()
{
    // One action for each catalogue entry, named by actionOf and captioned with the entry's
    // caption.
    for (const Permissions::Entry &e : Permissions::catalogue())
        newAction(actionOf(e.permission), e.caption);
    // the resident list's own commands, under the permissions of the detail pages' ones
    for (const Permissions::Entry &e : Permissions::catalogue())
        if (const QString twin = listActionOf(e.permission); !twin.isEmpty())
            newAction(twin, e.caption);
    newAction(QStringLiteral("actRelogin"), QStringLiteral("重新登录"));
    newAction(QStringLiteral("actExit"), QStringLiteral("退出系统"));
    newAction(QStringLiteral("actClearEmpty"), QStringLiteral("清空户口空行"));
    newAction(QStringLiteral("tbRelogin"), QStringLiteral("重新登录"));
    newAction(QStringLiteral("tbClose"), QStringLiteral("关闭"));
    newAction(QStringLiteral("actCalc"), QStringLiteral("计算器"));
    newAction(QStringLiteral("actNotepad"), QStringLiteral("笔记本"));
    newAction(QStringLiteral("actHelp"), QStringLiteral("帮助文件"));
    // Created hidden, so runAction returns before reaching its empty handler, and
    // actionsWithoutHandler skips it.
    newAction(QStringLiteral("actTip"), QStringLiteral("每日一贴"))->setVisible(false);
    newAction(QStringLiteral("actFaq"), QStringLiteral("常见问题"));
    newAction(QStringLiteral("actReadme"), QStringLiteral("自述文件"));
    newAction(QStringLiteral("actWhatsNew"), QStringLiteral("最新功能"));
    newAction(QStringLiteral("actAbout"), QStringLiteral("关于我们"));
    newAction(QStringLiteral("actWebsite"), QStringLiteral("浏览作者的网站"));

    // Pairs of object name and standard icon. The list twin and the detail-page action of a
    // command get the same icon.
    QStyle *s = style();
    const QList<QPair<QString, QStyle::StandardPixmap>> icons = {
        { listActionOf(P::AddResident), QStyle::SP_FileIcon },
        { actionOf(P::CopyResident), QStyle::SP_FileDialogNewFolder },
        { listActionOf(P::EditResident), QStyle::SP_FileDialogDetailedView },
        { listActionOf(P::DeleteResident), QStyle::SP_TrashIcon },
        { actionOf(P::Reminders), QStyle::SP_MessageBoxInformation },
        { listActionOf(P::SortList), QStyle::SP_ArrowDown },
        { actionOf(P::FamilyRecords), QStyle::SP_DirHomeIcon },
        { actionOf(P::ReliefRegister), QStyle::SP_DialogHelpButton },
        { actionOf(P::AddressBook), QStyle::SP_DriveNetIcon },
        { QStringLiteral("tbRelogin"), QStyle::SP_BrowserReload },
        { QStringLiteral("tbClose"), QStyle::SP_DialogCloseButton },
        { actionOf(P::AddResident), QStyle::SP_FileIcon },
        { actionOf(P::EditResident), QStyle::SP_FileDialogDetailedView },
        { actionOf(P::DeleteResident), QStyle::SP_TrashIcon },
        { actionOf(P::SortList), QStyle::SP_ArrowDown },
        { actionOf(P::ExportList), QStyle::SP_DialogSaveButton },
        { listActionOf(P::ExportList), QStyle::SP_DialogSaveButton },
    };
    // Each name must belong to an action created above, since the icon is set on whatever action()
    // returns.
    for (const auto &[actionName, pix] : icons)
        action(actionName)->setIcon(s->standardIcon(pix));
}

void MainWindow::createMenus()
{
    // Item syntax: "-" adds a separator, "name=caption" adds a proxy of action name shown as
    // caption, and anything else adds the action itself. For example actionOf(FamilyRecords) +
    // "=家庭档案表" puts a proxy captioned 家庭档案表 in the menu. Caption is only the field after the first
    // '='.
    auto add = [this](QMenu *m, const QStringList &items) {
        for (const QString &item : items) {
            if (item == QLatin1String("-"))
                m->addSeparator();
            else if (item.contains(QLatin1Char('=')))
                m->addAction(proxy(action(item.section(QLatin1Char('='), 0, 0)), item.section(QLatin1Char('='), 1)));
            else
                m->addAction(action(item));
        }
    };
    add(ui->mi100,
        { actionOf(P::CommunityInfo), actionOf(P::ChangePassword), actionOf(P::OperatorRights), "-",
            actionOf(P::CodeTables), actionOf(P::CustomSettings), "-", "actRelogin", "actExit" });
    add(ui->mi200,
        { listActionOf(P::AddResident), actionOf(P::CopyResident), listActionOf(P::EditResident),
            listActionOf(P::DeleteResident), "-", actionOf(P::FamilyRecords) + QStringLiteral("=家庭档案表"),
            actionOf(P::ReliefRegister), actionOf(P::AddressBook), "-", listActionOf(P::SortList),
            listActionOf(P::ExportList), "-", listActionOf(P::ChooseColumns), listActionOf(P::SaveGridLayout) });
    add(ui->mi300,
        { listActionOf(P::ExportList), actionOf(P::ReportDesign), "-", actionOf(P::PrintResidentDetails),
            actionOf(P::PrintResidentList), actionOf(P::PrintDetailsWithChanges), actionOf(P::PrintRegistrationForm),
            actionOf(P::PrintBookletsByType), actionOf(P::MarriageCertificate), actionOf(P::OnlyChildCertificate),
            actionOf(P::RegistrationCertificate), actionOf(P::DeathCertificate), actionOf(P::PovertyCertificate),
            actionOf(P::SubsistenceCertificate) });
    add(ui->mi400,
        { actionOf(P::StatsChart), actionOf(P::Reminders), "-", actionOf(P::AddressBookStats), actionOf(P::ReliefStats),
            actionOf(P::CommunityList), actionOf(P::NewResidentStats), actionOf(P::DeceasedStats),
            actionOf(P::MovedInStats), actionOf(P::MovedOutStats), actionOf(P::CancelledStats),
            actionOf(P::FamilyStats) });
    add(ui->mi500,
        { actionOf(P::ImportResidents), "actClearEmpty", actionOf(P::ClearData), actionOf(P::BackupRestore), "-",
            actionOf(P::CompactDatabase), actionOf(P::ConnectDatabase) });

    // View switches are built here instead of by newAction: they are checkable, start checked,
    // carry no kDispatched mark and act directly without runAction.
    auto toggle = [this](const QString &name, const QString &caption, std::function<void(bool)> apply) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, this, std::move(apply));
        ui->N9->addAction(a);
    };
    toggle(
        QStringLiteral("actViewToolbar"), QStringLiteral("工具栏"), [this](bool on) { ui->ToolBar1->setVisible(on); });
    // Does nothing while m_list is null.
    toggle(QStringLiteral("actViewTree"), QStringLiteral("导航树"), [this](bool on) {
        if (m_list)
            m_list->setTreePanelVisible(on);
    });
    toggle(
        QStringLiteral("actViewStatus"), QStringLiteral("状态栏"), [this](bool on) { ui->StatusBar1->setVisible(on); });

    // Tools and help menus hold plain dispatched actions; actTip is in the menu but stays hidden.
    add(ui->N45, { "actCalc", "actNotepad" });
    add(ui->nFz, { "actHelp", "actTip", "actFaq", "-", "actReadme", "actWhatsNew", "-", "actAbout", "actWebsite" });
}

void MainWindow::createToolBar()
{
    QToolBar *tb = ui->ToolBar1;
    tb->addAction(action(QStringLiteral("tbRelogin")));
    tb->addSeparator();
    // Short toolbar captions come from proxies, so the menu captions of the same commands are
    // unchanged.
    tb->addAction(proxy(action(actionOf(P::FamilyRecords)), QStringLiteral("家庭档案")));
    tb->addAction(proxy(action(actionOf(P::ReliefRegister)), QStringLiteral("救助对象")));
    tb->addAction(proxy(action(actionOf(P::AddressBook)), QStringLiteral("通讯录")));
    tb->addSeparator();
    for (const QString &n : { listActionOf(P::AddResident), actionOf(P::CopyResident), listActionOf(P::EditResident),
             listActionOf(P::DeleteResident) })
        tb->addAction(action(n));
    tb->addSeparator();
    tb->addAction(action(actionOf(P::Reminders)));
    tb->addAction(proxy(action(listActionOf(P::SortList)), QStringLiteral("排序")));

    auto *printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmPrint"));
    // The print menu takes the catalogue entries whose permission lies between
    // PrintResidentDetails and SubsistenceCertificate in enum order, in catalogue order; a
    // permission added to the enum inside that range joins the menu.
    for (const Permissions::Entry &e : Permissions::catalogue())
        if (e.permission >= P::PrintResidentDetails && e.permission <= P::SubsistenceCertificate)
            printMenu->addAction(action(actionOf(e.permission)));
    auto *printButton = new QToolButton(this);
    printButton->setObjectName(QStringLiteral("tbPrint"));
    printButton->setText(QStringLiteral("打印"));
    printButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    printButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // InstantPopup makes a click open the menu at once; the button has no command of its own.
    printButton->setPopupMode(QToolButton::InstantPopup);
    printButton->setMenu(printMenu);
    tb->addWidget(printButton);
    tb->addSeparator();
    tb->addAction(action(QStringLiteral("tbClose")));
}

void MainWindow::createHandlers()
{
    m_handlers.insert(QStringLiteral("actRelogin"), [this] { relogin(false); });
    // The toolbar form passes true, so the list is rebuilt after the login dialog even when the
    // login is cancelled; the menu form rebuilds nothing.
    m_handlers.insert(QStringLiteral("tbRelogin"), [this] { relogin(true); });
    m_handlers.insert(QStringLiteral("actExit"), [this] { close(); });
    m_handlers.insert(QStringLiteral("tbClose"), [this] { close(); });
    // With no chooser installed the handler still exists, so the command silently does nothing
    // instead of showing the unfinished-feature message.
    m_handlers.insert(actionOf(P::ConnectDatabase), [this] {
        if (registerLocationChooser())
            registerLocationChooser()(this);
    });
    m_handlers.insert(actionOf(P::CompactDatabase), [this] { compactDatabase(); });
    m_handlers.insert(QStringLiteral("actClearEmpty"), [this] { clearEmptyRows(); });
    m_handlers.insert(QStringLiteral("actCalc"), [this] { runTool(calculatorPrograms(), QStringLiteral("计算器")); });
    m_handlers.insert(
        QStringLiteral("actNotepad"), [this] { runTool(editorPrograms(), QStringLiteral("文本编辑器")); });
    m_handlers.insert(QStringLiteral("actHelp"),
        [this] { openHelpFile(QStringLiteral("help/index.html"), QStringLiteral("帮助文件")); });
    // Empty handlers keep runAction from reporting these as unfinished.
    m_handlers.insert(QStringLiteral("actFaq"), [] {}); // a heading in the menu, no command
    m_handlers.insert(QStringLiteral("actTip"), [] {});
    m_handlers.insert(QStringLiteral("actReadme"),
        [this] { openHelpFile(QStringLiteral("help/readme.txt"), QStringLiteral("自述文件")); });
    m_handlers.insert(QStringLiteral("actWhatsNew"),
        [this] { openHelpFile(QStringLiteral("help/whatisnew.txt"), QStringLiteral("最新功能")); });
    m_handlers.insert(QStringLiteral("actWebsite"),
        [this] { openHelpFile(QStringLiteral("help/contact.html"), QStringLiteral("浏览作者的网站")); });
    m_handlers.insert(QStringLiteral("actAbout"), [this] { showAbout(); });
    m_handlers.insert(actionOf(P::ChangePassword), [this] { showPasswordChange(m_session, this); });
    m_handlers.insert(actionOf(P::OperatorRights), [this] { showOperatorList(this); });
    m_handlers.insert(actionOf(P::CodeTables), [this] { showCodeManager(this); });
    m_handlers.insert(actionOf(P::StatsChart), [this] { showStatsChart(this); });
    // Each statistics permission opens the same list dialog with its own list kind; the kind is
    // captured by value, one lambda per pair.
    const QList<std::pair<Permission, StatsStore::List>> statsLists
        = { { P::AddressBookStats, StatsStore::List::AddressBook }, { P::CommunityList, StatsStore::List::Community },
              { P::NewResidentStats, StatsStore::List::NewBorn }, { P::DeceasedStats, StatsStore::List::Deceased },
              { P::MovedInStats, StatsStore::List::MovedIn }, { P::MovedOutStats, StatsStore::List::MovedOut },
              { P::CancelledStats, StatsStore::List::Cancelled }, { P::FamilyStats, StatsStore::List::Families } };
    for (const auto &[permission, list] : statsLists)
        m_handlers.insert(actionOf(permission), [this, list] { showStatsList(list, m_session, this); });
    m_handlers.insert(actionOf(P::CommunityInfo), [this] { showCommunityInfo(this); });
    // Settings, data clearing and backup receive a callback that emits listRebuildRequested when
    // they need it; the import emits it only when showExcelImport returns true.
    m_handlers.insert(actionOf(P::CustomSettings),
        [this] { showCustomSettings(m_session, this, [this] { emit listRebuildRequested(); }); });
    m_handlers.insert(
        actionOf(P::ClearData), [this] { showDataClearing(this, [this] { emit listRebuildRequested(); }); });
    m_handlers.insert(actionOf(P::AddressBook), [this] { AddressBookList::Open(residentAdder(), this); });
    m_handlers.insert(actionOf(P::ImportResidents), [this] {
        if (showExcelImport(m_session, this))
            emit listRebuildRequested();
    });
    m_handlers.insert(actionOf(P::BackupRestore),
        [this] { showBackupRestore(m_session, this, [this] { emit listRebuildRequested(); }); });
    m_handlers.insert(actionOf(P::ReliefRegister), [this] { ReliefList::Open(residentAdder(), this); });
    m_handlers.insert(actionOf(P::ReliefStats), [this] { ReliefStatistics::Open(this); });
    m_handlers.insert(
        actionOf(P::FamilyRecords), [this] { FamilyList::open(m_session, residentsChangedNotice(), this); });
    // The reminder window's callback refreshes detailGrid3 by F_ID, and residentLocator moves the
    // main grid; both use m_list, so they need the list panel to exist.
    m_handlers.insert(actionOf(P::Reminders), [this] {
        ReminderWindow::open(
            m_session, residentLocator(), this, [this] { m_list->detailGrid3()->refresh(QStringLiteral("F_ID")); });
    });
}

// currentValue is read when the notice runs, not when it is made, so the list reopens on the row
// current at that moment. If resident 42 is selected when a family is copied, the list reopens at
// F_ID 42.
std::function<void()> MainWindow::residentsChangedNotice()
{
    // a family copied into its members, or deleted, changes rows of the resident list
    return [this] { m_list->reopenAt(QStringLiteral("F_ID"), m_list->currentValue(QStringLiteral("F_ID"))); };
}

// Each pick gets a fresh change notice, so a family changed inside the picker also refreshes the
// resident list.
std::function<bool(const QString &, FamilyValues *, QWidget *)> MainWindow::familyPicker()
{
    return [this](const QString &code, FamilyValues *out, QWidget *parent) {
        return FamilyPicker::pick(code, out, m_session, residentsChangedNotice(), parent);
    };
}

// Uses nothing of the window, so it captures nothing.
std::function<void(const QString &, const QString &, QComboBox *, QWidget *)> MainWindow::codePicker()
{
    return [](const QString &type, const QString &caption, QComboBox *combo, QWidget *parent) {
        CodePickerDialog::pickCode(parent, type, caption, combo);
    };
}

// The editor is a local of the lambda and is destroyed when the call returns; it adds through the
// cursor it is given, not through the main list.
std::function<void(ResidentCursor *, QWidget *)> MainWindow::residentAdder()
{
    return [this](ResidentCursor *cursor, QWidget *parent) {
        ResidentEditor editor(cursor, m_session, familyPicker(), parent);
        editor.SetFromPicker(true);
        editor.ShowEditor(ResidentEditor::Add);
    };
}

// Moves the main grid to the row whose F_ID equals the id.
std::function<void(qint64)> MainWindow::residentLocator()
{
    return [this](qint64 id) { m_list->grid()->locate(QStringLiteral("F_ID"), id); };
}

// Lets other code install the handler runAction uses for an action name.
void MainWindow::setActionHandler(const QString &actionName, std::function<void()> handler)
{
    m_handlers.insert(actionName, std::move(handler));
}

// Searches direct children only, and returns null when no action has that name.
QAction *MainWindow::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
}

// Lists the visible dispatched actions that would show the unfinished-feature message. Proxies and
// view switches lack the mark and are never listed.
QStringList MainWindow::actionsWithoutHandler() const
{
    QStringList out;
    for (QAction *a : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        if (a->isVisible() && a->property(kDispatched).toBool() && !m_handlers.contains(a->objectName()))
            out << a->objectName();
    return out;
}

// A hidden action never runs, even when reached through a proxy. A name with no action at all
// still runs its handler if one exists, and a name with no handler shows the unfinished-feature
// message.
void MainWindow::runAction(const QString &name)
{
    QAction *a = action(name);
    if (a && !a->isVisible())
        return;
    const auto it = m_handlers.constFind(name);
    if (it != m_handlers.constEnd())
        (*it)();
    else
        ShowMess(QStringLiteral("此功能尚未完成"), MessInfo);
}

// The result tells eventFilter whether to eat the key: an absent or hidden action returns false,
// so the key goes on to the focused widget.
bool MainWindow::runIfVisible(const QString &name)
{
    QAction *a = action(name);
    if (!a || !a->isVisible())
        return false;
    a->trigger();
    return true;
}

// An index outside the five panels is ignored.
void MainWindow::setStatusPanel(int index, const QString &text)
{
    if (index >= 0 && index < m_panels.size())
        m_panels.at(index)->setText(text);
}

QString MainWindow::statusPanel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index)->text() : QString();
}

// The leading space matches the other panels' text.
void MainWindow::updateClock()
{
    setStatusPanel(3, QLatin1Char(' ') + QDateTime::currentDateTime().toString(kClockFormat));
}

// The first-show work runs once, after the window is really being shown.
void MainWindow::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown)
        firstShow();
}

void MainWindow::firstShow()
{
    if (m_shown)
        return;
    // m_shown is set before any work, so a show event raised during the work does not start it
    // again.
    m_shown = true;
    // Dates are always shown and compared as yyyy-MM-dd, whatever the locale says.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    setWindowTitle(AppInfo::ProductTitle.trimmed() + QLatin1Char(' ') + AppInfo::ProductVersion.trimmed());
    setStatusPanel(1, QLatin1Char(' ') + m_session.operatorName);
    updateClock();

    // The ibak setting picks the automatic backup: 1 at every start, 2 only on Mondays, 3 only on
    // the first of the month, and 0 (the default) or anything else never. With ibak 2 on a Tuesday
    // nothing is backed up.
    const int ibak = appConfig().readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0);
    const QDate today = QDate::currentDate();
    if (ibak == 1 || (ibak == 2 && today.dayOfWeek() == Qt::Monday) || (ibak == 3 && today.day() == 1))
        AutoBackup::run();
    m_list->firstShowSetup();
    ReminderWindow::showStartupPopup(
        m_session, residentLocator(), this, [this] { m_list->detailGrid3()->refresh(QStringLiteral("F_ID")); });
}

// Panel 1 gets the name as typed, where firstShow wrote the session's operator name. Panel 3 shows
// today at 00:00:00 until the clock's next tick overwrites it within a second.
void MainWindow::startSession(const Session &session, const QString &typedName)
{
    m_session = session;
    Permissions::SetLimits(this, m_session.operatorName);
    setStatusPanel(1, typedName);
    setStatusPanel(3,
        QLatin1Char(' ')
            + QDateTime(QDate::currentDate(), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// The dialog gets no parent while this window is hidden. The session changes only on LoggedIn; any
// other outcome keeps the current operator and limits.
void MainWindow::relogin(bool fromToolbar)
{
    LoginDialog login(LoginDialog::ChangeOperator, m_session.operatorName, isVisible() ? this : nullptr);
    login.exec();
    if (login.outcome() == LoginDialog::LoggedIn)
        startSession(login.session(), login.typedName());
    if (fromToolbar)
        emit listRebuildRequested();
}

// Every close asks first: Escape, both exit commands and the window's own close button. Only
// MessOk lets the window close.
void MainWindow::closeEvent(QCloseEvent *e)
{
    if (ShowMess(
            QStringLiteral("真的要退出“") + AppInfo::ProductTitle.trimmed() + QStringLiteral("”吗？"), MessQuestion)
        == MessOk)
        e->accept();
    else
        e->ignore();
}

// The window sees keys before its controls, except where a control edits text.
bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    // Only key presses are looked at; every other event passes untouched.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys for widgets of other windows, such as open dialogs, are left alone.
    if (!w || w->window() != this)
        return false;
    auto *ke = static_cast<QKeyEvent *>(e);
    const bool ctrl = ke->modifiers() == Qt::ControlModifier;
    const bool plain = ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier;
    // Escape is tested before the editing check, so it asks to close the window even while a text
    // field has focus.
    if (plain && ke->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // When the focus is in a text field, spin box or editable combo box, keys are left to that
    // widget; a combo box that is not editable does not count.
    QWidget *focus = QApplication::focusWidget();
    const bool editing = qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus)
        || (qobject_cast<QComboBox *>(focus) && static_cast<QComboBox *>(focus)->isEditable());
    if (editing)
        return false;
    // Ctrl+A adds, Ctrl+E edits, and Ctrl+S or plain Delete deletes. These use the detail-page
    // action names, not the list twins, and the key is eaten only when the action ran.
    if (ctrl && ke->key() == Qt::Key_A)
        return runIfVisible(actionOf(P::AddResident));
    if (ctrl && ke->key() == Qt::Key_E)
        return runIfVisible(actionOf(P::EditResident));
    if ((ctrl && ke->key() == Qt::Key_S) || (plain && ke->key() == Qt::Key_Delete))
        return runIfVisible(actionOf(P::DeleteResident));
    return false;
}

// Candidates are tried in order; the first is named in the message when none is found.
QStringList MainWindow::calculatorPrograms()
{
    return { QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
        QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc") };
}

QStringList MainWindow::editorPrograms()
{
    return { QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
        QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"),
        QStringLiteral("featherpad"), QStringLiteral("leafpad") };
}

// A candidate is skipped when it is not on the search path or fails to start; startDetached lets
// the tool outlive this program. Only when every candidate fails is the message shown.
void MainWindow::runTool(const QStringList &programs, const QString &what)
{
    for (const QString &p : programs) {
        const QString path = QStandardPaths::findExecutable(p);
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    ShowMess(QStringLiteral("系统中没有找到%1程序，请先安装（例如 %2）。").arg(what, programs.first()), MessInfo);
}

// programFolder's result is joined straight to the relative name, so it must end with a separator.
// Order: a missing file warns; the desktop's own opener is tried next; a .txt falls back to the
// built-in text window; anything else just reports where the file is.
void MainWindow::openHelpFile(const QString &file, const QString &title)
{
    const QString path = AppPaths::programFolder() + file;
    if (!QFileInfo::exists(path)) {
        ShowMess(QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path)), MessWarning);
        return;
    }
    if (DesktopOpener::openFile(path))
        return;
    // a plain text needs no other program
    QString why;
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
        if (HelpTextWindow::showFile(path, title, this, &why))
            return;
        ShowMess(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), why), MessWarning);
        return;
    }
    ShowMess(QStringLiteral("没有可以打开此文件的程序，请自行打开，文件位于：\n%1").arg(QDir::toNativeSeparators(path)),
        MessInfo);
}

// Modal; the dialog lives only for this call.
void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

// The rows are counted first so the question can show the number. A count of 0 ends with a
// message, and refusing the question deletes nothing.
void MainWindow::clearEmptyRows()
{
    const DbResult<int> counted = ResidentStore::emptyRowCount();
    if (!counted) {
        reported(counted);
        return;
    }
    const int rows = counted.value();
    if (rows == 0) {
        ShowMess(QStringLiteral("没有编号和姓名都为空的户口记录。"), MessInfo);
        return;
    }
    if (ShowMess(QStringLiteral("编号和姓名都为空的户口记录共有 %1 条，真的要删除吗？").arg(rows), MessQuestion)
        != MessOk)
        return;
    const DbResult<int> removed = ResidentStore::clearEmptyRows();
    if (!removed) {
        reported(removed);
        return;
    }
    // The reported number is what clearEmptyRows returned, which may differ from the earlier count
    // if the table changed in between.
    emit listRebuildRequested();
    ShowMess(QStringLiteral("已删除 %1 条户口空行。").arg(removed.value()), MessInfo);
}

// The engine traits decide the path: when compaction does not reopen, the server compacts while
// the register stays open. Otherwise the file is closed, compacted and reopened.
void MainWindow::compactDatabase()
{
    if (!Database::engineTraits().compactionReopens()) {
        // nothing to close: the server tidies the register while it is in use
        QString why;
        if (CompactServer(Database::server(), Database::serverPassword(), &why))
            ShowMess(QStringLiteral("压缩数据库成功！"), MessInfo);
        else
            ShowMess(QStringLiteral("压缩数据库失败！\r") + why, MessError);
        return;
    }
    // The file compacted is the one the program has open, wherever Config.ini puts it.
    const QString path = Database::filePath();
    // Every other visible dialog is closed before the database, so none is left working on a
    // closed connection.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<QDialog *>(w))
            w->close();
    // The folder is taken before closing, because reopening needs the folder, not the file.
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    Database::close();
    const bool ok = CompactDatabase(path);
    if (ok)
        ShowMess(QStringLiteral("压缩数据库成功！"), MessInfo);
    else
        ShowMess(QStringLiteral("压缩数据库失败！"), MessError);
    // Reopening is tried whether or not compaction worked; if it fails, the program is left
    // without a database until it is restarted.
    if (Database::open(folder, false) != Database::OpenResult::Opened)
        ShowMess(QStringLiteral("数据库重新连接失败，请重新启动程序！"), MessError);
}
