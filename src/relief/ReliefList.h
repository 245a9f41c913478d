#pragma once

#include "residents/ResidentPicker.h"

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class SqlRowModel;

namespace Ui {
class ReliefList;
}

// The relief register (window TfrmJZduxiangGL): one tab per relief category with its
// filter, its members, and the toolbar acting on the active tab.
class ReliefList : public QDialog
{
    Q_OBJECT
public:
    // addResident: for the resident picker of the editors.
    explicit ReliefList(ResidentPicker::AddResident addResident = {}, QWidget *parent = nullptr);
    ~ReliefList() override;

    // Creates the register, places and shows it modally, and frees it.
    static void Open(ResidentPicker::AddResident addResident, QWidget *parent);

    int activeCategory() const;
    void setActiveCategory(int category);

    // Runs the tab's query from its filter; false when it could not be opened.
    bool BuildCategoryQuery(int category);
    // Reopens the tab's query with the statement it holds, on the resident with
    // this F_ID (first row when he is not in it).
    void reopenAt(int category, qint64 id);

    void addEntry();
    void editEntry();
    void deleteEntry();
    void printList();
    void designList();
    void exportList();
    void saveLayout();
    // 0 first, 1 prior, 2 next, 3 last, on the active tab.
    void move(int where);

    DataGrid *grid(int category) const;
    SqlRowModel *rows(int category) const;
    QComboBox *fieldBox(int category) const;
    QLineEdit *valueBox(int category) const;
    QComboBox *valueList(int category) const;
    QCheckBox *cancelledBox(int category) const;
    QString countText() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct Tab
    {
        DataGrid *grid = nullptr;
        SqlRowModel *rows = nullptr;
        QComboBox *field = nullptr;
        QLineEdit *value = nullptr;
        QComboBox *list = nullptr;
        QCheckBox *cancelled = nullptr;
        bool atBegin = false;
        bool atEnd = false;
    };
    void fieldChosen(int category);
    void setRow(int category, int row);
    void showCount(int category);
    void setNavigator(bool first, bool prior, bool next, bool last);

    Ui::ReliefList *ui;
    QList<Tab> m_tabs;
    ResidentPicker::AddResident m_addResident;
    QList<QLabel *> m_panels;
    bool m_shown = false;
    bool m_moving = false;
};
