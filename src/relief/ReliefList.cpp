/*
 * Runs the relief register dialog: one tab per ReliefStore category, each pairing a DataGrid with
 * its own SqlRowModel, a filter field combo, a value edit or choice list, and a cancelled
 * checkbox, kept together as a Tab record in m_tabs. Filter edits, tab switches and the query
 * buttons all lead to BuildCategoryQuery, which runs ReliefStore::listStatement and resets the
 * tab's atBegin/atEnd flags that the navigator buttons read. m_moving is raised around every row
 * change made by code, so the grid's currentRowChanged handler clears those flags only for user
 * moves. No query runs until the first showEvent sets m_shown, and toolbar actions work on the tab
 * returned by activeCategory.
 */
#include "relief/ReliefList.h"
#include "ui_ReliefList.h"
#include "widgets/ListKeys.h"
#include "widgets/ScreenUtils.h"

#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "relief/ReliefEditor.h"
#include "relief/ReliefStore.h"
#include "widgets/FaultMessage.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>

namespace {

// Person columns come first and the category's own columns follow, in store order. F_JTaddress and
// F_SFZcode get width 150 and every other column gets 90.
QList<GridColumn> designedColumns(int category)
{
    QList<GridColumn> columns;
    auto add = [&](const QString &field, const QString &caption) {
        GridColumn c;
        c.fieldName = field;
        c.caption = caption;
        c.width = field == QLatin1String("F_JTaddress") || field == QLatin1String("F_SFZcode") ? 150 : 90;
        columns << c;
    };
    for (const auto &[field, caption] : ReliefStore::personColumns())
        add(field, caption);
    for (const ReliefColumn &c : ReliefStore::category(category).columns)
        add(c.column, c.title);
    return columns;
}

} // namespace

ReliefList::ReliefList(ResidentPicker::AddResident addResident, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReliefList)
    , m_addResident(std::move(addResident))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    SetToolButtonIcons(this);

    // Four status-bar labels are created. Panel 2 is the one showCount writes and countText reads.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(120);
        ui->StatusBar1->addWidget(l);
        m_panels << l;
    }

    // One popup menu is shared by every tab's grid. Its actions look up the tab through
    // activeCategory when triggered, so they act on whichever tab is current.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(
        QStringLiteral("显示字段列表"), this, [this] { GridLayouts::ChooseDisplayFields(grid(activeCategory())); });
    popup->addAction(QStringLiteral("保存当前设置"), this, &ReliefList::saveLayout);

    // The widgets of tab i are found by object name: grid DBGridEh(i+1), field combo
    // ComboBox(2i+1), choice list ComboBox(2i+2), value edit Edit(i+1), and cbZXflag with no
    // suffix for tab 0. For example, tab 2 uses DBGridEh3, ComboBox5, ComboBox6, Edit3 and
    // cbZXflag2.
    for (int i = 0; i < ReliefStore::count(); ++i) {
        const QString n = i == 0 ? QString() : QString::number(i);
        Tab t;
        t.grid = findChild<DataGrid *>(QStringLiteral("DBGridEh%1").arg(i + 1));
        t.rows = new SqlRowModel(this);
        t.rows->setObjectName(i == 0 ? QStringLiteral("QryTable") : QStringLiteral("QryTable%1").arg(i));
        t.field = findChild<QComboBox *>(QStringLiteral("ComboBox%1").arg(i * 2 + 1));
        t.value = findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(i + 1));
        t.list = findChild<QComboBox *>(QStringLiteral("ComboBox%1").arg(i * 2 + 2));
        t.cancelled = findChild<QCheckBox *>(QStringLiteral("cbZXflag") + n);
        // The Tab is appended before its widgets are filled. The copy in m_tabs holds the same
        // pointers, so the setup below still reaches them.
        m_tabs << t;

        for (const ResidentStore::FieldEntry &f : ReliefStore::category(i).filters)
            t.field->addItem(f.caption);
        // No filter field is chosen at the start and the choice list stays hidden, so the first
        // query reads the plain value edit.
        t.field->setCurrentIndex(-1);
        t.list->hide();

        t.grid->setRowModel(t.rows);
        t.grid->setColumns(designedColumns(i));
        t.grid->setFooterVisible(true);
        // this screen shows the stored null date as it is
        for (const ReliefColumn &c : ReliefStore::category(i).columns)
            if (c.kind == ReliefColumn::Date)
                t.grid->setNullDateRule(c.column, NullDateRule::None);
        // F_CSdate gets the same null-date rule whether or not the category lists it as a date
        // column.
        t.grid->setNullDateRule(QStringLiteral("F_CSdate"), NullDateRule::None);
        SqlRowModel *rows = t.rows;
        // The rule reads F_ZXflag from this tab's own model. Rows with the flag set get the red
        // style and every other row keeps the grid default.
        t.grid->setRowStyleRule([this, rows](int row) -> std::optional<DataGrid::RowStyle> {
            if (rows->value(row, QStringLiteral("F_ZXflag")).toBool())
                return DataGrid::RowStyle { QColor(255, 0, 0), palette().color(QPalette::Button) };
            return std::nullopt;
        });
        t.grid->setContextMenuPolicy(Qt::CustomContextMenu);
        DataGrid *g = t.grid;
        connect(g, &QWidget::customContextMenuRequested, popup,
            [g, popup](const QPoint &p) { popup->popup(g->viewport()->mapToGlobal(p)); });
        // A row change made while m_moving is false comes from the user, so the tab can no longer
        // be taken to sit at either end. Moves made by code keep the flags they set.
        connect(g, &DataGrid::currentRowChanged, this, [this, i] {
            if (!m_moving) {
                m_tabs[i].atBegin = false;
                m_tabs[i].atEnd = false;
            }
        });
        // Double-click edits only while the Edit button is enabled, so disabling that button also
        // closes this path.
        connect(g, &QAbstractItemView::doubleClicked, this, [this] {
            if (ui->tbEdit->isEnabled())
                editEntry();
        });
        // The value edit, choice list and search button re-query their own tab i on every change,
        // including each typed character, whichever tab is current. fieldChosen re-queries only
        // the current tab.
        connect(t.field, &QComboBox::currentIndexChanged, this, [this, i] { fieldChosen(i); });
        connect(t.value, &QLineEdit::textChanged, this, [this, i] { BuildCategoryQuery(i); });
        connect(t.list, &QComboBox::currentTextChanged, this, [this, i] { BuildCategoryQuery(i); });
        connect(findChild<QToolButton *>(QStringLiteral("SpeedButton%1").arg(i + 1)), &QToolButton::clicked, this,
            [this, i] { BuildCategoryQuery(i); });
    }

    // Switching tabs re-runs the new tab's query, but only after the first show, so index changes
    // during setup start no query.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (m_shown)
            BuildCategoryQuery(i);
    });
    connect(ui->tbQuery, &QToolButton::clicked, this, [this] { BuildCategoryQuery(activeCategory()); });
    connect(ui->tbNew, &QToolButton::clicked, this, &ReliefList::addEntry);
    connect(ui->tbEdit, &QToolButton::clicked, this, &ReliefList::editEntry);
    connect(ui->tbDel, &QToolButton::clicked, this, &ReliefList::deleteEntry);
    connect(ui->tbFirst, &QToolButton::clicked, this, [this] { move(0); });
    connect(ui->tbPrior, &QToolButton::clicked, this, [this] { move(1); });
    connect(ui->tbNext, &QToolButton::clicked, this, [this] { move(2); });
    connect(ui->tbLast, &QToolButton::clicked, this, [this] { move(3); });
    connect(ui->tbPrint, &QToolButton::clicked, this, &ReliefList::printList);
    connect(ui->tbSet, &QToolButton::clicked, this, &ReliefList::designList);
    connect(ui->tbExpert, &QToolButton::clicked, this, &ReliefList::exportList);
    connect(ui->tbExit, &QToolButton::clicked, this, &QDialog::reject);

    // The key filter is installed only on children that exist at this point. Widgets created later
    // do not pass through eventFilter.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

ReliefList::~ReliefList()
{
    delete ui;
}

// The dialog lives on the stack and exec() blocks until it closes, so it is freed on return.
void ReliefList::Open(ResidentPicker::AddResident addResident, QWidget *parent)
{
    ReliefList list(std::move(addResident), parent);
    DispFormPos(&list, 2);
    list.exec();
}

void ReliefList::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Layouts are loaded and the first query runs only on the first show. Later show events do
    // nothing more.
    if (m_shown)
        return;
    for (int i = 0; i < m_tabs.size(); ++i)
        GridLayouts::LoadGridLayout(m_tabs.at(i).grid, ReliefStore::category(i).layoutKey);
    {
        const QSignalBlocker block(ui->PageControl1);
        ui->PageControl1->setCurrentIndex(0);
    }
    m_shown = true;
    BuildCategoryQuery(0);
}

int ReliefList::activeCategory() const
{
    // currentIndex is -1 when no page is current. qMax maps that to 0, so callers always index tab
    // 0 or higher.
    return qMax(0, ui->PageControl1->currentIndex());
}

void ReliefList::setActiveCategory(int category)
{
    ui->PageControl1->setCurrentIndex(category);
}

DataGrid *ReliefList::grid(int category) const
{
    return m_tabs.at(category).grid;
}

SqlRowModel *ReliefList::rows(int category) const
{
    return m_tabs.at(category).rows;
}

QComboBox *ReliefList::fieldBox(int category) const
{
    return m_tabs.at(category).field;
}

QLineEdit *ReliefList::valueBox(int category) const
{
    return m_tabs.at(category).value;
}

QComboBox *ReliefList::valueList(int category) const
{
    return m_tabs.at(category).list;
}

QCheckBox *ReliefList::cancelledBox(int category) const
{
    return m_tabs.at(category).cancelled;
}

QString ReliefList::countText() const
{
    return m_panels.at(2)->text();
}

// A field index outside the category's filter list, including -1, changes nothing.
void ReliefList::fieldChosen(int category)
{
    Tab &t = m_tabs[category];
    const int field = t.field->currentIndex();
    if (field < 0 || field >= ReliefStore::category(category).filters.size())
        return;
    // When the store gives choice items for the field, the choice list replaces the value edit;
    // otherwise the value edit is shown. Both are cleared with their signals blocked, so the swap
    // itself starts no query.
    const QStringList items = reported(ReliefStore::choiceItems(category, field));
    {
        const QSignalBlocker blockList(t.list);
        const QSignalBlocker blockValue(t.value);
        t.list->clear();
        t.value->clear();
        if (!items.isEmpty()) {
            t.list->addItems(items);
            t.list->setCurrentIndex(-1);
        }
        t.list->setVisible(!items.isEmpty());
        t.value->setVisible(items.isEmpty());
    }
    // One query follows, and only for the visible tab after the first show.
    if (m_shown && category == activeCategory())
        BuildCategoryQuery(category);
}

bool ReliefList::BuildCategoryQuery(int category)
{
    Tab &t = m_tabs[category];
    const int field = t.field->currentIndex();
    // The value comes from whichever of the two widgets fieldChosen left visible. isVisibleTo is
    // measured relative to the dialog, so the answer does not depend on the dialog being on screen
    // yet.
    const QString value = t.list->isVisibleTo(this) ? t.list->currentText() : t.value->text();
    const ResidentStore::Statement s = ReliefStore::listStatement(category, field, value, t.cancelled->isChecked());
    // m_moving covers the reload and the jump to row 0, so currentRowChanged leaves the flags
    // alone. The flags are then set from the result, and atEnd is true only for an empty result.
    m_moving = true;
    const bool ok = t.rows->setQuery(s.sql, s.params);
    // On failure the message is shown, the model is closed and false is returned. The flags and
    // the count panel are still updated afterwards.
    if (!ok) {
        ShowMess(QStringLiteral("打开操作失败，请检查数据连接... "), MessError);
        t.rows->close();
    }
    if (t.rows->rowCount() > 0)
        t.grid->setCurrentRow(0);
    m_moving = false;
    t.atBegin = true;
    t.atEnd = t.rows->rowCount() == 0;
    showCount(category);
    return ok;
}

// The count panel always shows the given tab's count. reopenAt calls this only for the visible
// tab.
void ReliefList::showCount(int category)
{
    m_panels.at(2)->setText(ReliefStore::countText(m_tabs.at(category).rows->rowCount()));
}

// An open model is refreshed with the statement it already holds, which keeps the current filter.
// A closed model is rebuilt from the filter widgets. If the row with this F_ID is not found, the
// cursor falls back to row 0 when rows exist.
void ReliefList::reopenAt(int category, qint64 id)
{
    Tab &t = m_tabs[category];
    m_moving = true;
    if (t.rows->isOpen() ? t.rows->refresh() : BuildCategoryQuery(category)) {
        if (!t.grid->locate(QStringLiteral("F_ID"), id) && t.rows->rowCount() > 0)
            t.grid->setCurrentRow(0);
    }
    m_moving = false;
    // atBegin follows the final row and is true at row 0 or with no current row. Updating a
    // background tab leaves the count panel as it is.
    t.atBegin = t.grid->currentRow() <= 0;
    t.atEnd = t.rows->rowCount() == 0;
    if (category == activeCategory())
        showCount(category);
}

void ReliefList::setRow(int category, int row)
{
    m_tabs[category].grid->setCurrentRow(row);
}

void ReliefList::setNavigator(bool first, bool prior, bool next, bool last)
{
    ui->tbFirst->setEnabled(first);
    ui->tbPrior->setEnabled(prior);
    ui->tbNext->setEnabled(next);
    ui->tbLast->setEnabled(last);
}

// Cases 0 and 3 jump straight to an end and set all four buttons. Prior and Next take two steps at
// an end. For example, with 3 rows at row 1, Prior moves to row 0. A second Prior only sets
// atBegin. A third finds atBegin set and disables First and Prior. The opposite pair of buttons is
// always re-enabled, and Next mirrors this at the last row.
void ReliefList::move(int where)
{
    const int category = activeCategory();
    Tab &t = m_tabs[category];
    const int rows = t.rows->rowCount();
    const int row = t.grid->currentRow();
    switch (where) {
    case 0:
        if (rows > 0)
            setRow(category, 0);
        t.atBegin = true;
        t.atEnd = rows == 0;
        setNavigator(false, false, true, true);
        break;
    case 1:
        if (t.atBegin) {
            ui->tbFirst->setEnabled(false);
            ui->tbPrior->setEnabled(false);
        } else if (row <= 0) {
            t.atBegin = true;
        } else {
            setRow(category, row - 1);
        }
        ui->tbNext->setEnabled(true);
        ui->tbLast->setEnabled(true);
        break;
    case 2:
        if (t.atEnd) {
            ui->tbNext->setEnabled(false);
            ui->tbLast->setEnabled(false);
        } else if (row >= rows - 1) {
            t.atEnd = true;
        } else {
            setRow(category, row + 1);
        }
        ui->tbFirst->setEnabled(true);
        ui->tbPrior->setEnabled(true);
        break;
    default:
        if (rows > 0)
            setRow(category, rows - 1);
        t.atEnd = true;
        t.atBegin = rows == 0;
        setNavigator(true, true, false, false);
        break;
    }
}

void ReliefList::addEntry()
{
    const int category = activeCategory();
    // The editor gets the tab index and this list. ShowEditor(false) opens it for a new entry, and
    // editEntry below passes true for the current row.
    ReliefEditor editor(category, this, m_addResident, this);
    DispFormPos(&editor, 1);
    editor.ShowEditor(false);
}

void ReliefList::editEntry()
{
    const int category = activeCategory();
    // Editing needs at least one row; an empty tab only gets the message.
    if (m_tabs.at(category).rows->rowCount() == 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    ReliefEditor editor(category, this, m_addResident, this);
    DispFormPos(&editor, 1);
    editor.ShowEditor(true);
}

void ReliefList::deleteEntry()
{
    const int category = activeCategory();
    Tab &t = m_tabs[category];
    // Nothing happens without a current row. The row index is kept before removal so the cursor
    // can return near it.
    if (t.rows->rowCount() == 0 || t.grid->currentRow() < 0)
        return;
    const QString name = t.grid->currentValue(QStringLiteral("F_name")).toString();
    if (ShowMess(ReliefStore::deleteQuestion(category, name), MessQuestion) != MessOk)
        return;
    const int row = t.grid->currentRow();
    if (!reported(ReliefStore::remove(category, t.grid->currentValue(QStringLiteral("F_ID")).toLongLong())))
        return;
    // After a successful removal the model is refreshed and the cursor is clamped to the old
    // position. For example, deleting row 4 of 5 leaves 4 rows and lands on row 3. A failed
    // removal returns before any refresh.
    m_moving = true;
    t.rows->refresh();
    if (t.rows->rowCount() > 0)
        t.grid->setCurrentRow(qMin(row, t.rows->rowCount() - 1));
    m_moving = false;
    t.atBegin = t.grid->currentRow() <= 0;
    t.atEnd = t.rows->rowCount() == 0;
    showCount(category);
}

void ReliefList::printList()
{
    const int category = activeCategory();
    // Printing is skipped on an empty tab. The template and the rows both come from the active
    // tab.
    if (m_tabs.at(category).rows->rowCount() > 0)
        Reports::previewListTemplate(ReliefStore::category(category).reportTemplate, m_tabs.at(category).rows, this);
}

void ReliefList::designList()
{
    // Template design runs even on an empty tab, with Reports::listData of the active tab's rows.
    Reports::designTemplate(ReliefStore::category(activeCategory()).reportTemplate, this,
        Reports::listData(m_tabs.at(activeCategory()).rows));
}

void ReliefList::exportList()
{
    const int category = activeCategory();
    GridExport::ExportGridToExcel(m_tabs.at(category).grid, ReliefStore::category(category).exportTitle, true);
}

void ReliefList::saveLayout()
{
    const int category = activeCategory();
    // The layout is stored under the active category's layoutKey only after the user confirms.
    if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
        GridLayouts::SaveGridLayout(m_tabs.at(category).grid, ReliefStore::category(category).layoutKey);
}

bool ReliefList::eventFilter(QObject *watched, QEvent *e)
{
    // Key presses on the dialog or any filtered child are offered to listKey together with the
    // toolbar buttons. Taken swallows the key, FocusNext moves focus and swallows it, and NotTaken
    // falls through to normal handling.
    if (e->type() == QEvent::KeyPress) {
        ListKeyButtons keys;
        keys.add = ui->tbNew;
        keys.edit = ui->tbEdit;
        keys.query = ui->tbQuery;
        keys.exit = ui->tbExit;
        keys.prior = ui->tbPrior;
        keys.next = ui->tbNext;
        keys.first = ui->tbFirst;
        keys.last = ui->tbLast;
        keys.remove = ui->tbDel;
        switch (listKey(watched, static_cast<QKeyEvent *>(e), keys)) {
        case ListKey::Taken:
            return true;
        case ListKey::FocusNext:
            focusNextChild();
            return true;
        case ListKey::NotTaken:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}
