#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Hands things to the desktop's own programs: a file to the program for its
// kind (help, read-me, a sample workbook), a web address or a mail link to the
// browser or mail program.
namespace DesktopOpener {

// False when this desktop has no program for such a file, or it did not
// start. A desktop launcher that accepts any file and then fails quietly
// counts as none.
bool openFile(const QString &path);

// False when no program took the link.
bool openLink(const QUrl &url);

// Tests replace how links are opened; returns the previous opener.
using LinkOpener = std::function<bool(const QUrl &)>;
LinkOpener setLinkOpener(LinkOpener opener);

} // namespace DesktopOpener
