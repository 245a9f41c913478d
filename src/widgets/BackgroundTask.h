#pragma once

#include <QString>
#include <atomic>
#include <functional>

// Runs long file work (backup, compaction) on a thread of its own. Called on the
// GUI thread it shows a progress dialog with label and keeps the windows painted
// until the work ends; elsewhere it simply runs the work. The work may set
// percent (0..100) to show how far it is; -1 means "unknown".
bool runInBackground(const QString &label, const std::function<bool(std::atomic<int> &percent)> &work);
