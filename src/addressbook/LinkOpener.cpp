/*
 * Opens a link through a replaceable function kept in one function-local static, which defaults to
 * QDesktopServices::openUrl; setOpener swaps it and returns the old one.
 */
#include "addressbook/LinkOpener.h"

#include <QDesktopServices>

namespace {

LinkOpener::Opener &current()
{
    static LinkOpener::Opener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

bool LinkOpener::open(const QUrl &url)
{
    return current()(url);
}

LinkOpener::Opener LinkOpener::setOpener(Opener opener)
{
    Opener previous = current();
    current() = std::move(opener);
    return previous;
}
