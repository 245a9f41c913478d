/*
 * Runs a dialog that adds or edits one address-book entry, tied to a DataGrid whose current row
 * gives the record when editing. ShowEditor calls prepare, which sets the mode and loads or clears
 * the fields, then runs the dialog modally. showEntry fills the fields from an AddressEntry, and
 * formEntry reads them back on top of m_entry, so the id and the snapshot read from storage carry
 * into the save. A save that finds the stored row changed lets the user overwrite it or keep the
 * typed values merged with the stored ones. When adding, a picked resident supplies name and
 * address; when editing, the navigator moves the list and reloads.
 */
#include "addressbook/AddressBookEditor.h"
#include "ui_AddressBookEditor.h"

#include "grid/DataGrid.h"
#include "residents/ResidentPicker.h"
#include "support/DesktopOpener.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/Messages.h"

#include <QPlainTextEdit>
#include <QShortcut>

// list may be null. LoadRecord, navigate and updateNavigator then treat it as having no rows.
AddressBookEditor::AddressBookEditor(DataGrid *list, ResidentPicker::AddResident addResident, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AddressBookEditor)
    , m_list(list)
    , m_addResident(std::move(addResident))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickAnyButton);
    for (QLineEdit *e : { ui->edtName, ui->edtLDcode, ui->edtHScode, ui->edtZZaddress })
        e->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    connect(ui->btXZhukou, &QPushButton::clicked, this, &AddressBookEditor::pickResident);
    connect(ui->btOpen, &QPushButton::clicked, this, &AddressBookEditor::openHomePage);
    connect(ui->btSend, &QPushButton::clicked, this, &AddressBookEditor::sendMail);
    connect(ui->btnOK, &QPushButton::clicked, this, &AddressBookEditor::save);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // navigate codes: 0 first, 1 prior, 2 next, 3 last.
    connect(ui->tbFirst, &QToolButton::clicked, this, [this] { navigate(0); });
    connect(ui->tbPrior, &QToolButton::clicked, this, [this] { navigate(1); });
    connect(ui->tbNext, &QToolButton::clicked, this, [this] { navigate(2); });
    connect(ui->tbLast, &QToolButton::clicked, this, [this] { navigate(3); });
    auto *saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // Ctrl+S saves only while the OK button is enabled, so the key follows the button.
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (ui->btnOK->isEnabled())
            save();
    });
}

AddressBookEditor::~AddressBookEditor()
{
    delete ui;
}

int AddressBookEditor::ShowEditor(bool edit)
{
    // When editing and the record cannot be read, the dialog is never shown and Rejected is
    // returned.
    if (!prepare(edit))
        return QDialog::Rejected;
    return exec();
}

bool AddressBookEditor::prepare(bool edit)
{
    SetEditMode(edit);
    if (edit) {
        if (!LoadRecord()) {
            ShowMess(QStringLiteral("无法读取当前通讯录记录，可能已被删除！"), MessError);
            return false;
        }
    } else {
        ClearRecord();
    }
    ui->edtHandPhone->setFocus();
    return true;
}

void AddressBookEditor::SetEditMode(bool edit)
{
    m_edit = edit;
    setWindowTitle(QStringLiteral("居民通讯录 - 编辑"));
    // CheckBox1, which keeps the dialog open after a save, and the resident button show only when
    // adding. The navigator shows only when editing.
    ui->CheckBox1->setVisible(!edit);
    ui->DBNavigator1->setVisible(edit);
    ui->btXZhukou->setVisible(!edit);
    updateNavigator();
}

QWidget *AddressBookEditor::contactControl(const QString &column) const
{
    static const QHash<QString, QString> controls {
        { QStringLiteral("F_TXhandphone"), QStringLiteral("edtHandPhone") },
        { QStringLiteral("F_TXphone"), QStringLiteral("edtPhone") },
        { QStringLiteral("F_TXworkPhone"), QStringLiteral("edtWorkPhone") },
        { QStringLiteral("F_TXfax"), QStringLiteral("edtFax") },
        { QStringLiteral("F_TXqq"), QStringLiteral("edtQQ") },
        { QStringLiteral("F_TXhomepage"), QStringLiteral("edtHomePage") },
        { QStringLiteral("F_TXemail"), QStringLiteral("edtEmail") },
        { QStringLiteral("F_memo9"), QStringLiteral("Memo9") },
    };
    // An unmapped column gives an empty object name.
    return findChild<QWidget *>(controls.value(column));
}

QString AddressBookEditor::contactText(const QString &column) const
{
    QWidget *w = contactControl(column);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    // A control that is not a QLineEdit is taken to be a QPlainTextEdit.
    return static_cast<QPlainTextEdit *>(w)->toPlainText();
}

void AddressBookEditor::setContactText(const QString &column, const QString &text)
{
    QWidget *w = contactControl(column);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        // Puts the cursor at the start, so long text shows its beginning.
        e->setCursorPosition(0);
    } else {
        static_cast<QPlainTextEdit *>(w)->setPlainText(text);
    }
}

void AddressBookEditor::showEntry(const AddressEntry &entry)
{
    // m_entry keeps the id and the read snapshot that save and the conflict merge use.
    m_entry = entry;
    ui->edtName->setText(entry.name);
    ui->edtLDcode->setText(entry.building);
    ui->edtHScode->setText(entry.room);
    ui->edtZZaddress->setText(entry.address);
    for (const QString &c : AddressBookStore::contactColumns())
        setContactText(c, entry.contacts.value(c));
}

bool AddressBookEditor::LoadRecord()
{
    if (!m_list || m_list->currentRow() < 0)
        return false;
    AddressEntry entry;
    // The id comes from the F_ID column of the list's current row.
    if (!AddressBookStore::load(m_list->currentValue(QStringLiteral("F_ID")).toLongLong(), &entry))
        return false;
    showEntry(entry);
    updateNavigator();
    return true;
}

void AddressBookEditor::ClearRecord()
{
    showEntry(AddressEntry {});
}

AddressEntry AddressBookEditor::formEntry() const
{
    // Starts from m_entry, so fields the form does not show carry into the save unchanged.
    AddressEntry e = m_entry;
    e.name = ui->edtName->text();
    e.building = ui->edtLDcode->text();
    e.room = ui->edtHScode->text();
    e.address = ui->edtZZaddress->text();
    for (const QString &c : AddressBookStore::contactColumns())
        e.contacts.insert(c, contactText(c));
    return e;
}

void AddressBookEditor::pickResident()
{
    if (m_edit)
        return;
    ResidentPicker picker(m_addResident, this);
    picker.setCategory(ResidentPickStore::AddressBook);
    const qint64 chosen = picker.PickResident(m_entry.id);
    // A cancelled pick (zero or less) or the resident already chosen leaves everything as it is.
    if (chosen == m_entry.id || chosen <= 0)
        return;
    AddressEntry picked;
    if (!AddressBookStore::load(chosen, &picked)) {
        ShowMess(QStringLiteral("无法读取所选居民的户口记录，可能已被删除！"), MessError);
        return;
    }
    // the names are the picked person's; what is typed for him stays
    m_entry = picked;
    ui->edtName->setText(picked.name);
    ui->edtLDcode->setText(picked.building);
    ui->edtHScode->setText(picked.room);
    ui->edtZZaddress->setText(picked.address);
    ui->edtHandPhone->setFocus();
}

bool AddressBookEditor::save()
{
    AddressEntry e = formEntry();
    AddressBookStore::Outcome o = AddressBookStore::save(e);
    // Changed means the stored row differs from the snapshot in e.read. Overwrite takes the
    // current row as the new snapshot and saves again, asking again if the row changed once more.
    // Any other choice merges and keeps the dialog open.
    while (o.result == AddressBookStore::Result::Changed) {
        const QString details
            = RowConflict::describe(QStringLiteral("ZuZav"), o.differences, &AddressBookStore::caption);
        if (RowConflict::ask(QStringLiteral("这条通讯录记录"), details) != RowConflict::Choice::Overwrite) {
            reloadKeepingChanges(o.current);
            return false;
        }
        e.read = o.current;
        m_entry.read = o.current;
        o = AddressBookStore::save(e);
    }
    switch (o.result) {
    case AddressBookStore::Result::Saved:
        break;
    case AddressBookStore::Result::NoResident:
        ShowMess(o.message, MessWarning);
        // The resident button has focus only when it is visible, that is when adding.
        ui->btXZhukou->isVisible() ? ui->btXZhukou->setFocus() : ui->edtHandPhone->setFocus();
        return false;
    case AddressBookStore::Result::TooLong:
        ShowMess(o.message, MessWarning);
        // o.column names the contact column that was too long, and its control takes focus.
        contactControl(o.column)->setFocus();
        return false;
    default:
        ShowMess(o.message, MessError);
        return false;
    }

    const qint64 id = e.id;
    // Computed before SetEditMode(false), which would make m_edit false for every mode.
    const bool stay = !m_edit && ui->CheckBox1->isChecked();
    emit saved(id);
    if (m_edit) {
        // the list moved to the saved row; read it again as it is now stored
        AddressEntry stored;
        if (AddressBookStore::load(id, &stored))
            m_entry = stored;
    }
    SetEditMode(false);
    if (!stay) {
        accept();
        return true;
    }
    // Adding with CheckBox1 checked clears the form for the next entry and keeps the dialog open.
    ClearRecord();
    ui->edtHandPhone->setFocus();
    return true;
}

void AddressBookEditor::reloadKeepingChanges(const RowSnapshot &current)
{
    // A field still showing the value first read takes the stored value; a typed field keeps its
    // text. For example, if 123 was read and 456 is stored, an untouched field shows 456, while a
    // typed 789 stays. The new snapshot then becomes the basis of the next save.
    for (const QString &c : AddressBookStore::contactColumns()) {
        const QString asRead = m_entry.read.value(c).toString();
        if (contactText(c) == asRead)
            setContactText(c, current.value(c).toString());
        m_entry.contacts.insert(c, current.value(c).toString());
    }
    m_entry.read = current;
}

void AddressBookEditor::openHomePage()
{
    const QString page = ui->edtHomePage->text().trimmed();
    if (page.isEmpty())
        return;
    // homePageUrl turns the typed page into the link handed to the desktop.
    if (!DesktopOpener::openLink(AddressBookStore::homePageUrl(page)))
        ShowMess(QStringLiteral("没有可以打开网页的程序，请自行在浏览器中打开：\n%1").arg(page), MessInfo);
}

void AddressBookEditor::sendMail()
{
    const QString address = ui->edtEmail->text().trimmed();
    // Stops before opening anything when the address is rejected, including an empty one.
    if (!AddressBookStore::isMailAddress(address)) {
        ShowMess(QStringLiteral("非法电子邮箱！"), MessError);
        ui->edtEmail->setFocus();
        return;
    }
    if (!DesktopOpener::openLink(AddressBookStore::mailUrl(address)))
        ShowMess(QStringLiteral("没有可以发送邮件的程序，请自行给 %1 写信。").arg(address), MessInfo);
}

void AddressBookEditor::navigate(int where)
{
    if (!m_list || m_list->rowModel()->rowCount() == 0)
        return;
    const int last = m_list->rowModel()->rowCount() - 1;
    // With no current row (-1), navigation counts from row 0.
    const int row = qMax(0, m_list->currentRow());
    // For example, with 5 rows and the current row 4, next gives qMin(4, 5) = 4 and the row stays.
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(last, row + 1) : last;
    m_list->setCurrentRow(target);
    // The result is not checked; a failed read leaves the fields as they were.
    LoadRecord();
}

void AddressBookEditor::updateNavigator()
{
    const int rows = m_list && m_list->rowModel() ? m_list->rowModel()->rowCount() : 0;
    const int row = m_list ? m_list->currentRow() : -1;
    // First and prior need a row before the current one, next and last a row after it. With rows
    // but no current row (-1), next and last stay enabled.
    ui->tbFirst->setEnabled(rows > 0 && row > 0);
    ui->tbPrior->setEnabled(rows > 0 && row > 0);
    ui->tbNext->setEnabled(rows > 0 && row < rows - 1);
    ui->tbLast->setEnabled(rows > 0 && row < rows - 1);
}
