/*
 * Runs one statistics list, chosen by a StatsStore definition that decides the filter widgets, the
 * grid columns, the layout key, the report template and the export title. The constructor builds
 * the filter panel, then the grid, popup, toolbar and keys. query gathers the widgets into a
 * StatsStore::Filter through filter(), lets StatsStore build the statement, and loads it into the
 * shared SqlRowModel. The navigation, print, design and export actions all work on that model and
 * grid.
 */
#include "stats/StatsListDialog.h"

#include "ui_StatsListDialog.h"

#include "auth/Session.h"
#include "codes/ButtonKeys.h"
#include "data/DataModule.h"
#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "widgets/DateEditCheck.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FormPos.h"
#include "widgets/ItemLists.h"
#include "widgets/Messages.h"
#include "widgets/ScreenUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

namespace {
constexpr int kFiltersPerRow = 4;
}

StatsListDialog::StatsListDialog(StatsStore::List list, const Session &session, QWidget *parent)
    : QDialog(parent)
    , m_definition(StatsStore::definition(list))
    , ui(new Ui::StatsListDialog)
    , m_rows(new SqlRowModel(this))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickAnyButton | EnterMovesFocus::AnyModifier);
    setObjectName(m_definition.objectName);
    setWindowTitle(m_definition.caption);

    // Four status panels; only the last stretches, and panel 2 shows the row count.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(i == 3 ? 0 : 120);
        if (i == 3)
            ui->StatusBar->addWidget(l, 1);
        else
            ui->StatusBar->addWidget(l);
        m_panels << l;
    }

    buildFilterPanel();

    DataGrid *grid = ui->DBGridEh1;
    grid->setRowModel(m_rows);
    grid->setColumns(m_definition.columns);
    GridLayouts::LoadGridLayout(grid, m_definition.gridKey);
    for (const QString &field : m_definition.blankDates)
        grid->setNullDateRule(field, NullDateRule::Before);
    // When the definition asks for it, rows with F_ZXflag set are drawn with red text on the
    // button-face colour read at construction.
    if (m_definition.redCancelled) {
        const QColor face = palette().color(QPalette::Button);
        grid->setRowStyleRule([this, face](int row) -> std::optional<DataGrid::RowStyle> {
            if (m_rows->value(row, QStringLiteral("F_ZXflag")).toBool())
                return DataGrid::RowStyle { QColor(Qt::red), face };
            return std::nullopt;
        });
    }
    // columnOfField gives a negative index when the grid has no F_SRprice, and then the session's
    // amount format is not applied.
    if (const int money = grid->columnOfField(QStringLiteral("F_SRprice")); money >= 0) {
        GridColumn c = grid->column(money);
        c.displayFormat = session.amountFormat;
        grid->setColumn(money, c);
    }

    // showPopup finds this menu by its object name, so the name must stay as it is.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *choose = popup->addAction(QStringLiteral("显示字段列表"));
    choose->setObjectName(QStringLiteral("actChooseFields"));
    connect(choose, &QAction::triggered, this, [grid] { GridLayouts::ChooseDisplayFields(grid); });
    QAction *save = popup->addAction(QStringLiteral("保存当前设置"));
    save->setObjectName(QStringLiteral("actSaveLayout"));
    // The layout is saved only after the user confirms.
    connect(save, &QAction::triggered, this, [this, grid] {
        if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
            GridLayouts::SaveGridLayout(grid, m_definition.gridKey);
    });
    connect(grid, &QWidget::customContextMenuRequested, this, &StatsListDialog::showPopup);

    connect(ui->tbQuery, &QToolButton::clicked, this, &StatsListDialog::query);
    connect(ui->tbFirst, &QToolButton::clicked, this, &StatsListDialog::moveFirst);
    connect(ui->tbPrior, &QToolButton::clicked, this, &StatsListDialog::movePrior);
    connect(ui->tbNext, &QToolButton::clicked, this, &StatsListDialog::moveNext);
    connect(ui->tbLast, &QToolButton::clicked, this, &StatsListDialog::moveLast);
    connect(ui->tbPrint, &QToolButton::clicked, this, &StatsListDialog::printList);
    connect(ui->tbSet, &QToolButton::clicked, this, &StatsListDialog::designList);
    connect(ui->tbExpert, &QToolButton::clicked, this, &StatsListDialog::exportList);
    connect(ui->tbExit, &QToolButton::clicked, this, &QDialog::close);
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_Q), ui->tbQuery);
    bindKey(this, QKeySequence(Qt::Key_Home), ui->tbFirst);
    bindKey(this, QKeySequence(Qt::Key_PageUp), ui->tbPrior);
    bindKey(this, QKeySequence(Qt::Key_PageDown), ui->tbNext);
    bindKey(this, QKeySequence(Qt::Key_End), ui->tbLast);
    bindKey(this, QKeySequence(Qt::Key_Escape), ui->tbExit);

    // The navigation buttons stay disabled until the first query enables them.
    EnableNavButtons(this, false);
}

StatsListDialog::~StatsListDialog()
{
    delete ui;
}

// Button ids equal the item positions, so checkedId returns the chosen index. A checked index
// outside the items leaves none checked, and checkedId then gives -1. The group is registered by
// its object name so that filter() reports it.
QWidget *StatsListDialog::addRadioGroup(
    const QString &objectName, const QString &title, const QStringList &items, int checked)
{
    auto *box = new QGroupBox(title, ui->filterPanel);
    box->setObjectName(objectName);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(6, 2, 6, 2);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), box);
        b->setObjectName(objectName + QStringLiteral("_%1").arg(i));
        group->addButton(b, i);
        lay->addWidget(b);
    }
    if (QAbstractButton *b = group->button(checked))
        b->setChecked(true);
    m_radioGroups.insert(objectName, group);
    return box;
}

void StatsListDialog::buildFilterPanel()
{
    auto *panel = new QVBoxLayout(ui->filterPanel);
    panel->setContentsMargins(6, 4, 6, 4);
    panel->setSpacing(4);
    auto *top = new QHBoxLayout;

    // The period group exists only for definitions with a date column. It is taken out of
    // m_radioGroups, so filter() reports it as the history flag rather than as a radio. The date
    // range shows only for "历史" (id 1) and defaults to the month's start through today.
    if (!m_definition.dateColumn.isEmpty()) {
        top->addWidget(addRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("统计时段"),
            { QStringLiteral("本年"), QStringLiteral("历史") }, 0));
        m_yearGroup = m_radioGroups.take(QStringLiteral("RadioGroup1"));
        m_datePanel = new QWidget(ui->filterPanel);
        m_datePanel->setObjectName(QStringLiteral("pCSdate"));
        auto *dates = new QHBoxLayout(m_datePanel);
        dates->setContentsMargins(0, 0, 0, 0);
        m_from = new DateEditCheck(m_datePanel);
        m_from->setObjectName(QStringLiteral("dtpFromdate"));
        m_to = new DateEditCheck(m_datePanel);
        m_to->setObjectName(QStringLiteral("dtpTodate"));
        const QDate today = QDate::currentDate();
        m_from->setDate(StatsStore::monthStart(today));
        m_to->setDate(today);
        m_from->dateEdit()->setMinimumWidth(110);
        m_to->dateEdit()->setMinimumWidth(110);
        dates->addWidget(new QLabel(m_definition.dateLabel, m_datePanel));
        dates->addWidget(m_from);
        dates->addWidget(new QLabel(QStringLiteral("至"), m_datePanel));
        dates->addWidget(m_to);
        m_datePanel->hide();
        top->addWidget(m_datePanel);
        connect(m_yearGroup, &QButtonGroup::idClicked, this, [this](int id) { m_datePanel->setVisible(id == 1); });
    }
    // Titles are looked up by object name, and an unknown name gets an empty title. Because the
    // period group was already taken out, a definition radio also named RadioGroup1 registers
    // without replacing it.
    const QHash<QString, QString> radioTitles = { { QStringLiteral("RadioGroup1"), QStringLiteral("注销状态") },
        { QStringLiteral("rgJS"), QStringLiteral("军属") }, { QStringLiteral("rgDB"), QStringLiteral("低保") },
        { QStringLiteral("rgYF"), QStringLiteral("优抚") } };
    for (const StatsStore::RadioSpec &r : m_definition.radios)
        top->addWidget(addRadioGroup(r.objectName, radioTitles.value(r.objectName), r.items, r.defaultIndex));
    // Toggling requeries at once, but only once a result is open, and the count updates only when
    // the statement succeeds.
    if (m_definition.hasStoppedFilter) {
        m_stopped = new QCheckBox(QStringLiteral("包含已停用"), ui->filterPanel);
        m_stopped->setObjectName(QStringLiteral("CheckBox1"));
        top->addWidget(m_stopped);
        connect(m_stopped, &QCheckBox::toggled, this, [this] {
            if (!m_rows->isOpen())
                return;
            const StatsStore::Statement st = StatsStore::statement(m_definition, filter());
            if (m_rows->setQuery(st.sql, st.params))
                showCount();
        });
    }
    if (!m_definition.note.isEmpty()) {
        auto *note = new QLabel(m_definition.note, ui->filterPanel);
        note->setObjectName(QStringLiteral("lblNote"));
        note->setStyleSheet(QStringLiteral("color: red;"));
        top->addWidget(note);
    }
    top->addStretch(1);
    panel->addLayout(top);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Four filters per row, each with its label in an even column and its editor in the odd column
    // beside it. For example, filter 5 goes to row 1, columns 2 and 3.
    for (int i = 0; i < m_definition.filters.size(); ++i) {
        const StatsStore::FilterSpec &f = m_definition.filters.at(i);
        QWidget *w = nullptr;
        if (f.kind == StatsStore::FilterSpec::Edit) {
            w = new QLineEdit(ui->filterPanel);
        } else {
            auto *combo = new QComboBox(ui->filterPanel);
            // Only PickCombo is non-editable. The sex list starts with an empty item.
            combo->setEditable(f.kind != StatsStore::FilterSpec::PickCombo);
            combo->setInsertPolicy(QComboBox::NoInsert);
            if (f.kind == StatsStore::FilterSpec::SexCombo) {
                combo->addItems({ QString(), QStringLiteral("男"), QStringLiteral("女") });
            } else {
                fillCodes(combo, f.codeType);
                // These combos are refilled on every focus, through eventFilter.
                if (f.fillOnFocus) {
                    m_focusFilled.insert(combo, f.codeType);
                    combo->installEventFilter(this);
                }
            }
            w = combo;
        }
        w->setObjectName(f.objectName);
        w->setMinimumWidth(120);
        auto *label = new QLabel(f.label, ui->filterPanel);
        label->setBuddy(w);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = i / kFiltersPerRow;
        const int col = (i % kFiltersPerRow) * 2;
        grid->addWidget(label, row, col);
        grid->addWidget(w, row, col + 1);
        m_filterWidgets.insert(f.objectName, w);
    }
    for (int c = 0; c < kFiltersPerRow; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    panel->addLayout(grid);
}

// Restores the earlier text after the refill. In a non-editable combo, text that is no longer
// listed makes findText give -1, and qMax turns that into the first item.
void StatsListDialog::fillCodes(QComboBox *combo, const QString &codeType)
{
    const QString text = combo->currentText();
    ItemLists::FillItems(StatsStore::codeItemsSql(), combo, QVariantList { codeType });
    // A refill keeps what the user had typed or picked.
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(qMax(0, combo->findText(text)));
}

// Reacts only to FocusIn on registered combos; every event is still passed on to QDialog.
bool StatsListDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        auto *combo = qobject_cast<QComboBox *>(watched);
        if (combo && m_focusFilled.contains(combo))
            fillCodes(combo, m_focusFilled.value(combo));
    }
    return QDialog::eventFilter(watched, event);
}

// Dates are included only when their box is checked. Texts and radio indexes are keyed by object
// name, and a radio with nothing checked gives -1.
StatsStore::Filter StatsListDialog::filter() const
{
    StatsStore::Filter f;
    if (m_yearGroup) {
        f.history = m_yearGroup->checkedId() == 1;
        if (m_from->isChecked())
            f.from = m_from->date();
        if (m_to->isChecked())
            f.to = m_to->date();
    }
    for (auto it = m_filterWidgets.constBegin(); it != m_filterWidgets.constEnd(); ++it) {
        if (auto *edit = qobject_cast<QLineEdit *>(it.value()))
            f.texts.insert(it.key(), edit->text());
        else if (auto *combo = qobject_cast<QComboBox *>(it.value()))
            f.texts.insert(it.key(), combo->currentText());
    }
    for (auto it = m_radioGroups.constBegin(); it != m_radioGroups.constEnd(); ++it)
        f.radios.insert(it.key(), it.value()->checkedId());
    f.includeStopped = m_stopped && m_stopped->isChecked();
    return f;
}

// The navigation buttons are enabled before the statement runs, so they stay on even when it
// fails. A failure also leaves the count as it was.
void StatsListDialog::query()
{
    EnableNavButtons(this, true);
    const StatsStore::Statement st = StatsStore::statement(m_definition, filter());
    if (!m_rows->setQuery(st.sql, st.params))
        return;
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    showCount();
}

void StatsListDialog::showCount()
{
    m_panels.at(2)->setText(StatsStore::countText(m_rows->rowCount()));
}

void StatsListDialog::setNav(bool firstPrior, bool nextLast)
{
    ui->tbFirst->setEnabled(firstPrior);
    ui->tbPrior->setEnabled(firstPrior);
    ui->tbNext->setEnabled(nextLast);
    ui->tbLast->setEnabled(nextLast);
}

// Home selects row 0 and disables first and prior.
void StatsListDialog::moveFirst()
{
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    setNav(false, true);
}

void StatsListDialog::movePrior()
{
    // Example: at row 2 the grid moves to 1, and 2 > 1 keeps prior enabled; from row 1 it moves to
    // 0 and prior is disabled.
    const int row = ui->DBGridEh1->currentRow();
    if (row > 0)
        ui->DBGridEh1->setCurrentRow(row - 1);
    // At the first row there is nothing before: the way back is closed.
    setNav(row > 1, true);
}

void StatsListDialog::moveNext()
{
    // With 5 rows, last is 4. From row 2 the grid moves to 3, and 3 < 4 keeps next enabled; from
    // row 3 it moves to 4 and next is disabled.
    const int row = ui->DBGridEh1->currentRow();
    const int last = m_rows->rowCount() - 1;
    if (row < last)
        ui->DBGridEh1->setCurrentRow(row + 1);
    setNav(true, row + 1 < last);
}

void StatsListDialog::moveLast()
{
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(m_rows->rowCount() - 1);
    setNav(true, false);
}

// Nothing is printed without an open, non-empty result.
void StatsListDialog::printList()
{
    if (!m_rows->isOpen() || m_rows->rowCount() == 0)
        return;
    Reports::previewListTemplate(m_definition.templateName, m_rows, this);
}

// The designer opens even when no rows are loaded.
void StatsListDialog::designList()
{
    Reports::designTemplate(m_definition.templateName, this, Reports::listData(m_rows));
}

void StatsListDialog::exportList()
{
    GridExport::ExportGridToExcel(ui->DBGridEh1, m_definition.exportTitle, true);
}

// The click position is mapped to the screen through the grid's viewport.
void StatsListDialog::showPopup(const QPoint &at)
{
    if (auto *popup = findChild<QMenu *>(QStringLiteral("PopupMenu1")))
        popup->popup(ui->DBGridEh1->viewport()->mapToGlobal(at));
}

// Opens the list modal, placed by DispFormPos.
void showStatsList(StatsStore::List list, const Session &session, QWidget *parent)
{
    StatsListDialog dialog(list, session, parent);
    DispFormPos(&dialog, 0);
    dialog.exec();
}
