/*
 * Edits one family row in a modal dialog. ShowEditor picks add or edit and fills the three code
 * lists, then either loads the grid's current row or shows the next code over blank controls.
 * Loading keeps the stored family in m_loaded and the controls' values in m_loadedForm. formValues
 * uses that snapshot to send untouched numbers back unrounded, and reloadKeepingChanges uses it to
 * tell the user's edits from stored ones. save hands the form to FamilyStore and retries while it
 * reports a conflict and the user chooses to overwrite; it then refreshes and relocates the grid
 * and either closes or clears for another add.
 */
#include "families/FamilyEditor.h"

#include "codes/CodeStore.h"
#include "ui_FamilyEditor.h"

#include "auth/Session.h"
#include "codes/CodePickerDialog.h"
#include "data/RowSnapshot.h"
#include "grid/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"
#include "widgets/ItemLists.h"

#include <QAction>
#include <QHash>

FamilyEditor::FamilyEditor(DataGrid *list, const Session &session, ResidentsChanged residentsChanged, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FamilyEditor)
    , m_list(list)
    , m_residentsChanged(std::move(residentsChanged))
{
    ui->setupUi(this);
    // Enter moves focus between controls, presses either button when it has focus, and stays
    // inside the memo so it can take line breaks.
    auto *keys = EnterMovesFocus::install(this);
    keys->clickOnEnter(ui->Button1);
    keys->clickOnEnter(ui->Button2);
    keys->stayOn(ui->Memo1);
    const char *const nav[] = { "tbFirst", "tbPrior", "tbNext", "tbLast" };
    const QStringList navText
        = { QStringLiteral("首记录"), QStringLiteral("上一条"), QStringLiteral("下一条"), QStringLiteral("末记录") };
    // Each navigator action passes its index to navigate: 0 first, 1 prior, 2 next, 3 last.
    for (int i = 0; i < 4; ++i) {
        QAction *a = ui->DBNavigator1->addAction(navText.at(i));
        a->setObjectName(QLatin1String(nav[i]));
        connect(a, &QAction::triggered, this, [this, i] { navigate(i); });
    }
    ui->ceSRprice->setDecimals(4);
    ui->ceSRprice->setDisplayFormat(session.amountFormat);
    ui->ceSRprice->setMaximum(1e12);
    ui->ceSRprice->setMinimum(-1e12);
    // The total follows men plus women. Its signals are blocked while it is set so that the update
    // fires no valueChanged of its own.
    auto total = [this] {
        const QSignalBlocker block(ui->rceZnum);
        ui->rceZnum->setValue(ui->rceNnum->value() + ui->rceFnum->value());
    };
    // The total's maximum is the sum of the two maxima, so no sum is clamped; two maxima of 99
    // allow 198.
    ui->rceZnum->setMaximum(ui->rceNnum->maximum() + ui->rceFnum->maximum());
    connect(ui->rceNnum, &QSpinBox::valueChanged, this, total);
    connect(ui->rceFnum, &QSpinBox::valueChanged, this, total);
    connect(ui->Button1, &QPushButton::clicked, this, &FamilyEditor::save);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->sbHJstatus, &QToolButton::clicked, this,
        [this] { pickCode(QStringLiteral("hjstatus"), QStringLiteral("户籍状况资料"), ui->cbbHJstatus); });
    connect(ui->sbJJstatus, &QToolButton::clicked, this,
        [this] { pickCode(QStringLiteral("jjstatus"), QStringLiteral("经济状况资料"), ui->cbbJJstatus); });
    connect(ui->sbCStype, &QToolButton::clicked, this,
        [this] { pickCode(QStringLiteral("zstype"), QStringLiteral("住所类型资料"), ui->cbbZStype); });
}

FamilyEditor::~FamilyEditor()
{
    delete ui;
}

void FamilyEditor::pickCode(const QString &type, const QString &caption, QComboBox *combo)
{
    CodePickerDialog::pickCode(this, type, caption, combo);
}

int FamilyEditor::ShowEditor(int mode)
{
    // A form opened from the picker always adds, even when mode 1 is asked for.
    SetEditMode(mode == 1 && !m_fromPicker);
    fillLists();
    if (m_edit) {
        // When the row cannot be loaded, the dialog is never shown and Rejected is returned.
        if (!LoadRecord())
            return QDialog::Rejected;
    } else {
        ui->lbCode->setText(reported(FamilyStore::nextCode()));
        ClearRecord();
    }
    return exec();
}

void FamilyEditor::fillLists()
{
    const QString sql = CodeStore::itemsSql();
    ItemLists::FillItems(sql, ui->cbbHJstatus, QVariantList { QStringLiteral("hjstatus") });
    ItemLists::FillItems(sql, ui->cbbJJstatus, QVariantList { QStringLiteral("jjstatus") });
    ItemLists::FillItems(sql, ui->cbbZStype, QVariantList { QStringLiteral("zstype") });
}

void FamilyEditor::SetEditMode(bool edit)
{
    m_edit = edit;
    setWindowTitle(edit ? QStringLiteral("家庭信息档案 - 修改") : QStringLiteral("家庭信息档案 - 新增"));
    // The "add another" box shows only when adding outside the picker, and the navigator only when
    // editing outside it. The copy-to-members box shows only when editing and is unchecked on
    // leaving edit, so an add never copies.
    ui->CheckBox1->setVisible(!edit && !m_fromPicker);
    ui->DBNavigator1->setVisible(edit && !m_fromPicker);
    ui->cbJiaTing->setVisible(edit);
    if (!edit)
        ui->cbJiaTing->setChecked(false);
}

void FamilyEditor::SetFromPicker(bool fromPicker)
{
    m_fromPicker = fromPicker;
    ui->CheckBox1->setVisible(!fromPicker && !m_edit);
    ui->DBNavigator1->setVisible(!fromPicker && m_edit);
    // The picker always opens on a blank form.
    ClearRecord();
}

void FamilyEditor::ClearRecord()
{
    // With no snapshot, formValues restores no stored numbers for a new family.
    m_loaded = Family();
    m_loadedForm.clear();
    for (QLineEdit *e :
        { ui->edtHKcode, ui->edtHZname, ui->edtLDcode, ui->edtHScode, ui->edtJTaddress, ui->edtJTphone })
        e->clear();
    for (QComboBox *c : { ui->cbbHJstatus, ui->cbbJJstatus, ui->cbbZStype }) {
        // Each list goes back to its first entry and cannot be typed into.
        c->setEditable(false);
        c->setCurrentIndex(0);
    }
    ui->rceNnum->setValue(0);
    ui->rceFnum->setValue(0);
    ui->ceSRprice->setValue(0);
    ui->Memo1->clear();
    for (QCheckBox *b : { ui->cbFlag, ui->cbJSflag, ui->cbDBflag, ui->cbYFflag })
        b->setChecked(false);
}

bool FamilyEditor::LoadRecord()
{
    // No grid, no current row or an id of 0 or less counts as a missing family.
    const qint64 id = m_list ? m_list->currentValue(QStringLiteral("F_ID")).toLongLong() : 0;
    Family f;
    if (id <= 0 || !FamilyStore::load(id, &f)) {
        ShowMess(RowConflict::missingMessage(QStringLiteral("这条家庭资料")), MessError);
        return false;
    }
    showFamily(f);
    return true;
}

void FamilyEditor::showFamily(const Family &f)
{
    m_loaded = f;
    // The snapshot is cleared first so that formValues, which is called next, records the controls
    // as shown rather than substituting stored numbers.
    m_loadedForm.clear();
    ui->lbCode->setText(f.code);
    setControls(f.values);
    m_loadedForm = formValues();
}

void FamilyEditor::setControls(const QVariantMap &v)
{
    ui->edtHKcode->setText(v.value(QStringLiteral("F_HKcode")).toString());
    ui->edtHZname->setText(v.value(QStringLiteral("F_HZname")).toString());
    ui->edtLDcode->setText(v.value(QStringLiteral("F_LDcode")).toString());
    ui->edtHScode->setText(v.value(QStringLiteral("F_HScode")).toString());
    ui->edtJTaddress->setText(v.value(QStringLiteral("F_JTaddress")).toString());
    ui->edtJTphone->setText(v.value(QStringLiteral("F_JTphone")).toString());
    ItemLists::SelectItemText(v.value(QStringLiteral("F_HJstatus")).toString(), ui->cbbHJstatus);
    ItemLists::SelectItemText(v.value(QStringLiteral("F_JJstatus")).toString(), ui->cbbJJstatus);
    ItemLists::SelectItemText(v.value(QStringLiteral("F_ZStype")).toString(), ui->cbbZStype);
    ui->rceNnum->setValue(v.value(QStringLiteral("F_Nnum")).toInt());
    ui->rceFnum->setValue(v.value(QStringLiteral("F_Fnum")).toInt());
    {
        // a stored total that does not add up is shown as it is until a count changes
        const QSignalBlocker block(ui->rceZnum);
        ui->rceZnum->setValue(v.value(QStringLiteral("F_Znum")).toInt());
    }
    ui->ceSRprice->setValue(v.value(QStringLiteral("F_SRprice")).toDouble());
    ui->Memo1->setPlainText(v.value(QStringLiteral("F_memo1")).toString());
    ui->cbFlag->setChecked(v.value(QStringLiteral("F_flag")).toBool());
    ui->cbJSflag->setChecked(v.value(QStringLiteral("F_JSflag")).toBool());
    ui->cbDBflag->setChecked(v.value(QStringLiteral("F_DBflag")).toBool());
    ui->cbYFflag->setChecked(v.value(QStringLiteral("F_YFflag")).toBool());
}

QVariantMap FamilyEditor::formValues() const
{
    QVariantMap v;
    v.insert(QStringLiteral("F_HKcode"), ui->edtHKcode->text());
    v.insert(QStringLiteral("F_HZname"), ui->edtHZname->text());
    v.insert(QStringLiteral("F_LDcode"), ui->edtLDcode->text());
    v.insert(QStringLiteral("F_HScode"), ui->edtHScode->text());
    v.insert(QStringLiteral("F_HJstatus"), ui->cbbHJstatus->currentText());
    v.insert(QStringLiteral("F_JTaddress"), ui->edtJTaddress->text());
    v.insert(QStringLiteral("F_JTphone"), ui->edtJTphone->text());
    v.insert(QStringLiteral("F_Znum"), ui->rceZnum->value());
    v.insert(QStringLiteral("F_Nnum"), ui->rceNnum->value());
    v.insert(QStringLiteral("F_Fnum"), ui->rceFnum->value());
    v.insert(QStringLiteral("F_SRprice"), ui->ceSRprice->value());
    v.insert(QStringLiteral("F_JJstatus"), ui->cbbJJstatus->currentText());
    v.insert(QStringLiteral("F_ZStype"), ui->cbbZStype->currentText());
    v.insert(QStringLiteral("F_memo1"), ui->Memo1->toPlainText());
    v.insert(QStringLiteral("F_flag"), ui->cbFlag->isChecked());
    v.insert(QStringLiteral("F_JSflag"), ui->cbJSflag->isChecked());
    v.insert(QStringLiteral("F_DBflag"), ui->cbDBflag->isChecked());
    v.insert(QStringLiteral("F_YFflag"), ui->cbYFflag->isChecked());
    // numbers left untouched go back exactly as they were read (no rounding to the box)
    if (!m_loadedForm.isEmpty()) {
        for (const char *c : { "F_Znum", "F_Nnum", "F_Fnum", "F_SRprice" }) {
            const QString col = QLatin1String(c);
            if (v.value(col) == m_loadedForm.value(col))
                v.insert(col, m_loaded.values.value(col));
        }
    }
    return v;
}

// After "重新读取": the stored family comes back, and what the user changed himself goes on top of it.
void FamilyEditor::reloadKeepingChanges()
{
    // before is the form as loaded and mine is the form now. showFamily then replaces the snapshot
    // with the fresh row, so a later save compares against it. Every field where mine differs from
    // before is laid over the stored values. If the user changed the phone and someone else
    // changed the address, the form shows the new address with the user's phone.
    const QVariantMap before = m_loadedForm;
    const QVariantMap mine = formValues();
    Family f;
    if (!FamilyStore::load(m_loaded.id, &f)) {
        ShowMess(RowConflict::missingMessage(QStringLiteral("这条家庭资料")), MessError);
        return;
    }
    showFamily(f);
    QVariantMap merged = f.values;
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        if (it.value() != before.value(it.key()))
            merged.insert(it.key(), it.value());
    setControls(merged);
}

void FamilyEditor::focusColumn(const QString &column)
{
    // Maps a column reported by save to the object name of the control that edits it.
    static const QHash<QString, const char *> controls = { { QStringLiteral("F_HKcode"), "edtHKcode" },
        { QStringLiteral("F_HZname"), "edtHZname" }, { QStringLiteral("F_LDcode"), "edtLDcode" },
        { QStringLiteral("F_HScode"), "edtHScode" }, { QStringLiteral("F_HJstatus"), "cbbHJstatus" },
        { QStringLiteral("F_JTaddress"), "edtJTaddress" }, { QStringLiteral("F_JTphone"), "edtJTphone" },
        { QStringLiteral("F_JJstatus"), "cbbJJstatus" }, { QStringLiteral("F_ZStype"), "cbbZStype" } };
    if (QWidget *w = findChild<QWidget *>(QLatin1String(controls.value(column))))
        w->setFocus();
}

bool FamilyEditor::save()
{
    Family f;
    f.values = formValues();
    // When editing, the id, code and row as read go with the values, so the store can compare them
    // with what is stored now.
    if (m_edit) {
        f.id = m_loaded.id;
        f.code = m_loaded.code;
        f.read = m_loaded.read;
    }
    // Members are copied only in edit mode with the copy box checked.
    const bool copy = m_edit && ui->cbJiaTing->isChecked();
    FamilyStore::SaveResult r = FamilyStore::save(f, copy);
    // Each Overwrite retries with the row now stored as the one read, so the next comparison is
    // made against it. Any other choice reloads while keeping the user's edits and leaves the
    // dialog open.
    while (r.outcome == FamilyStore::Outcome::Conflict) {
        const QString details = RowConflict::describe(QStringLiteral("t_JTinfo"), r.differences, &FamilyStore::caption);
        if (RowConflict::ask(QStringLiteral("这条家庭资料"), details) != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges();
            return false;
        }
        f.read = r.current;
        r = FamilyStore::save(f, copy);
    }
    switch (r.outcome) {
    case FamilyStore::Outcome::Saved:
        break;
    // A duplicate book number and an over-long value both focus the control at fault; any other
    // failure shows only an error.
    case FamilyStore::Outcome::DuplicateBook:
        ShowMess(r.message, MessInfo);
        focusColumn(r.column);
        return false;
    case FamilyStore::Outcome::TooLong:
        ShowMess(r.message, MessWarning);
        focusColumn(r.column);
        return false;
    default:
        ShowMess(r.message, MessError);
        return false;
    }
    m_savedCode = r.code;
    // Residents are reported as changed only when members were copied.
    if (copy && m_residentsChanged)
        m_residentsChanged();
    if (m_list) {
        // The grid is refreshed and then put on the saved family's code.
        m_list->refresh(QStringLiteral("F_ID"));
        m_list->locate(QStringLiteral("F_code"), r.code);
    }
    // The dialog closes when opened from the picker, when editing, or when "add another" is
    // unchecked. Otherwise it stays open on a blank form with the next code for another add.
    if (m_fromPicker || m_edit || !ui->CheckBox1->isChecked()) {
        SetEditMode(false);
        accept();
        return true;
    }
    ClearRecord();
    ui->lbCode->setText(reported(FamilyStore::nextCode()));
    ui->edtHKcode->setFocus();
    SetEditMode(false);
    return true;
}

void FamilyEditor::navigate(int where)
{
    if (!m_list || !m_list->rowModel() || m_list->rowModel()->rowCount() == 0)
        return;
    const int last = m_list->rowModel()->rowCount() - 1;
    const int row = m_list->currentRow();
    // Prior and next are clamped to the rows. With 5 rows, prior from row 0 stays at 0 and next
    // from row 4 stays at 4.
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
    m_list->setCurrentRow(target);
    // A failed load shows its own message and leaves the form as it was.
    LoadRecord();
}
