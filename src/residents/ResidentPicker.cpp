/*
 * A dialog lists residents for a relief category or the address book, narrowed by four text boxes
 * and a household-type tree. Every keystroke, tree selection, tree double-click or search button
 * press reruns search, which feeds pickerStatement's SQL and count statement to the SqlRowModel
 * and moves to the first row. PickResident searches, locates the given id, runs the dialog modally
 * and returns the chosen F_ID. The optional AddResident callback gets a PickerCursor over this
 * dialog, so the resident editor walks the picker's own rows and reopens them on the person it
 * saved.
 */
#include "residents/ResidentPicker.h"
#include "ui_ResidentPicker.h"

#include "residents/ResidentCursor.h"
#include "data/DataModule.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "widgets/Messages.h"
#include "widgets/FaultMessage.h"
#include "widgets/ItemLists.h"

#include <QSignalBlocker>

namespace {

// The resident editor, opened from the picker, reopens the picker's list on the new person.
class PickerCursor : public ResidentCursor
{
public:
    // Created on the stack in addResident, so it lives only for the callback's call.
    explicit PickerCursor(ResidentPicker *picker)
        : m_picker(picker)
    {
    }
    int rowCount() const override { return m_picker->rows()->rowCount(); }
    int currentRow() const override { return m_picker->grid()->currentRow(); }
    void setCurrentRow(int row) override { m_picker->grid()->setCurrentRow(row); }
    qint64 currentId() const override { return m_picker->currentId(); }
    // Reruns the picker's search and moves to id only when the search succeeded.
    void reopenAt(qint64 id) override
    {
        if (m_picker->search())
            m_picker->grid()->locate(QStringLiteral("F_ID"), id);
    }

private:
    ResidentPicker *m_picker;
};

} // namespace

ResidentPicker::ResidentPicker(AddResident addResident, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ResidentPicker)
    , m_rows(new SqlRowModel(this))
    , m_addResident(std::move(addResident))
{
    ui->setupUi(this);
    // With no callback the "新增户口" button is hidden and addResident returns at once.
    ui->btnNewResident->setVisible(static_cast<bool>(m_addResident));
    QList<GridColumn> columns;
    for (const auto &[field, caption] : ResidentPickStore::pickerColumns()) {
        GridColumn c;
        c.fieldName = field;
        c.caption = caption;
        // The identity number column gets 150 pixels, every other column 80.
        c.width = field == QLatin1String("F_SFZcode") ? 150 : 80;
        columns << c;
    }
    ui->DBGridEh1->setRowModel(m_rows);
    ui->DBGridEh1->setColumns(columns);
    ui->DBGridEh1->setFooterVisible(true);
    // Fields whose lowercased name contains "mem" (F_JKmem, F_HYmem, F_BYmem, F_memo1) cannot be
    // sorted.
    ui->DBGridEh1->setSortablePredicate(
        [](const QString &field) { return !field.toLower().contains(QLatin1String("mem")); });

    for (QLineEdit *e : { ui->edtCode, ui->edtName, ui->edtJGaddress, ui->edtZZaddress })
        connect(e, &QLineEdit::textChanged, this, &ResidentPicker::search);
    connect(ui->btnSearch, &QPushButton::clicked, this, &ResidentPicker::search);
    // the list always shows the highlighted type
    connect(ui->tvTree, &QTreeWidget::itemSelectionChanged, this, &ResidentPicker::search);
    connect(ui->tvTree, &QTreeWidget::itemDoubleClicked, this, &ResidentPicker::search);
    connect(ui->DBGridEh1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnNewResident, &QPushButton::clicked, this, &ResidentPicker::addResident);
}

ResidentPicker::~ResidentPicker()
{
    delete ui;
}

DataGrid *ResidentPicker::grid() const
{
    return ui->DBGridEh1;
}

qint64 ResidentPicker::currentId() const
{
    // 0 stands for no choice; PickResident then returns the id it was given.
    if (m_rows->rowCount() == 0 || ui->DBGridEh1->currentRow() < 0)
        return 0;
    return ui->DBGridEh1->currentValue(QStringLiteral("F_ID")).toLongLong();
}

ResidentPickStore::PickerFilter ResidentPicker::filter() const
{
    ResidentPickStore::PickerFilter f;
    f.code = ui->edtCode->text();
    f.name = ui->edtName->text();
    f.origin = ui->edtJGaddress->text();
    f.address = ui->edtZZaddress->text();
    const QList<QTreeWidgetItem *> sel = ui->tvTree->selectedItems();
    // indexOfTopLevelItem gives -1 for child items, so only top-level items after the first set a
    // type; the first item or a child leaves every type.
    if (!sel.isEmpty() && ui->tvTree->indexOfTopLevelItem(sel.first()) > 0)
        f.householdType = sel.first()->text(0).trimmed();
    f.ids = m_only;
    return f;
}

bool ResidentPicker::search()
{
    const ResidentStore::Statement s = ResidentPickStore::pickerStatement(m_category, filter());
    const bool ok = m_rows->setQuery(s.sql, s.params, s.countSql, s.countParams);
    // Each search moves to the first row when there are rows.
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    return ok;
}

void ResidentPicker::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_treeFilled)
        return;
    // The tree is filled once, on the first show; its signals are blocked so filling it does not
    // start a search.
    m_treeFilled = true;
    const QSignalBlocker block(ui->tvTree);
    reported(ItemLists::FillTypeTree(ui->tvTree));
}

qint64 ResidentPicker::PickResident(qint64 id)
{
    // The given person is located only when the search succeeded.
    if (search())
        ui->DBGridEh1->locate(QStringLiteral("F_ID"), id);
    if (exec() != QDialog::Accepted)
        return id;
    const qint64 chosen = currentId();
    // No current row (0) falls back to id.
    return chosen > 0 ? chosen : id;
}

void ResidentPicker::addResident()
{
    if (!m_addResident)
        return;
    PickerCursor cursor(this);
    m_addResident(&cursor, this);
}
