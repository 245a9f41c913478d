/*
 * Runs the work on a QThread while the GUI thread spins a local event loop. A 50 ms timer copies
 * the atomic percent into a progress dialog. The dialog starts with range 0..0 as a busy bar and
 * switches to 0..100 once the work reports a percent. The result is captured by reference, written
 * by the worker and read only after wait().
 */
#include "widgets/BackgroundTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

bool runInBackground(const QString &label, const std::function<bool(std::atomic<int> &percent)> &work)
{
    std::atomic<int> percent { -1 };
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Without a QApplication, or off its thread, no dialog can be shown, so the work runs in the
    // caller.
    if (!app || QThread::currentThread() != app->thread())
        return work(percent);

    bool result = false;
    QThread *thread = QThread::create([&] { result = work(percent); });
    QProgressDialog dialog(label, QString(), 0, 0, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("progressDialog"));
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setCancelButton(nullptr);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setMinimumDuration(0);
    dialog.setMinimumWidth(320);

    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    QElapsedTimer since;
    since.start();
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        const int p = percent.load();
        if (p >= 0 && dialog.maximum() == 0)
            dialog.setRange(0, 100);
        if (p >= 0)
            dialog.setValue(p);
        // short work finishes before a dialog could flash up
        if (!dialog.isVisible() && since.elapsed() >= 300)
            dialog.show();
    });
    tick.start(50);
    thread->start();
    // Paint and run timers, but take no clicks or keys: nothing else may start
    // on the database while the work runs.
    if (!thread->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Waiting ensures the thread has stopped before it is deleted and before result is read.
    thread->wait();
    delete thread;
    return result;
}
