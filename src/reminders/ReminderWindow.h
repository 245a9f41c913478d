#pragma once

#include <QDialog>
#include <functional>

class DataGrid;
class Session;
class SqlRowModel;

namespace Ui {
class ReminderWindow;
}

// The reminder window (TfrmAwokeGl): the reminders due from today to a number
// of days ahead with their residents. Modal from the main window's menu, or
// the non-modal start-up pop-up.
class ReminderWindow : public QDialog
{
    Q_OBJECT
public:
    // Moves the main window's resident list to the resident with this key.
    using Locator = std::function<void(qint64 residentId)>;
    // Changing a reminder from here: the main window reloads what shows it.
    using Changed = std::function<void()>;

    ReminderWindow(const Session &session, Locator locate, QWidget *parent = nullptr, Changed changed = {});
    ~ReminderWindow() override;

    // The menu's 户口提醒: shown modally, freed afterwards.
    static void open(const Session &session, Locator locate, QWidget *mainWindow, Changed changed = {});
    // Start-up: with awokeflag set, shows the window without waiting, above
    // the others, and closes it again at once when nothing is due. Returns it
    // while it stays open.
    static ReminderWindow *showStartupPopup(
        const Session &session, Locator locate, QWidget *mainWindow, Changed changed = {});

    // 刷新: the statement again with the spin box's days.
    bool refresh();
    DataGrid *grid() const;
    SqlRowModel *rows() const { return m_rows; }
    bool isPopup() const { return m_popup; }

    // 定位到此户口 and a double-click.
    void locateResident();
    // 修改提醒 of the grid menu.
    void editReminder();

    void done(int result) override;

private:
    void saveSettings();

    Ui::ReminderWindow *ui;
    SqlRowModel *m_rows;
    const Session &m_session;
    Locator m_locate;
    Changed m_changed;
    bool m_popup = false;
    bool m_saved = false;
};
