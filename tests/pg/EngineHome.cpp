/*
 * Opens a fresh register for each test. It is either a file in the test's own data folder or a new
 * database on the PostgreSQL server that ZUZAV_TEST_PG names. Server databases are copied with
 * CREATE DATABASE … TEMPLATE from a single template that makeTemplate builds on first use and
 * keeps in g_template. A post routine drops that template when the application object goes.
 * g_admin holds the server's admin settings, and on() copies them with only the database name
 * changed. The destructor closes the shared Database before dropping this object's copy.
 */
#include "EngineHome.h"

#include "PgTestServer.h"

#include "data/Database.h"
#include "data/PgServer.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Reassigned from ZUZAV_TEST_PG by every server-run constructor, before makeTemplate or adminExec
// use it.
PgServer g_admin;
QString g_template; // the register every server test copies; empty until made

bool adminExec(const QString &sql, QString *error)
{
    return PgTestServer::adminExec(g_admin, sql, error);
}

void dropTemplate()
{
    // WITH (FORCE) lets the drop go ahead even while sessions are still connected. The null error
    // pointer means a failed drop is ignored.
    if (!g_template.isEmpty())
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_template), nullptr);
    g_template.clear();
}

PgServer on(const QString &database)
{
    PgServer s = g_admin;
    s.database = database;
    return s;
}

// Makes the register once: schema, functions, indexes and delivered content.
bool makeTemplate(QString *error)
{
    if (!g_template.isEmpty())
        return true;
    // Id128 gives 32 hex digits with no braces or dashes, so the name needs no quoting in SQL.
    const QString name = QStringLiteral("zt_tmpl_") + QUuid::createUuid().toString(QUuid::Id128);
    if (!adminExec(QStringLiteral("CREATE DATABASE %1").arg(name), error))
        return false;
    // Set before the open, so dropTemplate can remove the database if filling it fails.
    g_template = name;
    qAddPostRoutine(dropTemplate);
    // Opening with create fills the template. It is closed straight away because a template cannot
    // be copied while a connection holds it.
    const bool made = Database::openServer(on(name), true, error) == Database::OpenResult::Opened;
    Database::close();
    if (!made)
        dropTemplate();
    return made;
}

} // namespace

bool EngineHome::serverRun()
{
    return qEnvironmentVariable("ZUZAV_TEST_ENGINE") == QLatin1String("postgres");
}

EngineHome::EngineHome(bool server)
{
    if (!server) {
        m_open = Database::open(dataFolder(), true) == Database::OpenResult::Opened;
        if (!m_open)
            m_why = QStringLiteral("the register file cannot be made");
        return;
    }
    const QString env = qEnvironmentVariable("ZUZAV_TEST_PG");
    if (env.isEmpty()) {
        m_why = QStringLiteral("ZUZAV_TEST_PG names no PostgreSQL server (scripts/test starts one)");
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_why = QStringLiteral("Qt's QPSQL driver is missing (libqt6sql6-psql)");
        return;
    }
    g_admin = PgServer::fromConnInfo(env);
    QString error;
    const QString name = QStringLiteral("zt_") + QUuid::createUuid().toString(QUuid::Id128);
    // Only the first server run of a process builds the template; every later one only copies it.
    if (!makeTemplate(&error)
        || !adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, g_template), &error)) {
        m_why = QStringLiteral("cannot make a register on %1: %2").arg(env, error);
        return;
    }
    // Recorded only after CREATE succeeded, so the destructor drops only a database this object
    // made.
    m_database = name;
    m_open = Database::openServer(on(name), false, &error) == Database::OpenResult::Opened;
    if (!m_open)
        m_why = QStringLiteral("cannot open the register on %1: %2").arg(env, error);
}

PgServer EngineHome::server() const
{
    // An empty PgServer on a file run or when the database could not be made.
    return m_database.isEmpty() ? PgServer() : on(m_database);
}

EngineHome::~EngineHome()
{
    // Closing first means this process holds no connection to the database it is about to drop.
    Database::close();
    if (!m_database.isEmpty())
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database), nullptr);
}
