#pragma once

#include <QString>

// Hands a file to the program the desktop uses for its kind (help, read-me).
namespace DesktopOpener {

// False when this desktop has no program for such a file, or it did not
// start. A desktop launcher that accepts any file and then fails quietly
// counts as none.
bool openFile(const QString &path);

} // namespace DesktopOpener
