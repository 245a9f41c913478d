#include "PgTestServer.h"
#include "TestSupport.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/PgTools.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

// Backup of a register on a server: the same dated .back file, written by
// pg_dump and read back before it counts.
class TestServerBackup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Database::close(); }
    void backupRestoresIntoEmptyDatabase();
    void failedBackupLeavesNothing();
    void notADumpIsRefused();
};

void TestServerBackup::backupRestoresIntoEmptyDatabase()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    TestHome home(false);
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values(1, ?, ?)"),
        QVariantList { QStringLiteral("00000001"), QStringLiteral("备份里的人") }));
    QTemporaryDir dir;
    const QString target = dir.filePath(DataModule::backupFileName(QDate(2026, 1, 31)));
    QString why;
    QVERIFY2(Database::backupTo(target, &why), qPrintable(why));
    QVERIFY(QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    QVERIFY2(PgTools::checkDump(target, &why), qPrintable(why));
    Database::close();

    // what pg_restore makes of it is the register again
    PgTestServer restored;
    REQUIRE_PG(restored);
    QProcess p;
    p.start(PgTools::program(QStringLiteral("pg_restore")),
        { QStringLiteral("--no-owner"), QStringLiteral("--host"), restored.server().host, QStringLiteral("--port"),
            QString::number(restored.server().port), QStringLiteral("--username"), restored.server().user,
            QStringLiteral("--dbname"), restored.server().database, target });
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(Database::openServer(restored.server(), false, &why), Database::OpenResult::Opened);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Name from ZuZav where F_Code = '00000001'")).value(),
        QStringLiteral("备份里的人"));
    QCOMPARE(DataModule::QueryText(QStringLiteral("select DateDiff('yyyy', '2000-01-01', '2026-12-31')")).value(),
        QStringLiteral("26"));
}

void TestServerBackup::failedBackupLeavesNothing()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("no/such/folder/dp20260131.back"));
    QString why;
    QVERIFY(!Database::backupTo(target, &why));
    QVERIFY2(why.contains(QStringLiteral("pg_dump")), qPrintable(why));
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestServerBackup::notADumpIsRefused()
{
    if (PgTools::program(QStringLiteral("pg_restore")).isEmpty())
        QSKIP("pg_restore is not installed (postgresql-client)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dp20260131.back"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("SQLite format 3");
    f.close();
    QString why;
    QVERIFY(!PgTools::checkDump(path, &why));
    QVERIFY(why.contains(QStringLiteral("pg_restore")));
}

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
