/*
 * Edits a grid's multi-column sort in a two-column table of title and direction. run lists the
 * grid's current sort keys first, in priority order, then every other column with an empty value.
 * In the dialog, double-clicking a row cycles its direction and Up/Down move it to change
 * priority. sortText then turns the rows into an order-by fragment of field names. Both the shown
 * direction text and the parsing rely on kAsc and kDesc.
 */
#include "grid/SortOrderDialog.h"

#include "grid/DataGrid.h"
#include "ui_SortOrderDialog.h"
#include "widgets/EnterMovesFocus.h"

namespace {
// These are both the text shown in the table and the only values sortText accepts.
const QString kAsc = QStringLiteral("升序");
const QString kDesc = QStringLiteral("降序");
} // namespace

SortOrderDialog::SortOrderDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SortOrderDialog)
{
    ui->setupUi(this);
    // Enter in the list moves on to the buttons instead of closing the dialog
    EnterMovesFocus::install(ui->vleSort, EnterMovesFocus::AnyModifier);
    ui->btnOK->setDefault(true);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnUp, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(ui->btnDown, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(ui->vleSort, &QTableWidget::cellDoubleClicked, this, [this] { cycleCurrent(); });
    ui->vleSort->installEventFilter(this);
}

SortOrderDialog::~SortOrderDialog()
{
    delete ui;
}

void SortOrderDialog::setTitles(const QStringList &titles, const QStringList &values)
{
    // Clearing the rows first drops the items from any earlier call.
    ui->vleSort->setRowCount(0);
    ui->vleSort->setRowCount(static_cast<int>(titles.size()));
    for (int i = 0; i < titles.size(); ++i) {
        ui->vleSort->setItem(i, 0, new QTableWidgetItem(titles.at(i)));
        // A missing value gives an empty string, so the default empty list leaves every row
        // unsorted.
        ui->vleSort->setItem(i, 1, new QTableWidgetItem(values.value(i)));
    }
    // Selecting the first row gives the Up, Down and cycle actions a row to act on from the start.
    if (!titles.isEmpty())
        ui->vleSort->setCurrentCell(0, 0);
}

void SortOrderDialog::cycleCurrent()
{
    // With no current row, currentRow is -1, item returns null, and nothing changes.
    QTableWidgetItem *value = ui->vleSort->item(ui->vleSort->currentRow(), 1);
    if (!value)
        return;
    const QString t = value->text();
    // The value cycles empty → kAsc → kDesc → empty; any other text also becomes empty.
    value->setText(t.isEmpty() ? kAsc : t == kAsc ? kDesc : QString());
}

void SortOrderDialog::moveCurrent(int step)
{
    QTableWidget *t = ui->vleSort;
    const int row = t->currentRow();
    const int other = row + step;
    // This stops at the ends: the first row cannot go up, and the last row cannot go down.
    if (row < 0 || other < 0 || other >= t->rowCount())
        return;
    for (int c = 0; c < 2; ++c) {
        // takeItem detaches each item so it can be put into the other row without being deleted.
        // Swapping both cells keeps each title with its direction.
        QTableWidgetItem *a = t->takeItem(row, c);
        QTableWidgetItem *b = t->takeItem(other, c);
        t->setItem(row, c, b);
        t->setItem(other, c, a);
    }
    // The selection follows the moved row, so repeated presses keep moving the same row.
    t->setCurrentCell(other, t->currentColumn() < 0 ? 0 : t->currentColumn());
}

QString SortOrderDialog::sortText(const QList<GridColumn> &columns) const
{
    QString out;
    for (int r = 0; r < ui->vleSort->rowCount(); ++r) {
        // Every cell was filled by setTitles.
        const QString title = ui->vleSort->item(r, 0)->text();
        const QString value = ui->vleSort->item(r, 1)->text();
        // Rows left empty are skipped. For example, rows Name kDesc, Code empty, Date kAsc give
        // "f_name DESC,f_date ASC,". The trailing comma is kept, and no sorted row gives an empty
        // string.
        if (value != kAsc && value != kDesc)
            continue;
        for (const GridColumn &c : columns) {
            // Only the first column with a matching caption is used, so duplicate captions all map
            // to it.
            if (c.caption == title) {
                out += c.fieldName.toLower() + (value == kAsc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"))
                    + QLatin1Char(',');
                break;
            }
        }
    }
    return out;
}

std::optional<QString> SortOrderDialog::run(DataGrid *grid)
{
    const QList<GridColumn> columns = grid->columnsInOrder();
    // the current sort first, in its order of priority, then the other columns
    QStringList titles, values;
    // taken lets each column be listed once. A second key naming the same field finds it taken and
    // is dropped, as is a key matching no column.
    QList<bool> taken(columns.size(), false);
    const QList<SqlRowModel::SortKey> keys
        = grid->rowModel() ? grid->rowModel()->sort() : QList<SqlRowModel::SortKey>();
    for (const SqlRowModel::SortKey &k : keys) {
        for (int i = 0; i < columns.size(); ++i) {
            if (!taken.at(i) && columns.at(i).fieldName.compare(k.field, Qt::CaseInsensitive) == 0) {
                taken[i] = true;
                titles << columns.at(i).caption;
                values << (k.descending ? kDesc : kAsc);
                break;
            }
        }
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (!taken.at(i)) {
            titles << columns.at(i).caption;
            values << QString();
        }
    }
    SortOrderDialog dlg(grid->window());
    dlg.setTitles(titles, values);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted dialog with nothing sorted returns an empty string, which differs from nullopt
    // for a cancel.
    return dlg.sortText(columns);
}
