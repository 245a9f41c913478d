/*
 * Runs a dialog that adds a new operator or changes an existing one: name, password, description,
 * two marks and a checklist of permissions. The constructor fills the checklist from the offered
 * permissions, then either loads the operator (edit mode) or blanks the form (new mode). formInput
 * gathers the form into an OperatorInput. In edit mode, save attaches the snapshot and grants
 * taken at load time, so that OperatorStore::save can find changes made elsewhere. On such a
 * conflict the user either overwrites, and the save repeats against the row as it now stands, or
 * reloads and keeps his own edits on top of the fresh data.
 */
#include "auth/OperatorEditor.h"

#include "auth/OperatorStore.h"
#include "ui_OperatorEditor.h"

#include "codes/ButtonKeys.h"
#include "codes/CodeStore.h"
#include "data/DbError.h"
#include "data/RowSnapshot.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/ItemLists.h"

#include <QListWidgetItem>
#include <QSqlError>
#include <QStyle>

OperatorEditor::OperatorEditor(Mode mode, qint64 operatorId, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OperatorEditor)
    , m_mode(mode)
    , m_id(mode == EditMode ? operatorId : 0)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    connect(ui->btnSelectAll, &QPushButton::clicked, this, [this] { setAllTicked(true); });
    connect(ui->btnClear, &QPushButton::clicked, this, [this] { setAllTicked(false); });
    connect(ui->btnSave, &QPushButton::clicked, this, &OperatorEditor::save);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_S), ui->btnSave);
    ui->cbbName->installEventFilter(this);
    // the viewport has its final width only when its own resize arrives
    ui->clbOperLimt->viewport()->installEventFilter(this);

    // Items are created here, unchecked. Later loads only change their check states, and grants
    // are matched to items by label text.
    for (const QString &label : OperatorStore::offeredPermissions()) {
        auto *item = new QListWidgetItem(label, ui->clbOperLimt);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // This must come after the list is filled, because loadOperator ticks the existing items by
    // their text.
    if (m_mode == EditMode)
        loadOperator();
    else
        clearEditor();
}

OperatorEditor::~OperatorEditor()
{
    delete ui;
}

void OperatorEditor::clearEditor()
{
    ui->cbbName->setEditText(QString());
    ui->edtPassWord->clear();
    ui->edtRepPass->clear();
    ui->Mem1->clear();
    ui->CheckBox1->setChecked(false);
    ui->cbXtFlag->setChecked(false);
    setAllTicked(false);
    ui->cbbName->setFocus();
}

OperatorInput OperatorEditor::formInput() const
{
    OperatorInput in;
    in.name = ui->cbbName->currentText();
    in.password = ui->edtPassWord->text();
    in.confirm = ui->edtRepPass->text();
    in.mem = ui->Mem1->toPlainText();
    in.disabled = ui->CheckBox1->isChecked();
    in.ownOnly = ui->cbXtFlag->isChecked();
    for (int i = 0; i < ui->clbOperLimt->count(); ++i)
        if (ui->clbOperLimt->item(i)->checkState() == Qt::Checked)
            in.grants << ui->clbOperLimt->item(i)->text();
    return in;
}

// After "重新读取": the stored operator comes back, and what the user changed himself goes on top of it.
void OperatorEditor::reloadKeepingChanges()
{
    // before is the form as last loaded and mine is the form now. Only fields where the two differ
    // count as the user's own edits. For example, if he ticked one permission and left the name
    // alone, the reloaded name stays and only that tick is put back.
    const OperatorInput before = m_loaded;
    const OperatorInput mine = formInput();
    // loadOperator overwrites both the form and m_loaded, so both copies have to be taken before
    // the call. It leaves the password boxes as they are, which is why they are not put back here.
    if (!loadOperator()) {
        ShowMess(RowConflict::missingMessage(QStringLiteral("这个操作员")), MessError);
        return;
    }
    if (mine.name != before.name)
        ui->cbbName->setEditText(mine.name);
    if (mine.mem != before.mem)
        ui->Mem1->setPlainText(mine.mem);
    if (mine.disabled != before.disabled)
        ui->CheckBox1->setChecked(mine.disabled);
    if (mine.ownOnly != before.ownOnly)
        ui->cbXtFlag->setChecked(mine.ownOnly);
    // For each item, the user's edit is where mine and before disagree. An item ticked at load and
    // unticked by the user is unticked again, even if the reload ticked it.
    for (int i = 0; i < ui->clbOperLimt->count(); ++i) {
        QListWidgetItem *item = ui->clbOperLimt->item(i);
        const bool ticked = mine.grants.contains(item->text());
        if (ticked != before.grants.contains(item->text()))
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

bool OperatorEditor::loadOperator()
{
    // read first: whatever changes after this is found when saving
    const RowSnapshot read = OperatorStore::snapshot(m_id);
    // Returns false before touching the form when either the row or its snapshot cannot be read.
    const auto op = OperatorStore::byId(m_id);
    if (!op || !read.isValid())
        return false;
    ui->cbbName->setEditText(op->name);
    ui->Mem1->setPlainText(op->mem);
    ui->CheckBox1->setChecked(op->disabled);
    ui->cbXtFlag->setChecked(op->ownOnly);
    // Grants are fetched by the stored name, not by the id.
    const QStringList grants = OperatorStore::grantsOf(op->name);
    for (int i = 0; i < ui->clbOperLimt->count(); ++i) {
        QListWidgetItem *item = ui->clbOperLimt->item(i);
        item->setCheckState(grants.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    // This baseline serves both the conflict check in save and the comparison in
    // reloadKeepingChanges.
    m_loaded = formInput();
    m_loaded.read = read;
    m_loaded.readGrants = grants;
    return true;
}

void OperatorEditor::setAllTicked(bool ticked)
{
    for (int i = 0; i < ui->clbOperLimt->count(); ++i)
        ui->clbOperLimt->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void OperatorEditor::refillNames()
{
    // Refilling the items must not lose what is typed in the box.
    const QString typed = ui->cbbName->currentText();
    // FillItems replaces the combo box entries. Deselecting afterwards and restoring the text
    // keeps a name that is not in the list.
    ItemLists::FillItems(CodeStore::itemsSql(), ui->cbbName, QVariantList { QStringLiteral("empname") });
    ui->cbbName->setCurrentIndex(-1);
    ui->cbbName->setEditText(typed);
}

bool OperatorEditor::save()
{
    OperatorInput in = formInput();
    // In new mode in.read stays invalid, and the store checks for conflicts only when the id is
    // above 0 and the snapshot is valid.
    if (m_mode == EditMode) {
        in.read = m_loaded.read;
        in.readGrants = m_loaded.readGrants;
    }

    using R = OperatorStore::SaveResult;
    OperatorConflict conflict;
    QSqlError failure;
    R result = OperatorStore::save(m_id, in, nullptr, &conflict, &failure);
    // Each round shows the differences. Overwrite rebases in.read and in.readGrants on the row as
    // found, so the repeated save stops again only if yet another change arrived in between. Any
    // other choice reloads and returns false without writing.
    while (result == R::Changed) {
        const QString details
            = RowConflict::describe(QStringLiteral("OperList"), conflict.differences, &OperatorStore::caption);
        // The question names the operator as loaded, not the name now typed.
        if (RowConflict::ask(QStringLiteral("操作员“%1”").arg(m_loaded.name.trimmed()), details)
            != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges();
            return false;
        }
        in.read = conflict.current;
        in.readGrants = conflict.currentGrants;
        result = OperatorStore::save(m_id, in, nullptr, &conflict, &failure);
    }
    switch (result) {
    case R::EmptyName:
        ShowMess(QStringLiteral("操作员名称不能为空！"), MessInfo);
        ui->cbbName->setFocus();
        return false;
    case R::NameTooLong:
        ShowMess(QStringLiteral("操作员名称不能超过%1个字符！").arg(OperatorStore::nameLimit()), MessInfo);
        ui->cbbName->setFocus();
        return false;
    case R::PasswordMismatch:
        ShowMess(QStringLiteral("验正码不正确，请重新确认输入！"), MessInfo);
        ui->edtRepPass->setFocus();
        return false;
    case R::Duplicate:
        ShowMess(QStringLiteral("操作员名称重复，请重新输入！"), MessInfo);
        ui->cbbName->setFocus();
        return false;
    case R::Missing:
        ShowMess(RowConflict::missingMessage(QStringLiteral("这个操作员")), MessError);
        return false;
    case R::Changed:
    case R::Failed:
        ShowMess(DbError::message(failure, QStringLiteral("保存失败，请检测数据库连接！")), MessError);
        return false;
    case R::Saved:
        break;
    }
    // The trimmed name is the text the store wrote, so a listener can find the saved row by it.
    emit saved(in.name.trimmed());
    if (m_mode == NewMode)
        clearEditor();
    else
        accept();
    return true;
}

void OperatorEditor::layoutPermissions()
{
    // Two entries to a line, however wide the window is, and never narrower than
    // the longest entry: a narrow window scrolls instead of overprinting.
    QListWidget *list = ui->clbOperLimt;
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = qMax(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list)
        + 2 * list->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, list);
    // With a 402-pixel viewport the half width is (402-2)/2 = 200. With the widest label at 150
    // and indicator at 20, the minimum is 182, so the cell is 200 wide. A 302-pixel viewport gives
    // 150, so 182 wins and the list scrolls.
    const int width = qMax((list->viewport()->width() - 2) / 2, widest + indicator + 12);
    const QSize cell(width, qMax(list->fontMetrics().height(), indicator) + 8);
    // Comparing first means a resize that gives the same cell does not set the grid again.
    if (list->gridSize() != cell)
        list->setGridSize(cell);
}

bool OperatorEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The names are refilled on every focus-in, so names added since then are offered.
    if (watched == ui->cbbName && event->type() == QEvent::FocusIn)
        refillNames();
    if (watched == ui->clbOperLimt->viewport() && event->type() == QEvent::Resize)
        layoutPermissions();
    // Events are only watched here, never swallowed.
    return QDialog::eventFilter(watched, event);
}
