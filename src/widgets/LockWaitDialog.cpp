/*
 * Implements the data layer's lock-wait callback. Each call records the time and sleeps briefly.
 * On the GUI thread it also keeps windows painting and, after the first half second, shows one
 * cancellable modal dialog. The start of the wait, the latest call and the dialog are file-level
 * state shared by every wait. A timer owned by the dialog closes it once calls stop coming, and
 * finished() closes it directly.
 */
#include "widgets/LockWaitDialog.h"

#include "data/DataHooks.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

LockWaitDialog::LockWaitDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LockWaitDialog"));
    setWindowTitle(QStringLiteral("请稍候"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("另一台工作站正在写入户口数据库，正在等待它完成……\n"
                                            "等待结束后会自动继续；点“取消”放弃这次操作。"),
        this);
    label->setObjectName(QStringLiteral("lblWait"));
    layout->addWidget(label);
    auto *bar = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &LockWaitDialog::reject);
    layout->addWidget(buttons);
}

void LockWaitDialog::reject()
{
    m_cancelled = true;
    // Only hides the dialog, so the next wait() can still read the flag, end the wait and delete
    // the dialog.
    hide();
}

namespace LockWait {

namespace {

constexpr int kShowAfterMs = 500;
constexpr int kGiveUpMs = 180000;
QElapsedTimer g_since;
QElapsedTimer g_lastCall;
QPointer<LockWaitDialog> g_dialog;

bool onGuiThread()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void closeDialog()
{
    if (g_dialog) {
        g_dialog->hide();
        g_dialog->deleteLater();
        g_dialog = nullptr;
    }
}

} // namespace

bool wait(int count)
{
    if (count == 0) {
        g_since.start();
        // A dialog cancelled during an earlier wait is closed here, so that the new wait does not
        // end at once.
        if (g_dialog && g_dialog->cancelled())
            closeDialog();
    }
    g_lastCall.start();
    if (!onGuiThread()) {
        QThread::msleep(20);
        // Off the GUI thread no dialog is touched; the wait ends once kQuietLockWaitMs has passed
        // since the first call.
        return g_since.elapsed() < DataHooks::kQuietLockWaitMs;
    }
    if ((g_dialog && g_dialog->cancelled()) || g_since.elapsed() > kGiveUpMs) {
        closeDialog();
        return false;
    }
    if (!g_dialog && g_since.elapsed() >= kShowAfterMs) {
        g_dialog = new LockWaitDialog(QApplication::activeWindow());
        // the statement that waited may never call back once it has the lock
        auto *watch = new QTimer(g_dialog);
        QObject::connect(watch, &QTimer::timeout, g_dialog, [] {
            // More than 300 ms without a wait() call is taken to mean that the wait is over.
            if (g_lastCall.elapsed() > 300)
                closeDialog();
        });
        watch->start(100);
        g_dialog->show();
    }
    // Until the dialog is up nothing but painting gets through; then the modal
    // dialog keeps clicks away from every other window.
    QApplication::processEvents(g_dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
    QThread::msleep(10);
    return true;
}

void finished()
{
    closeDialog();
}

} // namespace LockWait
