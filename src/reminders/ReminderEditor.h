#pragma once

#include "reminders/ReminderStore.h"
#include "residents/PersonSummary.h"

#include <QDialog>

class DataGrid;
class Session;

namespace Ui {
class ReminderEditor;
}

// The reminder editor (window TfrmAwokeEdit): adds reminders for the resident
// list's current person and changes the reminder list's current row.
class ReminderEditor : public QDialog
{
    Q_OBJECT
public:
    // list: the reminders the editor walks and reopens after saving (the main
    // window's reminder page, or the reminder window); keyField names the
    // reminder's key in it. person: the resident the reminders belong to.
    ReminderEditor(DataGrid *list, PersonValue person, const Session &session, QWidget *parent = nullptr,
        const QString &keyField = QStringLiteral("F_ID"));
    ~ReminderEditor() override;

    // false adds, true edits the list's current row; shows the form modally.
    int ShowEditor(bool edit);
    void SetEditMode(bool edit);
    void LoadRecord();
    void ClearRecord();
    bool save(); // "确定"

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void navigate(int where);
    bool loadReminder(qint64 id);
    Reminder formRecord() const;
    void reloadKeepingChanges();
    void refill(class QComboBox *combo, const QString &type);

    Ui::ReminderEditor *ui;
    DataGrid *m_list;
    PersonValue m_person;
    const Session &m_session;
    QString m_keyField;
    bool m_edit = false;
    Reminder m_loaded; // as loaded, with what the form showed of it
};
