#pragma once

// Gives the data layer the desktop's way to wait for a lock (LockWaitDialog), to
// show progress of long work and to ask the clerk (ShowMess, so tests answer it).
namespace DesktopHooks {

void install();

} // namespace DesktopHooks
