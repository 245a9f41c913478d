/*
 * Drives start-up when Config.ini names a PostgreSQL server. ServerChoice stores and forgets that
 * choice, Startup::connectDatabase opens the register or asks the clerk, and RegisterChoiceDialog
 * tests a target without opening it. Most tests build a fresh TestHome and install MessageRecorder
 * to capture and answer message boxes, plus RegisterChoiceAnswers to answer the register-choice
 * dialog. They then check the recorded messages, Database::engine and what was saved. Tests that
 * need a live server go through PgTestServer; others use an unreachable host made from a temporary
 * directory path.
 */
#include "../app/RegisterChoiceAnswers.h"
#include "PgTestServer.h"
#include "TestSupport.h"
#include "support/AppPaths.h"
#include "support/IniFile.h"
#include "app/ServerChoice.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/PgSchema.h"
#include "widgets/Messages.h"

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
    // Closing after every test keeps a register that one test opened from carrying over into the
    // next.
    void cleanup() { Database::close(); }
    void choiceIsKeptWithoutPassword();
    void firstStartOffersRegisterOnServer_data();
    void firstStartOffersRegisterOnServer();
    void unreachableServerOffersChoices_data();
    void unreachableServerOffersChoices();
    void foreignDatabaseIsRefused();
    void chosenFolderReplacesServer();
    void refusalsAreTold_data();
    void refusalsAreTold();
    void testButtonSaysWhatIsThere_data();
    void testButtonSaysWhatIsThere();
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
    // store writes the choice to Config.ini; reload makes appConfig read the file again before
    // configured() looks at it.
    QVERIFY(ServerChoice::store(s));
    appConfig().reload();
    const std::optional<PgServer> back = ServerChoice::configured();
    QVERIFY(back);
    // The stored choice must come back whole, compared through its connection string.
    QCOMPARE(back->toConnInfo(), s.toConnInfo());
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The contents are lowered first, so no spelling of password may appear anywhere in the file.
    QVERIFY(!f.readAll().toLower().contains("password"));
    // choosing a folder makes the file the register again
    QVERIFY(ServerChoice::forget());
    QVERIFY(!ServerChoice::configured());
}

namespace {

// empty is false both when the open fails and when the database holds tables. The inner scope ends
// the QSqlDatabase before removeDatabase drops the connection named look.
bool serverDatabaseIsEmpty(const PgServer &server)
{
    bool empty = false;
    {
        QSqlDatabase db = server.addConnection(QStringLiteral("look"));
        empty = db.open() && PgSchema::isEmpty(db);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return empty;
}

// Leaves the server database neither empty nor holding the register, the case that
// foreignDatabaseIsRefused and the foreign row of testButtonSaysWhatIsThere need.
void makeForeignTable(const PgServer &server)
{
    {
        QSqlDatabase db = server.addConnection(QStringLiteral("other"));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE invoices (id integer)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

// The host is a filesystem path, which libpq treats as a socket directory; the fresh temporary
// directory holds no socket, so nothing answers.
PgServer unreachable(const QTemporaryDir &dir)
{
    PgServer nowhere;
    nowhere.host = dir.filePath(QStringLiteral("no-server-here"));
    nowhere.database = QStringLiteral("huji");
    return nowhere;
}

} // namespace

// An empty database gets the register only when the clerk agrees; declining
// leaves it empty and offers the choices again.
void TestServerStartup::firstStartOffersRegisterOnServer_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("create") << int(MessOk);
    QTest::newRow("decline") << int(MessCancel);
}

void TestServerStartup::firstStartOffersRegisterOnServer()
{
    QFETCH(int, answer);
    PgTestServer pg;
    REQUIRE_PG(pg);
    TestHome home(false);
    QVERIFY(ServerChoice::store(pg.server()));
    MessageRecorder rec;
    // The single queued answer goes to the question about the empty database.
    rec.answers = { answer };
    RegisterChoiceAnswers choices; // cancels
    SplashScreen *splash = nullptr;
    const bool connected = Startup::connectDatabase(splash);
    delete splash;
    // connectDatabase succeeds only when the clerk agrees to create the register.
    QCOMPARE(connected, answer == MessOk);
    QVERIFY(!rec.messages.isEmpty());
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY2(rec.messages.first().text.contains(QStringLiteral("是空数据库")), qPrintable(rec.messages.first().text));
    QVERIFY(rec.messages.first().text.contains(pg.server().displayName()));
    // no file was made beside the program either way
    QVERIFY(!QFile::exists(home.dataFolder() + QStringLiteral("ZuZav.db")));
    if (answer != MessOk) {
        // Declining adds a second message and shows the choice dialog once, and
        // RegisterChoiceAnswers cancels it.
        QCOMPARE(rec.messages.size(), 2);
        QVERIFY(rec.messages.at(1).text.contains(QStringLiteral("没有本软件的户口资料")));
        QCOMPARE(choices.titles.size(), 1);
        QVERIFY(!Database::isOpen());
        QVERIFY(serverDatabaseIsEmpty(pg.server()));
        return;
    }
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(choices.titles.isEmpty());
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    QCOMPARE(Database::server().database, pg.server().database);
    // The newly made register holds exactly one operator named admin.
    QCOMPARE(
        DataModule::QueryInteger(QStringLiteral("select count(*) from OperList where F_Name = 'admin'")).value(), 1);
    // the next start opens it without asking
    Database::close();
    rec.clear();
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    // With the register already on the server, no question is asked at all.
    QVERIFY(rec.messages.isEmpty());
}

// A server that does not answer: the reason is told, and the dialog offers the
// folder and the server again; either choice is kept for the next start.
void TestServerStartup::unreachableServerOffersChoices_data()
{
    QTest::addColumn<bool>("toServer");
    QTest::newRow("a folder instead") << false;
    QTest::newRow("another server") << true;
}

void TestServerStartup::unreachableServerOffersChoices()
{
    QFETCH(bool, toServer);
    PgTestServer pg;
    // Only the server row needs a live server; the folder row runs without one.
    if (toServer)
        REQUIRE_PG(pg);
    TestHome home(false);
    QTemporaryDir share;
    // A real ZuZav.db gives the folder answer something to open; the unreachable host lies in the
    // same temporary directory.
    QVERIFY(Database::createFile(share.filePath(QStringLiteral("ZuZav.db"))));
    const PgServer nowhere = unreachable(share);
    QVERIFY(ServerChoice::store(nowhere));
    MessageRecorder rec;
    RegisterChoiceAnswers choices;
    choices.answers
        = { toServer ? RegisterChoiceAnswers::server(pg.server()) : RegisterChoiceAnswers::folder(share.path()) };
    SplashScreen *splash = nullptr;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    // The warning must begin with the connection failure and the server's display name, and end by
    // asking for a new choice.
    const QString why = QStringLiteral("无法连接数据库服务器 ") + nowhere.displayName();
    QVERIFY(!rec.messages.isEmpty());
    QVERIFY2(rec.messages.first().text.startsWith(why), qPrintable(rec.messages.first().text));
    QCOMPARE(rec.messages.first().kind, int(MessWarning));
    QVERIFY(rec.messages.first().text.endsWith(
        QStringLiteral("请重新选择户口数据库：文件夹中的 ZuZav.db，或数据库服务器。")));
    // The dialog is shown once, with its title for connecting to a network database, and is given
    // the same reason as the warning.
    QCOMPARE(choices.titles, QStringList { QStringLiteral("连接网络数据库") });
    QVERIFY(choices.reasons.first().startsWith(why));
    // Reload so that configured() reads what the chosen answer wrote back to Config.ini.
    appConfig().reload();
    if (toServer) {
        QCOMPARE(Database::engine(), EngineKind::Postgres);
        QCOMPARE(Database::server().database, pg.server().database);
        QCOMPARE(ServerChoice::configured()->toConnInfo(), pg.server().toConnInfo());
    } else {
        // With a folder there is no further message: the engine is SQLite, the server choice is
        // gone, and the folder is stored with a trailing slash.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(Database::engine(), EngineKind::Sqlite);
        QVERIFY(!ServerChoice::configured());
        QCOMPARE(Startup::databaseFolder(), share.path() + QLatin1Char('/'));
    }
}

void TestServerStartup::foreignDatabaseIsRefused()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    makeForeignTable(pg.server());
    TestHome home(false);
    QVERIFY(ServerChoice::store(pg.server()));
    MessageRecorder rec;
    RegisterChoiceAnswers choices; // cancels
    SplashScreen *splash = nullptr;
    // A database with tables the register does not use is neither used nor filled. The connection
    // fails, the register stays closed, and one message explains why before the cancelled dialog.
    QVERIFY(!Startup::connectDatabase(splash));
    QVERIFY(!Database::isOpen());
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY2(rec.messages.first().text.contains(QStringLiteral("没有本软件的户口资料")),
        qPrintable(rec.messages.first().text));
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("不是空数据库")));
    QCOMPARE(choices.titles.size(), 1);
}

// "连接网络数据库" with a folder: the next start opens the file, not the server
void TestServerStartup::chosenFolderReplacesServer()
{
    TestHome home(false);
    // Only a database name is set; nothing connects to it in this test.
    PgServer s;
    s.database = QStringLiteral("huji");
    QVERIFY(ServerChoice::store(s));
    QTemporaryDir share;
    FileDialogAnswers dialogs;
    // The path points into a new, empty temporary directory, so no ZuZav.db exists there yet.
    dialogs.answers << share.filePath(QStringLiteral("ZuZav.db"));
    RegisterChoiceAnswers choices;
    choices.answers = { RegisterChoiceAnswers::browse() };
    // The browse answer opens the file dialog, which FileDialogAnswers answers with that path.
    QVERIFY(Startup::chooseDatabaseLocation(nullptr));
    appConfig().reload();
    QVERIFY(!ServerChoice::configured());
    QCOMPARE(Startup::databaseFolder(), share.path() + QLatin1Char('/'));
}

// What libpq says when it refuses becomes a sentence that tells the clerk what to do.
void TestServerStartup::refusalsAreTold_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("says");
    QTest::newRow("wrong password") << "connection to server at \"db.office\" (10.0.0.5), port 5433 failed: FATAL:  "
                                       "password authentication failed for user \"clerk\" QPSQL: Unable to connect"
                                    << "用户 clerk 的密码不对";
    QTest::newRow("no password") << "fe_sendauth: no password supplied\nQPSQL: Unable to connect"
                                 << "用户 clerk 的密码不对";
    QTest::newRow("no database") << "FATAL:  database \"huji\" does not exist\nQPSQL: Unable to connect"
                                 << "数据库服务器上没有数据库 huji";
    QTest::newRow("no user") << "FATAL:  role \"clerk\" does not exist\nQPSQL: Unable to connect"
                             << "上没有用户 clerk";
    QTest::newRow("refused") << "connection to server at \"db.office\", port 5433 failed: Connection refused"
                             << "无法连接数据库服务器 clerk@db.office:5433/huji（connection to server";
}

void TestServerStartup::refusalsAreTold()
{
    QFETCH(QString, error);
    QFETCH(QString, says);
    PgServer s;
    s.host = QStringLiteral("db.office");
    s.port = 5433;
    s.database = QStringLiteral("huji");
    s.user = QStringLiteral("clerk");
    // Only the error text varies between rows, and the result is always Failed. The user name
    // comes from s: the no-password row has no user in its error text, yet expects clerk.
    const QString text = ServerChoice::whyNotOpened(s, Database::OpenResult::Failed, error);
    QVERIFY2(text.contains(says), qPrintable(text));
}

// 测试连接 on the dialog looks without opening the register.
void TestServerStartup::testButtonSaysWhatIsThere_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty") << "empty" << int(MessInfo) << "是空数据库";
    QTest::newRow("register") << "register" << int(MessInfo) << "中有户口资料";
    QTest::newRow("other tables") << "foreign" << int(MessWarning) << "不能用作户口数据库";
    QTest::newRow("unreachable") << "nowhere" << int(MessWarning) << "无法连接数据库服务器";
}

void TestServerStartup::testButtonSaysWhatIsThere()
{
    QFETCH(QString, contents);
    QFETCH(int, kind);
    QFETCH(QString, says);
    PgTestServer pg;
    QTemporaryDir dir;
    // The default target is unreachable; every row but nowhere swaps in the live server.
    PgServer target = unreachable(dir);
    if (contents != QLatin1String("nowhere")) {
        REQUIRE_PG(pg);
        target = pg.server();
    }
    if (contents == QLatin1String("register")) {
        // Opening and closing once leaves the register's tables on the server for the register row
        // to find.
        QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
        Database::close();
    } else if (contents == QLatin1String("foreign")) {
        makeForeignTable(pg.server());
    }
    TestHome home(false);
    RegisterLocation here;
    here.onServer = true;
    here.server = target;
    RegisterChoiceDialog dlg(here, QString(), false);
    dlg.show();
    MessageRecorder rec;
    // The test button must answer with exactly one message box and leave the register closed.
    RegisterChoiceAnswers::press(&dlg, "testButton");
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, kind);
    QVERIFY2(rec.messages.first().text.contains(says), qPrintable(rec.messages.first().text));
    QVERIFY(!Database::isOpen());
    // Testing an empty database must not create the register in it.
    if (contents == QLatin1String("empty"))
        QVERIFY(serverDatabaseIsEmpty(pg.server()));
}

QTEST_MAIN(TestServerStartup)
#include "tst_serverstartup.moc"
