/*
 * Shows the address-book members in a grid over an SQL row model, requeried from a filter made of
 * the combo's field, the edit's text and the cancelled checkbox. The constructor wires the
 * toolbar, the grid's signals and a key filter on the child widgets. The first show loads the
 * stored grid layout and runs the first query. Adding or editing opens an AddressBookEditor on the
 * same grid, and its saved signal reaches reopenAt, so the list is read again and lands on the
 * stored resident. Every path that changes the rows rewrites status panel 2 with the count and
 * calls updateButtons.
 */
#include "addressbook/AddressBookList.h"
#include "ui_AddressBookList.h"
#include "widgets/ListKeys.h"

#include "addressbook/AddressBookEditor.h"
#include "addressbook/AddressBookStore.h"
#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "widgets/FaultMessage.h"
#include "widgets/FormPos.h"
#include "widgets/Messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>

namespace {

// Key under which the grid layout is loaded on first show and saved from the popup menu.
const QString kLayoutKey = QStringLiteral("tongxulugl");

// Default grid columns before a stored layout is applied; F_ZZaddress gets 180 pixels and the rest
// 90. F_ID, F_code, F_ZXflag and F_TXflag are selected but not shown; F_ZXflag only drives the row
// colour.
QList<GridColumn> designedColumns()
{
    const QList<QPair<const char *, const char *>> fields { { "F_name", "姓名" }, { "F_LDcode", "楼(幢)号" },
        { "F_HScode", "户(室)号" }, { "F_ZZaddress", "现住址" }, { "F_TXhandphone", "手机" },
        { "F_TXphone", "住宅电话" }, { "F_TXworkPhone", "办公电话" }, { "F_TXqq", "QQ" }, { "F_TXfax", "传真" },
        { "F_TXhomepage", "主页" }, { "F_TXemail", "电子邮件" }, { "F_memo9", "备注" } };
    QList<GridColumn> columns;
    for (const auto &[field, caption] : fields) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = c.fieldName == QLatin1String("F_ZZaddress") ? 180 : 90;
        columns << c;
    }
    return columns;
}

} // namespace

AddressBookList::AddressBookList(ResidentPicker::AddResident addResident, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AddressBookList)
    , m_addResident(std::move(addResident))
    , m_rows(new SqlRowModel(this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    QStyle *s = style();
    const QList<QPair<QToolButton *, QStyle::StandardPixmap>> icons { { ui->tbNew, QStyle::SP_FileIcon },
        { ui->tbEdit, QStyle::SP_FileDialogDetailedView }, { ui->tbDel, QStyle::SP_TrashIcon },
        { ui->tbFirst, QStyle::SP_MediaSkipBackward }, { ui->tbPrior, QStyle::SP_MediaSeekBackward },
        { ui->tbNext, QStyle::SP_MediaSeekForward }, { ui->tbLast, QStyle::SP_MediaSkipForward },
        { ui->tbPrint, QStyle::SP_DialogSaveButton }, { ui->tbSet, QStyle::SP_FileDialogContentsView },
        { ui->tbExpert, QStyle::SP_DialogSaveButton }, { ui->tbExit, QStyle::SP_DialogCloseButton } };
    for (const auto &[button, pix] : icons)
        button->setIcon(s->standardIcon(pix));

    // Four status labels are added, but this file only writes panel 2, the record count that
    // countText reads back.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(120);
        ui->StatusBar1->addWidget(l);
        m_panels << l;
    }

    for (const auto &f : AddressBookStore::filterFields())
        ui->ComboBox1->addItem(f.first);
    // No filter field is chosen, so listStatement adds no like clause. The combo is connected only
    // further down, so this does not reach fieldChosen.
    ui->ComboBox1->setCurrentIndex(-1);

    ui->DBGridEh1->setRowModel(m_rows);
    ui->DBGridEh1->setColumns(designedColumns());
    ui->DBGridEh1->setFooterVisible(true);
    // Rows whose F_ZXflag is set are drawn with red and the palette's button colour. Such rows
    // only appear while cbZXflag is checked, because listStatement otherwise requires F_ZXflag =
    // false.
    ui->DBGridEh1->setRowStyleRule([this](int row) -> std::optional<DataGrid::RowStyle> {
        if (m_rows->value(row, QStringLiteral("F_ZXflag")).toBool())
            return DataGrid::RowStyle { QColor(Qt::red), palette().color(QPalette::Button) };
        return std::nullopt;
    });
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(QStringLiteral("显示字段列表"), this, [this] { GridLayouts::ChooseDisplayFields(ui->DBGridEh1); });
    popup->addAction(QStringLiteral("保存当前设置"), this, &AddressBookList::saveLayout);
    ui->DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is in viewport coordinates, so it is mapped from the viewport, not from
    // the grid itself.
    connect(ui->DBGridEh1, &QWidget::customContextMenuRequested, popup,
        [this, popup](const QPoint &p) { popup->popup(ui->DBGridEh1->viewport()->mapToGlobal(p)); });

    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, &AddressBookList::fieldChosen);
    // Every keystroke in the filter text runs the query again.
    connect(ui->Edit1, &QLineEdit::textChanged, this, &AddressBookList::refreshList);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &AddressBookList::refreshList);
    connect(ui->cbZXflag, &QCheckBox::toggled, this, &AddressBookList::refreshList);
    connect(ui->DBGridEh1, &DataGrid::currentRowChanged, this, &AddressBookList::updateButtons);
    // Double-click edits only when tbEdit is enabled, which updateButtons allows only for a
    // non-empty list.
    connect(ui->DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (ui->tbEdit->isEnabled())
            editEntry();
    });
    connect(ui->tbNew, &QToolButton::clicked, this, &AddressBookList::addEntry);
    connect(ui->tbEdit, &QToolButton::clicked, this, &AddressBookList::editEntry);
    connect(ui->tbDel, &QToolButton::clicked, this, &AddressBookList::deleteEntry);
    connect(ui->tbFirst, &QToolButton::clicked, this, [this] { move(0); });
    connect(ui->tbPrior, &QToolButton::clicked, this, [this] { move(1); });
    connect(ui->tbNext, &QToolButton::clicked, this, [this] { move(2); });
    connect(ui->tbLast, &QToolButton::clicked, this, [this] { move(3); });
    connect(ui->tbPrint, &QToolButton::clicked, this, &AddressBookList::printList);
    connect(ui->tbSet, &QToolButton::clicked, this, &AddressBookList::designList);
    connect(ui->tbExpert, &QToolButton::clicked, this, &AddressBookList::exportList);
    connect(ui->tbExit, &QToolButton::clicked, this, &QDialog::reject);

    // Only children that exist at this point get the filter; eventFilter turns their key presses
    // into the toolbar actions.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

AddressBookList::~AddressBookList()
{
    delete ui;
}

// The dialog lives on the stack, exec blocks until it closes, and it is destroyed on return.
void AddressBookList::Open(ResidentPicker::AddResident addResident, QWidget *parent)
{
    AddressBookList list(std::move(addResident), parent);
    DispFormPos(&list, 2);
    list.exec();
}

void AddressBookList::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_shown makes the layout load and the first query happen once, not on every reshow.
    if (m_shown)
        return;
    m_shown = true;
    GridLayouts::LoadGridLayout(ui->DBGridEh1, kLayoutKey);
    refreshList();
}

DataGrid *AddressBookList::grid() const
{
    return ui->DBGridEh1;
}

QString AddressBookList::countText() const
{
    return m_panels.at(2)->text();
}

void AddressBookList::fieldChosen()
{
    // emptying a value that was there runs the list again by itself
    ui->Edit1->clear();
}

// The count and the buttons are updated even when setQuery fails, so they follow whatever rowCount
// then reports.
bool AddressBookList::refreshList()
{
    const ResidentStore::Statement s
        = AddressBookStore::listStatement(ui->ComboBox1->currentIndex(), ui->Edit1->text(), ui->cbZXflag->isChecked());
    const bool ok = m_rows->setQuery(s.sql, s.params);
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(0);
    m_panels.at(2)->setText(AddressBookStore::countText(m_rows->rowCount()));
    updateButtons();
    return ok;
}

// An open model is refreshed with its current statement; otherwise the full filter query is built.
// When the saved F_ID is not in the result, for example because the filter text excludes the
// resident, the grid falls back to row 0.
void AddressBookList::reopenAt(qint64 id)
{
    if (m_rows->isOpen() ? m_rows->refresh() : refreshList()) {
        if (!ui->DBGridEh1->locate(QStringLiteral("F_ID"), id) && m_rows->rowCount() > 0)
            ui->DBGridEh1->setCurrentRow(0);
    }
    m_panels.at(2)->setText(AddressBookStore::countText(m_rows->rowCount()));
    updateButtons();
}

// currentRow may be -1. Example: 3 rows at row 0 leaves First and Prior off and Next and Last on;
// at row 2 it is the other way round.
void AddressBookList::updateButtons()
{
    const int rows = m_rows->rowCount();
    const int row = ui->DBGridEh1->currentRow();
    ui->tbEdit->setEnabled(rows > 0);
    ui->tbDel->setEnabled(rows > 0);
    ui->tbFirst->setEnabled(rows > 0 && row > 0);
    ui->tbPrior->setEnabled(rows > 0 && row > 0);
    ui->tbNext->setEnabled(rows > 0 && row < rows - 1);
    ui->tbLast->setEnabled(rows > 0 && row < rows - 1);
}

// A current row of -1 counts as 0, and any where above 2 acts as last. Example: 5 rows at row 4
// with where 2 gives qMin(4, 5) = 4, so the row stays.
void AddressBookList::move(int where)
{
    const int rows = m_rows->rowCount();
    if (rows == 0)
        return;
    const int row = qMax(0, ui->DBGridEh1->currentRow());
    const int target = where == 0 ? 0 : where == 1 ? qMax(0, row - 1) : where == 2 ? qMin(rows - 1, row + 1) : rows - 1;
    ui->DBGridEh1->setCurrentRow(target);
    updateButtons();
}

// The editor gets the grid and lives only for this call. ShowEditor(false) starts it without a
// loaded row, and a save reaches reopenAt.
void AddressBookList::addEntry()
{
    AddressBookEditor editor(ui->DBGridEh1, m_addResident, this);
    connect(&editor, &AddressBookEditor::saved, this, &AddressBookList::reopenAt);
    DispFormPos(&editor, 1);
    editor.ShowEditor(false);
}

void AddressBookList::editEntry()
{
    // Edit mode reads the grid's current row, so an empty list is refused with a message first.
    if (m_rows->rowCount() == 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    AddressBookEditor editor(ui->DBGridEh1, m_addResident, this);
    connect(&editor, &AddressBookEditor::saved, this, &AddressBookList::reopenAt);
    DispFormPos(&editor, 1);
    editor.ShowEditor(true);
}

void AddressBookList::deleteEntry()
{
    // Nothing happens without a current row; the name is read for the question before anything is
    // removed.
    if (m_rows->rowCount() == 0 || ui->DBGridEh1->currentRow() < 0)
        return;
    const QString name = ui->DBGridEh1->currentValue(QStringLiteral("F_name")).toString();
    if (ShowMess(AddressBookStore::deleteQuestion(name), MessQuestion) != MessOk)
        return;
    // The position is kept before the removal, because remove only clears F_TXflag and the
    // refreshed query drops the row. Example: deleting row 4 of 5 leaves 4 rows and selects
    // qMin(4, 3) = 3.
    const int row = ui->DBGridEh1->currentRow();
    if (!reported(AddressBookStore::remove(ui->DBGridEh1->currentValue(QStringLiteral("F_ID")).toLongLong())))
        return;
    m_rows->refresh();
    if (m_rows->rowCount() > 0)
        ui->DBGridEh1->setCurrentRow(qMin(row, m_rows->rowCount() - 1));
    m_panels.at(2)->setText(AddressBookStore::countText(m_rows->rowCount()));
    updateButtons();
}

void AddressBookList::printList()
{
    // Printing is skipped on an empty list, while designList opens the template even with no rows.
    if (m_rows->rowCount() > 0)
        Reports::previewListTemplate(QStringLiteral("frTongXuLuGL"), m_rows, this);
}

void AddressBookList::designList()
{
    Reports::designTemplate(QStringLiteral("frTongXuLuGL"), this, Reports::listData(m_rows));
}

void AddressBookList::exportList()
{
    GridExport::ExportGridToExcel(ui->DBGridEh1, QStringLiteral("居民通讯录资料"), true);
}

void AddressBookList::saveLayout()
{
    if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
        GridLayouts::SaveGridLayout(ui->DBGridEh1, kLayoutKey);
}

// Each key press is matched against the toolbar buttons by listKey. Taken consumes the event,
// FocusNext moves the focus like Tab, and anything else goes on to QDialog.
bool AddressBookList::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        ListKeyButtons keys;
        keys.add = ui->tbNew;
        keys.edit = ui->tbEdit;
        keys.exit = ui->tbExit;
        keys.prior = ui->tbPrior;
        keys.next = ui->tbNext;
        keys.first = ui->tbFirst;
        keys.last = ui->tbLast;
        keys.remove = ui->tbDel;
        switch (listKey(watched, static_cast<QKeyEvent *>(e), keys)) {
        case ListKey::Taken:
            return true;
        case ListKey::FocusNext:
            focusNextChild();
            return true;
        case ListKey::NotTaken:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}
