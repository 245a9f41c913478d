/*
 * Shows the residents in a grid filtered by a field chooser, a value editor, a cancelled-records
 * checkbox and either the household-type tree or the age tree, with change-record and reminder
 * grids and family fields that follow the current resident. Every filter change ends in
 * refreshList, which turns currentFilter into a statement and opens it through openList. openList
 * and reopenAt raise the m_rebuilding counter so that the row moves they cause do not reload the
 * details midway; a single currentResidentChanged call at the end does that. The advanced-query
 * button replaces the filter statement with one from the query dialog until it is released or any
 * refresh runs.
 */
#include "mainwin/ResidentListPanel.h"
#include "ui_ResidentListPanel.h"

#include "data/DataModule.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "residents/AgeRangeDialog.h"
#include "residents/ResidentQueryDialog.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"
#include "widgets/ItemLists.h"

#include <QApplication>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

namespace {

const QString kOpenFailed = QStringLiteral("打开操作失败，请检查数据连接... ");

// Field names are Latin-1, while captions are UTF-8 text.
GridColumn column(const char *field, const char *caption, int width)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    return c;
}

// What the resident grid shows when no stored layout exists.
QList<GridColumn> designedListColumns()
{
    // "ID" is not a table field: setupGrids computes it as the row number.
    return { column("ID", "序号", 46), column("F_Code", "编号", 90), column("F_Name", "姓名", 70),
        column("F_HKtype", "户口类别", 80), column("F_LDcode", "楼(幢)号", 70), column("F_HScode", "户(室)号", 70),
        column("F_HZname", "户主姓名", 70), column("F_HZguanxi", "与户主关系", 80),
        column("F_SFZcode", "身份证号", 150), column("F_CSdate", "出生日期", 86), column("F_sex", "性别", 40),
        column("F_ZZaddress", "现住址", 200), column("F_ZXflag", "注销", 40) };
}

QList<GridColumn> changeColumns()
{
    return { column("F_Date", "变更日期", 86), column("F_BGtype", "变更类型", 100), column("F_Memo1", "原始内容", 200),
        column("F_Memo2", "变更后内容", 200), column("F_EmpName", "经手人", 70), column("F_Memo3", "备注", 160) };
}

QList<GridColumn> reminderColumns()
{
    return { column("F_AwokeDate", "提醒日期", 86), column("F_AwokeTime", "提醒时间", 70),
        column("F_Caption", "主题", 200), column("F_Memo1", "内容", 320) };
}

// Order pairs with the edits array in showFamily: entry i fills edits[i], for all 12.
const char *const kFamilyFields[] = { "F_HZname", "F_HJstatus", "F_ZZaddress", "F_HKcode", "F_JTphone", "F_Znum",
    "F_Nnum", "F_Fnum", "F_SRprice", "F_JJstatus", "F_ZStype", "F_memo2" };

} // namespace

// The default query dialog is handed m_lastQuery, so the previous advanced query is kept between
// openings.
ResidentListPanel::ResidentListPanel(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ResidentListPanel)
    , m_list(new SqlRowModel(this))
    , m_detail1(new SqlRowModel(this))
    , m_detail3(new SqlRowModel(this))
    , m_queryDialog([this](QWidget *parent) { return ResidentQueryDialog::BuildResidentQuery(parent, &m_lastQuery); })
{
    ui->setupUi(this);
    // chooseEntry decides later which of Edit1 and ComboBox2 is shown.
    ui->ComboBox2->hide();
    ui->SpeedButton3->hide();
    ui->treeSplitter->setStretchFactor(1, 1);
    ui->detailSplitter->setStretchFactor(0, 3);
    ui->detailSplitter->setStretchFactor(1, 1);
    ui->treeSplitter->setSizes({ 190, 900 });
    setupAgeTree();
    setupGrids();

    connect(ui->CheckBox1, &QCheckBox::clicked, this, [this] { refreshList(); });
    connect(ui->SpeedButton1, &QToolButton::toggled, this, &ResidentListPanel::setTreePanelVisible);
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &ResidentListPanel::chooseEntry);
    connect(ui->Edit1, &QLineEdit::textChanged, this, &ResidentListPanel::valueChanged);
    connect(ui->ComboBox2, &QComboBox::currentTextChanged, this, &ResidentListPanel::valueChanged);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { refreshList(); });
    // WidgetWithChildrenShortcut makes F3 refresh only while focus is inside this panel.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f3, &QShortcut::activated, ui->BitBtn1, &QPushButton::click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &ResidentListPanel::advancedQueryClicked);
    // The list always shows what the highlighted node of the shown tree says.
    connect(ui->tvTree, &QTreeWidget::itemSelectionChanged, this, &ResidentListPanel::typeNodeChosen);
    connect(ui->tvTree1, &QTreeWidget::itemSelectionChanged, this, &ResidentListPanel::ageNodeChosen);
    // currentFilter reads only the tree on the current tab, so switching tabs changes the filter.
    connect(ui->rpcTVtree, &QTabWidget::currentChanged, this, [this] { refreshList(); });
    connect(ui->tvTree, &QTreeWidget::itemDoubleClicked, this, &ResidentListPanel::nodeDoubleClicked);
    connect(ui->tvTree1, &QTreeWidget::itemDoubleClicked, this, &ResidentListPanel::nodeDoubleClicked);
    connect(ui->ListView1, &QListWidget::currentRowChanged, this, &ResidentListPanel::pickDetailPage);

    for (QWidget *w : { static_cast<QWidget *>(ui->CheckBox1), static_cast<QWidget *>(ui->ComboBox1),
             static_cast<QWidget *>(ui->Edit1), static_cast<QWidget *>(ui->ComboBox2) })
        EnterMovesFocus::install(w, EnterMovesFocus::AnyModifier);
}

ResidentListPanel::~ResidentListPanel()
{
    delete ui;
}

void ResidentListPanel::setupAgeTree()
{
    // Each node stores its position as a number starting at 1 ("全部" gets 1, "自定义范围" 2, and so on);
    // currentFilter and isCustomNode compare these numbers with AgeAll and AgeCustom, so the array
    // order carries that meaning.
    const char *const nodes[] = { "全部", "自定义范围", "成年人", "未成年人", "老年人", "学龄前儿童", "1-9", "10-19",
        "20-29", "30-39", "40-49", "50-59", "60-69", "70-79", "80-89", "90-99", "100以上" };
    int number = 1;
    for (const char *text : nodes) {
        auto *item = new QTreeWidgetItem(QStringList { QString::fromUtf8(text) });
        item->setData(0, Qt::UserRole, number++);
        ui->tvTree1->addTopLevelItem(item);
    }
}

void ResidentListPanel::setupGrids()
{
    // Row 0 shows 1, row 1 shows 2.
    m_list->setCalculatedField(QStringLiteral("ID"), [](int row) { return QVariant(row + 1); });
    DataGrid *g = ui->DBGridEh1;
    g->setRowModel(m_list);
    g->setColumns(designedListColumns());
    for (const char *f : { "F_QFdate", "F_QRdate", "F_QCdate", "F_SWdate", "F_ZXdate" })
        g->setNullDateRule(QString::fromLatin1(f), NullDateRule::UpTo);
    g->setNullDateRule(QStringLiteral("F_CSdate"), NullDateRule::None);
    // Rows whose F_ZXflag is true are drawn with red and the palette's button colour; other rows
    // keep the default style.
    g->setRowStyleRule([this](int row) -> std::optional<DataGrid::RowStyle> {
        if (m_list->value(row, QStringLiteral("F_ZXflag")).toBool())
            return DataGrid::RowStyle { QColor(Qt::red), palette().color(QPalette::Button) };
        return std::nullopt;
    });
    // Every column except ID can be sorted; the comparison ignores case, so "Id" is excluded too.
    g->setSortablePredicate(
        [](const QString &field) { return field.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0; });
    connect(g, &DataGrid::currentRowChanged, this, &ResidentListPanel::currentResidentChanged);
    connect(g, &QAbstractItemView::doubleClicked, this, &ResidentListPanel::residentDoubleClicked);

    // a resident's change records and reminders: a few each, read at every move
    m_detail1->setFewRowsExpected(true);
    // Both detail models are marked as expecting few rows, since they are reloaded at every move
    // of the current resident.
    m_detail3->setFewRowsExpected(true);
    ui->DBGridEh2->setRowModel(m_detail1);
    ui->DBGridEh2->setColumns(changeColumns());
    ui->DBGridEh2->setFooterVisible(true);
    // The remark box shows the selected change record's F_Memo3, and is empty when no row is
    // selected (-1).
    connect(ui->DBGridEh2, &DataGrid::currentRowChanged, this, [this](int row) {
        ui->changeRemarkView->setPlainText(
            row < 0 ? QString() : m_detail1->value(row, QStringLiteral("F_Memo3")).toString());
    });
    connect(ui->DBGridEh2, &QAbstractItemView::doubleClicked, this, &ResidentListPanel::detailDoubleClicked);

    ui->DBGridEh3->setRowModel(m_detail3);
    ui->DBGridEh3->setColumns(reminderColumns());
    ui->DBGridEh3->setNullDateRule(QStringLiteral("F_AwokeDate"), NullDateRule::Before);
    connect(ui->DBGridEh3, &QAbstractItemView::doubleClicked, this, &ResidentListPanel::detailDoubleClicked);
}

void ResidentListPanel::fillChooser()
{
    // The blocker keeps clear() and addItems() from reaching chooseEntry; index -1 leaves no field
    // chosen.
    const QSignalBlocker block(ui->ComboBox1);
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(ResidentStore::fieldCaptions());
    ui->ComboBox1->setCurrentIndex(-1);
}

// The type tree is filled and its first node selected with signals blocked, so the list opens
// once, in refreshList, and not at each step. The stored layout is loaded after the list is open.
// If no row is then current, the first one is chosen and the details are loaded explicitly.
void ResidentListPanel::firstShowSetup()
{
    fillChooser();
    {
        const QSignalBlocker block(ui->tvTree);
        reported(ItemLists::FillTypeTree(ui->tvTree));
    }
    if (ui->tvTree->topLevelItemCount() > 0) {
        const QSignalBlocker block(ui->tvTree);
        ui->tvTree->setCurrentItem(ui->tvTree->topLevelItem(0));
    }
    refreshList();
    GridLayouts::LoadGridLayout(ui->DBGridEh1, QStringLiteral("hukoumain"));
    if (ui->DBGridEh1->currentRow() < 0 && rowCount() > 0) {
        ui->DBGridEh1->setCurrentRow(0);
        currentResidentChanged();
    }
}

// m_switching stops valueChanged from refreshing while the value widgets are cleared and refilled.
// For a field with choices, the old value stays selected when it is among the items. Otherwise the
// first item is selected when it is empty, and nothing is selected when it is not.
void ResidentListPanel::chooseEntry(int entry)
{
    // the value stays for the new field when that field can take it
    const QString before = valueText();
    {
        m_switching = true;
        ui->Edit1->clear();
        ui->ComboBox2->clear();
        ui->SpeedButton3->hide();
        const QStringList items = reported(ResidentStore::choiceItems(entry));
        const bool dropDown = entry >= 0 && !ResidentStore::fieldEntries().at(entry).choices.isEmpty();
        if (dropDown) {
            ui->ComboBox2->addItems(items);
            const int kept = before.isEmpty() ? -1 : int(items.indexOf(before));
            // Example: previous value "男" with items {"", "男", "女"} selects index 1; previous
            // value "x" selects index 0, because the first item is empty.
            ui->ComboBox2->setCurrentIndex(kept >= 0 ? kept : items.value(0).isEmpty() ? 0 : -1);
        } else {
            ui->Edit1->setText(before);
        }
        ui->Edit1->setVisible(!dropDown);
        ui->ComboBox2->setVisible(dropDown);
        // The label's buddy follows whichever value widget is shown.
        ui->valueLabel->setBuddy(dropDown ? static_cast<QWidget *>(ui->ComboBox2) : ui->Edit1);
        m_switching = false;
    }
    // a value kept under another field, or one that went, changes the list
    if (!before.isEmpty())
        refreshList();
}

void ResidentListPanel::valueChanged()
{
    if (!m_switching)
        refreshList();
}

QString ResidentListPanel::valueText() const
{
    // isVisibleTo(this) judges visibility within the panel, so the value reads correctly even
    // while the panel itself is hidden. Surrounding spaces are dropped.
    return (ui->ComboBox2->isVisibleTo(this) ? ui->ComboBox2->currentText() : ui->Edit1->text()).trimmed();
}

// Returns false only when an age node's text gives no band. On the type tab, the first top-level
// node sets no household type; a child node gives -1 from indexOfTopLevelItem, so it does set one.
// On the age tab, no applied node or the AgeAll node means no age filter, and the custom node uses
// the stored range.
bool ResidentListPanel::currentFilter(ResidentStore::Filter &filter)
{
    filter.field = ui->ComboBox1->currentIndex();
    filter.value = valueText();
    filter.includeCancelled = ui->CheckBox1->isChecked();
    if (ui->rpcTVtree->currentIndex() == 0) {
        const QList<QTreeWidgetItem *> sel = ui->tvTree->selectedItems();
        if (!sel.isEmpty() && ui->tvTree->indexOfTopLevelItem(sel.first()) != 0)
            filter.householdType = sel.first()->text(0).trimmed();
        return true;
    }
    if (!m_appliedAge)
        return true;
    const int number = m_appliedAge->data(0, Qt::UserRole).toInt();
    if (number == AgeAll)
        return true;
    if (number == AgeCustom) {
        filter.age = m_customRange;
        return true;
    }
    filter.age = ResidentStore::ageBand(m_appliedAge->text(0));
    return filter.age.has_value();
}

namespace {

QTreeWidgetItem *selectedNode(const QTreeWidget *tree)
{
    const QList<QTreeWidgetItem *> sel = tree->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

bool isCustomNode(const QTreeWidgetItem *node)
{
    return node && node->data(0, Qt::UserRole).toInt() == ResidentListPanel::AgeCustom;
}

} // namespace

// Ignored unless the type tab is shown. It remembers the node and the time so that
// nodeDoubleClicked can skip a second refresh.
void ResidentListPanel::typeNodeChosen()
{
    if (ui->rpcTVtree->currentIndex() != 0)
        return;
    refreshList();
    m_justApplied = selectedNode(ui->tvTree);
    m_sinceApplied.start();
}

void ResidentListPanel::ageNodeChosen()
{
    QTreeWidgetItem *node = selectedNode(ui->tvTree1);
    // Ignored off the age tab or when the node is already applied.
    if (ui->rpcTVtree->currentIndex() != 1 || node == m_appliedAge)
        return;
    if (isCustomNode(node)) {
        // not from inside the tree's mouse handling
        QTimer::singleShot(0, this, [this] { askCustomRange(false); });
        return;
    }
    m_appliedAge = node;
    m_customRange.reset();
    refreshList();
    m_justApplied = node;
    m_sinceApplied.start();
}

// again is true for a double-click on the custom node already applied; then the range is asked
// anew.
void ResidentListPanel::askCustomRange(bool again)
{
    QTreeWidgetItem *node = selectedNode(ui->tvTree1);
    if (!isCustomNode(node) || (node == m_appliedAge && !again))
        return;
    int a = 0, b = 0;
    if (AgeRangeDialog::AskAgeBand(a, b, this)) {
        m_appliedAge = node;
        m_customRange = ResidentStore::AgeRange { a, b };
        refreshList();
        return;
    }
    // Closed: the list keeps its filter, and the tree shows the node it was made with.
    const QSignalBlocker block(ui->tvTree1);
    if (m_appliedAge) {
        ui->tvTree1->setCurrentItem(m_appliedAge);
    } else {
        ui->tvTree1->clearSelection();
        ui->tvTree1->setCurrentItem(nullptr);
    }
}

void ResidentListPanel::nodeDoubleClicked(QTreeWidgetItem *node)
{
    // the double-click's first click has just applied the node
    const bool justApplied = node == m_justApplied && m_sinceApplied.isValid()
        && m_sinceApplied.elapsed() < QApplication::doubleClickInterval();
    m_justApplied = nullptr;
    if (justApplied)
        return;
    // A double-click on the applied custom node asks for a new range; any other node just
    // refreshes the list.
    if (isCustomNode(node) && node == m_appliedAge) {
        QTimer::singleShot(0, this, [this] { askCustomRange(true); });
        return;
    }
    refreshList();
}

bool ResidentListPanel::refreshList()
{
    const SchemaStampHold stamp;
    // Any refresh first releases the advanced query, so the list goes back to the filter
    // statement.
    if (ui->SpeedButton2->isChecked())
        setAdvancedDown(false);
    ResidentStore::Filter filter;
    // On failure the list is closed, the count shows 0, the details are cleared, listRebuilt(0) is
    // emitted, and false is returned.
    if (!currentFilter(filter)) {
        // an age node without bounds: the statement cannot be made
        m_listSql = {};
        m_list->close();
        ShowMess(kOpenFailed, MessError);
        ui->lblCLTnum->setText(ResidentStore::countText(0));
        currentResidentChanged();
        emit listRebuilt(0);
        return false;
    }
    m_listSql = ResidentStore::listStatement(filter);
    // The order clause is appended only to the row statement; the count statement is used
    // unchanged.
    return openList({ m_listSql.sql + ResidentStore::listOrder(), m_listSql.params, m_listSql.countSql,
        m_listSql.countParams, m_listSql.fewRows });
}

// m_rebuilding is a counter, so the calls can nest. reopenAt raises it to 1 and refreshList's
// openList to 2; openList's own currentResidentChanged then returns early, and only reopenAt's
// last call loads the details. The sort is applied only if the query opened. The count label and
// listRebuilt are updated even on failure.
bool ResidentListPanel::openList(const ResidentStore::Statement &s, const QList<SqlRowModel::SortKey> &sort)
{
    // the details follow once the list stands, not at each step of getting there
    const SchemaStampHold stamp;
    ++m_rebuilding;
    m_list->setFewRowsExpected(s.fewRows, SqlRowModel::FewRows::Planned);
    bool ok = m_list->setQuery(s.sql, s.params, s.countSql, s.countParams);
    if (ok && !sort.isEmpty())
        ok = m_list->setSort(sort);
    ui->lblCLTnum->setText(ResidentStore::countText(m_list->rowCount()));
    // a freshly opened list stands on its first resident, and the details follow him
    if (m_list->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    --m_rebuilding;
    currentResidentChanged();
    emit listRebuilt(m_list->rowCount());
    return ok;
}

bool ResidentListPanel::reopenAt(const QString &field, const QVariant &value)
{
    ++m_rebuilding;
    // An open list re-runs its current statement, which keeps an advanced query in effect; a
    // closed list is built from the filters.
    const bool ok = m_list->isOpen() ? m_list->refresh() : refreshList();
    // When no row has that field value, the first row is chosen, provided there are rows.
    if (ok && !ui->DBGridEh1->locate(field, value) && m_list->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    ui->lblCLTnum->setText(ResidentStore::countText(m_list->rowCount()));
    --m_rebuilding;
    currentResidentChanged();
    return ok;
}

// Does nothing while the list is being rebuilt. With no rows or no current row, both detail models
// are closed; otherwise both are loaded for the current resident's F_mainID.
void ResidentListPanel::currentResidentChanged()
{
    if (m_rebuilding > 0)
        return;
    if (m_list->rowCount() == 0 || ui->DBGridEh1->currentRow() < 0) {
        m_detail1->close();
        m_detail3->close();
    } else {
        const QVariant mainId = currentValue(QStringLiteral("F_mainID"));
        const ResidentStore::Statement changes = ResidentStore::changeRecords(mainId);
        const ResidentStore::Statement reminders = ResidentStore::reminders(mainId);
        m_detail1->setQuery(changes.sql, changes.params);
        m_detail3->setQuery(reminders.sql, reminders.params);
    }
    // The remark is read again from the change grid's current row after the detail queries change.
    const int row = ui->DBGridEh2->currentRow();
    ui->changeRemarkView->setPlainText(
        row < 0 ? QString() : m_detail1->value(row, QStringLiteral("F_Memo3")).toString());
    showFamily();
}

void ResidentListPanel::showFamily()
{
    QLineEdit *const edits[] = { ui->headNameField, ui->householdStatusField, ui->familyAddressField,
        ui->bookletNumberField, ui->familyPhoneField, ui->memberCountField, ui->maleCountField, ui->femaleCountField,
        ui->monthlyIncomeField, ui->economicStatusField, ui->housingTypeField, ui->familyRemarkField };
    for (int i = 0; i < 12; ++i) {
        edits[i]->setText(currentValue(QString::fromLatin1(kFamilyFields[i])).toString());
        // The cursor goes back to position 0, so long text shows from its start.
        edits[i]->setCursorPosition(0);
    }
}

void ResidentListPanel::pickDetailPage(int row)
{
    // List row r selects page r + 1 and stack page r; row -1 is treated as row 0. Example: row 2
    // gives page 3, the reminders.
    m_detailPage = (row < 0 ? 0 : row) + 1;
    ui->rpcList->setCurrentIndex(m_detailPage - 1);
    emit detailPageChanged(m_detailPage);
}

void ResidentListPanel::advancedQueryClicked(bool down)
{
    // Releasing the button drops the advanced query and reopens the filtered list.
    if (!down) {
        setAdvancedDown(false);
        refreshList();
        return;
    }
    const ResidentStore::Statement query = m_queryDialog ? m_queryDialog(this) : ResidentStore::Statement {};
    // A blank statement, for example from a cancelled dialog or a missing one, releases the button
    // and leaves the list as it was.
    if (query.sql.trimmed().isEmpty()) {
        setAdvancedDown(false);
        ui->lblCLTnum->setText(ResidentStore::countText(m_list->rowCount()));
        return;
    }
    setAdvancedDown(true);
    // the statement has no order of its own: numbers in order, as the list is
    openList({ query.sql, query.params }, { { QStringLiteral("F_code"), false } });
}

void ResidentListPanel::setAdvancedDown(bool down)
{
    // The blocker keeps setChecked from re-entering advancedQueryClicked through the button's
    // signals; red text marks the query as active.
    const QSignalBlocker block(ui->SpeedButton2);
    ui->SpeedButton2->setChecked(down);
    ui->SpeedButton2->setStyleSheet(down ? QStringLiteral("color: red;") : QString());
}

bool ResidentListPanel::advancedQueryActive() const
{
    return ui->SpeedButton2->isChecked();
}

int ResidentListPanel::rowCount() const
{
    return m_list->rowCount();
}

QVariant ResidentListPanel::currentValue(const QString &field) const
{
    return ui->DBGridEh1->currentValue(field);
}

DataGrid *ResidentListPanel::grid() const
{
    return ui->DBGridEh1;
}

DataGrid *ResidentListPanel::detailGrid1() const
{
    return ui->DBGridEh2;
}

DataGrid *ResidentListPanel::detailGrid3() const
{
    return ui->DBGridEh3;
}

QToolBar *ResidentListPanel::detailToolBar() const
{
    return ui->detailToolBar;
}

QString ResidentListPanel::countText() const
{
    return ui->lblCLTnum->text();
}

// SpeedButton1 is updated with signals blocked to avoid re-entering through toggled. The signal
// then lets the main window's tree command follow.
void ResidentListPanel::setTreePanelVisible(bool visible)
{
    ui->Panel4->setVisible(visible);
    {
        const QSignalBlocker block(ui->SpeedButton1);
        ui->SpeedButton1->setChecked(visible);
    }
    emit treePanelVisibilityChanged(visible);
}

bool ResidentListPanel::treePanelVisible() const
{
    return ui->Panel4->isVisibleTo(this);
}

void ResidentListPanel::deleteResident()
{
    if (rowCount() == 0)
        return;
    const QString name = currentValue(QStringLiteral("F_Name")).toString();
    // Only a MessCancel answer stops the deletion; any other answer goes ahead.
    if (ShowMess(ResidentStore::deleteResidentQuestion(name), MessQuestion) == MessCancel)
        return;
    const int row = ui->DBGridEh1->currentRow();
    if (!reported(ResidentStore::deleteResident(
            currentValue(QStringLiteral("F_mainID")), currentValue(QStringLiteral("F_ID")))))
        return;
    // After the refresh the grid stays at the same row index, clamped to the last row. Example:
    // deleting index 4 of 5 rows leaves 4 rows, and the grid stands on index 3.
    refreshList();
    if (row > 0 && rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(qMin(row, rowCount() - 1));
}

// Page 1 asks with the record's F_Date, page 3 with the reminder's F_editDate; both delete by F_ID
// and refresh the grid only on success. Other pages only show a hint.
void ResidentListPanel::deleteDetail()
{
    if (m_detailPage == 1) {
        const int row = ui->DBGridEh2->currentRow();
        if (m_detail1->rowCount() == 0 || row < 0)
            return;
        const QString date = m_detail1->value(row, QStringLiteral("F_Date")).toString();
        if (ShowMess(ResidentStore::deleteChangeQuestion(date), MessQuestion) == MessCancel)
            return;
        if (reported(ResidentStore::deleteChangeRecord(m_detail1->value(row, QStringLiteral("F_ID")).toLongLong())))
            ui->DBGridEh2->refresh();
        return;
    }
    if (m_detailPage == 3) {
        const int row = ui->DBGridEh3->currentRow();
        if (m_detail3->rowCount() == 0 || row < 0)
            return;
        const QString day = m_detail3->value(row, QStringLiteral("F_editDate")).toString();
        if (ShowMess(ResidentStore::deleteReminderQuestion(day), MessQuestion) == MessCancel)
            return;
        if (reported(ResidentStore::deleteReminder(m_detail3->value(row, QStringLiteral("F_ID")).toLongLong())))
            ui->DBGridEh3->refresh();
        return;
    }
    ShowMess(QStringLiteral("请点击一下相关的表格。"), MessInfo);
}
