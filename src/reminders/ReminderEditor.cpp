/*
 * A dialog that adds or edits one reminder of a person. It works against a DataGrid whose current
 * row's key field picks the record. ShowEditor sets the mode, then either loads that record or
 * clears the form, and then runs the dialog modally. m_loaded keeps the form as it was loaded,
 * along with the id, main id and snapshot. save() sends these to ReminderStore; on a conflict it
 * offers an overwrite or a reload that keeps the user's own edits. The navigator actions move the
 * grid's current row and reload from it.
 */
#include "reminders/ReminderEditor.h"

#include "codes/CodeStore.h"
#include "ui_ReminderEditor.h"

#include "auth/Session.h"
#include "codes/CodePickerDialog.h"
#include "data/DataModule.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/ItemLists.h"

#include <QAction>
#include <QDateTime>
#include <QKeyEvent>

ReminderEditor::ReminderEditor(
    DataGrid *list, PersonValue person, const Session &session, QWidget *parent, const QString &keyField)
    : QDialog(parent)
    , ui(new Ui::ReminderEditor)
    , m_list(list)
    , m_person(std::move(person))
    , m_session(session)
    , m_keyField(keyField)
{
    ui->setupUi(this);
    // Enter moves focus between controls. On the two buttons it clicks them instead, and the
    // multi-line memo keeps Enter for itself.
    auto *keys = EnterMovesFocus::install(this);
    keys->clickOnEnter(ui->okButton);
    keys->clickOnEnter(ui->cancelButton);
    keys->stayOn(ui->Mem1);
    const char *const nav[] = { "tbFirst", "tbPrior", "tbNext", "tbLast" };
    const QStringList navText
        = { QStringLiteral("首记录"), QStringLiteral("上一条"), QStringLiteral("下一条"), QStringLiteral("末记录") };
    // An action's index is passed to navigate(), which reads 0 to 3 as first, prior, next and
    // last.
    for (int i = 0; i < 4; ++i) {
        QAction *a = ui->DBNavigator1->addAction(navText.at(i));
        a->setObjectName(QLatin1String(nav[i]));
        connect(a, &QAction::triggered, this, [this, i] { navigate(i); });
    }
    connect(ui->okButton, &QPushButton::clicked, this, &ReminderEditor::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The filter is installed on each editable combo and also on its line edit, because focus can
    // reach either one.
    for (QComboBox *c : { ui->cbbAwokeTime, ui->cbbCaption }) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
    connect(ui->sbAwokeTime, &QToolButton::clicked, this, [this] {
        CodePickerDialog::pickCode(this, QStringLiteral("awoketime"), QStringLiteral("提醒时间资料"), ui->cbbAwokeTime);
    });
    connect(ui->sbCaption, &QToolButton::clicked, this, [this] {
        CodePickerDialog::pickCode(this, QStringLiteral("txcaption"), QStringLiteral("事务主题资料"), ui->cbbCaption);
    });
}

ReminderEditor::~ReminderEditor()
{
    delete ui;
}

int ReminderEditor::ShowEditor(bool edit)
{
    SetEditMode(edit);
    if (edit)
        LoadRecord();
    else
        ClearRecord();
    return exec();
}

void ReminderEditor::SetEditMode(bool edit)
{
    m_edit = edit;
    setWindowTitle(edit ? QStringLiteral("事务提醒记录 - 修改") : QStringLiteral("事务提醒记录 - 新增"));
    // The keep-open tick box applies only when adding, and the navigator only when editing.
    ui->CheckBox1->setVisible(!edit);
    ui->DBNavigator1->setVisible(edit);
}

void ReminderEditor::ClearRecord()
{
    // Resetting m_loaded leaves the new record without an id or snapshot.
    m_loaded = Reminder();
    FillPersonSummary(ui->Memo2, m_person);
    ui->dtpAwokeDate->setDate(QDate::currentDate());
    ui->cbbAwokeTime->setEditText(QString());
    ui->cbbCaption->setEditText(QString());
    ui->Mem1->clear();
    ui->edtOperName->setText(m_session.operatorName);
    ui->edtEditDate->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void ReminderEditor::LoadRecord()
{
    FillPersonSummary(ui->Memo2, m_person);
    // m_loaded is reset before the load, so if there is no list or the load fails, a save cannot
    // reuse the previous record's id. The widgets, however, keep what they last showed.
    m_loaded = Reminder();
    if (m_list)
        loadReminder(m_list->currentValue(m_keyField).toLongLong());
}

bool ReminderEditor::loadReminder(qint64 id)
{
    Reminder r;
    if (!ReminderStore::load(id, &r))
        return false;
    ui->dtpAwokeDate->setDate(QDate::fromString(r.date, QStringLiteral("yyyy-MM-dd")));
    ui->cbbAwokeTime->setEditText(r.time);
    ui->cbbCaption->setEditText(r.caption);
    ui->Mem1->setPlainText(r.memo);
    ui->edtOperName->setText(r.operName);
    ui->edtEditDate->setText(r.editDate);
    // m_loaded is taken from the widgets rather than from r. This way, reloadKeepingChanges
    // compares texts in the same form that formRecord returns them.
    m_loaded = formRecord();
    m_loaded.id = r.id;
    m_loaded.mainId = r.mainId;
    m_loaded.read = r.read;
    return true;
}

Reminder ReminderEditor::formRecord() const
{
    Reminder r;
    r.date = ui->dtpAwokeDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    r.time = ui->cbbAwokeTime->currentText();
    r.caption = ui->cbbCaption->currentText();
    r.memo = ui->Mem1->toPlainText();
    return r;
}

// After "重新读取": the stored reminder comes back, and what the user changed himself goes on top of it.
void ReminderEditor::reloadKeepingChanges()
{
    const Reminder before = m_loaded;
    const Reminder mine = formRecord();
    if (!loadReminder(before.id)) {
        ShowMess(RowConflict::missingMessage(QStringLiteral("这条提醒记录")), MessError);
        return;
    }
    // A field the user did not change since the load shows the stored value again. Only fields
    // that differ from what was loaded keep the user's text.
    if (mine.date != before.date)
        ui->dtpAwokeDate->setDate(QDate::fromString(mine.date, QStringLiteral("yyyy-MM-dd")));
    if (mine.time != before.time)
        ui->cbbAwokeTime->setEditText(mine.time);
    if (mine.caption != before.caption)
        ui->cbbCaption->setEditText(mine.caption);
    if (mine.memo != before.memo)
        ui->Mem1->setPlainText(mine.memo);
}

bool ReminderEditor::save()
{
    Reminder r = formRecord();
    if (r.caption.trimmed().isEmpty()) {
        ShowMess(QStringLiteral("事务主题不能为空！"), MessInfo);
        ui->cbbCaption->setFocus();
        return false;
    }
    if (m_edit) {
        r.id = m_loaded.id;
        r.read = m_loaded.read;
    } else {
        // A new reminder is tied to the person's F_mainID when a person value is set, and to 0
        // otherwise.
        r.mainId = m_person ? m_person(QStringLiteral("F_mainID")).toLongLong() : 0;
        r.operName = m_session.operatorName;
    }
    QString error;
    ReminderConflict conflict;
    qint64 id = ReminderStore::save(r, &error, &conflict);
    // A failed save that reports differences is a conflict. Any other failed save leaves the loop
    // and shows the error.
    while (id == 0 && !conflict.differences.isEmpty()) {
        const QString details
            = RowConflict::describe(QStringLiteral("t_TXrec"), conflict.differences, &ReminderStore::caption);
        if (RowConflict::ask(QStringLiteral("这条提醒记录"), details) != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges();
            return false;
        }
        // Overwriting takes the current row as the new baseline and tries again. If the row has
        // changed yet again, the loop asks once more.
        r.read = conflict.current;
        conflict = ReminderConflict();
        id = ReminderStore::save(r, &error, &conflict);
    }
    if (id == 0) {
        ShowMess(error, MessError);
        return false;
    }
    // the saved reminder becomes the current row, found by its key
    if (m_list) {
        m_list->refresh(m_keyField);
        m_list->locate(m_keyField, id);
    }
    // This must be read before SetEditMode(false), which only hides the tick box. Saving an edit
    // always closes the dialog.
    const bool stay = !m_edit && ui->CheckBox1->isChecked();
    SetEditMode(false);
    if (stay) {
        ClearRecord();
        ui->dtpAwokeDate->setFocus();
    } else {
        accept();
    }
    return true;
}

void ReminderEditor::navigate(int where)
{
    if (!m_list || !m_list->rowModel() || m_list->rowModel()->rowCount() == 0)
        return;
    const int last = m_list->rowModel()->rowCount() - 1;
    const int row = m_list->currentRow();
    // Prior and next are clamped to the rows. For example, prior on row 0 stays on 0, and next on
    // the last row stays there.
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
    m_list->setCurrentRow(target);
    LoadRecord();
}

void ReminderEditor::refill(QComboBox *combo, const QString &type)
{
    const QString text = combo->currentText();
    // Refilling replaces the items, so the typed text is put back afterwards.
    ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { type });
    combo->setEditText(text);
}

// The two drop-downs refill themselves each time they are entered.
bool ReminderEditor::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        if (watched == ui->cbbAwokeTime || watched == ui->cbbAwokeTime->lineEdit())
            refill(ui->cbbAwokeTime, QStringLiteral("awoketime"));
        else if (watched == ui->cbbCaption || watched == ui->cbbCaption->lineEdit())
            refill(ui->cbbCaption, QStringLiteral("txcaption"));
    }
    return QDialog::eventFilter(watched, e);
}

void ReminderEditor::keyPressEvent(QKeyEvent *e)
{
    // Only Ctrl+S with no other modifier saves. Every other key goes to the dialog's default
    // handling.
    if (e->key() == Qt::Key_S && e->modifiers() == Qt::ControlModifier) {
        save();
        return;
    }
    QDialog::keyPressEvent(e);
}
