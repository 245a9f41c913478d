/*
 * Runs a dialog that lists operators in a grid and shows the current row's description and
 * own-contracts mark beneath it; from here operators are added, edited and deleted. reload runs
 * the list query again, with or without disabled operators, and puts the cursor on a named
 * operator or on the first row; showDetails follows the current row. Editing opens a modal
 * OperatorEditor whose saved signal reloads the list at the saved name. Operators that
 * Permissions::isAdministrator accepts are refused for edit and delete.
 */
#include "auth/OperatorManager.h"

#include "auth/OperatorEditor.h"
#include "auth/OperatorStore.h"
#include "auth/Permissions.h"
#include "ui_OperatorManager.h"

#include "codes/ButtonKeys.h"
#include "grid/SqlRowModel.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"

OperatorManager::OperatorManager(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OperatorManager)
    , m_rows(new SqlRowModel(this))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    // The check box only displays F_xtFlag of the current row; ignoring the mouse keeps clicks
    // from ticking it.
    ui->ownContractsOnlyCheck->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->operatorGrid->setRowModel(m_rows);
    GridColumn name;
    name.fieldName = QStringLiteral("F_Name");
    name.caption = QStringLiteral("操作员");
    name.width = 200;
    ui->operatorGrid->setColumns({ name });
    ui->operatorGrid->horizontalHeader()->setStretchLastSection(true);

    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_A), ui->tbNew);
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_E), ui->tbEdit);
    bindKey(this, QKeySequence(Qt::Key_Delete), ui->tbDel);
    connect(ui->tbNew, &QPushButton::clicked, this, &OperatorManager::addOperator);
    connect(ui->tbEdit, &QPushButton::clicked, this, &OperatorManager::editOperator);
    connect(ui->tbDel, &QPushButton::clicked, this, &OperatorManager::deleteOperator);
    connect(ui->tbExit, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->operatorGrid, &QAbstractItemView::doubleClicked, this, &OperatorManager::editOperator);
    connect(ui->operatorGrid, &DataGrid::currentRowChanged, this, &OperatorManager::showDetails);
    // Toggling the filter reloads without a name, so the cursor goes back to the first row.
    connect(ui->cbShowDisabled, &QCheckBox::clicked, this, [this] { reload(); });
    reload();
}

OperatorManager::~OperatorManager()
{
    delete ui;
}

void OperatorManager::reload(const QString &locateName)
{
    m_rows->setQuery(OperatorStore::listSql(ui->cbShowDisabled->isChecked()));
    // Falls back to the first row when no name is given or the name is not listed, for example an
    // operator saved as disabled while disabled ones are hidden.
    if (locateName.isEmpty() || !ui->operatorGrid->locate(QStringLiteral("F_Name"), locateName))
        ui->operatorGrid->setCurrentRow(0);
    showDetails();
}

void OperatorManager::showDetails()
{
    ui->remarkView->setPlainText(ui->operatorGrid->currentValue(QStringLiteral("F_Mem")).toString());
    ui->ownContractsOnlyCheck->setChecked(ui->operatorGrid->currentValue(QStringLiteral("F_xtFlag")).toInt() != 0);
}

void OperatorManager::openEditor(int mode, qint64 id)
{
    // The editor lives on the stack until exec returns. In new mode it stays open after each save,
    // so saved and the reload can happen several times.
    OperatorEditor editor(static_cast<OperatorEditor::Mode>(mode), id, this);
    connect(&editor, &OperatorEditor::saved, this, [this](const QString &name) { reload(name); });
    DispFormPos(&editor, 1);
    editor.exec();
}

void OperatorManager::addOperator()
{
    openEditor(OperatorEditor::NewMode, 0);
}

void OperatorManager::editOperator()
{
    // Both an empty list and a missing current row stop the edit.
    if (m_rows->rowCount() == 0 || ui->operatorGrid->currentRow() < 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    if (Permissions::isAdministrator(ui->operatorGrid->currentValue(QStringLiteral("F_Name")).toString())) {
        ShowMess(QStringLiteral("此用户为系统默认用户，不能修改和编辑！"), MessError);
        return;
    }
    openEditor(OperatorEditor::EditMode, ui->operatorGrid->currentValue(QStringLiteral("F_ID")).toLongLong());
}

void OperatorManager::deleteOperator()
{
    if (m_rows->rowCount() == 0 || ui->operatorGrid->currentRow() < 0)
        return;
    const QString name = ui->operatorGrid->currentValue(QStringLiteral("F_Name")).toString();
    if (Permissions::isAdministrator(name)) {
        ShowMess(QStringLiteral("此用户为系统默认用户，不能删除！"), MessError);
        return;
    }
    if (ShowMess(QStringLiteral("真的要删除当前操作员 \"") + name + QStringLiteral("\" 吗？"), MessQuestion) != MessOk)
        return;
    // The position is taken before the delete, so after the reload the cursor stays at the same
    // place, clamped to the new last row.
    const int row = ui->operatorGrid->currentRow();
    if (!OperatorStore::remove(ui->operatorGrid->currentValue(QStringLiteral("F_ID")).toLongLong())) {
        ShowMess(QStringLiteral("删除操作失败，请检查数据连接... "), MessError);
        return;
    }
    reload();
    ui->operatorGrid->setCurrentRow(qMin(row, m_rows->rowCount() - 1));
    showDetails();
}

void showOperatorList(QWidget *parent)
{
    OperatorManager list(parent);
    // Centred on the main window rather than the screen.
    if (parent) {
        list.adjustSize();
        const QRect host = parent->window()->frameGeometry();
        // adjustSize fixes the dialog's size first, so the dialog's centre lands on the centre of
        // the main window's frame.
        list.move(host.center() - QPoint(list.width() / 2, list.height() / 2));
    }
    list.exec();
}
