#pragma once

// The once-a-day copy of the register that the main window's first show may
// make: into the backup folder of SysInfo, asking before it creates the folder,
// and only when today's copy is not there yet.
namespace AutoBackup {

void run();

} // namespace AutoBackup
