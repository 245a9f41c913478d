/*
 * Shows the reminders that ReminderStore::dueStatement finds in a grid backed by a SqlRowModel,
 * with rows whose day count is 0 drawn in red. The grid's menu and a double-click pass the current
 * row's resident key to the Locator, and 修改提醒 opens a ReminderEditor on the current row and calls
 * Changed once the editor is accepted. The pop-up flag awokeflag and the look-ahead awokeday are
 * read from the "set" section when the window is built and written back each time done runs. open
 * runs a stack instance modally, while showStartupPopup builds a heap instance that is non-modal
 * and deletes itself on close.
 */
#include "reminders/ReminderWindow.h"

#include "ui_ReminderWindow.h"

#include "auth/Session.h"
#include "data/DataModule.h"
#include "grid/DataGrid.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "reminders/ReminderEditor.h"
#include "reminders/ReminderStore.h"
#include "support/IniFile.h"
#include "widgets/FaultMessage.h"
#include "widgets/Messages.h"

#include <QMenu>

namespace {
// Settings section that holds awokeflag and awokeday.
const QString kSection = QStringLiteral("set");
// Name under which GridLayouts saves and loads this grid's layout.
const QString kLayout = QStringLiteral("awokegl");
} // namespace

ReminderWindow::ReminderWindow(const Session &session, Locator locate, QWidget *parent, Changed changed)
    : QDialog(parent)
    , ui(new Ui::ReminderWindow)
    , m_rows(new SqlRowModel(this))
    , m_session(session)
    , m_locate(std::move(locate))
    , m_changed(std::move(changed))
{
    ui->setupUi(this);
    // The field names must match the column names or aliases in dueStatement's select, or the
    // columns show nothing.
    static const char *const kColumns[][2]
        = { { "F_HKtype", "类别" }, { "F_LDcode", "楼(幢)号" }, { "F_HScode", "户(室)号" }, { "F_code", "编号" },
              { "F_name", "姓名" }, { "F_sex", "性别" }, { "F_SFZcode", "身份证号" }, { "F_HJaddress", "户籍所在地" },
              { "F_HKxingzhi", "户口性质" }, { "F_awokeDate", "提醒日期" }, { "F_awokeTime", "提醒时间" },
              { "F_caption", "提醒主题" }, { "F_memo1", "详细描述" }, { "f_num", "天数" } };
    QList<GridColumn> columns;
    for (const auto &c : kColumns) {
        GridColumn col;
        col.fieldName = QLatin1String(c[0]);
        col.caption = QString::fromUtf8(c[1]);
        columns << col;
    }
    DataGrid *g = ui->DBGridEh1;
    g->setRowModel(m_rows);
    g->setColumns(columns);
    // A null day count is left with the default style; only an exact 0 gets red text on the button
    // colour.
    g->setRowStyleRule([this](int row) -> std::optional<DataGrid::RowStyle> {
        const QVariant days = m_rows->value(row, QStringLiteral("f_num"));
        if (!days.isNull() && days.toInt() == 0)
            return DataGrid::RowStyle { QColor(Qt::red), palette().color(QPalette::Button) };
        return std::nullopt;
    });

    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("显示字段列表"), this, [g] { GridLayouts::ChooseDisplayFields(g); });
    menu->addAction(QStringLiteral("保存当前设置"), this, [g] {
        if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
            GridLayouts::SaveGridLayout(g, kLayout);
    });
    menu->addSeparator();
    menu->addAction(QStringLiteral("定位到此户口"), this, &ReminderWindow::locateResident);
    menu->addAction(QStringLiteral("修改提醒"), this, &ReminderWindow::editReminder);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, so it is mapped from the viewport rather than
    // from the grid itself.
    connect(g, &QWidget::customContextMenuRequested, menu,
        [g, menu](const QPoint &p) { menu->popup(g->viewport()->mapToGlobal(p)); });
    connect(g, &QAbstractItemView::doubleClicked, this, &ReminderWindow::locateResident);

    connect(ui->Button1, &QPushButton::clicked, this, &ReminderWindow::refresh);
    connect(ui->Button2, &QPushButton::clicked, this,
        [this] { Reports::previewListTemplate(QStringLiteral("frAwokeFx"), m_rows, this); });
    connect(ui->btnSet, &QPushButton::clicked, this,
        [this] { Reports::designTemplate(QStringLiteral("frAwokeFx"), this, Reports::listData(m_rows)); });
    connect(ui->Button3, &QPushButton::clicked, this, &QDialog::close);

    // what the window shows is settled here, before it is shown
    ui->CheckBox1->setChecked(appConfig().readBool(kSection, QStringLiteral("awokeflag"), false));
    // A missing setting reads as 0, and clampDays raises it to the lowest allowed look-ahead of 1
    // day.
    ui->rseDate->setValue(ReminderStore::clampDays(appConfig().readInteger(kSection, QStringLiteral("awokeday"), 0)));
    // The saved layout is applied before the first query fills the rows.
    GridLayouts::LoadGridLayout(g, kLayout);
    refresh();
    // Only administrators get the report-design button.
    ui->btnSet->setVisible(m_session.isAdministrator());
}

ReminderWindow::~ReminderWindow()
{
    delete ui;
}

DataGrid *ReminderWindow::grid() const
{
    return ui->DBGridEh1;
}

// Any change of the spin box takes effect only through this call. The first row is made current
// whenever there is one, and the result is whether setQuery succeeded, whatever the row count.
bool ReminderWindow::refresh()
{
    const ReminderStore::Statement s = ReminderStore::dueStatement(ui->rseDate->value());
    const bool ok = m_rows->setQuery(s.sql, s.params);
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    return ok;
}

// In this list F_ID is the resident's key, not the reminder's. The modal window closes with accept
// once the resident is located, while the pop-up stays open so further rows can be used.
void ReminderWindow::locateResident()
{
    if (m_rows->rowCount() == 0 || ui->DBGridEh1->currentRow() < 0)
        return;
    const QVariant resident = ui->DBGridEh1->currentValue(QStringLiteral("F_ID"));
    if (!resident.isNull() && m_locate)
        m_locate(resident.toLongLong());
    if (!m_popup)
        accept();
}

void ReminderWindow::editReminder()
{
    if (m_rows->rowCount() == 0 || ui->DBGridEh1->currentRow() < 0) {
        ShowMess(QStringLiteral("此表为空，没有提醒记录需要修改！"), MessError);
        return;
    }
    // The editor's person lookup reads the named field from ZuZav for the current row's resident,
    // and returns an empty value when that row has no resident. F_awokeID is passed as the key
    // field because F_ID in this list belongs to the resident.
    ReminderEditor editor(
        ui->DBGridEh1,
        [this](const QString &field) -> QVariant {
            const QVariant id = ui->DBGridEh1->currentValue(QStringLiteral("F_ID"));
            if (id.isNull())
                return {};
            // field names come from the summary, never from the user
            return reported(DataModule::QueryText(
                QStringLiteral("select %1 from ZuZav where F_ID = ?").arg(field), QVariantList { id }));
        },
        m_session, this, QStringLiteral("F_awokeID"));
    // Changed runs only when the editor was accepted, so a cancelled edit leaves the main window
    // as it was.
    if (editor.ShowEditor(true) == QDialog::Accepted && m_changed)
        m_changed();
}

void ReminderWindow::saveSettings()
{
    appConfig().writeBool(kSection, QStringLiteral("awokeflag"), ui->CheckBox1->isChecked());
    appConfig().writeInteger(kSection, QStringLiteral("awokeday"), ui->rseDate->value());
}

// Saving the settings here covers every way the dialog finishes through done, whether it was
// accepted or rejected.
void ReminderWindow::done(int result)
{
    saveSettings();
    QDialog::done(result);
}

// exec blocks until the window finishes, and the window is freed when this function returns.
void ReminderWindow::open(const Session &session, Locator locate, QWidget *mainWindow, Changed changed)
{
    ReminderWindow w(session, std::move(locate), mainWindow, std::move(changed));
    w.exec();
}

// With awokeflag off nothing is built. The constructor has already run the query, so the row count
// is known once the window is shown.
ReminderWindow *ReminderWindow::showStartupPopup(
    const Session &session, Locator locate, QWidget *mainWindow, Changed changed)
{
    if (!appConfig().readBool(kSection, QStringLiteral("awokeflag"), false))
        return nullptr;
    auto *w = new ReminderWindow(session, std::move(locate), mainWindow, std::move(changed));
    // Marking the window as a pop-up keeps locateResident from closing it.
    w->m_popup = true;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(false);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->show();
    if (w->rows()->rowCount() == 0) {
        // Because of WA_DeleteOnClose this close also frees the window, so nullptr is returned; a
        // caller that keeps the returned pointer must stop using it once the window closes.
        w->close();
        return nullptr;
    }
    return w;
}
