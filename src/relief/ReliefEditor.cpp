/*
 * Edits one relief-category record for a resident in a dialog whose category group is built at
 * construction from the category's column list, with each widget kept in m_controls by object
 * name. showValues and formValues walk that same column list to move values between a column-keyed
 * map and those widgets. prepare refills the code drop-downs, then either loads the list grid's
 * current row (LoadRecord) or clears the form. save resolves the name, building and room texts to
 * a resident id, stores the entry through ReliefStore::save, and on a Changed outcome either
 * overwrites or merges the stored row into the form. m_entry holds the resident id, his data and
 * the RowSnapshot read with the record, which the merge compares against.
 */
#include "relief/ReliefEditor.h"
#include "codes/CodeStore.h"
#include "ui_ReliefEditor.h"

#include "relief/ReliefList.h"
#include "codes/CodePickerDialog.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "residents/ResidentPicker.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"
#include "widgets/DateEditCheck.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/ItemLists.h"
#include "widgets/MoneyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QToolButton>

namespace {

// Display format shared by the resident's income box and every Money column of the category group.
const QString kMoneyFormat = QStringLiteral("￥,0.00##;-￥,0.00##");

// Dates and date-times become yyyy-MM-dd text with any time dropped; everything else goes through
// toString, so a missing value gives an empty text. residentForTexts compares with this same
// conversion, so what is shown and what is compared agree.
QString personText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

} // namespace

ReliefEditor::ReliefEditor(int category, ReliefList *list, ResidentPicker::AddResident addResident, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReliefEditor)
    , m_category(category)
    , m_list(list)
    , m_addResident(std::move(addResident))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickAnyButton);
    const ReliefCategory &c = ReliefStore::category(category);
    setObjectName(c.editorName);
    ui->categoryBox->setTitle(c.groupTitle);
    ui->ceSRprice->setDisplayFormat(kMoneyFormat);
    // the resident's own data is shown here and changed in his record
    for (QWidget *w : ui->residentBox->findChildren<QWidget *>()) {
        // The pick button and the labels are left alone; every other widget in the resident box
        // takes focus only by click, so Tab skips it, and gets the window background so it does
        // not look like an input.
        if (w == ui->btXZhukou || qobject_cast<QLabel *>(w))
            continue;
        w->setFocusPolicy(Qt::ClickFocus);
        w->setStyleSheet(QStringLiteral("background: palette(window);"));
    }
    // Must run before any connect or call that uses control(), since m_controls is filled there.
    buildCategoryGroup();

    connect(ui->btXZhukou, &QPushButton::clicked, this, &ReliefEditor::pickResident);
    connect(ui->btnOK, &QPushButton::clicked, this, &ReliefEditor::save);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // navigate codes: 0 first, 1 prior, 2 next, 3 last.
    connect(ui->tbFirst, &QToolButton::clicked, this, [this] { navigate(0); });
    connect(ui->tbPrior, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(ui->tbNext, &QToolButton::clicked, this, [this] { navigate(2); });
    connect(ui->tbLast, &QToolButton::clicked, this, [this] { navigate(3); });
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // Saves only while OK is enabled, so the shortcut cannot do what the disabled button would
    // not.
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (ui->btnOK->isEnabled())
            save();
    });
}

ReliefEditor::~ReliefEditor()
{
    delete ui;
}

void ReliefEditor::buildCategoryGroup()
{
    auto *grid = ui->categoryGrid;
    int row = 0;
    int column = 0;
    // Lays fields into four grid columns as label, field, label, field. Example: two Text columns
    // fill row 0 at columns 0/1 and 2/3, then column reaches 4 and the next starts row 1; a wide
    // Memo arriving at column 2 first moves to a new row, spans columns 1 to 3 and closes that
    // row.
    auto place = [&](QWidget *label, QWidget *field, bool wide = false) {
        if (wide && column != 0) {
            ++row;
            column = 0;
        }
        if (label)
            grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1, 1, wide ? 3 : 1);
        column += 2;
        if (wide || column >= 4) {
            ++row;
            column = 0;
        }
    };
    for (const ReliefColumn &col : ReliefStore::category(m_category).columns) {
        QLabel *label = nullptr;
        // Flag columns get no label because the check box shows the caption itself; label stays
        // null and place adds only the field.
        if (col.kind != ReliefColumn::Flag) {
            label = new QLabel(col.label, ui->categoryBox);
            // Label name is "lbl" plus the control name after its first three characters, e.g.
            // "dtpXStoDate" gives "lblXStoDate".
            label->setObjectName(QStringLiteral("lbl") + col.control.mid(3));
        }
        QWidget *field = nullptr;
        switch (col.kind) {
        case ReliefColumn::Text: {
            auto *e = new QLineEdit(ui->categoryBox);
            field = e;
            break;
        }
        case ReliefColumn::Code: {
            auto *box = new QWidget(ui->categoryBox);
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            auto *combo = new QComboBox(box);
            combo->setObjectName(col.control);
            combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            auto *button = new QToolButton(box);
            button->setObjectName(col.pickerButton);
            button->setText(QStringLiteral("…"));
            button->setFocusPolicy(Qt::NoFocus);
            h->addWidget(combo);
            h->addWidget(button);
            // col and combo are captured by value; the picker writes its choice into that combo.
            connect(button, &QToolButton::clicked, this,
                [this, col, combo] { CodePickerDialog::pickCode(this, col.codeType, col.pickerTitle, combo); });
            // The combo, not its wrapper box, goes into m_controls and becomes the buddy so values
            // are read and set on it, while the box is what gets placed; hence continue instead of
            // the shared tail below. label is non-null here since only Flag lacks one.
            m_controls.insert(col.control, combo);
            label->setBuddy(combo);
            place(label, box);
            continue;
        }
        case ReliefColumn::Money: {
            auto *m = new MoneyEdit(ui->categoryBox);
            m->setDecimals(4);
            m->setDisplayFormat(kMoneyFormat);
            field = m;
            break;
        }
        case ReliefColumn::Date:
            field = new DateEditCheck(ui->categoryBox);
            break;
        case ReliefColumn::Flag:
            field = new QCheckBox(col.label, ui->categoryBox);
            break;
        case ReliefColumn::Memo: {
            auto *m = new QPlainTextEdit(ui->categoryBox);
            m->setTabChangesFocus(true);
            m->setMaximumHeight(80);
            field = m;
            break;
        }
        }
        field->setObjectName(col.control);
        m_controls.insert(col.control, field);
        if (label)
            label->setBuddy(field);
        // Remembered so applyUnemploymentRules can hide the label with the end date; for
        // categories without this column it stays null.
        if (col.column == QLatin1String("F_XStoDate"))
            m_endDateLabel = label;
        place(label, field, col.kind == ReliefColumn::Memo);
    }
    // Category 1's columns must include the cbXSflag, dtpXStoDate, cbYBLflag and cbbJYstatus
    // controls, because these lookups are cast and used without a null check.
    if (m_category == 1) {
        m_subsistenceLink = new QLabel(QStringLiteral("查看低保相关资料"), ui->categoryBox);
        m_subsistenceLink->setObjectName(QStringLiteral("Label11"));
        m_subsistenceLink->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        m_subsistenceLink->setCursor(Qt::PointingHandCursor);
        // The event filter turns a double-click on this label into openSubsistence.
        m_subsistenceLink->installEventFilter(this);
        grid->addWidget(m_subsistenceLink, row + 1, 0, 1, 4);
        connect(
            static_cast<QCheckBox *>(control(QStringLiteral("cbXSflag"))), &QCheckBox::toggled, this, [this](bool on) {
                // Unticking clears the end date at once; applyUnemploymentRules then hides it.
                if (!on)
                    static_cast<DateEditCheck *>(control(QStringLiteral("dtpXStoDate")))->clear();
                applyUnemploymentRules();
            });
        connect(static_cast<QCheckBox *>(control(QStringLiteral("cbYBLflag"))), &QCheckBox::toggled, this,
            &ReliefEditor::applyUnemploymentRules);
    }
    // the rows keep together at the top; spare height goes below them, not between them
    grid->setRowStretch(grid->rowCount(), 1);
}

// Runs after each showValues and on either flag toggle: the end date and its label are visible
// only while the XS flag is ticked and cleared otherwise, and the link is visible only while the
// YBL flag is ticked.
void ReliefEditor::applyUnemploymentRules()
{
    if (m_category != 1)
        return;
    auto *xs = static_cast<QCheckBox *>(control(QStringLiteral("cbXSflag")));
    auto *end = static_cast<DateEditCheck *>(control(QStringLiteral("dtpXStoDate")));
    if (!xs->isChecked())
        end->clear();
    end->setVisible(xs->isChecked());
    m_endDateLabel->setVisible(xs->isChecked());
    m_subsistenceLink->setVisible(static_cast<QCheckBox *>(control(QStringLiteral("cbYBLflag")))->isChecked());
}

int ReliefEditor::ShowEditor(bool edit)
{
    // A record that cannot be read returns Rejected without ever showing the dialog.
    if (!prepare(edit))
        return QDialog::Rejected;
    return exec();
}

bool ReliefEditor::prepare(bool edit)
{
    SetEditMode(edit);
    for (const ReliefColumn &col : ReliefStore::category(m_category).columns) {
        if (col.kind != ReliefColumn::Code)
            continue;
        auto *combo = static_cast<QComboBox *>(control(col.control));
        // Each Code combo is refilled with its column's code-type items on every prepare, before
        // LoadRecord selects a stored text, so the selection searches the current items.
        ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { col.codeType });
    }
    if (edit) {
        if (!LoadRecord()) {
            ShowMess(QStringLiteral("无法读取当前记录，可能已被删除！"), MessError);
            return false;
        }
    } else {
        ClearRecord();
    }
    // When firstControl names no built control, no focus is set.
    if (QWidget *first = control(ReliefStore::category(m_category).firstControl))
        first->setFocus();
    return true;
}

void ReliefEditor::SetEditMode(bool edit)
{
    m_edit = edit;
    const ReliefCategory &c = ReliefStore::category(m_category);
    setWindowTitle(edit ? c.editCaption : c.newCaption);
    // The stay-open box and the pick button appear only for new entries; the navigator only when
    // editing an existing record.
    ui->CheckBox1->setVisible(!edit);
    ui->DBNavigator1->setVisible(edit);
    ui->btXZhukou->setVisible(!edit);
    updateNavigator();
}

void ReliefEditor::showPerson(const QVariantMap &person)
{
    const QList<QPair<QString, QLineEdit *>> texts { { QStringLiteral("F_name"), ui->edtName },
        { QStringLiteral("F_SFZcode"), ui->edtSFZcode }, { QStringLiteral("F_sex"), ui->edtSex },
        { QStringLiteral("F_CSdate"), ui->edtCSdate }, { QStringLiteral("F_WHchengdu"), ui->edtWHchengdu },
        { QStringLiteral("F_HYmem"), ui->edtHYmem }, { QStringLiteral("F_LDcode"), ui->edtLDcode },
        { QStringLiteral("F_HScode"), ui->edtHScode }, { QStringLiteral("F_JJstatus"), ui->edtJJstatus },
        { QStringLiteral("F_ZStype"), ui->edtZStype }, { QStringLiteral("F_JTphone"), ui->edtJTphone },
        { QStringLiteral("F_JTaddress"), ui->edtJTaddress } };
    for (const auto &[column, edit] : texts) {
        edit->setText(personText(person.value(column)));
        edit->setCursorPosition(0);
    }
    ui->rceZnum->setValue(person.value(QStringLiteral("F_Znum")).toDouble());
    ui->ceSRprice->setValue(person.value(QStringLiteral("F_SRprice")).toDouble());
}

void ReliefEditor::showValues(const QVariantMap &values)
{
    for (const ReliefColumn &col : ReliefStore::category(m_category).columns) {
        QWidget *w = control(col.control);
        const QVariant v = values.value(col.column);
        switch (col.kind) {
        case ReliefColumn::Text:
            static_cast<QLineEdit *>(w)->setText(v.toString());
            static_cast<QLineEdit *>(w)->setCursorPosition(0);
            break;
        case ReliefColumn::Code:
            // An empty stored code leaves the combo with no item selected (index -1), not on its
            // empty first item; ClearRecord makes the one exception.
            if (v.toString().isEmpty())
                static_cast<QComboBox *>(w)->setCurrentIndex(-1);
            else
                ItemLists::SelectItemText(v.toString(), static_cast<QComboBox *>(w));
            break;
        case ReliefColumn::Money:
            static_cast<MoneyEdit *>(w)->setValue(v.toDouble());
            break;
        case ReliefColumn::Date:
            // The raw stored value goes in here; formValues reads it back with storedText.
            static_cast<DateEditCheck *>(w)->setStoredValue(v);
            break;
        case ReliefColumn::Flag:
            static_cast<QCheckBox *>(w)->setChecked(v.toBool());
            break;
        case ReliefColumn::Memo:
            static_cast<QPlainTextEdit *>(w)->setPlainText(v.toString());
            break;
        }
    }
    applyUnemploymentRules();
}

// The inverse of showValues, keyed by database column: codes are stored as the shown text rather
// than an index, flags as bool, dates as stored text.
QVariantMap ReliefEditor::formValues() const
{
    QVariantMap values;
    for (const ReliefColumn &col : ReliefStore::category(m_category).columns) {
        QWidget *w = control(col.control);
        switch (col.kind) {
        case ReliefColumn::Text:
            values.insert(col.column, static_cast<QLineEdit *>(w)->text());
            break;
        case ReliefColumn::Code:
            values.insert(col.column, static_cast<QComboBox *>(w)->currentText());
            break;
        case ReliefColumn::Money:
            values.insert(col.column, static_cast<MoneyEdit *>(w)->value());
            break;
        case ReliefColumn::Date:
            values.insert(col.column, static_cast<DateEditCheck *>(w)->storedText());
            break;
        case ReliefColumn::Flag:
            values.insert(col.column, static_cast<QCheckBox *>(w)->isChecked());
            break;
        case ReliefColumn::Memo:
            values.insert(col.column, static_cast<QPlainTextEdit *>(w)->toPlainText());
            break;
        }
    }
    return values;
}

bool ReliefEditor::LoadRecord()
{
    // The record edited is always the current row of the list's grid for this category, identified
    // by its F_ID; without a list or a current row nothing loads and prepare reports failure.
    DataGrid *g = m_list ? m_list->grid(m_category) : nullptr;
    if (!g || g->currentRow() < 0)
        return false;
    ReliefEntry entry;
    if (!ReliefStore::load(m_category, g->currentValue(QStringLiteral("F_ID")).toLongLong(), &entry))
        return false;
    // m_entry and the form change only after a successful load, so a failed load leaves the
    // previous record in place.
    m_entry = entry;
    showPerson(entry.person);
    showValues(entry.values);
    updateNavigator();
    return true;
}

void ReliefEditor::ClearRecord()
{
    m_entry = ReliefEntry {};
    showPerson({});
    showValues({});
    // the one list that starts on its empty item rather than on none
    if (m_category == 1)
        static_cast<QComboBox *>(control(QStringLiteral("cbbJYstatus")))->setCurrentIndex(0);
}

void ReliefEditor::pickResident()
{
    // In edit mode the record's resident is fixed; the button is hidden then as well.
    if (m_edit)
        return;
    ResidentPicker picker(m_addResident, this);
    picker.setCategory(m_category);
    const qint64 chosen = picker.PickResident(m_entry.id);
    // Cancelling (id 0 or below) or picking the resident already chosen leaves the form untouched.
    if (chosen == m_entry.id || chosen <= 0)
        return;
    QVariantMap person;
    if (!ReliefStore::loadPerson(chosen, &person)) {
        ShowMess(QStringLiteral("无法读取所选居民的户口记录，可能已被删除！"), MessError);
        return;
    }
    m_entry.id = chosen;
    m_entry.person = person;
    // The read snapshot is reset because the previous one belonged to another resident.
    m_entry.read = RowSnapshot();
    showPerson(person);
}

qint64 ReliefEditor::residentForTexts(const QString &name, const QString &building, const QString &room)
{
    // Texts are compared trimmed, so spaces typed around the name, building or room do not count
    // as naming someone else.
    auto same = [](const QVariant &v, const QString &text) { return personText(v).trimmed() == text.trimmed(); };
    // the resident picked or being edited, while the texts are still his
    if (m_entry.id > 0 && same(m_entry.person.value(QStringLiteral("F_name")), name)
        && same(m_entry.person.value(QStringLiteral("F_LDcode")), building)
        && same(m_entry.person.value(QStringLiteral("F_HScode")), room))
        return m_entry.id;
    const QList<qint64> found = ReliefStore::findResidents(name, building, room);
    // No match: warn, put focus back on the name and return -1 so save stops.
    if (found.isEmpty()) {
        ShowMess(ReliefStore::notFoundMessage(name.trimmed(), building.trimmed(), room.trimmed()), MessWarning);
        ui->edtName->setFocus();
        return -1;
    }
    qint64 id = found.first();
    // Several matches: the picker is limited to them; cancelling or an unreadable choice gives -1.
    // For a new entry the chosen resident replaces the one in m_entry and the resident box; in
    // edit mode the form keeps the edited resident and the question below decides.
    if (found.size() > 1) {
        ShowMess(
            ReliefStore::manyFoundMessage(name.trimmed(), building.trimmed(), room.trimmed(), found.size()), MessInfo);
        ResidentPicker picker(m_addResident, this);
        picker.setCategory(m_category);
        picker.setOnlyResidents(found);
        id = picker.PickResident(-1);
        QVariantMap person;
        if (id < 1 || !ReliefStore::loadPerson(id, &person))
            return -1;
        if (!m_edit) {
            m_entry.id = id;
            m_entry.person = person;
            m_entry.read = RowSnapshot();
            showPerson(person);
        }
    }
    // In edit mode, texts that resolve to someone other than the record's resident must be
    // confirmed; any answer but OK returns -1.
    if (m_edit && id != m_entry.id
        && ShowMess(ReliefStore::otherResidentQuestion(m_category, name.trimmed(), building.trimmed(), room.trimmed()),
               MessQuestion)
            != MessOk)
        return -1;
    return id;
}

bool ReliefEditor::save()
{
    // Works on a copy, with e.id replaced by the resolved resident; m_entry itself changes only
    // through the conflict path or residentForTexts.
    ReliefEntry e = m_entry;
    e.values = formValues();
    const QString name = ui->edtName->text();
    const QString building = ui->edtLDcode->text();
    const QString room = ui->edtHScode->text();
    e.id = residentForTexts(name, building, room);
    if (e.id < 1)
        return false;
    ReliefStore::Outcome o = ReliefStore::save(m_category, e, name, building, room);
    // Changed carries the stored row as it is now (o.current) and its differences from what was
    // read. Overwrite makes o.current the baseline of both copies and saves again, so the loop
    // repeats only if the row changed once more; any other choice merges the stored values into
    // the form and returns false without saving.
    while (o.result == ReliefStore::Result::Changed) {
        const QString details = RowConflict::describe(QStringLiteral("ZuZav"), o.differences,
            [this](const QString &column) { return ReliefStore::caption(m_category, column); });
        if (RowConflict::ask(QStringLiteral("这条记录"), details) != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges(o.current);
            return false;
        }
        e.read = o.current;
        m_entry.read = o.current;
        o = ReliefStore::save(m_category, e, name, building, room);
    }
    switch (o.result) {
    case ReliefStore::Result::Saved:
        break;
    case ReliefStore::Result::NoResident:
        ShowMess(o.message, MessWarning);
        ui->edtName->setFocus();
        return false;
    case ReliefStore::Result::TooLong:
        ShowMess(o.message, MessWarning);
        // TooLong names the offending column in o.column, and focus moves to that column's
        // control.
        for (const ReliefColumn &col : ReliefStore::category(m_category).columns)
            if (col.column == o.column)
                control(col.control)->setFocus();
        return false;
    default:
        ShowMess(o.message, MessError);
        return false;
    }

    // A new entry with the stay box ticked clears the form for the next entry and keeps the dialog
    // open; otherwise the dialog is accepted. Either way the list is reopened at the saved id.
    const bool stay = !m_edit && ui->CheckBox1->isChecked();
    if (stay) {
        ClearRecord();
        if (QWidget *first = control(ReliefStore::category(m_category).firstControl))
            first->setFocus();
    }
    if (m_list)
        m_list->reopenAt(m_category, o.id);
    SetEditMode(false);
    if (!stay)
        accept();
    return true;
}

// Three-way merge. Example: a field read as "A" and still "A" in the form, but stored now as "B",
// shows "B"; a field the user changed to "C" keeps "C".
void ReliefEditor::reloadKeepingChanges(const RowSnapshot &current)
{
    // what the user did not touch takes the value stored now
    QVariantMap shown = formValues();
    for (auto it = shown.begin(); it != shown.end(); ++it)
        if (RowSnapshot::sameValue(it.value(), m_entry.read.value(it.key())))
            it.value() = current.value(it.key());
    showValues(shown);
    // The stored row becomes both m_entry's values and its read baseline, so the next save
    // compares against what is stored now.
    for (const ReliefColumn &col : ReliefStore::category(m_category).columns)
        m_entry.values.insert(col.column, current.value(col.column));
    m_entry.read = current;
}

void ReliefEditor::openSubsistence()
{
    // Works only for category 1 with a chosen resident, and only when category 0's grid holds the
    // same resident; locate moves that grid's current row, which the nested editor's LoadRecord
    // then reads.
    if (m_category != 1 || !m_list || m_entry.id <= 0)
        return;
    if (!m_list->grid(0)->locate(QStringLiteral("F_ID"), m_entry.id))
        return;
    ReliefEditor editor(0, m_list, m_addResident, this);
    DispFormPos(&editor, 1);
    editor.ShowEditor(true);
}

void ReliefEditor::navigate(int where)
{
    DataGrid *g = m_list ? m_list->grid(m_category) : nullptr;
    // An empty grid leaves both the row and the form as they are.
    if (!g || g->rowModel()->rowCount() == 0)
        return;
    const int last = g->rowModel()->rowCount() - 1;
    const int row = qMax(0, g->currentRow());
    // Example with 5 rows and current row 4: prior gives 3, next gives min(4, 5) = 4 and stays,
    // last gives 4. A current row of -1 counts as 0. When LoadRecord fails the grid row has moved
    // but the form keeps the previous record.
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
    g->setCurrentRow(target);
    LoadRecord();
}

void ReliefEditor::updateNavigator()
{
    DataGrid *g = m_list ? m_list->grid(m_category) : nullptr;
    const int rows = g && g->rowModel() ? g->rowModel()->rowCount() : 0;
    const int row = g ? g->currentRow() : -1;
    // First and prior are enabled only past the first row, next and last only before the last;
    // with no current row (-1) next and last stay enabled whenever rows exist.
    ui->tbFirst->setEnabled(rows > 0 && row > 0);
    ui->tbPrior->setEnabled(rows > 0 && row > 0);
    ui->tbNext->setEnabled(rows > 0 && row < rows - 1);
    ui->tbLast->setEnabled(rows > 0 && row < rows - 1);
}

bool ReliefEditor::eventFilter(QObject *watched, QEvent *e)
{
    // Only a double-click opens the related record; every other event goes on to QDialog.
    if (watched == m_subsistenceLink && e->type() == QEvent::MouseButtonDblClick) {
        openSubsistence();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
