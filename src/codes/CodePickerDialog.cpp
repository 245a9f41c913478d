/*
 * A modal picker over the t_code rows of one F_type, shown in a one-column grid fed by
 * SqlRowModel. pick loads all non-empty names, moves to the combo's current text, runs the dialog
 * and returns the name in the grid's current row; typing in the name box or pressing Find
 * re-queries with a LIKE filter. addValue inserts through CodeStore and sets m_changed, which
 * makes pick refill the caller's combo whether the dialog ends in OK or Cancel. setCodeType must
 * come before pick, because every query binds m_key.
 */
#include "codes/CodePickerDialog.h"

#include "codes/CodeStore.h"
#include "codes/TitleNameDialog.h"
#include "ui_CodePickerDialog.h"

#include "grid/SqlRowModel.h"
#include "widgets/Messages.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/ItemLists.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {
const QString kColumns = QStringLiteral("select F_name, F_type, F_ID from t_code where ");

QString likePattern(const QString &text)
{
    // A typed % or _ is looked for as itself, not as a wildcard.
    QString escaped = text;
    // Backslashes are escaped first; otherwise the backslashes added for % and _ would be doubled
    // again. For example, 5%_a becomes %5\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
} // namespace

CodePickerDialog::CodePickerDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CodePickerDialog)
    , m_rows(new SqlRowModel(this))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);
    ui->codeGrid->setRowModel(m_rows);
    GridColumn name;
    name.fieldName = QStringLiteral("F_name");
    name.caption = QStringLiteral("名称");
    name.width = 300;
    ui->codeGrid->setColumns({ name });
    ui->codeGrid->horizontalHeader()->setStretchLastSection(true);
    // Lets eventFilter turn Enter on the grid into OK.
    ui->codeGrid->installEventFilter(this);

    connect(ui->edtname, &QLineEdit::textChanged, this, &CodePickerDialog::search);
    connect(ui->btnFind, &QPushButton::clicked, this, &CodePickerDialog::search);
    connect(ui->btnNew, &QPushButton::clicked, this, &CodePickerDialog::addValue);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->codeGrid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

CodePickerDialog::~CodePickerDialog()
{
    delete ui;
}

void CodePickerDialog::setCodeType(const QString &key, const QString &caption)
{
    m_key = key;
    if (!caption.isEmpty())
        setWindowTitle(caption);
}

QString CodePickerDialog::pick(QComboBox *combo)
{
    // Reset on each pick, so an add made during an earlier pick does not refill the combo again.
    m_changed = false;
    openAll();
    if (combo)
        moveToName(combo->currentText());

    QString result;
    if (exec() == QDialog::Accepted) {
        result = ui->codeGrid->currentValue(QStringLiteral("F_name")).toString();
        if (combo) {
            // The combo is refilled before the selection, so a name added in this pick is already
            // among its items.
            if (m_changed)
                ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { m_key });
            ItemLists::SelectItemText(result, combo);
        }
    } else if (combo && m_changed) {
        ItemLists::FillItems(CodeStore::itemsSql(), combo, QVariantList { m_key });
    }
    return result;
}

QString CodePickerDialog::pickCode(QWidget *parent, const QString &key, const QString &caption, QComboBox *combo)
{
    CodePickerDialog dlg(parent);
    dlg.setCodeType(key, caption);
    return dlg.pick(combo);
}

void CodePickerDialog::openAll()
{
    // This initial list leaves out empty names and sorts by name; the search list for an empty box
    // includes empty names and has no order.
    openList(kColumns + QStringLiteral("(F_name <> '') and F_type = ? order by F_name"), { m_key });
}

void CodePickerDialog::search()
{
    const QString text = ui->edtname->text().trimmed();
    // An empty or blank box lists every row of the type again.
    if (text.isEmpty())
        openList(kColumns + QStringLiteral("F_type = ?"), { m_key });
    else
        openList(kColumns + QStringLiteral("F_type = ? and F_name like ? escape '\\'"), { m_key, likePattern(text) });
}

bool CodePickerDialog::openList(const QString &sql, const QVariantList &params)
{
    // On a failed query the current row is left as it was.
    if (!m_rows->setQuery(sql, params))
        return false;
    ui->codeGrid->setCurrentRow(0);
    return true;
}

void CodePickerDialog::addValue()
{
    QString name;
    if (!TitleNameDialog::ask(this, &name, CodeStore::nameLimit()))
        return;
    // The trimmed name is stored; an id of 0 means the insert failed.
    const qint64 id = CodeStore::add(m_key, name.trimmed());
    if (id == 0) {
        ShowMess(QStringLiteral("操作失败，请检查数据连接... "), MessError);
        return;
    }
    m_changed = true;
    // Re-running the current query shows the new row only if it passes the filter in force.
    m_rows->refresh();
    if (moveToId(id))
        return;
    // The search in force hides the new value: show the whole list instead.
    {
        // The blocker stops textChanged from starting a search that would replace the list before
        // openAll loads it.
        const QSignalBlocker block(ui->edtname);
        ui->edtname->clear();
    }
    openAll();
    moveToId(id);
}

bool CodePickerDialog::moveToName(const QString &name)
{
    // A linear scan that stops at the first exact match.
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        if (m_rows->value(r, QStringLiteral("F_name")).toString() == name) {
            ui->codeGrid->setCurrentRow(r);
            return true;
        }
    }
    return false;
}

bool CodePickerDialog::moveToId(qint64 id)
{
    // find gives a negative row when the id is not in the loaded rows.
    const int row = m_rows->find(QStringLiteral("F_ID"), id);
    if (row < 0)
        return false;
    ui->codeGrid->setCurrentRow(row);
    return true;
}

bool CodePickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->codeGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Return and keypad Enter accept the current row instead of reaching the grid.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
