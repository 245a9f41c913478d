#pragma once

#include <QString>

class DataGrid;
class SqlRowModel;

// The family grid of the family list and the picker: the eighteen family
// columns (or the layout stored under key), income in amountFormat, and the
// context menu that chooses and saves the columns.
void setupFamilyGrid(DataGrid *grid, SqlRowModel *rows, const QString &layoutKey, const QString &amountFormat);
