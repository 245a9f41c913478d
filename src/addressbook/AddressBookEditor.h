#pragma once

#include "addressbook/AddressBookStore.h"
#include "residents/ResidentPicker.h"

#include <QDialog>

class DataGrid;
class QLineEdit;

namespace Ui {
class AddressBookEditor;
}

// The address-book editor (window TfrmTongXuLuEdit): puts a resident into the
// address book or changes his contact data.
class AddressBookEditor : public QDialog
{
    Q_OBJECT
public:
    // list: the address book's grid, read in edit mode and walked by the navigator.
    // addResident: for the resident picker's "新增户口".
    explicit AddressBookEditor(DataGrid *list, ResidentPicker::AddResident addResident = {}, QWidget *parent = nullptr);
    ~AddressBookEditor() override;

    int ShowEditor(bool edit);
    // What ShowEditor does before showing; false when the current row cannot be read.
    bool prepare(bool edit);
    void SetEditMode(bool edit);
    bool LoadRecord();
    void ClearRecord();
    // "确定"; true when the contact data was stored.
    bool save();
    // "选择居民(&S)": the resident picker over residents not yet in the address book.
    void pickResident();
    // "打开" and "发件".
    void openHomePage();
    void sendMail();

    bool isEditMode() const { return m_edit; }
    qint64 residentId() const { return m_entry.id; }

signals:
    void saved(qint64 id);

private:
    void showEntry(const AddressEntry &entry);
    AddressEntry formEntry() const;
    QWidget *contactControl(const QString &column) const;
    QString contactText(const QString &column) const;
    void setContactText(const QString &column, const QString &text);
    // Keeps what the user changed and takes the rest as it is stored now.
    void reloadKeepingChanges(const RowSnapshot &current);
    void navigate(int where);
    void updateNavigator();

    Ui::AddressBookEditor *ui;
    DataGrid *m_list;
    ResidentPicker::AddResident m_addResident;
    bool m_edit = false;
    AddressEntry m_entry; // the resident as loaded or picked
};
