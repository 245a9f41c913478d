/*
 * Hands files and links to the desktop. On Unix other than macOS, openFile finds xdg-open and asks
 * hasViewer whether anything will handle the file before starting xdg-open detached. Elsewhere it
 * uses QDesktopServices. Links go through one replaceable function held in a function-local
 * static, so setLinkOpener changes it for every later openLink call.
 */
#include "support/DesktopOpener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

// xdg-open starts whatever it finds and reports success before the file is
// shown, so ask first whether it will find anything.
bool hasViewer(const QString &path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime,
            { QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(path).name() });
        // The answer counts only if xdg-mime finishes within five seconds and prints a non-empty
        // default program; otherwise the check falls through to the browser test.
        if (query.waitForFinished(5000) && !query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    // without a program for the type, xdg-open falls back to a web browser
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With neither an X nor a Wayland display set, a browser fallback could show nothing.
    if (env.value(QStringLiteral("DISPLAY")).isEmpty() && env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return false;
    if (!env.value(QStringLiteral("BROWSER")).isEmpty())
        return true;
    for (const char *browser : { "x-www-browser", "firefox", "firefox-esr", "chromium", "epiphany", "konqueror" })
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty())
            return true;
    return false;
}

#endif

DesktopOpener::LinkOpener &linkOpener()
{
    static DesktopOpener::LinkOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

bool DesktopOpener::openFile(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !xdgOpen.isEmpty() && hasViewer(path) && QProcess::startDetached(xdgOpen, { path });
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

bool DesktopOpener::openLink(const QUrl &url)
{
    return linkOpener()(url);
}

DesktopOpener::LinkOpener DesktopOpener::setLinkOpener(LinkOpener opener)
{
    // Copied before the move so the caller gets back the opener it replaced and can restore it.
    LinkOpener previous = linkOpener();
    linkOpener() = std::move(opener);
    return previous;
}
