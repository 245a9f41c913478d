#pragma once

#include <QDialog>
#include <functional>

class Session;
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
    // residentsChanged: told when members' rows changed (copy or delete).
    explicit FamilyList(const Session &session, std::function<void()> residentsChanged = {}, QWidget *parent = nullptr);
    ~FamilyList() override;

    // Creates the list, places it and shows it modally.
    static void open(const Session &session, std::function<void()> residentsChanged, QWidget *parent);

    // Runs the search of the filter controls; false when it failed.
    bool search();
    SqlRowModel *rows() const { return m_rows; }

private:
    void openEditor(int mode);
    void deleteFamily();
    void move(int where);
    void updateNavigation();

    Ui::FamilyList *ui;
    const Session &m_session;
    std::function<void()> m_residentsChanged;
    SqlRowModel *m_rows;
};
