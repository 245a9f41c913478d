/*
 * Holds one process-wide set of hooks, built from defaults on first use, behind the four calls the
 * data layer makes. install overwrites only the members it is given, and reset restores all four
 * defaults: they wait quietly, do nothing, run the work inline and answer no.
 */
#include "data/DataHooks.h"

#include <QElapsedTimer>
#include <QThread>

namespace DataHooks {

namespace {

Hooks defaults()
{
    return {
        &waitQuietly,
        [] {},
        [](const QString &, const Work &work) {
            std::atomic<int> percent { -1 };
            return work(percent);
        },
        // nothing is overwritten that the clerk has not seen
        [](const QString &) { return false; },
    };
}

Hooks &current()
{
    static Hooks hooks = defaults();
    return hooks;
}

} // namespace

void install(const Hooks &hooks)
{
    Hooks &h = current();
    if (hooks.lockWait)
        h.lockWait = hooks.lockWait;
    if (hooks.lockWaitOver)
        h.lockWaitOver = hooks.lockWaitOver;
    if (hooks.background)
        h.background = hooks.background;
    if (hooks.ask)
        h.ask = hooks.ask;
}

void reset()
{
    current() = defaults();
}

bool waitQuietly(int count)
{
    thread_local QElapsedTimer since;
    // The timer is per thread and restarts at count 0, so each wait's limit counts from that
    // wait's own first call.
    if (count == 0 || !since.isValid())
        since.start();
    QThread::msleep(20);
    return since.elapsed() < kQuietLockWaitMs;
}

bool waitForLock(int count)
{
    return current().lockWait(count);
}

void lockWaitOver()
{
    current().lockWaitOver();
}

bool runLong(const QString &label, const Work &work)
{
    return current().background(label, work);
}

bool ask(const QString &question)
{
    return current().ask(question);
}

} // namespace DataHooks
