/*
 * A dialog for editing t_code values, one code type per button tab, through CodeTableModel in a
 * grid. It works in two modes. In browsing, the tabs, add, edit, delete, print and refresh work,
 * and a delete is written at once. In editing, entered by add or edit, only save and cancel work,
 * and changes stay in the model until saveRows applies them. PostingDelegate tracks the open cell
 * editor, so save can commit a half-typed name first and cancel can throw it away. When a save
 * meets rows changed elsewhere, RowConflict lets the user either overwrite them or reload.
 */
#include "codes/CodeTableManager.h"

#include "codes/ButtonKeys.h"
#include "codes/CodeStore.h"
#include "codes/CodeTableModel.h"
#include "ui_CodeTableManager.h"

#include "data/RowSnapshot.h"
#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/Messages.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>

// Lets "保存" take in a name still being typed in the grid.
class PostingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Remembers the editor just created as the one post and drop act on.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_editor = editor;
        return editor;
    }
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Clears the pointer only when the tracked editor is destroyed, so a late destroy of an
        // older editor does not drop the current one.
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    void post()
    {
        if (!m_editor)
            return;
        QWidget *editor = m_editor;
        // Cleared before the signals are emitted, so destroyEditor, reached through closeEditor,
        // finds nothing left to clear.
        m_editor = nullptr;
        // commitData writes the editor's text into the model before the editor is closed.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    void drop()
    {
        if (!m_editor)
            return;
        QWidget *editor = m_editor;
        m_editor = nullptr;
        // Closes without commitData, so the typed text never reaches the model.
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

private:
    // QPointer goes null if the editor is deleted some other way; it is mutable because
    // createEditor and destroyEditor are const.
    mutable QPointer<QWidget> m_editor;
};

namespace {
constexpr int kTabsPerLine = 9;
}

CodeTableManager::CodeTableManager(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CodeTableManager)
    , m_model(new CodeTableModel(this))
    , m_tabs(new QButtonGroup(this))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::AnyModifier);
    m_delegate = new PostingDelegate(ui->codeGrid);
    ui->codeGrid->setItemDelegate(m_delegate);
    ui->codeGrid->setModel(m_model);
    // Row height is the font's line height plus 8 pixels.
    ui->codeGrid->verticalHeader()->setDefaultSectionSize(ui->codeGrid->fontMetrics().height() + 8);
    ui->codeGrid->installEventFilter(this);

    // Button-style tabs over several lines, so every type is in sight at once.
    auto *strip = new QGridLayout(ui->codeTableTabs);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(2);
    const QList<CodeType> &types = CodeStore::managedTypes();
    for (int i = 0; i < types.size(); ++i) {
        auto *b = new QToolButton(ui->codeTableTabs);
        b->setObjectName(types.at(i).tabName());
        b->setText(types.at(i).caption);
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::TabFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        strip->addWidget(b, i / kTabsPerLine, i % kTabsPerLine);
        // The button id is its index in managedTypes, which idClicked passes on to activateTab.
        m_tabs->addButton(b, i);
    }
    m_tabs->setExclusive(true);
    connect(m_tabs, &QButtonGroup::idClicked, this, &CodeTableManager::activateTab);

    // Through bindKey the keys do nothing while setEditing has their buttons disabled.
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_A), ui->tbNew);
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_E), ui->tbEdit);
    bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_S), ui->tbSave);
    bindKey(this, QKeySequence(Qt::Key_Delete), ui->tbDel);
    connect(ui->tbNew, &QToolButton::clicked, this, &CodeTableManager::addRow);
    connect(ui->tbEdit, &QToolButton::clicked, this, &CodeTableManager::editRows);
    connect(ui->tbDel, &QToolButton::clicked, this, &CodeTableManager::deleteRow);
    connect(ui->tbSave, &QToolButton::clicked, this, &CodeTableManager::saveRows);
    connect(ui->tbCancel, &QToolButton::clicked, this, &CodeTableManager::cancelRows);
    connect(ui->tbPrint, &QToolButton::clicked, this, &CodeTableManager::printList);
    connect(ui->tbRefresh, &QToolButton::clicked, this, &CodeTableManager::refreshList);
    connect(ui->tbExit, &QToolButton::clicked, this, &QDialog::close);
    // The row count in the status bar follows every insert, removal and reload.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CodeTableManager::updateStatus);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CodeTableManager::updateStatus);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CodeTableManager::updateStatus);

    // Starts in browsing, because activateTab refuses to run while editing.
    setEditing(false);
    activateTab(0);
}

CodeTableManager::~CodeTableManager()
{
    delete ui;
}

int CodeTableManager::execute()
{
    // Each run starts on the first tab and reloads it.
    activateTab(0);
    return exec();
}

QString CodeTableManager::currentKey() const
{
    // A negative m_tab means no tab is active, and the result is empty.
    return m_tab >= 0 ? CodeStore::managedTypes().at(m_tab).key : QString();
}

QString CodeTableManager::currentCaption() const
{
    return m_tab >= 0 ? CodeStore::managedTypes().at(m_tab).caption : QString();
}

void CodeTableManager::activateTab(int index)
{
    const QList<CodeType> &types = CodeStore::managedTypes();
    // Ignored while editing, so pending edits of one type can never be applied under another
    // type's key.
    if (m_editing || index < 0 || index >= types.size())
        return;
    m_tab = index;
    // Checking the button by code keeps the highlight right when the tab is switched without a
    // click.
    m_tabs->button(index)->setChecked(true);
    m_model->setCaption(types.at(index).caption);
    m_model->load(types.at(index).key);
    selectRow(0);
}

void CodeTableManager::setEditing(bool editing)
{
    m_editing = editing;
    m_model->setEditable(editing);
    for (QToolButton *b : { ui->tbNew, ui->tbEdit, ui->tbDel, ui->tbExit, ui->tbRefresh, ui->tbPrint })
        b->setEnabled(!editing);
    ui->codeTableTabs->setEnabled(!editing);
    ui->tbSave->setEnabled(editing);
    ui->tbCancel->setEnabled(editing);
}

void CodeTableManager::addRow()
{
    if (m_editing)
        return;
    setEditing(true);
    // The new row gets its editor at once, so typing starts on the name.
    const int row = m_model->appendRow();
    selectRow(row);
    ui->codeGrid->setFocus();
    ui->codeGrid->edit(m_model->index(row, 0));
}

void CodeTableManager::editRows()
{
    if (m_editing)
        return;
    // Edit mode needs at least one row to change.
    if (m_model->rowCount() == 0) {
        ShowMess(QStringLiteral("此表为空，没有记录需要修改！"), MessError);
        return;
    }
    setEditing(true);
    ui->codeGrid->setFocus();
}

bool CodeTableManager::saveRows()
{
    if (!m_editing)
        return false;
    // Posting first puts the text of an open editor into the model before apply reads it.
    postEdit();
    int bad = -1;
    // bad receives the row of a name that is too long.
    switch (m_model->apply(currentKey(), &bad)) {
    case CodeTableModel::ApplyResult::Applied:
        setEditing(false);
        return true;
    case CodeTableModel::ApplyResult::TooLong:
        ShowMess(CodeStore::tooLongMessage(), MessInfo);
        selectRow(bad);
        ui->codeGrid->setFocus();
        return false;
    case CodeTableModel::ApplyResult::Changed:
        if (RowConflict::ask(QStringLiteral("“%1”中的选项").arg(currentCaption().trimmed()), m_model->conflictDetails())
            == RowConflict::Choice::Overwrite) {
            // After takeCurrent the save runs again; a new conflict asks again.
            m_model->takeCurrent();
            return saveRows();
        }
        // Otherwise the rows are reloaded with the edits kept, and the dialog stays in editing.
        m_model->reloadKeepingEdits();
        return false;
    case CodeTableModel::ApplyResult::Failed:
        // The edits stay cached, so nothing typed is lost.
        ShowMess(m_model->failureMessage(), MessError);
        return false;
    }
    return false;
}

void CodeTableManager::cancelRows()
{
    if (!m_editing)
        return;
    // The row is taken before discard may shrink the model; when the model ends up empty, qMin
    // gives -1 and selectRow ignores it.
    const int row = currentRow();
    setEditing(false);
    // Closes the open editor without writing its text back before the model drops the edits.
    m_delegate->drop();
    m_model->discard();
    selectRow(qMin(row, m_model->rowCount() - 1));
}

void CodeTableManager::deleteRow()
{
    if (m_editing)
        return;
    if (m_model->rowCount() == 0) {
        ShowMess(QStringLiteral("此表是空表，不需要删除！"), MessInfo);
        return;
    }
    // With no current row the first row is used.
    const int row = qMax(0, currentRow());
    const QString question = QStringLiteral("真的要删除 \"") + currentCaption() + QLatin1Char('"') + m_model->name(row)
        + QStringLiteral("吗？");
    if (ShowMess(question, MessQuestion) != MessOk)
        return;
    // The row is deleted from the database at once, without going through editing.
    if (!m_model->removeNow(row)) {
        ShowMess(QStringLiteral("删除操作失败，请检查数据连接... "), MessError);
        return;
    }
    selectRow(qMin(row, m_model->rowCount() - 1));
}

void CodeTableManager::printList()
{
    if (m_editing)
        return;
    // The printed grid reads the stored rows, which browsing shows unchanged.
    SqlRowModel rows;
    // Read failures reach the user as a message, and nothing is printed.
    connect(&rows, &SqlRowModel::readFailed, this, [](const QString &message) { ShowMess(message, MessError); });
    if (!rows.setQuery(
            QStringLiteral("select F_name from t_code where F_type = ? order by F_ID"), QVariantList { currentKey() }))
        return;
    DataGrid grid;
    grid.setRowModel(&rows);
    GridColumn column;
    column.fieldName = QStringLiteral("F_name");
    column.caption = currentCaption();
    // The printed column is at least 80 wide.
    column.width = qMax(80, ui->codeGrid->columnWidth(0));
    grid.setColumns({ column });
    Reports::PrintGrid(&grid, currentCaption() + QStringLiteral("设置"), QString(), QStringLiteral("date"), 1);
}

void CodeTableManager::refreshList()
{
    if (m_editing)
        return;
    const int row = currentRow();
    m_model->load(currentKey());
    // For example, with no current row (-1) the first row is chosen; if the list shrank to 3 rows
    // while row 5 was current, row 2 is chosen.
    selectRow(qMin(qMax(row, 0), m_model->rowCount() - 1));
}

void CodeTableManager::postEdit()
{
    m_delegate->post();
}

void CodeTableManager::selectRow(int row)
{
    // An out-of-range row, including -1 from an empty model, is silently ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    ui->codeGrid->setCurrentIndex(m_model->index(row, 0));
}

int CodeTableManager::currentRow() const
{
    const QModelIndex i = ui->codeGrid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void CodeTableManager::updateStatus()
{
    ui->StatusBar1->showMessage(QStringLiteral("共 %1 条").arg(m_model->rowCount()));
}

void CodeTableManager::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        // Esc cancels the edits while editing and closes the dialog otherwise.
        if (ui->tbCancel->isEnabled())
            cancelRows();
        else
            close();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool CodeTableManager::eventFilter(QObject *watched, QEvent *event)
{
    // While editing, moving down past the last row or Insert appends a row, as
    // the grid of the original list did; an untouched new last row is reused.
    if (watched == ui->codeGrid && m_editing && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int last = m_model->rowCount() - 1;
        const bool atEnd = currentRow() == last;
        if ((key == Qt::Key_Down && atEnd) || key == Qt::Key_Insert) {
            // A new last row that is still empty is selected instead of appending a second blank
            // row.
            if (!(m_model->rowIsNew(last) && m_model->name(last).isEmpty()))
                selectRow(m_model->appendRow());
            else
                selectRow(last);
            // The key is consumed so the grid does not also move.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void showCodeManager(QWidget *parent)
{
    // A modal run on the stack; the dialog is destroyed when it returns.
    CodeTableManager form(parent);
    form.execute();
}
