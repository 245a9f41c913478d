/*
 * Resolves every file location from one program folder, chosen in this order: a folder set through
 * setProgramFolder, then the ZUZAV_HOME environment variable, then the executable's folder. Each
 * result ends in '/', so the fixed names below are simply appended.
 */
#include "support/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_override;

QString withSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}
} // namespace

namespace AppPaths {

QString programFolder()
{
    if (!g_override.isEmpty())
        return withSlash(g_override);
    const QString env = qEnvironmentVariable("ZUZAV_HOME");
    // A variable holding only spaces counts as unset. A relative value is made absolute against
    // the current working directory.
    if (!env.trimmed().isEmpty())
        return withSlash(QDir(env).absolutePath());
    return withSlash(QCoreApplication::applicationDirPath());
}

QString configFile()
{
    return programFolder() + QStringLiteral("Config.ini");
}

QString defaultDataFolder()
{
    return programFolder() + QStringLiteral("data/");
}

QString templateFolder()
{
    return programFolder() + QStringLiteral("Qr/");
}

QString helpFolder()
{
    return programFolder() + QStringLiteral("help/");
}

void setProgramFolder(const QString &folder)
{
    g_override = folder;
}

} // namespace AppPaths
