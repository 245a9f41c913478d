#include "PgTools.h"

#include "PgSchema.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

namespace PgTools {

namespace {

constexpr int kToolTimeoutMs = 6 * 60 * 60 * 1000;

bool runTool(const QString &name, const QStringList &args, const QString &password, QByteArray *out, QString *error)
{
    const QString exe = program(name);
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到 %1（请安装 postgresql-client）").arg(name);
        return false;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForStarted() || !p.waitForFinished(kToolTimeoutMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning)
            p.kill();
        if (error) {
            const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            *error = QStringLiteral("%1 失败：%2").arg(name, said.isEmpty() ? p.errorString() : said);
        }
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

QString program(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString exe = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*it, name);
        if (QFileInfo(exe).isExecutable())
            return exe;
    }
    return {};
}

bool dump(const PgServer &server, const QString &password, const QString &target, QString *error)
{
    QStringList args { QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file"),
        target };
    if (!server.host.isEmpty())
        args << QStringLiteral("--host") << server.host;
    args << QStringLiteral("--port") << QString::number(server.port);
    if (!server.user.isEmpty())
        args << QStringLiteral("--username") << server.user;
    args << QStringLiteral("--dbname") << server.database;
    return runTool(QStringLiteral("pg_dump"), args, password, nullptr, error);
}

bool checkDump(const QString &path, QString *error)
{
    QByteArray toc;
    if (!runTool(QStringLiteral("pg_restore"), { QStringLiteral("--list"), path }, QString(), &toc, error))
        return false;
    if (!toc.contains(QByteArray(" TABLE public ") + PgSchema::kVersionTable)) {
        if (error)
            *error = QStringLiteral("备份文件中没有户口资料");
        return false;
    }
    return true;
}

} // namespace PgTools
