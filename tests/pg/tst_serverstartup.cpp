#include "PgTestServer.h"
#include "TestSupport.h"
#include "app/AppPaths.h"
#include "app/IniFile.h"
#include "app/ServerChoice.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/Database.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

// Start-up on a register that Config.ini places on a PostgreSQL server.
class TestServerStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Database::close(); }
    void choiceIsKeptWithoutPassword();
    void firstStartMakesRegisterOnServer();
    void unreachableServerOffersFolder();
    void foreignDatabaseIsRefused();
    void chosenFolderReplacesServer();
};

void TestServerStartup::choiceIsKeptWithoutPassword()
{
    TestHome home(false);
    QVERIFY(!ServerChoice::configured());
    PgServer s;
    s.host = QStringLiteral("db.office");
    s.port = 5433;
    s.database = QStringLiteral("huji");
    s.user = QStringLiteral("clerk");
    QVERIFY(ServerChoice::store(s));
    appConfig().reload();
    const std::optional<PgServer> back = ServerChoice::configured();
    QVERIFY(back);
    QCOMPARE(back->toConnInfo(), s.toConnInfo());
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().toLower().contains("password"));
    // choosing a folder makes the file the register again
    QVERIFY(ServerChoice::forget());
    QVERIFY(!ServerChoice::configured());
}

void TestServerStartup::firstStartMakesRegisterOnServer()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    TestHome home(false);
    QVERIFY(ServerChoice::store(pg.server()));
    MessageRecorder rec;
    FileDialogAnswers dialogs;
    SplashScreen *splash = nullptr;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    QVERIFY(rec.messages.isEmpty());
    QVERIFY(dialogs.titles.isEmpty());
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    QCOMPARE(Database::server().database, pg.server().database);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from OperList where F_Name = 'admin'")).value(), 1);
    // and no file was made beside the program
    QVERIFY(!QFile::exists(home.dataFolder() + QStringLiteral("ZuZav.db")));
}

void TestServerStartup::unreachableServerOffersFolder()
{
    TestHome home(false);
    QTemporaryDir share;
    QVERIFY(Database::createFile(share.filePath(QStringLiteral("ZuZav.db"))));
    PgServer nowhere;
    nowhere.host = share.filePath(QStringLiteral("no-server-here"));
    nowhere.database = QStringLiteral("huji");
    QVERIFY(ServerChoice::store(nowhere));
    MessageRecorder rec;
    FileDialogAnswers dialogs;
    dialogs.answers << share.filePath(QStringLiteral("ZuZav.db"));
    SplashScreen *splash = nullptr;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY2(rec.messages.first().text.startsWith(QStringLiteral("无法连接数据库服务器 ") + nowhere.displayName()),
        qPrintable(rec.messages.first().text));
    QVERIFY(rec.messages.first().text.endsWith(QStringLiteral("请选择户口数据库所在的文件夹。")));
    QCOMPARE(dialogs.titles, QStringList { QStringLiteral("连接网络数据库") });
    QCOMPARE(Database::engine(), EngineKind::Sqlite);
    QVERIFY(!ServerChoice::configured());
}

void TestServerStartup::foreignDatabaseIsRefused()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
        db.setHostName(pg.server().host);
        db.setPort(pg.server().port);
        db.setDatabaseName(pg.server().database);
        db.setUserName(pg.server().user);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE invoices (id integer)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    TestHome home(false);
    QVERIFY(ServerChoice::store(pg.server()));
    MessageRecorder rec;
    FileDialogAnswers dialogs; // cancels
    SplashScreen *splash = nullptr;
    QVERIFY(!Startup::connectDatabase(splash));
    QVERIFY(!Database::isOpen());
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY2(rec.messages.first().text.contains(QStringLiteral("没有本软件的户口资料")),
        qPrintable(rec.messages.first().text));
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("不是空数据库")));
}

// "连接网络数据库" with a folder: the next start opens the file, not the server
void TestServerStartup::chosenFolderReplacesServer()
{
    TestHome home(false);
    PgServer s;
    s.database = QStringLiteral("huji");
    QVERIFY(ServerChoice::store(s));
    QTemporaryDir share;
    FileDialogAnswers dialogs;
    dialogs.answers << share.filePath(QStringLiteral("ZuZav.db"));
    QVERIFY(Startup::chooseDatabaseLocation(nullptr));
    appConfig().reload();
    QVERIFY(!ServerChoice::configured());
    QCOMPARE(Startup::databaseFolder(), share.path() + QLatin1Char('/'));
}

QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
