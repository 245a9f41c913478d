/*
 * Seeds one resident with a Chinese name into a PostgreSQL test database. It then writes a
 * Config.ini in a temporary home that points the program at that server, and runs the program's
 * executable in batch mode to print the frHkList report to an xlsx file. The test's own connection
 * is closed before the child process starts.
 */
#include "PgTestServer.h"
#include "TestSupport.h"
#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

// Batch printing with engine=postgresql in Config.ini prints the server's
// register, as the program's windows would show it, and makes no file.
class TestServerBatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initTestResources(); }
    void printsTheServersRegister();
};

void TestServerBatch::printsTheServersRegister()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    QString error;
    QCOMPARE(Database::openServer(pg.server(), true, &error), Database::OpenResult::Opened);
    {
        QSqlQuery q;
        QVERIFY(
            Database::exec(q, QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values(0, '00000001', ?)"),
                QVariantList { QStringLiteral("服务器上的居民") }));
    }
    Database::close();

    QTemporaryDir home;
    // QFile::copy does not create folders, so Qr must exist before the template is copied into it.
    QDir().mkpath(home.filePath(QStringLiteral("Qr")));
    QVERIFY(
        QFile::copy(QStringLiteral(ZUZAV_TEMPLATES "/frHkList.fr3"), home.filePath(QStringLiteral("Qr/frHkList.fr3"))));
    QFile config(home.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    const PgServer s = pg.server();
    // Only host, port, database and user go into the file; the two-argument arg fills %3 and %4 in
    // one call.
    config.write(QStringLiteral("[config]\nengine=postgresql\npghost=%1\npgport=%2\npgdatabase=%3\npguser=%4\n")
                     .arg(s.host)
                     .arg(s.port)
                     .arg(s.database, s.user)
                     .toUtf8());
    config.close();

    const QString xlsx = home.filePath(QStringLiteral("list.xlsx"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits the whole environment and gets the temporary home only through
    // ZUZAV_HOME.
    env.insert(QStringLiteral("ZUZAV_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZUZAV_EXE),
        { QStringLiteral("--report"), QStringLiteral("frHkList"), QStringLiteral("--xlsx"), xlsx });
    // A four-minute ceiling, so a hung child fails the test instead of stalling it.
    QVERIFY(p.waitForFinished(240000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("data/ZuZav.db"))));
    // An xlsx is a zip archive and its text cells are kept in xl/sharedStrings.xml, so the seeded
    // name there shows the row was read from the server.
    QVERIFY2(QString::fromUtf8(zipEntry(xlsx, "xl/sharedStrings.xml")).contains(QStringLiteral("服务器上的居民")),
        qPrintable(err));
}

QTEST_MAIN(TestServerBatch)
#include "tst_serverbatch.moc"
