#pragma once

#include "grid/GridColumn.h"

#include <QDialog>
#include <optional>

class DataGrid;

namespace Ui {
class SortOrderDialog;
}

// The multi-column sort dialog: each column title with empty, "升序" or "降序",
// in the order of priority.
// Window object name: TfrmRowArrangeGl.
class SortOrderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SortOrderDialog(QWidget *parent = nullptr);
    ~SortOrderDialog() override;

    // One row per title, with its value ("升序", "降序" or empty).
    void setTitles(const QStringList &titles, const QStringList &values = {});
    // "f_name DESC,f_code ASC," from the rows as they stand, matching each row's
    // title with the first column of that title.
    QString sortText(const QList<GridColumn> &columns) const;

    // Shows the dialog over the grid's columns, starting from the grid's current
    // sort; nothing when cancelled.
    static std::optional<QString> run(DataGrid *grid);

private:
    void cycleCurrent();
    void moveCurrent(int step);

    Ui::SortOrderDialog *ui;
};
