/*
 * Adds or edits one change record of a person, working with the grid that lists those records.
 * ShowEditor picks the mode and fills the change-type list. It then either loads the record under
 * the grid's current row or clears the form, and runs the dialog modally. m_loaded holds the
 * record as last read, in the form's own shape: it is the base for detecting a concurrent edit on
 * save and the reference for keeping the user's edits after a reload. Saving goes through
 * ChangeRecordStore, refreshes the grid, and then either closes or, in add mode, clears the form
 * for the next record.
 */
#include "residents/ChangeRecordEditor.h"

#include "codes/CodeStore.h"
#include "ui_ChangeRecordEditor.h"

#include "residents/ChangeRecordStore.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/RowSnapshot.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/ItemLists.h"

#include <QAction>
#include <QDateTime>
#include <QKeyEvent>

ChangeRecordEditor::ChangeRecordEditor(
    DataGrid *changeList, PersonValue person, const Session &session, CodePicker codePicker, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ChangeRecordEditor)
    , m_list(changeList)
    , m_person(std::move(person))
    , m_session(session)
    , m_codePicker(std::move(codePicker))
{
    ui->setupUi(this);
    auto *keys = EnterMovesFocus::install(this, EnterMovesFocus::StayInMultiLine);
    keys->clickOnEnter(ui->btnOk);
    keys->clickOnEnter(ui->btnCancel);
    // Four navigation actions; the index passed to navigate means first, prior, next and last.
    const QStringList nav
        = { QStringLiteral("tbFirst"), QStringLiteral("tbPrior"), QStringLiteral("tbNext"), QStringLiteral("tbLast") };
    const QStringList navText
        = { QStringLiteral("首记录"), QStringLiteral("上一条"), QStringLiteral("下一条"), QStringLiteral("末记录") };
    for (int i = 0; i < nav.size(); ++i) {
        QAction *a = ui->navBar->addAction(navText.at(i));
        a->setObjectName(nav.at(i));
        connect(a, &QAction::triggered, this, [this, i] { navigate(i); });
    }
    connect(ui->btnOk, &QPushButton::clicked, this, &ChangeRecordEditor::save);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Watched on both the combo and its line edit, since focus can arrive at either.
    ui->cbbEmpName->installEventFilter(this);
    ui->cbbEmpName->lineEdit()->installEventFilter(this);
    // The picker edits the named code list together with the combo; with no picker, ShowEditor
    // hides these buttons.
    connect(ui->btnAddType, &QToolButton::clicked, this, [this] {
        if (m_codePicker)
            m_codePicker(QStringLiteral("bgtype"), QStringLiteral("变更类型"), ui->cbbBGtype, this);
    });
    connect(ui->btnAddEmp, &QToolButton::clicked, this, [this] {
        if (m_codePicker)
            m_codePicker(QStringLiteral("empname"), QStringLiteral("经手人"), ui->cbbEmpName, this);
    });
}

ChangeRecordEditor::~ChangeRecordEditor()
{
    delete ui;
}

// Only mode 1 edits the grid's current record; any other value adds a new one. Returns exec()'s
// result.
int ChangeRecordEditor::ShowEditor(int mode)
{
    SetEditMode(mode == 1);
    ItemLists::FillItems(CodeStore::itemsSql(), ui->cbbBGtype, QStringLiteral("bgtype"));
    if (mode == 1)
        LoadRecord();
    else
        ClearRecord();
    ui->btnAddType->setVisible(static_cast<bool>(m_codePicker));
    ui->btnAddEmp->setVisible(static_cast<bool>(m_codePicker));
    return exec();
}

void ChangeRecordEditor::SetEditMode(bool edit)
{
    m_edit = edit;
    setWindowTitle(edit ? QStringLiteral("户口项目变更 - 修改") : QStringLiteral("户口项目变更 - 新增"));
    ui->cbContinue->setVisible(!edit);
    ui->navBar->setVisible(edit);
}

void ChangeRecordEditor::ClearRecord()
{
    m_loaded = ChangeRecord();
    FillPersonSummary(ui->Memo1, m_person);
    ui->dtpDate->setDate(QDate::currentDate());
    ui->cbbBGtype->setCurrentIndex(-1);
    ui->cbbBGtype->setEditText(QString());
    ui->Memo2->clear();
    ui->Memo3->clear();
    ui->Memo4->clear();
    // A new record defaults to today and to the session's operator as handler, and the edit time
    // is stamped when the form is cleared.
    ui->cbbEmpName->setEditText(m_session.operatorName);
    m_editDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ui->edtEditDate->setText(m_editDate);
}

void ChangeRecordEditor::LoadRecord()
{
    FillPersonSummary(ui->Memo1, m_person);
    m_loaded = ChangeRecord();
    // Without a grid, only the summary is filled and the fields keep what they held.
    if (!m_list)
        return;
    m_loaded.id = m_list->currentValue(QStringLiteral("F_ID")).toLongLong();
    loadChange(m_loaded.id);
}

bool ChangeRecordEditor::loadChange(qint64 id)
{
    ChangeRecord r;
    // A failed load changes neither the form nor m_loaded.
    if (!ChangeRecordStore::load(id, &r))
        return false;
    m_loaded = r;
    ui->dtpDate->setDate(QDate::fromString(r.date, QStringLiteral("yyyy-MM-dd")));
    ui->cbbBGtype->setEditText(r.type);
    ui->cbbEmpName->setEditText(r.handler);
    ui->Memo2->setPlainText(r.before);
    ui->Memo3->setPlainText(r.after);
    ui->Memo4->setPlainText(r.remark);
    ui->edtEditDate->setText(r.editDate);
    // m_loaded is rebuilt from the widgets rather than copied from r, so an untouched form
    // compares equal to formRecord() even where a widget holds the text differently from the
    // store. id and read come from r because the form has neither.
    m_loaded = formRecord();
    m_loaded.id = r.id;
    m_loaded.read = r.read;
    return true;
}

ChangeRecord ChangeRecordEditor::formRecord() const
{
    ChangeRecord r;
    r.date = ui->dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    r.type = ui->cbbBGtype->currentText();
    r.handler = ui->cbbEmpName->currentText();
    r.before = ui->Memo2->toPlainText();
    r.after = ui->Memo3->toPlainText();
    r.remark = ui->Memo4->toPlainText();
    return r;
}

// After "重新读取": the stored record comes back, and what the user changed himself goes on top of it.
void ChangeRecordEditor::reloadKeepingChanges()
{
    const ChangeRecord before = m_loaded;
    const ChangeRecord mine = formRecord();
    if (!loadChange(before.id)) {
        ShowMess(RowConflict::missingMessage(QStringLiteral("这条变更记录")), MessError);
        return;
    }
    // Only fields the user changed from m_loaded override the reloaded values. Example: if the
    // user edited only the remark and someone else changed the type, the form ends with the other
    // person's type and the user's remark.
    if (mine.date != before.date)
        ui->dtpDate->setDate(QDate::fromString(mine.date, QStringLiteral("yyyy-MM-dd")));
    if (mine.type != before.type)
        ui->cbbBGtype->setEditText(mine.type);
    if (mine.handler != before.handler)
        ui->cbbEmpName->setEditText(mine.handler);
    if (mine.before != before.before)
        ui->Memo2->setPlainText(mine.before);
    if (mine.after != before.after)
        ui->Memo3->setPlainText(mine.after);
    if (mine.remark != before.remark)
        ui->Memo4->setPlainText(mine.remark);
}

bool ChangeRecordEditor::save()
{
    ChangeRecord r = formRecord();
    // In edit mode, id and read go along so the store can check the row against what was read; in
    // add mode both stay at their defaults.
    if (m_edit) {
        r.id = m_loaded.id;
        r.read = m_loaded.read;
    }
    // The owning person's F_mainID, or 0 when there is no person.
    r.mainId = m_person ? m_person(QStringLiteral("F_mainID")).toLongLong() : 0;
    QString error;
    ChangeConflict conflict;
    qint64 id = ChangeRecordStore::save(r, &error, &conflict);
    // A zero id with differences means the stored row changed since it was read. Choosing
    // overwrite retries with the current row as the new base, and this loops again if the row
    // changed once more. Any other choice reloads, keeps the user's edits and leaves the dialog
    // open. A zero id without differences is a plain error.
    while (id == 0 && !conflict.differences.isEmpty()) {
        const QString details
            = RowConflict::describe(QStringLiteral("t_BGrec"), conflict.differences, &ChangeRecordStore::caption);
        if (RowConflict::ask(QStringLiteral("这条变更记录"), details) != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges();
            return false;
        }
        r.read = conflict.current;
        conflict = ChangeConflict();
        id = ChangeRecordStore::save(r, &error, &conflict);
    }
    if (id == 0) {
        ShowMess(error, MessError);
        return false;
    }
    // After saving, an edited record is found again by its id, and a new one is selected as the
    // grid's last row.
    if (m_list) {
        m_list->refresh(QStringLiteral("F_ID"));
        if (m_edit)
            m_list->locate(QStringLiteral("F_ID"), id);
        else if (m_list->rowModel())
            m_list->setCurrentRow(m_list->rowModel()->rowCount() - 1);
    }
    // The continue box is visible only in add mode. When it is checked, the dialog stays open with
    // a cleared form for the next record; otherwise the dialog closes as accepted.
    if (m_edit || !ui->cbContinue->isChecked()) {
        SetEditMode(false);
        accept();
    } else {
        SetEditMode(false);
        ClearRecord();
        ui->dtpDate->setFocus();
    }
    return true;
}

void ChangeRecordEditor::navigate(int where)
{
    if (!m_list || !m_list->rowModel() || m_list->rowModel()->rowCount() == 0)
        return;
    const int last = m_list->rowModel()->rowCount() - 1;
    const int row = m_list->currentRow();
    // Clamped to the grid: prior on row 0 stays at 0, and next on the last row stays there. The
    // new row's record then replaces the form, unsaved edits included.
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
    m_list->setCurrentRow(target);
    LoadRecord();
}

// The handler list refills itself each time it is entered.
bool ChangeRecordEditor::eventFilter(QObject *watched, QEvent *e)
{
    // Refilling the list would replace the typed text, so the text is taken first and put back
    // afterwards.
    if (e->type() == QEvent::FocusIn && (watched == ui->cbbEmpName || watched == ui->cbbEmpName->lineEdit())) {
        const QString text = ui->cbbEmpName->currentText();
        ItemLists::FillItems(CodeStore::itemsSql(), ui->cbbEmpName, QStringLiteral("empname"));
        ui->cbbEmpName->setEditText(text);
    }
    return QDialog::eventFilter(watched, e);
}

void ChangeRecordEditor::keyPressEvent(QKeyEvent *e)
{
    // Ctrl+S with no other modifier saves just as the OK button does.
    if (e->key() == Qt::Key_S && e->modifiers() == Qt::ControlModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(e);
}
