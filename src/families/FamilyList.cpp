/*
 * Runs the modal family list: the filter controls and the item panel build a FamilyStore::Filter,
 * search() turns it into a statement loaded into m_rows, and the grid shows those rows. Add and
 * edit open a FamilyEditor on the same grid, delete goes through FamilyStore, and the navigation
 * buttons move the grid's current row. After each change of rows or current row,
 * updateNavigation() re-enables first/prior/next/last from the row count and position, and the
 * record-count label is rewritten. The constructor fills the item panel before its first search
 * because search() reads the panel's chosen type and name.
 */
#include "families/FamilyList.h"

#include "ui_FamilyList.h"

#include "auth/Session.h"
#include "codes/ButtonKeys.h"
#include "families/FamilyEditor.h"
#include "families/FamilyGrid.h"
#include "families/FamilyStore.h"
#include "grid/GridExport.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"

FamilyList::FamilyList(const Session &session, std::function<void()> residentsChanged, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FamilyList)
    , m_session(session)
    , m_residentsChanged(std::move(residentsChanged))
    , m_rows(new SqlRowModel(this))
{
    ui->setupUi(this);
    // the value box searches on its own Enter
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons)->stayOn(ui->edtValue);
    ui->cbbFieldType->addItems(FamilyStore::fieldCaptions());
    // No field is selected at first, so search() adds no text condition until the user picks one.
    ui->cbbFieldType->setCurrentIndex(-1);
    ui->splitter->setStretchFactor(1, 1);
    setupFamilyGrid(ui->familyGrid, m_rows, QStringLiteral("JiaTingGL"), session.amountFormat);
    // Rows whose F_flag is set get a red style with the button colour; every other row keeps the
    // grid's default.
    ui->familyGrid->setRowStyleRule([this](int row) -> std::optional<DataGrid::RowStyle> {
        if (m_rows->value(row, QStringLiteral("F_flag")).toBool())
            return DataGrid::RowStyle { QColor(Qt::red), palette().color(QPalette::Button) };
        return std::nullopt;
    });

    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_A), ui->tbNew);
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_E), ui->tbEdit);
    bindKey(this, QKeySequence(Qt::Key_Delete), ui->tbDel);
    bindKey(this, QKeySequence(Qt::Key_Home), ui->tbFirst);
    bindKey(this, QKeySequence(Qt::Key_PageUp), ui->tbPrior);
    bindKey(this, QKeySequence(Qt::Key_PageDown), ui->tbNext);
    bindKey(this, QKeySequence(Qt::Key_End), ui->tbLast);
    // Mode 0 adds a new family and mode 1 edits the current one; openEditor refuses mode 1 on an
    // empty list.
    connect(ui->tbNew, &QPushButton::clicked, this, [this] { openEditor(0); });
    connect(ui->tbEdit, &QPushButton::clicked, this, [this] { openEditor(1); });
    connect(ui->familyGrid, &QAbstractItemView::doubleClicked, this, [this] { openEditor(1); });
    connect(ui->tbDel, &QPushButton::clicked, this, &FamilyList::deleteFamily);
    // move() codes: 0 first, 1 prior, 2 next, any other value last.
    connect(ui->tbFirst, &QPushButton::clicked, this, [this] { move(0); });
    connect(ui->tbPrior, &QPushButton::clicked, this, [this] { move(1); });
    connect(ui->tbNext, &QPushButton::clicked, this, [this] { move(2); });
    connect(ui->tbLast, &QPushButton::clicked, this, [this] { move(3); });
    connect(ui->tbPrint, &QPushButton::clicked, this,
        [this] { Reports::previewListTemplate(QStringLiteral("frJiaTingGL"), m_rows, this); });
    connect(ui->tbSet, &QPushButton::clicked, this,
        [this] { Reports::designTemplate(QStringLiteral("frJiaTingGL"), this, Reports::listData(m_rows)); });
    connect(ui->tbExpert, &QPushButton::clicked, this,
        [this] { GridExport::ExportGridToExcel(ui->familyGrid, QStringLiteral("家庭信息资料"), true); });
    connect(ui->tbExit, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->familyGrid, &DataGrid::currentRowChanged, this, &FamilyList::updateNavigation);

    connect(ui->SpeedButton1, &QPushButton::clicked, this, &FamilyList::search);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &FamilyList::search);
    connect(ui->edtValue, &QLineEdit::returnPressed, this, &FamilyList::search);
    connect(ui->cbShowDisabled, &QCheckBox::clicked, this, &FamilyList::search);
    connect(ui->itemPanel, &FamilyItemPanel::itemChosen, this, &FamilyList::search);
    // Choosing a type only refills the panel's names; the families are searched again when a name
    // is chosen.
    connect(ui->itemPanel, &FamilyItemPanel::typeChosen, ui->itemPanel, &FamilyItemPanel::fill);
    // the refill selects 全部, so the families follow it
    connect(ui->itemPanel, &FamilyItemPanel::refreshClicked, this, [this] {
        ui->itemPanel->fill();
        search();
    });

    ui->itemPanel->fill();
    search();
}

FamilyList::~FamilyList()
{
    delete ui;
}

void FamilyList::open(const Session &session, std::function<void()> residentsChanged, QWidget *parent)
{
    FamilyList list(session, std::move(residentsChanged), parent);
    DispFormPos(&list, 2);
    list.exec();
}

bool FamilyList::search()
{
    FamilyStore::Filter f;
    // A text condition is added whenever a field is chosen, even with an empty value box.
    if (ui->cbbFieldType->currentIndex() >= 0)
        f.texts << qMakePair(FamilyStore::fieldColumn(ui->cbbFieldType->currentIndex()), ui->edtValue->text());
    f.includeDisabled = ui->cbShowDisabled->isChecked();
    // Each mark is three-way: the "not" radio gives 1, the marked radio 2, and neither gives 0,
    // which adds no condition.
    f.military = ui->notMilitaryRadio->isChecked() ? 1 : ui->militaryRadio->isChecked() ? 2 : 0;
    f.subsistence = ui->notSubsistenceRadio->isChecked() ? 1 : ui->subsistenceRadio->isChecked() ? 2 : 0;
    f.specialCare = ui->notSpecialCareRadio->isChecked() ? 1 : ui->specialCareRadio->isChecked() ? 2 : 0;
    f.itemType = ui->itemPanel->itemType();
    f.itemName = ui->itemPanel->itemName();
    const FamilyStore::Statement s = FamilyStore::statement(f);
    const bool ok = m_rows->setQuery(s.sql, s.params);
    // The first row is selected when there is one; with no rows, every navigation button ends up
    // disabled.
    if (m_rows->rowCount() > 0)
        ui->familyGrid->setCurrentRow(0);
    ui->countLabel->setText(QStringLiteral("记录数：") + QString::number(m_rows->rowCount()));
    updateNavigation();
    return ok;
}

void FamilyList::openEditor(int mode)
{
    if (mode == 1 && m_rows->rowCount() == 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    FamilyEditor editor(ui->familyGrid, m_session, m_residentsChanged, this);
    DispFormPos(&editor, 1);
    editor.ShowEditor(mode);
    // The editor works on the same grid and model, so the count and buttons are refreshed after it
    // closes.
    ui->countLabel->setText(QStringLiteral("记录数：") + QString::number(m_rows->rowCount()));
    updateNavigation();
}

void FamilyList::deleteFamily()
{
    if (m_rows->rowCount() == 0 || ui->familyGrid->currentRow() < 0)
        return;
    // The code is read before the question so the member count can be shown in it and the same
    // code passed to remove().
    const QString code = ui->familyGrid->currentValue(QStringLiteral("F_code")).toString();
    const int members = reported(FamilyStore::memberCount(code));
    if (ShowMess(
            FamilyStore::deleteQuestion(ui->familyGrid->currentValue(QStringLiteral("F_HZname")).toString(), members),
            MessQuestion)
        != MessOk)
        return;
    // The row index is kept to reselect the same position after refresh, clamped to the new last
    // row: deleting row 4 of 5 leaves 4 rows and selects row 3.
    const int row = ui->familyGrid->currentRow();
    if (!reported(FamilyStore::remove(ui->familyGrid->currentValue(QStringLiteral("F_ID")).toLongLong(), code)))
        return;
    // Members' rows change only when the family had members, so only then is the owner told.
    if (members > 0 && m_residentsChanged)
        m_residentsChanged();
    m_rows->refresh();
    if (m_rows->rowCount() > 0)
        ui->familyGrid->setCurrentRow(qMin(row, m_rows->rowCount() - 1));
    ui->countLabel->setText(QStringLiteral("记录数：") + QString::number(m_rows->rowCount()));
    updateNavigation();
}

void FamilyList::move(int where)
{
    const int count = m_rows->rowCount();
    if (count == 0)
        return;
    const int row = ui->familyGrid->currentRow();
    // With 5 rows and row 4 current, next gives min(4, 5) = 4, prior gives 3 and last 4; prior at
    // row 0 stays at 0.
    const int target = where == 0 ? 0
        : where == 1              ? qMax(0, row - 1)
        : where == 2              ? qMin(count - 1, row + 1)
                                  : count - 1;
    ui->familyGrid->setCurrentRow(target);
    updateNavigation();
}

void FamilyList::updateNavigation()
{
    const int count = m_rows->rowCount();
    const int row = ui->familyGrid->currentRow();
    // First/prior need a row above and next/last a row below; with no current row (-1),
    // first/prior are off while next/last stay on.
    ui->tbFirst->setEnabled(count > 0 && row > 0);
    ui->tbPrior->setEnabled(count > 0 && row > 0);
    ui->tbNext->setEnabled(count > 0 && row < count - 1);
    ui->tbLast->setEnabled(count > 0 && row < count - 1);
}
