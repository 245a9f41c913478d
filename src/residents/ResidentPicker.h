#pragma once

#include "residents/ResidentPickStore.h"

#include <QDialog>
#include <functional>

class ResidentCursor;
class SqlRowModel;
class DataGrid;

namespace Ui {
class ResidentPicker;
}

// The resident picker (window TDLGhukouXZ): the relief editors and the address-book
// editor choose the person a record belongs to with it.
class ResidentPicker : public QDialog
{
    Q_OBJECT
public:
    // Adds one person through the resident editor and puts the cursor on him;
    // given by the main window, which holds the session. "新增户口" is hidden
    // without one.
    using AddResident = std::function<void(ResidentCursor *cursor, QWidget *parent)>;

    explicit ResidentPicker(AddResident addResident = {}, QWidget *parent = nullptr);
    ~ResidentPicker() override;

    // A relief category (0..5) or ResidentPickStore::AddressBook; set before PickResident.
    void setCategory(int category) { m_category = category; }
    int category() const { return m_category; }
    // Narrows the list to these residents (several sharing name, building and room).
    void setOnlyResidents(const QList<qint64> &ids) { m_only = ids; }

    // Shows the picker on the person id; the chosen person's F_ID, or id itself
    // when the user cancels or the list is empty.
    qint64 PickResident(qint64 id);

    // Runs the search over the filter boxes and the chosen household type.
    bool search();
    ResidentPickStore::PickerFilter filter() const;
    DataGrid *grid() const;
    SqlRowModel *rows() const { return m_rows; }
    // F_ID of the current row, 0 when there is none.
    qint64 currentId() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void addResident();

    Ui::ResidentPicker *ui;
    SqlRowModel *m_rows;
    AddResident m_addResident;
    int m_category = 0;
    QList<qint64> m_only;
    bool m_treeFilled = false;
};
