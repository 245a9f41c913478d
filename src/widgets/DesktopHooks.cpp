/*
 * Hands the data layer its desktop callbacks in one call: the lock-wait dialog's wait and finish,
 * background work under a label, and questions where only OK counts as yes.
 */
#include "widgets/DesktopHooks.h"

#include "data/DataHooks.h"
#include "widgets/BackgroundTask.h"
#include "widgets/LockWaitDialog.h"
#include "widgets/Messages.h"

namespace DesktopHooks {

void install()
{
    DataHooks::install({
        &LockWait::wait,
        &LockWait::finished,
        [](const QString &label, const DataHooks::Work &work) { return runInBackground(label, work); },
        [](const QString &question) { return ShowMess(question, MessQuestion) == MessOk; },
    });
}

} // namespace DesktopHooks
