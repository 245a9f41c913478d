/*
 * Runs PostgreSQL's client programs as child processes to dump, check, restore and vacuum a
 * register. Each public function builds an argument list, with connectionArgs giving host, port
 * and user and --dbname naming the database. It passes the list to runTool, which finds the
 * executable through program(), puts the password and server options in the child's environment
 * only, and waits. A failed start, a timeout, a crash or a nonzero exit comes back as false with
 * the tool's stderr as the error. restore runs two tools in turn: pg_restore turns the dump into
 * an SQL script in a temporary folder, then a single psql transaction runs kClearRegister and that
 * script.
 */
#include "data/PgTools.h"

#include "data/PgSchema.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

namespace PgTools {

namespace {

// Six hours in milliseconds (6·60·60·1000 = 21,600,000). A tool still running past this is killed
// and the call fails.
constexpr int kToolTimeoutMs = 6 * 60 * 60 * 1000;

// Drops what a register consists of in the public schema, leaving extensions and
// what belongs to them, so that the dump can create it all again.
const char *kClearRegister = R"(DO $$
DECLARE r record; stmt text;
BEGIN
  FOR r IN SELECT format('DROP VIEW IF EXISTS public.%I CASCADE', viewname) AS s
           FROM pg_views WHERE schemaname = 'public' LOOP EXECUTE r.s; END LOOP;
  FOR r IN SELECT format('DROP TABLE IF EXISTS public.%I CASCADE', tablename) AS s
           FROM pg_tables WHERE schemaname = 'public' LOOP EXECUTE r.s; END LOOP;
  FOR r IN SELECT format('DROP SEQUENCE IF EXISTS public.%I CASCADE', sequencename) AS s
           FROM pg_sequences WHERE schemaname = 'public' LOOP EXECUTE r.s; END LOOP;
  -- named before any goes: a routine dropped with another has no name left
  FOREACH stmt IN ARRAY ARRAY(
           SELECT format('DROP ROUTINE IF EXISTS %s CASCADE', p.oid::regprocedure)
           FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'public'
             AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e'))
           LOOP EXECUTE stmt; END LOOP;
  FOR r IN SELECT format('DROP COLLATION IF EXISTS public.%I CASCADE', c.collname) AS s
           FROM pg_collation c JOIN pg_namespace n ON n.oid = c.collnamespace
           WHERE n.nspname = 'public'
             AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = c.oid AND d.deptype = 'e')
           LOOP EXECUTE r.s; END LOOP;
END $$)";

// How long the restore waits for another workstation's work on a table before
// it gives up (and changes nothing).
const char *kRestoreLockWait = "-c lock_timeout=10s";

// Host and user are added only when set, so an empty one is left to libpq's defaults; the port
// always goes. Example: host empty, port 5432, user "u" gives --port 5432 --username u.
QStringList connectionArgs(const PgServer &server)
{
    QStringList args;
    if (!server.host.isEmpty())
        args << QStringLiteral("--host") << server.host;
    args << QStringLiteral("--port") << QString::number(server.port);
    if (!server.user.isEmpty())
        args << QStringLiteral("--username") << server.user;
    return args;
}

// stdout reaches out only on success. options becomes PGOPTIONS, which libpq sends to the server
// when the session starts, so it holds for that session alone.
bool runTool(const QString &name, const QStringList &args, const QString &password, QByteArray *out, QString *error,
    const QString &options = {})
{
    const QString exe = program(name);
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到 %1（请安装 postgresql-client）").arg(name);
        return false;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a typed password the callers' --no-password makes a tool fail at once rather than
    // prompt, and ~/.pgpass still applies.
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    if (!options.isEmpty())
        env.insert(QStringLiteral("PGOPTIONS"), options);
    // the tools' own messages in English, which is what the program recognises
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    p.setProcessEnvironment(env);
    p.start(exe, args);
    // Any of four cases fails the call: the child never started, was still running at the timeout,
    // crashed, or exited nonzero.
    if (!p.waitForStarted() || !p.waitForFinished(kToolTimeoutMs) || p.exitStatus() != QProcess::NormalExit
        || p.exitCode() != 0) {
        // Only after a timeout can the child still be running; it is killed before its stderr is
        // read.
        if (p.state() != QProcess::NotRunning)
            p.kill();
        if (error) {
            // When the tool wrote nothing, for example because it never started, QProcess's own
            // description of the failure is reported instead.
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

// PATH comes first. Otherwise the version folders are sorted numerically, so "16" ranks above "9"
// where text order would put "9" last, and the highest folder holding an executable of that name
// wins.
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

// The custom format is what lets pg_restore list the dump in checkDump and turn it into a script
// in restore.
bool dump(const PgServer &server, const QString &password, const QString &target, QString *error)
{
    QStringList args { QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file"),
        target };
    args << connectionArgs(server) << QStringLiteral("--dbname") << server.database;
    return runTool(QStringLiteral("pg_dump"), args, password, nullptr, error);
}

bool checkDump(const QString &path, QString *error)
{
    QByteArray toc;
    // --list reads only the file and connects to no server, so it needs no password or connection
    // arguments.
    if (!runTool(QStringLiteral("pg_restore"), { QStringLiteral("--list"), path }, QString(), &toc, error))
        return false;
    // A listing entry for the version table in the public schema marks the dump as a register's; a
    // dump of any other database fails here.
    if (!toc.contains(QByteArray(" TABLE public ") + PgSchema::kVersionTable)) {
        if (error)
            *error = QStringLiteral("备份文件中没有户口资料");
        return false;
    }
    return true;
}

RestoreOutcome restore(const PgServer &server, const QString &password, const QString &dump, QString *error)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        if (error)
            *error = QStringLiteral("无法建立临时文件夹");
        return RestoreOutcome::Failed;
    }
    // the dump as statements, so that clearing the register and loading the dump
    // run in one transaction of psql's
    const QString script = work.filePath(QStringLiteral("restore.sql"));
    // --no-owner and --no-privileges leave out ownership and GRANT statements, so every restored
    // object belongs to the connecting user.
    if (!runTool(QStringLiteral("pg_restore"),
            { QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--no-comments"),
                QStringLiteral("--exit-on-error"), QStringLiteral("--file"), script, dump },
            QString(), nullptr, error))
        return RestoreOutcome::Failed;
    // --single-transaction wraps the --command and the --file together. With ON_ERROR_STOP the
    // first failing statement ends psql with a nonzero exit, and the clearing is rolled back with
    // everything else.
    QStringList args { QStringLiteral("--no-psqlrc"), QStringLiteral("--no-password"), QStringLiteral("--quiet"),
        QStringLiteral("--single-transaction"), QStringLiteral("--set=ON_ERROR_STOP=1"),
        // errors come with their SQLSTATE, whatever language the server speaks
        QStringLiteral("--set=VERBOSITY=verbose") };
    args << connectionArgs(server) << QStringLiteral("--dbname") << server.database;
    // psql runs --command and --file in the order given, so the register is cleared before the
    // dump's objects are created.
    args << QStringLiteral("--command") << QString::fromLatin1(kClearRegister) << QStringLiteral("--file") << script;
    QString why;
    if (runTool(QStringLiteral("psql"), args, password, nullptr, &why, QString::fromLatin1(kRestoreLockWait)))
        return RestoreOutcome::Restored;
    if (error)
        *error = why;
    // SQLSTATE 55P03 is lock_not_available, which the lock_timeout raises when a lock is not
    // granted within ten seconds. Every other failure is Failed.
    return why.contains(QLatin1String("55P03")) ? RestoreOutcome::Busy : RestoreOutcome::Failed;
}

// psql runs without --single-transaction here, since VACUUM cannot run inside a transaction block.
bool vacuum(const PgServer &server, const QString &password, QString *error)
{
    QStringList args { QStringLiteral("--no-psqlrc"), QStringLiteral("--no-password"), QStringLiteral("--quiet"),
        QStringLiteral("--set=ON_ERROR_STOP=1") };
    args << connectionArgs(server) << QStringLiteral("--dbname") << server.database;
    args << QStringLiteral("--command") << QStringLiteral("VACUUM ANALYZE");
    return runTool(QStringLiteral("psql"), args, password, nullptr, error);
}

} // namespace PgTools
