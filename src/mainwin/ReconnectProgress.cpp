/*
 * Builds the two callbacks the database calls while reconnecting. The attempt callback creates and
 * shows the dialog on attempt 1; on later attempts it updates the label with the count and reason,
 * waits about a second while keeping the interface painting, and returns false to stop. The done
 * callback hides the dialog and schedules its deletion. Both share the dialog through a shared_ptr
 * to a QPointer, so each sees the dialog the other made, and a dialog already deleted reads as
 * null.
 */
#include "mainwin/ReconnectProgress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <memory>

namespace ReconnectProgress {

Database::ReconnectNotice notice(QWidget *window)
{
    auto dialog = std::make_shared<QPointer<QProgressDialog>>();
    // The window is held as a QPointer, so a window already destroyed becomes a null parent rather
    // than a dangling one.
    auto attempt = [window = QPointer<QWidget>(window), dialog](int n, const QString &why) {
        const QString server = Database::server().displayName();
        if (n == 1) {
            auto *d = new QProgressDialog(window);
            d->setObjectName(QStringLiteral("reconnectProgress"));
            d->setWindowTitle(QStringLiteral("请稍候"));
            d->setWindowModality(Qt::ApplicationModal);
            d->setCancelButtonText(QStringLiteral("取消"));
            // A range of 0 to 0 makes a busy bar, and a minimum duration of 0 shows it at once.
            d->setRange(0, 0);
            d->setMinimumDuration(0);
            d->setLabelText(QStringLiteral("与数据库服务器 %1 的连接已断开，正在重新连接……").arg(server));
            d->show();
            *dialog = d;
            QCoreApplication::processEvents();
            return true;
        }
        const QPointer<QProgressDialog> d = *dialog;
        // Stops when the dialog is gone or cancelled, or when n exceeds kAttempts; with kAttempts
        // 10, attempt 11 returns false.
        if (!d || d->wasCanceled() || n > kAttempts)
            return false;
        d->setLabelText(QStringLiteral("与数据库服务器 %1 的连接已断开，正在重新连接（第 %2 次，共 %3 次）……\n%4")
                            .arg(server)
                            .arg(n)
                            .arg(kAttempts)
                            .arg(why));
        // a restarting server takes a few seconds; the window keeps painting meanwhile
        const QDeadlineTimer pause(1000);
        // Waits in 50 ms event slices with 20 ms sleeps until 1000 ms pass, ending early on
        // cancel.
        while (!pause.hasExpired() && d && !d->wasCanceled()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        return d && !d->wasCanceled();
    };
    auto done = [dialog](bool) {
        if (QProgressDialog *d = *dialog) {
            d->hide();
            d->deleteLater();
        }
        *dialog = nullptr;
    };
    return { attempt, done };
}

} // namespace ReconnectProgress
