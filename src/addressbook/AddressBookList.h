#pragma once

#include "residents/ResidentPicker.h"

#include <QDialog>

class DataGrid;
class QLabel;
class SqlRowModel;

namespace Ui {
class AddressBookList;
}

// The residents' address book (window TfrmTongXuLuGL): its members with a filter,
// opening the editor, printing and export.
class AddressBookList : public QDialog
{
    Q_OBJECT
public:
    // addResident: for the resident picker of the editor.
    explicit AddressBookList(ResidentPicker::AddResident addResident = {}, QWidget *parent = nullptr);
    ~AddressBookList() override;

    // Creates the list, places and shows it modally, and frees it.
    static void Open(ResidentPicker::AddResident addResident, QWidget *parent);

    // Rebuilds the list from the filter; false when it could not be opened.
    bool refreshList();
    // Reopens the list on the resident with this F_ID (first row when he is not in it).
    void reopenAt(qint64 id);

    void addEntry();
    void editEntry();
    void deleteEntry();
    void printList();
    void designList();
    void exportList();
    void saveLayout();
    // 0 first, 1 prior, 2 next, 3 last.
    void move(int where);

    DataGrid *grid() const;
    SqlRowModel *rows() const { return m_rows; }
    QString countText() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fieldChosen();
    void updateButtons();

    Ui::AddressBookList *ui;
    ResidentPicker::AddResident m_addResident;
    SqlRowModel *m_rows;
    QList<QLabel *> m_panels;
    bool m_shown = false;
};
