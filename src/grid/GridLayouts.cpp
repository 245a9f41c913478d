/*
 * Stores and restores a DataGrid's column layout in the cfg_grid table, one row per column under a
 * layout key. LoadGridLayout reads the rows by F_Order into GridColumn values and applies them to
 * the grid. SaveGridLayout updates the stored rows in place from the grid's current column order.
 * ResetGridLayout deletes the key's rows and inserts them afresh inside one transaction.
 * ChooseDisplayFields lets the user tick which columns are shown.
 */
#include "grid/GridLayouts.h"

#include "grid/ColumnChooserDialog.h"
#include "grid/DataGrid.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "widgets/Messages.h"
#include "widgets/FaultMessage.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Maps stored codes 0, 1 and 2 to left, centre and right. A null value reads as 0 and so gives
// AlignLeft; only other numbers give the fallback.
Qt::Alignment alignmentOf(const QVariant &code, Qt::Alignment fallback)
{
    switch (code.toInt()) {
    case 0:
        return Qt::AlignLeft;
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return fallback;
    }
}

// The values are in the order of the update statement's first nine placeholders; the caller
// appends the two where parameters.
QVariantList rowValues(const GridColumn &c, int order)
{
    return { c.caption, c.width, c.readOnly ? 1 : 0, c.visible ? 1 : 0, order, GridLayouts::alignmentCode(c.alignment),
        c.displayFormat, c.footerValue, static_cast<int>(c.footerType) };
}

} // namespace

// Centre is tested before right, so an alignment with both bits stores 1. Left or no horizontal
// bit stores 0, which alignmentOf reads back as AlignLeft.
int GridLayouts::alignmentCode(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return 1;
    if (alignment & Qt::AlignRight)
        return 2;
    return 0;
}

bool GridLayouts::LoadGridLayout(DataGrid *grid, const QString &key)
{
    QSqlQuery q;
    // Rows with an empty field name are skipped. F_Order gives the grid's column order, as written
    // by the saves.
    if (!Database::exec(q,
            QStringLiteral("Select * from cfg_Grid Where (F_name = ? and F_fieldname <> '') order by F_Order"),
            QVariantList { key })) {
        ShowMess(QStringLiteral("操作失败，请检查数据连接... "), MessError);
        return false;
    }
    QList<GridColumn> columns;
    while (q.next()) {
        const QSqlRecord r = q.record();
        GridColumn c;
        c.fieldName = r.value(QStringLiteral("F_FieldName")).toString();
        c.caption = r.value(QStringLiteral("F_Caption")).toString();
        c.width = r.value(QStringLiteral("F_Width")).toInt();
        c.visible = r.value(QStringLiteral("F_Visible")).toInt() != 0;
        c.readOnly = r.value(QStringLiteral("F_ReadOnly")).toInt() != 0;
        c.displayFormat = r.value(QStringLiteral("F_DisplayFormat")).toString();
        c.footerValue = r.value(QStringLiteral("F_FooterValue")).toString();
        const int footer = r.value(QStringLiteral("F_FooterType")).toInt();
        c.footerType = footer == 1 ? GridColumn::Footer::Text
            : footer == 2          ? GridColumn::Footer::Sum
                                   : GridColumn::Footer::None;
        // The fallback is the alignment a fresh GridColumn already has.
        c.alignment = alignmentOf(r.value(QStringLiteral("F_AlignMent")), c.alignment);
        columns << c;
    }
    // When the key has no rows, the grid keeps its own columns and the load still counts as done.
    if (!columns.isEmpty())
        grid->setColumns(columns);
    return true;
}

bool GridLayouts::SaveGridLayout(DataGrid *grid, const QString &key)
{
    // one transaction: a layout of many columns is one write to the file, and a
    // failing column still lets the others be saved, as before
    Transaction t;
    bool all = true;
    const QList<GridColumn> columns = grid->columnsInOrder();
    for (int i = 0; i < columns.size(); ++i) {
        QVariantList params = rowValues(columns.at(i), i);
        params << key.toLower() << columns.at(i).fieldName;
        // reported() comes before `&& all` so that every column is still written after one fails;
        // with the operands swapped, the first failure would skip the rest.
        all = reported(
                  DataModule::ExecSql(QStringLiteral("update cfg_grid set F_caption = ?,F_width = ?,F_readonly = ?,"
                                                     "F_visible = ?,F_order = ?,F_alignMent = ?,F_displayFormat = ?,"
                                                     "F_footerValue = ?,F_footerType = ? "
                                                     "where (F_name = ? and F_fieldname = ?) "),
                      params))
            && all;
    }
    // The result is false if the commit fails or any single column failed.
    return t.commit().ok() && all;
}

bool GridLayouts::ResetGridLayout(DataGrid *grid, const QString &key)
{
    // all or nothing: a failure half-way would leave the key without its columns
    Transaction t;
    if (!t.ok()) {
        ShowMess(t.fault().message, MessError);
        return false;
    }
    // Returning before commit leaves the transaction uncommitted, so the deleted rows are not lost
    // alone.
    if (!reported(DataModule::ExecSql(QStringLiteral("Delete From cfg_grid Where F_Name = ? "), QVariantList { key })))
        return false;
    const QList<GridColumn> columns = grid->columnsInOrder();
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn &c = columns.at(i);
        // The parameters follow the insert's column list. i becomes F_Order, so a later load gives
        // the columns back in this order.
        const QVariantList params { key.toLower(), c.caption, c.fieldName, c.width, c.readOnly ? 1 : 0,
            c.visible ? 1 : 0, i, alignmentCode(c.alignment), c.displayFormat, c.footerValue,
            static_cast<int>(c.footerType) };
        if (!reported(DataModule::ExecSql(QStringLiteral("Insert into cfg_grid(F_name,F_caption,F_fieldname,F_width,"
                                                         "F_readOnly,F_Visible,F_Order,F_AlignMent,F_DisplayFormat,"
                                                         "F_FooterValue,F_FooterType) Values(?,?,?,?,?,?,?,?,?,?,?)"),
                params)))
            return false;
    }
    if (!reported(t.commit()))
        return false;
    // This is shown only once the commit has succeeded.
    ShowMess(QStringLiteral("更新网格列表成功！"), MessInfo);
    return true;
}

bool GridLayouts::ChooseDisplayFields(DataGrid *grid)
{
    // The logical indexes come in on-screen order. Dialog row i therefore stands for order.at(i)
    // when the ticks are applied back.
    const QList<int> order = grid->visualOrder();
    QStringList titles;
    QList<bool> visible;
    for (int logical : order) {
        titles << grid->column(logical).caption;
        visible << grid->column(logical).visible;
    }
    ColumnChooserDialog dlg(grid->window());
    dlg.setFields(titles, visible);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QList<bool> ticked = dlg.ticked();
    for (int i = 0; i < order.size(); ++i)
        grid->setColumnVisible(order.at(i), ticked.value(i));
    return true;
}
