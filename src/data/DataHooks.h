#pragma once

#include <QString>
#include <atomic>
#include <functional>

// Where the data layer must wait, show progress or ask the clerk, it calls these
// hooks; the desktop installs its dialogs at start-up. Without them a lock is
// waited for quietly, long work runs inline and a question gets the safe answer.
namespace DataHooks {

// Another workstation holds the register's lock. Called again and again while it
// does (count is 0 on the first call of a wait); false gives up waiting.
using LockWait = std::function<bool(int count)>;
// The statement that may have waited is through.
using LockWaitOver = std::function<void()>;
// Long work may set percent (0..100, -1 unknown) to tell how far it is.
using Work = std::function<bool(std::atomic<int> &percent)>;
using Background = std::function<bool(const QString &label, const Work &work)>;
// A question to the clerk; true when the clerk agrees.
using Ask = std::function<bool(const QString &question)>;

struct Hooks
{
    LockWait lockWait;
    LockWaitOver lockWaitOver;
    Background background;
    Ask ask;
};

// Empty members leave the default in place.
void install(const Hooks &hooks);
void reset();

// Off the GUI thread nobody can give up waiting: ten seconds, then the lock is the answer.
constexpr int kQuietLockWaitMs = 10000;
bool waitQuietly(int count);

bool waitForLock(int count);
void lockWaitOver();
bool runLong(const QString &label, const Work &work);
bool ask(const QString &question);

} // namespace DataHooks
