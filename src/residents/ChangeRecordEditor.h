#pragma once

#include "residents/ChangeRecordStore.h"
#include "residents/PersonSummary.h"

#include <QDialog>

class DataGrid;
class Session;

namespace Ui {
class ChangeRecordEditor;
}

// Adds and changes the household change records of the resident list's current person.
// Window object name: TfrmHKbiangeEdit.
class ChangeRecordEditor : public QDialog
{
    Q_OBJECT
public:
    // Opens the code pick dialog for a code type into a drop-down; given by the
    // creator so this form does not depend on the code tables room. Without
    // one the "…" buttons are hidden.
    using CodePicker
        = std::function<void(const QString &type, const QString &caption, class QComboBox *combo, QWidget *parent)>;

    // changeList: the main window's change-record grid (navigator, current row,
    // reopened after saving); person: the resident list's current row.
    ChangeRecordEditor(DataGrid *changeList, PersonValue person, const Session &session, CodePicker codePicker = {},
        QWidget *parent = nullptr);
    ~ChangeRecordEditor() override;

    // 0 add, 1 edit the change list's current row; shows the form modally.
    int ShowEditor(int mode);
    void SetEditMode(bool edit);
    void LoadRecord();
    void ClearRecord();
    bool save(); // "确定"

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void navigate(int where);
    bool loadChange(qint64 id);
    ChangeRecord formRecord() const;
    void reloadKeepingChanges();

    Ui::ChangeRecordEditor *ui;
    DataGrid *m_list;
    PersonValue m_person;
    const Session &m_session;
    CodePicker m_codePicker;
    bool m_edit = false;
    QString m_editDate;
    ChangeRecord m_loaded; // the record as loaded, with what the form showed of it
};
