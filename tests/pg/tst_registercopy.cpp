/*
 * Runs the program's --copy-register in a child process between a generated SQLite register and a
 * PostgreSQL test server. It checks that a round trip is identical row for row, that a refused
 * target stays as it was, that a failed copy leaves no tables, and that a copy by a non-superuser
 * owner stays quiet. initTestCase builds the source register once, and the tests copy from that
 * file or from a copy of it. copy() turns each run into an exit code and its standard error, and
 * tableDifference compares two files table by table. serverCount reads one number through a
 * connection of its own, so it never shares the program's connection.
 */
#include "PgTestServer.h"
#include "RegisterGenerator.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/PgSchema.h"
#include "data/Schema.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// zuzav --copy-register: a register moved to the server and back is the same
// register, and a copy that cannot finish leaves its target as it was.
class TestRegisterCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileToServerAndBackIsIdentical();
    void refusesToOverwrite_data();
    void refusesToOverwrite();
    void failedCopyLeavesServerUntouched();
    void copyByDatabaseOwnerIsQuiet();

private:
    // Outcome of one run: the exit code, or -1 when the run timed out or did not exit normally,
    // and standard error, where the program writes its progress and messages.
    struct Result
    {
        int code;
        QString err;
    };
    static Result copy(const QString &from, const QString &to);
    static QString tableDifference(const QString &a, const QString &b);
    static int serverCount(const PgServer &server, const QString &sql);

    // Holds every file the tests make: the source register, its copies and the existing-file
    // target. It is removed along with the test object.
    QTemporaryDir m_dir;
    QString m_register; // a generated register of a few thousand residents
};

void TestRegisterCopy::initTestCase()
{
    initTestResources();
    m_register = m_dir.filePath(QStringLiteral("source/ZuZav.db"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("source")));
    QString error;
    QVERIFY2(Database::createFile(m_register, &error), qPrintable(error));
    RegisterGenerator gen({ 3000, 11, QDate(2026, 6, 1) });
    QVERIFY2(gen.fill(m_register, &error), qPrintable(error));
    // The copy tests below expect exactly 3000 residents, both in the progress output and in the
    // server counts.
    QCOMPARE(gen.totals().persons, 3000);
}

TestRegisterCopy::Result TestRegisterCopy::copy(const QString &from, const QString &to)
{
    QProcess p;
    p.start(QStringLiteral(ZUZAV_EXE), { QStringLiteral("--copy-register"), from, to });
    // Waits at most 300000 ms, five minutes, for a copy of the whole register.
    if (!p.waitForFinished(300000))
        return { -1, QStringLiteral("timeout") };
    // A crash counts as -1, so it can never pass for a successful exit code 0. Standard error is
    // read as UTF-8 so that its Chinese messages can be matched.
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()) };
}

// Every table of two register files, row by row; empty when they are the same.
QString TestRegisterCopy::tableDifference(const QString &a, const QString &b)
{
    QString diff;
    const QString ca = QStringLiteral("cmp-a");
    const QString cb = QStringLiteral("cmp-b");
    {
        // The connections live only inside this block, so no QSqlDatabase handle is left when
        // removeDatabase runs after it.
        QSqlDatabase da = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ca);
        da.setDatabaseName(a);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), cb);
        db.setDatabaseName(b);
        if (!da.open() || !db.open())
            return QStringLiteral("cannot open");
        for (const Schema::Table &t : Schema::tables()) {
            QStringList cols;
            // Every column except F_NameKey is compared. Rows come ordered by F_ID, so the two
            // files line up row for row.
            for (const Schema::Column &c : t.columns)
                if (QLatin1String(c.name) != QLatin1String("F_NameKey"))
                    cols << QString::fromLatin1(c.name);
            const QString sql = QStringLiteral("select %1 from %2 order by F_ID")
                                    .arg(cols.join(QLatin1Char(',')), QLatin1String(t.name));
            QSqlQuery qa(da);
            QSqlQuery qb(db);
            if (!qa.exec(sql) || !qb.exec(sql))
                return QStringLiteral("%1: %2 %3")
                    .arg(QLatin1String(t.name), qa.lastError().text(), qb.lastError().text());
            qint64 rows = 0;
            while (true) {
                const bool na = qa.next();
                const bool nb = qb.next();
                // When one file runs out of rows before the other, the message gives the number of
                // rows that matched.
                if (na != nb)
                    return QStringLiteral("%1: row counts differ after %2 rows").arg(QLatin1String(t.name)).arg(rows);
                if (!na)
                    break;
                ++rows;
                // On a difference, the row is named by the first selected column, which for ZuZav
                // is F_ID, as the check for row 1500 below relies on.
                for (int i = 0; i < cols.size(); ++i) {
                    const QVariant va = qa.value(i);
                    const QVariant vb = qb.value(i);
                    // the same value of the same storage class, bit for bit
                    if (va.isNull() != vb.isNull() || va.typeId() != vb.typeId() || va != vb)
                        return QStringLiteral("%1 row %2 %3: %4 / %5")
                            .arg(QLatin1String(t.name))
                            .arg(qa.value(0).toLongLong())
                            .arg(cols.at(i), va.toString(), vb.toString());
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(ca);
    QSqlDatabase::removeDatabase(cb);
    return diff;
}

int TestRegisterCopy::serverCount(const PgServer &server, const QString &sql)
{
    // A fresh connection name for each call, so counts taken one after another never meet an
    // existing connection.
    const QString name = QStringLiteral("count-") + QUuid::createUuid().toString(QUuid::Id128);
    int n = -1;
    {
        QSqlDatabase db = server.addConnection(name);
        QSqlQuery q(db);
        // Any failure to connect, run or read leaves -1, which no expected count equals.
        if (db.open() && q.exec(sql) && q.next())
            n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

void TestRegisterCopy::fileToServerAndBackIsIdentical()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    const Result up = copy(m_register, pg.connInfo());
    QVERIFY2(up.code == 0, qPrintable(up.err));
    // Standard error reports each table with the rows copied over the rows to copy, and for ZuZav
    // both must be 3000.
    QVERIFY2(up.err.contains(QStringLiteral("ZuZav：3000 / 3000")), qPrintable(up.err));
    QCOMPARE(serverCount(pg.server(), QStringLiteral("select count(*) from ZuZav")), 3000);
    // vacuumed and analysed, so that its lists count from the indexes at once
    QCOMPARE(serverCount(pg.server(),
                 QStringLiteral("select count(*) from pg_stat_user_tables where relname = 'zuzav' "
                                "and last_vacuum is not null and last_analyze is not null")),
        1);

    const QString back = m_dir.filePath(QStringLiteral("back/ZuZav.db"));
    const Result down = copy(pg.connInfo(), back);
    QVERIFY2(down.code == 0, qPrintable(down.err));
    // After a successful copy to a file, no file with the .new suffix is left beside the target.
    QVERIFY(!QFile::exists(back + QStringLiteral(".new")));
    const QString diff = tableDifference(m_register, back);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // and the comparison does see a difference of one value in one row
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("touch"));
        db.setDatabaseName(back);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("update ZuZav set F_SRprice = F_SRprice + 0.001 where F_ID = 1500")));
    }
    // The touch connection is removed only after its block has destroyed the handle and the query.
    QSqlDatabase::removeDatabase(QStringLiteral("touch"));
    QVERIFY(tableDifference(m_register, back).startsWith(QStringLiteral("ZuZav row 1500 F_SRprice")));

    // the copy on the server numbers new rows after the copied ones
    QString error;
    QCOMPARE(Database::openServer(pg.server(), false, &error), Database::OpenResult::Opened);
    QSqlQuery q;
    // F_ID is left out, so the server picks it. Exactly one row above 3000 shows the numbering was
    // moved past the copied ids instead of starting again at 1.
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values(0, 'x', 'x')")));
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from ZuZav where F_ID > 3000")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // The query is dropped before Database::close, so no active query still uses the connection
    // being closed.
    q = QSqlQuery();
    Database::close();
}

void TestRegisterCopy::refusesToOverwrite_data()
{
    QTest::addColumn<bool>("toServer");
    // The file target holds a few bytes of text, and the server target holds the 3000 residents of
    // a first copy.
    QTest::newRow("existing file") << false;
    QTest::newRow("server with residents") << true;
}

void TestRegisterCopy::refusesToOverwrite()
{
    QFETCH(bool, toServer);
    PgTestServer pg;
    if (toServer) {
        REQUIRE_PG(pg);
        // The first copy fills the empty server. The second must stop with exit code 1 and the
        // refusal text, and leave the count at 3000.
        QVERIFY(copy(m_register, pg.connInfo()).code == 0);
        const Result again = copy(m_register, pg.connInfo());
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(QStringLiteral("不能覆盖")), qPrintable(again.err));
        QCOMPARE(serverCount(pg.server(), QStringLiteral("select count(*) from ZuZav")), 3000);
    } else {
        const QString target = m_dir.filePath(QStringLiteral("existing.db"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        const Result r = copy(m_register, target);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("不能覆盖")), qPrintable(r.err));
        // The target must still hold exactly the bytes written before the copy.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }
}

void TestRegisterCopy::failedCopyLeavesServerUntouched()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    // a file may hold what a server refuses: text in a number column
    const QString bad = m_dir.filePath(QStringLiteral("bad/ZuZav.db"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("bad")));
    QVERIFY(QFile::copy(m_register, bad));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bad"));
        db.setDatabaseName(bad);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Only the row with the largest F_ID gets text in a number column, so the bad value comes
        // with the last resident rather than the first.
        QVERIFY(q.exec(QStringLiteral("update ZuZav set F_SZ1 = 'abc' where F_ID = (select max(F_ID) from ZuZav)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bad"));
    const Result r = copy(bad, pg.connInfo());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("复制失败")), qPrintable(r.err));
    // not even the tables stay behind
    QCOMPARE(serverCount(pg.server(),
                 QStringLiteral("select count(*) from information_schema.tables where table_schema = 'public'")),
        0);
}

// The office's own user owns the database but is no superuser: the copy's
// vacuum keeps to the register's tables, where nothing is refused, and its
// output is the progress and the outcome, not a page of server warnings.
void TestRegisterCopy::copyByDatabaseOwnerIsQuiet()
{
    // Part of a UUID goes into the role name, so repeated runs do not collide on a role name.
    const QString role = QStringLiteral("clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    {
        // The role is dropped only after this block has ended, because PostgreSQL refuses to drop
        // a role while it owns a database or schema.
        PgTestServer pg;
        REQUIRE_PG(pg);
        QString error;
        QVERIFY2(PgTestServer::adminExec(pg.server(), QStringLiteral("CREATE ROLE %1 LOGIN").arg(role), &error),
            qPrintable(error));
        // Owning the database and the public schema lets the role create the register's tables
        // without superuser rights.
        QVERIFY2(PgTestServer::adminExec(pg.server(),
                     QStringLiteral("ALTER DATABASE %1 OWNER TO %2; ALTER SCHEMA public OWNER TO %2")
                         .arg(pg.server().database, role),
                     &error),
            qPrintable(error));
        // The same server, reached as the new role.
        PgServer clerk = pg.server();
        clerk.user = role;
        const Result r = copy(m_register, clerk.toConnInfo());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // PostgreSQL's VACUUM warns with these words for each table it skips for lack of rights.
        // At most 30 non-empty lines keeps the output to progress and outcome.
        QVERIFY2(!r.err.contains(QStringLiteral("skipping")) && !r.err.contains(QStringLiteral("superuser")),
            qPrintable(r.err));
        QVERIFY2(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() <= 30, qPrintable(r.err));
        QCOMPARE(serverCount(pg.server(),
                     QStringLiteral("select count(*) from pg_stat_user_tables where relname = 'zuzav' "
                                    "and last_vacuum is not null and last_analyze is not null")),
            1);
    }
    // The drop goes through the server named in ZUZAV_TEST_PG with no error out-parameter, so a
    // failed drop does not fail the test.
    PgTestServer::adminExec(PgServer::fromConnInfo(qEnvironmentVariable("ZUZAV_TEST_PG")),
        QStringLiteral("DROP ROLE IF EXISTS %1").arg(role), nullptr);
}

QTEST_MAIN(TestRegisterCopy)
#include "tst_registercopy.moc"
