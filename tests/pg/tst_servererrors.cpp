/*
 * Checks how DbError::classify and DbError::message turn database errors into a DbFailure kind and
 * a sentence for the screen. sqlStates builds QSqlError objects by hand from a table of PostgreSQL
 * SQLSTATE codes and SQLite numeric codes. realFailures provokes four genuine failures on a live
 * server through two connections, a and b, and classifies the error that b reports. Rows that
 * expect an empty sentence require message to hand back the caller's fallback unchanged.
 */
#include "PgTestServer.h"
#include "data/DbError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// A failure on the server is told with the same sentence as the same failure
// on the file: a lock is a lock, a full disk a full disk; a lost connection
// says so.
class TestServerErrors : public QObject
{
    Q_OBJECT
private slots:
    void sqlStates_data();
    void sqlStates();
    void realFailures_data();
    void realFailures();
};

void TestServerErrors::sqlStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("says"); // empty: the screen's own sentence
    QTest::newRow("deadlock") << "40P01" << int(DbFailure::Busy) << "另一台工作站正在写入";
    QTest::newRow("serialization") << "40001" << int(DbFailure::Busy) << "另一台工作站正在写入";
    QTest::newRow("lock not available") << "55P03" << int(DbFailure::Busy) << "另一台工作站正在写入";
    QTest::newRow("statement cancelled") << "57014" << int(DbFailure::Busy) << "另一台工作站正在写入";
    // Constraint violations fall to Other, which has no sentence of its own, so the fallback is
    // shown.
    QTest::newRow("unique") << "23505" << int(DbFailure::Other) << "";
    QTest::newRow("not null") << "23502" << int(DbFailure::Other) << "";
    QTest::newRow("foreign key") << "23503" << int(DbFailure::Other) << "";
    QTest::newRow("disk full") << "53100" << int(DbFailure::Full) << "数据库服务器的磁盘空间已满";
    QTest::newRow("no privilege") << "42501" << int(DbFailure::ReadOnly) << "不允许当前用户修改";
    QTest::newRow("read-only server") << "25006" << int(DbFailure::ReadOnly) << "不允许当前用户修改";
    QTest::newRow("admin shutdown") << "57P01" << int(DbFailure::Disconnected) << "连接已断开";
    QTest::newRow("crash shutdown") << "57P02" << int(DbFailure::Disconnected) << "连接已断开";
    QTest::newRow("connection failure") << "08006" << int(DbFailure::Disconnected) << "连接已断开";
    QTest::newRow("connection does not exist") << "08003" << int(DbFailure::Disconnected) << "连接已断开";
    QTest::newRow("damaged data") << "XX001" << int(DbFailure::Corrupt) << "已损坏";
    QTest::newRow("io error") << "58030" << int(DbFailure::Io) << "磁盘或网络出错";
    QTest::newRow("syntax") << "42601" << int(DbFailure::Other) << "";
    // SQLite's numbers keep their own meaning beside the SQLSTATEs
    QTest::newRow("sqlite busy") << "5" << int(DbFailure::Busy) << "另一台工作站正在写入";
    QTest::newRow("sqlite unique") << "2067" << int(DbFailure::Other) << "";
    // SQLite's read-only sentence names the file or its folder; for five-character SQLSTATE rows,
    // the check in sqlStates requires that no file be mentioned.
    QTest::newRow("sqlite read-only") << "8" << int(DbFailure::ReadOnly) << "文件或所在文件夹没有写入权限";
    QTest::newRow("sqlite full") << "13" << int(DbFailure::Full) << "请腾出磁盘空间";
}

void TestServerErrors::sqlStates()
{
    QFETCH(QString, state);
    QFETCH(int, failure);
    QFETCH(QString, says);
    // Driver text, database text and error type are the same in every row, so only the native code
    // passed last can steer the classification.
    const QSqlError error(QStringLiteral("driver"), QStringLiteral("server said no"), QSqlError::StatementError, state);
    QCOMPARE(int(DbError::classify(error)), failure);
    // The fallback is returned as is when the failure kind has no sentence of its own.
    const QString fallback = QStringLiteral("保存失败，请检测数据库连接！");
    const QString text = DbError::message(error, fallback);
    if (says.isEmpty())
        QCOMPARE(text, fallback);
    else
        QVERIFY2(text.contains(says), qPrintable(text));
    // A five-character code is a server SQLSTATE, where a read-only failure has nothing to do with
    // a file, unlike SQLite's code 8.
    if (state.size() == 5 && failure == int(DbFailure::ReadOnly))
        QVERIFY(!text.contains(QStringLiteral("文件")));
}

namespace {

// A failed open is not reported here; the caller checks isOpen on both connections.
QSqlDatabase openOn(const PgServer &server, const QString &name)
{
    QSqlDatabase db = server.addConnection(name);
    db.open();
    return db;
}

} // namespace

// What the server really answers, as QPSQL hands it on.
void TestServerErrors::realFailures_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("failure");
    QTest::newRow("duplicate key") << "unique" << int(DbFailure::Other);
    QTest::newRow("row held by another workstation") << "nowait" << int(DbFailure::Busy);
    QTest::newRow("user without privilege") << "privilege" << int(DbFailure::ReadOnly);
    QTest::newRow("connection ended by the server") << "terminated" << int(DbFailure::Disconnected);
}

void TestServerErrors::realFailures()
{
    QFETCH(QString, scenario);
    QFETCH(int, failure);
    PgTestServer pg;
    REQUIRE_PG(pg);
    // Roles belong to the whole PostgreSQL cluster, not to one database, so a random suffix keeps
    // each run's role name from clashing.
    const QString role = QStringLiteral("zt_clerk_") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlError error;
    {
        QSqlDatabase a = openOn(pg.server(), QStringLiteral("a"));
        QSqlDatabase b = openOn(pg.server(), QStringLiteral("b"));
        QVERIFY(a.isOpen() && b.isOpen());
        QSqlQuery qa(a);
        QSqlQuery qb(b);
        // Table and row are made on a outside any transaction, so b sees them at once.
        QVERIFY(qa.exec(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)")));
        QVERIFY(qa.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        if (scenario == QLatin1String("unique")) {
            QVERIFY(!qb.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
        } else if (scenario == QLatin1String("nowait")) {
            QVERIFY(qa.exec(QStringLiteral("BEGIN")));
            // a holds the row lock in an open transaction; NOWAIT makes b fail immediately instead
            // of waiting for it.
            QVERIFY(qa.exec(QStringLiteral("SELECT id FROM t FOR UPDATE")));
            QVERIFY(!qb.exec(QStringLiteral("SELECT id FROM t FOR UPDATE NOWAIT")));
            qa.exec(QStringLiteral("ROLLBACK"));
        } else if (scenario == QLatin1String("privilege")) {
            QVERIFY(qa.exec(QStringLiteral("CREATE ROLE %1").arg(role)));
            // The new role has no grant on t, so the insert from b is refused for lack of
            // privilege.
            QVERIFY(qb.exec(QStringLiteral("SET ROLE %1").arg(role)));
            QVERIFY(!qb.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        } else {
            // b's backend pid lets a end exactly that session; the second argument makes the
            // server wait up to 10000 ms for it to go.
            QVERIFY(qb.exec(QStringLiteral("SELECT pg_backend_pid()")) && qb.next());
            const int pid = qb.value(0).toInt();
            QVERIFY(qa.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid)));
            QVERIFY(!qb.exec(QStringLiteral("SELECT 1")));
        }
        // Only b's error is kept; the statements on a are setup.
        error = qb.lastError();
        if (scenario == QLatin1String("privilege")) {
            // The role is reset on b and dropped from a, or it would outlive the test in the
            // cluster.
            qb.exec(QStringLiteral("RESET ROLE"));
            qa.exec(QStringLiteral("DROP ROLE %1").arg(role));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("a"));
    QSqlDatabase::removeDatabase(QStringLiteral("b"));
    // Classification runs after both connections are removed, so it rests only on the saved
    // QSqlError.
    QCOMPARE(int(DbError::classify(error)), failure);
    if (failure == int(DbFailure::Disconnected))
        QVERIFY(DbError::message(error, QString()).contains(QStringLiteral("连接已断开")));
}

QTEST_MAIN(TestServerErrors)
#include "tst_servererrors.moc"
