#pragma once

#include <QUrl>
#include <functional>

// Hands a web address or a mail link to the desktop's browser or mail program.
namespace LinkOpener {

// False when no program took the link.
bool open(const QUrl &url);

// Tests replace how links are opened; returns the previous opener.
using Opener = std::function<bool(const QUrl &)>;
Opener setOpener(Opener opener);

} // namespace LinkOpener
