// The main window's commands on the resident list and its detail pages.
#include "mainwin/MainWindow.h"

#include "auth/Permissions.h"
#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/GridLayouts.h"
#include "grid/SortOrderDialog.h"
#include "grid/SqlRowModel.h"
#include "mainwin/ResidentListPanel.h"
#include "printing/ReportChooser.h"
#include "printing/Reports.h"
#include "reminders/ReminderEditor.h"
#include "residents/ChangeRecordEditor.h"
#include "residents/ResidentCursor.h"
#include "residents/ResidentEditor.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QToolBar>

namespace {

using P = Permission;

// The print commands and the template each previews.
const std::pair<Permission, const char *> kReportTemplates[] = { { P::PrintResidentDetails, "frHkXianqing" },
    { P::PrintDetailsWithChanges, "frHkBianGeng" }, { P::PrintResidentList, "frHkList" },
    { P::PrintRegistrationForm, "frHkDengJiBiao" }, { P::PrintBookletsByType, "frHkFenLei" },
    { P::MarriageCertificate, "frHKreport1" }, { P::OnlyChildCertificate, "frHKreport2" },
    { P::RegistrationCertificate, "frHKreport3" }, { P::DeathCertificate, "frHKreport4" },
    { P::PovertyCertificate, "frHKreport5" }, { P::SubsistenceCertificate, "frHKreport6" } };

// Each permission has two command names: actionOf gives the one used on the detail pages and their
// toolbar, listActionOf the one used on the resident grid, and createListHandlers registers a
// separate handler under each.
QString actionOf(Permission p)
{
    return Permissions::actionName(p);
}

QString listActionOf(Permission p)
{
    return Permissions::listActionName(p);
}

// The click position arrives in w's own coordinates and is mapped to screen coordinates for the
// popup. The menu is the connection's context object, so the connection ends when the menu is
// deleted, and one menu can serve several widgets, as popup4 does.
void popupFor(QWidget *w, QMenu *menu)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        w, &QWidget::customContextMenuRequested, menu, [w, menu](const QPoint &p) { menu->popup(w->mapToGlobal(p)); });
}

// The resident editor walks and reopens the main list through this.
class ListPanelCursor : public ResidentCursor
{
public:
    // Holds the panel without owning it. Each handler builds one on the stack around
    // ResidentEditor::Open, so the editor may use it only while Open runs.
    explicit ListPanelCursor(ResidentListPanel *list)
        : m_list(list)
    {
    }
    int rowCount() const override { return m_list->rowCount(); }
    int currentRow() const override { return m_list->grid()->currentRow(); }
    void setCurrentRow(int row) override { m_list->grid()->setCurrentRow(row); }
    // The id is the current row's F_ID; a value that does not convert to a number yields 0.
    qint64 currentId() const override { return m_list->currentValue(QStringLiteral("F_ID")).toLongLong(); }
    // Refreshes the list and moves to the row whose F_ID equals id, or to the first row when none
    // does.
    void reopenAt(qint64 id) override { m_list->reopenAt(QStringLiteral("F_ID"), id); }

private:
    ResidentListPanel *m_list;
};

} // namespace

// action() looks commands up by object name, so the actions must already exist. The central widget
// must already have a layout for the panel to be added.
void MainWindow::createListPanel()
{
    m_list = new ResidentListPanel(this);
    centralWidget()->layout()->addWidget(m_list);
    connect(this, &MainWindow::listRebuildRequested, m_list, [this] { m_list->refreshList(); });
    connect(m_list, &ResidentListPanel::residentDoubleClicked, this,
        [this] { runIfVisible(listActionOf(P::EditResident)); });
    connect(m_list, &ResidentListPanel::detailDoubleClicked, this, [this] { runIfVisible(actionOf(P::EditResident)); });
    // QSignalBlocker keeps setChecked from emitting the action's own signals, so following the
    // panel does not trigger the tree command back into the panel.
    if (QAction *tree = findChild<QAction *>(QStringLiteral("actViewTree"))) {
        connect(m_list, &ResidentListPanel::treePanelVisibilityChanged, tree, [tree](bool on) {
            const QSignalBlocker block(tree);
            tree->setChecked(on);
        });
    }

    QToolBar *detailBar = m_list->detailToolBar();
    // The detail toolbar carries the detail-page variants of these five commands.
    for (Permission p : { P::AddResident, P::EditResident, P::DeleteResident, P::SortList, P::ExportList })
        detailBar->addAction(action(actionOf(p)));

    auto *popup1 = new QMenu(this);
    popup1->setObjectName(QStringLiteral("PopupMenu1"));
    // QWidget::addAction(QAction *) returns void, so the separator arm is cast to void to give
    // both arms of the conditional the same type. Copy has only the one name from actionOf.
    for (const QString &n : { listActionOf(P::AddResident), actionOf(P::CopyResident), listActionOf(P::EditResident),
             listActionOf(P::DeleteResident), QStringLiteral("-"), listActionOf(P::SortList),
             listActionOf(P::ExportList), listActionOf(P::ChooseColumns), listActionOf(P::SaveGridLayout) })
        n == QLatin1String("-") ? (void)popup1->addSeparator() : popup1->addAction(action(n));
    popupFor(m_list->grid(), popup1);

    // Both detail grids share this menu; its commands act on the page that detailPage() reports,
    // not on the grid that was clicked.
    auto *popup4 = new QMenu(this);
    popup4->setObjectName(QStringLiteral("PopupMenu4"));
    for (const QString &n :
        { actionOf(P::AddResident), actionOf(P::EditResident), actionOf(P::DeleteResident), QStringLiteral("-"),
            actionOf(P::SortList), actionOf(P::ExportList), actionOf(P::ChooseColumns), actionOf(P::SaveGridLayout) })
        n == QLatin1String("-") ? (void)popup4->addSeparator() : popup4->addAction(action(n));
    popupFor(m_list->detailGrid1(), popup4);
    popupFor(m_list->detailGrid3(), popup4);

    createListHandlers();
}

Reports::MainSources MainWindow::reportSources() const
{
    Reports::MainSources s;
    s.residents = m_list->listModel();
    // With no current row, currentRow() is -1 and is clamped to 0, so a report starts at the first
    // resident.
    s.currentRow = qMax(0, m_list->grid()->currentRow());
    s.listSql = m_list->listSql();
    s.listParams = m_list->listParams();
    return s;
}

// QHash::insert replaces any handler already stored under the same name. The detail-page handlers
// decide by the current detail page; the list handlers act on the resident grid.
void MainWindow::createListHandlers()
{
    m_handlers.insert(actionOf(P::AddResident), [this] { detailAdd(); });
    m_handlers.insert(actionOf(P::EditResident), [this] { detailEdit(); });
    m_handlers.insert(actionOf(P::DeleteResident), [this] { m_list->deleteDetail(); });
    m_handlers.insert(actionOf(P::SortList), [this] { detailSort(); });
    m_handlers.insert(actionOf(P::ChooseColumns), [this] { GridLayouts::ChooseDisplayFields(m_list->detailGrid1()); });
    m_handlers.insert(actionOf(P::SaveGridLayout), [this] { detailSaveLayout(); });
    m_handlers.insert(actionOf(P::ExportList), [this] { detailExport(); });
    m_handlers.insert(listActionOf(P::DeleteResident), [this] { m_list->deleteResident(); });
    m_handlers.insert(listActionOf(P::AddResident), [this] {
        ListPanelCursor cursor(m_list);
        ResidentEditor::Open(ResidentEditor::Add, &cursor, m_session, familyPicker(), this);
    });
    m_handlers.insert(listActionOf(P::EditResident), [this] {
        // Edit and Copy need a resident to start from, so an empty list only shows a message; Add
        // runs on an empty list too.
        if (m_list->rowCount() == 0) {
            ShowMess(QStringLiteral("此表为空，没有户口记录需要修改！"), MessError);
            return;
        }
        ListPanelCursor cursor(m_list);
        ResidentEditor::Open(ResidentEditor::Edit, &cursor, m_session, familyPicker(), this);
    });
    m_handlers.insert(actionOf(P::CopyResident), [this] {
        if (m_list->rowCount() == 0) {
            ShowMess(QStringLiteral("户口记录是空，不能复制！"), MessInfo);
            return;
        }
        ListPanelCursor cursor(m_list);
        ResidentEditor::Open(ResidentEditor::Copy, &cursor, m_session, familyPicker(), this);
    });
    m_handlers.insert(listActionOf(P::SortList), [this] {
        // Only a returned sort text is applied; when run returns nothing, the grid keeps its
        // order.
        if (const auto sort = SortOrderDialog::run(m_list->grid()))
            m_list->grid()->applySortText(*sort);
    });
    m_handlers.insert(listActionOf(P::ChooseColumns), [this] { GridLayouts::ChooseDisplayFields(m_list->grid()); });
    m_handlers.insert(listActionOf(P::SaveGridLayout), [this] {
        if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
            GridLayouts::SaveGridLayout(m_list->grid(), QStringLiteral("hukoumain"));
    });
    m_handlers.insert(listActionOf(P::ExportList),
        [this] { GridExport::ExportGridToExcel(m_list->grid(), QStringLiteral("户口档案管理资料"), true); });
    m_handlers.insert(actionOf(P::ReportDesign), [this] {
        ReportChooser chooser(reportSources(), this);
        chooser.exec();
    });
    // One preview handler per entry of kReportTemplates; PrintResidentList, for example, previews
    // "frHkList". The name is captured by value because the loop's QString ends with each pass.
    // With no rows the command does nothing and shows no message.
    for (const auto &[permission, templateName] : kReportTemplates) {
        const QString name = QString::fromLatin1(templateName);
        m_handlers.insert(actionOf(permission), [this, name] {
            if (m_list->rowCount() > 0)
                Reports::previewMainTemplate(name, reportSources(), this);
        });
    }
}

// Only page 1 (change records) and page 3 (reminders) can take a new row; any other page does
// nothing. On an empty list, focus goes back to the resident grid after the message. Both editors
// read the current resident's fields through the currentValue lambda. The 0 and false passed here,
// against the 1 and true in detailEdit, are what separate adding from editing.
void MainWindow::detailAdd()
{
    const int page = m_list->detailPage();
    if (page != 1 && page != 3)
        return;
    if (m_list->rowCount() == 0) {
        ShowMess(page == 1 ? QStringLiteral("请先选择要增加变更记录的户口！")
                           : QStringLiteral("请先选择要增加提醒事务的户口！"),
            MessInfo);
        m_list->grid()->setFocus();
        return;
    }
    if (page == 1) {
        ChangeRecordEditor editor(
            m_list->detailGrid1(), [this](const QString &f) { return m_list->currentValue(f); }, m_session,
            codePicker(), this);
        editor.ShowEditor(0);
    } else {
        ReminderEditor editor(
            m_list->detailGrid3(), [this](const QString &f) { return m_list->currentValue(f); }, m_session, this);
        editor.ShowEditor(false);
    }
}

// Emptiness is checked on the page's detail model, not on the resident list; other pages do
// nothing.
void MainWindow::detailEdit()
{
    const int page = m_list->detailPage();
    if (page == 1) {
        if (m_list->detailModel1()->rowCount() == 0) {
            ShowMess(QStringLiteral("此表为空，没有户口变更记录需要修改！"), MessError);
            return;
        }
        ChangeRecordEditor editor(
            m_list->detailGrid1(), [this](const QString &f) { return m_list->currentValue(f); }, m_session,
            codePicker(), this);
        editor.ShowEditor(1);
    } else if (page == 3) {
        if (m_list->detailModel3()->rowCount() == 0) {
            ShowMess(QStringLiteral("此表为空，没有提醒记录需要修改！"), MessError);
            return;
        }
        ReminderEditor editor(
            m_list->detailGrid3(), [this](const QString &f) { return m_list->currentValue(f); }, m_session, this);
        editor.ShowEditor(true);
    }
}

void MainWindow::detailSort()
{
    const int page = m_list->detailPage();
    // Page 1 sorts the change grid and page 3 the reminder grid; any other page leaves g null and
    // returns.
    DataGrid *g = page == 1 ? m_list->detailGrid1() : page == 3 ? m_list->detailGrid3() : nullptr;
    if (!g)
        return;
    if (const auto sort = SortOrderDialog::run(g))
        g->applySortText(*sort);
}

void MainWindow::detailExport()
{
    const int page = m_list->detailPage();
    if (page == 1)
        GridExport::ExportGridToExcel(m_list->detailGrid1(), QStringLiteral("户口变更"), true);
    else if (page == 3)
        GridExport::ExportGridToExcel(m_list->detailGrid3(), QStringLiteral("事务提醒"), true);
}

// The confirmation comes first, whatever the page. After it, page 1 stores under "detail1" and
// page 2 under "detail2", and any other page stores nothing.
void MainWindow::detailSaveLayout()
{
    if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) != MessOk)
        return;
    const int page = m_list->detailPage();
    if (page == 1)
        GridLayouts::SaveGridLayout(m_list->detailGrid1(), QStringLiteral("detail1"));
    else if (page == 2)
        GridLayouts::SaveGridLayout(m_list->detailGrid1(), QStringLiteral("detail2"));
}
