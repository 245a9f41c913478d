#pragma once

#include <QDialog>

class SqlRowModel;

namespace Ui {
class FamilyList;
}

// The family list (window TfrmJiaTingGL): searches, adds, changes, deletes,
// prints and exports the families.
class FamilyList : public QDialog
{
    Q_OBJECT
public:
    explicit FamilyList(QWidget *parent = nullptr);
    ~FamilyList() override;

    // Creates the list, places it and shows it modally.
    static void open(QWidget *parent);

    // Runs the search of the filter controls; false when it failed.
    bool search();
    SqlRowModel *rows() const { return m_rows; }

private:
    void openEditor(int mode);
    void deleteFamily();
    void move(int where);
    void updateNavigation();

    Ui::FamilyList *ui;
    SqlRowModel *m_rows;
};
