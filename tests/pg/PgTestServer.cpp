/*
 * Creates a throwaway PostgreSQL database named zt_ plus a random UUID on the server from
 * ZUZAV_TEST_PG, optionally as a copy of a template, and drops it in the destructor. adminExec
 * runs each admin statement on a short-lived connection under a unique name, apart from the
 * Database's own connection.
 */
#include "PgTestServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

PgTestServer::PgTestServer(const QString &templateDatabase)
{
    const QString env = qEnvironmentVariable("ZUZAV_TEST_PG");
    if (env.isEmpty()) {
        m_why = QStringLiteral("ZUZAV_TEST_PG names no PostgreSQL server (scripts/test starts one)");
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_why = QStringLiteral("Qt's QPSQL driver is missing (libqt6sql6-psql)");
        return;
    }
    m_admin = PgServer::fromConnInfo(env);
    m_server = m_admin;
    // Same host and credentials as the admin settings; only the database name differs.
    m_server.database = QStringLiteral("zt_") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    QString sql = QStringLiteral("CREATE DATABASE %1").arg(m_server.database);
    if (!templateDatabase.isEmpty())
        sql += QStringLiteral(" TEMPLATE %1").arg(templateDatabase);
    // The destructor drops the database only when this succeeded.
    m_created = adminExec(m_admin, sql, &error);
    if (!m_created)
        m_why = QStringLiteral("cannot create a test database on %1: %2").arg(env, error);
}

PgTestServer::~PgTestServer()
{
    if (m_created)
        adminExec(m_admin, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_server.database), nullptr);
}

bool PgTestServer::adminExec(const PgServer &admin, const QString &sql, QString *error)
{
    // A unique connection name per call, so concurrent or nested calls never share one.
    const QString name = QStringLiteral("pg-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = admin.addConnection(name);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
