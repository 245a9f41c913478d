/*
 * Sets up a family grid. It binds the row model and declares the eighteen family columns with
 * their captions, then lets a layout stored under layoutKey override them. Income gets
 * amountFormat only after that load. A context menu over the grid chooses the displayed fields or,
 * after a confirmation, saves the layout under the same key.
 */
#include "families/FamilyGrid.h"

#include "grid/DataGrid.h"
#include "grid/GridLayouts.h"
#include "grid/SqlRowModel.h"
#include "widgets/Messages.h"

#include <QMenu>

void setupFamilyGrid(DataGrid *grid, SqlRowModel *rows, const QString &layoutKey, const QString &amountFormat)
{
    static const char *const kColumns[][2]
        = { { "F_code", "编号" }, { "F_HKcode", "户口簿号" }, { "F_HZname", "户主姓名" }, { "F_LDcode", "楼(幢)号" },
              { "F_HScode", "户(室)号" }, { "F_JTaddress", "家庭住址" }, { "F_JTphone", "家庭" },
              { "F_HJstatus", "户籍状态" }, { "F_Znum", "总人数" }, { "F_Nnum", "男人数" }, { "F_Fnum", "女人数" },
              { "F_SRprice", "月均收入" }, { "F_JJstatus", "经济状况" }, { "F_ZStype", "住所类型" },
              { "F_JSflag", "军属否" }, { "F_DBflag", "低保户" }, { "F_YFflag", "优抚对象" }, { "F_memo1", "备注" } };
    grid->setRowModel(rows);
    QList<GridColumn> columns;
    for (const auto &c : kColumns) {
        GridColumn col;
        col.fieldName = QLatin1String(c[0]);
        col.caption = QString::fromUtf8(c[1]);
        columns << col;
    }
    grid->setColumns(columns);
    GridLayouts::LoadGridLayout(grid, layoutKey);
    // Income is looked up by field after the layout load, because the layout may move it; a
    // negative result means no such column, and no format is applied.
    const int income = grid->columnOfField(QStringLiteral("F_SRprice"));
    if (income >= 0) {
        GridColumn c = grid->column(income);
        c.displayFormat = amountFormat;
        grid->setColumn(income, c);
    }

    // The menu is a child of the grid, so it lives exactly as long as the grid.
    auto *menu = new QMenu(grid);
    menu->addAction(QStringLiteral("显示字段列表"), grid, [grid] { GridLayouts::ChooseDisplayFields(grid); });
    menu->addAction(QStringLiteral("保存当前设置"), grid, [grid, layoutKey] {
        if (ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessQuestion) == MessOk)
            GridLayouts::SaveGridLayout(grid, layoutKey);
    });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is in viewport coordinates, so it is mapped from the viewport to place
    // the popup under the cursor.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
        [grid, menu](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}
