#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;

// Shown while another workstation holds the database's write lock: the window
// keeps painting, and the clerk may give up waiting with 取消.
class LockWaitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LockWaitDialog(QWidget *parent = nullptr);
    bool cancelled() const { return m_cancelled; }
    void reject() override;

private:
    bool m_cancelled = false;
};

namespace LockWait {

// Called while the register is locked (count 0 on the first call of a wait);
// returns whether to wait on. After half a second a LockWaitDialog appears; the
// wait ends when the lock is free, on 取消, or after three minutes. Off the GUI
// thread it waits quietly for ten seconds.
bool wait(int count);
// Closes the dialog once the statement that waited is through.
void finished();

} // namespace LockWait
