/*
 * Runs backup and restore against a PostgreSQL test server. Database::backupTo writes a pg_dump
 * file that PgTools::checkDump reads back, and BackupStore::restore loads such a file behind a
 * safety copy. BackupDialog and the main window's menu drive the same paths, with MessageRecorder
 * answering message boxes and FileDialogAnswers choosing files. Tests open the program's shared
 * register through Database, and cleanup closes it after each one, so no test inherits another's
 * connection. residents and addResident read and write that open register. OtherConnection keeps a
 * separate session for the locks, roles and policies the tests set up beside the program.
 */
#include "PgTestServer.h"
#include "TestSupport.h"
#include "app/RegisterChoiceDialog.h"
#include "app/ServerChoice.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/PgTools.h"
#include "maintenance/BackupDialog.h"
#include "maintenance/BackupStore.h"
#include "mainwin/MainWindow.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

namespace {

// Counts the ZuZav rows of whichever register is open, file or server.
int residents()
{
    return DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value();
}

void addResident(const QString &name)
{
    // A failed insert ends the whole run through qFatal, since every count checked after it would
    // be wrong. The name serves as both code and name.
    if (!DataModule::ExecSql(
            QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values(0, ?, ?)"), QVariantList { name, name }))
        qFatal("insert failed");
}

// A connection of its own, as another workstation or the server's administrator has.
class OtherConnection
{
public:
    // A UUID in the connection name keeps several of these apart from each other and from the
    // program's own connection. m_ok records whether the open succeeded.
    explicit OtherConnection(const PgServer &server)
        : m_name(QStringLiteral("other-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = server.addConnection(m_name);
        m_ok = db.open();
    }
    ~OtherConnection()
    {
        // database(m_name, false) gives a temporary handle that is closed and gone by the end of
        // the statement, so removeDatabase finds no handle still in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        // The query object ends with this call, but what the statement started stays on the
        // session: after BEGIN the transaction remains open until the connection closes. The call
        // returns true only when the statement ran.
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
        return q.isActive();
    }
    bool ok() const { return m_ok; }

private:
    QString m_name;
    bool m_ok = false;
};

} // namespace

// Backup of a register on a server: the same dated .back file, written by
// pg_dump and read back before it counts.
class TestServerBackup : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, failed ones included, so the shared register never stays
    // open into the next test.
    void cleanup() { Database::close(); }
    void backupRestoresIntoEmptyDatabase();
    void failedBackupLeavesNothing();
    void notADumpIsRefused();
    void restoreBringsBackupBack();
    void failedRestoreChangesNothing_data();
    void failedRestoreChangesNothing();
    void maintenanceEntriesWorkOnServer();
    void serverDumpIsNotRestoredOverFile();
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
    // On success the dump stands under its final name, and no .part file is left beside it.
    QVERIFY2(Database::backupTo(target, &why), qPrintable(why));
    QVERIFY(QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    QVERIFY2(PgTools::checkDump(target, &why), qPrintable(why));
    Database::close();

    // what pg_restore makes of it is the register again
    PgTestServer restored;
    REQUIRE_PG(restored);
    // A second, separate test server serves as the empty database. With --no-owner, pg_restore
    // gives every object to the restoring user rather than to the original owner.
    QProcess p;
    p.start(PgTools::program(QStringLiteral("pg_restore")),
        { QStringLiteral("--no-owner"), QStringLiteral("--host"), restored.server().host, QStringLiteral("--port"),
            QString::number(restored.server().port), QStringLiteral("--username"), restored.server().user,
            QStringLiteral("--dbname"), restored.server().database, target });
    // Waits at most 120000 ms, two minutes.
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(Database::openServer(restored.server(), false, &why), Database::OpenResult::Opened);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Name from ZuZav where F_Code = '00000001'")).value(),
        QStringLiteral("备份里的人"));
    // PostgreSQL has no DateDiff of its own, so a year count from it shows the dump carries the
    // register's functions as well as its tables.
    QCOMPARE(DataModule::QueryText(QStringLiteral("select DateDiff('yyyy', '2000-01-01', '2026-12-31')")).value(),
        QStringLiteral("26"));
}

void TestServerBackup::failedBackupLeavesNothing()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    QTemporaryDir dir;
    // The target's folders do not exist, so the dump cannot be written. Neither the target nor its
    // .part file may be left behind.
    const QString target = dir.filePath(QStringLiteral("no/such/folder/dp20260131.back"));
    QString why;
    QVERIFY(!Database::backupTo(target, &why));
    QVERIFY2(why.contains(QStringLiteral("pg_dump")), qPrintable(why));
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestServerBackup::notADumpIsRefused()
{
    // checkDump reads files through pg_restore, which its message names, so this test needs that
    // program.
    if (PgTools::program(QStringLiteral("pg_restore")).isEmpty())
        QSKIP("pg_restore is not installed (postgresql-client)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dp20260131.back"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file begins with the SQLite header text, so it can be read but is not a dump.
    f.write("SQLite format 3");
    f.close();
    QString why;
    QVERIFY(!PgTools::checkDump(path, &why));
    QVERIFY(why.contains(QStringLiteral("pg_restore")));
}

// The backup screen on a server: 备份 writes the dump, 恢复 puts it back after a
// safety copy, and the program goes on with the restored register.
void TestServerBackup::restoreBringsBackupBack()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    TestHome home(false);
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The folder ends in a slash because the backup paths below are built by appending a file name
    // to it.
    QVERIFY(DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList { folder }));
    addResident(QStringLiteral("张三"));
    // The password question is answered at once with an empty password, so the dialog never waits
    // on input. The asker is cleared at the end.
    BackupDialog::setPasswordAsker([](QWidget *, QString *password) {
        password->clear();
        return true;
    });
    MessageRecorder rec;
    FileDialogAnswers files;
    const Session session = Session::load(QStringLiteral("admin"));
    BackupDialog dlg(session);
    dlg.show();
    QVERIFY(child<QLabel>(&dlg, "noteLabel")->text().contains(QStringLiteral("数据库服务器")));

    // The first question, on compaction, is declined, and after it only the success message is
    // expected.
    rec.answers = { MessCancel }; // no compaction
    QTest::mouseClick(child<QPushButton>(&dlg, "BackData"), Qt::LeftButton);
    QCOMPARE(
        rec.texts(), QStringList({ QStringLiteral("是否需要压缩当前数据库！"), QStringLiteral("数据备份成功！") }));
    const QString target = folder + DataModule::backupFileName(QDate::currentDate());
    QString why;
    QVERIFY2(PgTools::checkDump(target, &why), qPrintable(why));

    // A resident added after the backup, which the restore must take away again.
    addResident(QStringLiteral("李四"));
    QCOMPARE(residents(), 2);
    rec.clear();
    // Confirms the loss of later data and then declines the restart, so the program goes on with
    // the restored register.
    rec.answers = { MessOk, MessCancel }; // go on, stay in the program
    files.answers = { target };
    QSignalSpy restored(&dlg, &BackupDialog::restored);
    QTest::mouseClick(child<QPushButton>(&dlg, "RecoverData"), Qt::LeftButton);
    QCOMPARE(rec.texts(),
        QStringList({ QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？"),
            QStringLiteral("数据恢复成功,重新启动当前程序吗？") }));
    QCOMPARE(restored.count(), 1);
    // After the restore the program is still on the same server database, with only the resident
    // from the backup.
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    QCOMPARE(Database::server().database, pg.server().database);
    QCOMPARE(residents(), 1);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Name from ZuZav")).value(), QStringLiteral("张三"));
    // the restored register numbers on after its rows, and its functions work
    addResident(QStringLiteral("王五"));
    // Two distinct ids over two rows show the new row did not receive the id of the restored one.
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(distinct F_ID) from ZuZav")).value(), 2);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select DateDiff('yyyy', '2000-01-01', '2026-12-31')")).value(),
        QStringLiteral("26"));

    // the safety copy holds the register as it was before, and restores too
    const QString safety = BackupStore::safetyCopyPath(folder, QDate::currentDate());
    QVERIFY2(PgTools::checkDump(safety, &why), qPrintable(why));
    QCOMPARE(BackupStore::restore(safety, folder + QStringLiteral("again.back"), &why),
        BackupStore::RestoreResult::Restored);
    QCOMPARE(residents(), 2);
    BackupDialog::setPasswordAsker({});
}

// Whatever goes wrong, the register on the server is the one it was.
void TestServerBackup::failedRestoreChangesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    // Each fault lists the result restore must report. A text file and a SQLite register are not
    // backups, a dump that breaks halfway fails, and an open transaction elsewhere means the
    // tables are in use.
    QTest::newRow("not a dump") << "text" << int(BackupStore::RestoreResult::NotABackup);
    QTest::newRow("a register file") << "sqlite" << int(BackupStore::RestoreResult::NotABackup);
    QTest::newRow("fails while loading") << "late" << int(BackupStore::RestoreResult::Failed);
    QTest::newRow("tables held elsewhere") << "held" << int(BackupStore::RestoreResult::InUse);
}

void TestServerBackup::failedRestoreChangesNothing()
{
    QFETCH(QString, fault);
    QFETCH(int, result);
    PgTestServer pg;
    REQUIRE_PG(pg);
    TestHome home(false);
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    addResident(QStringLiteral("备份前"));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("dp20260131.back"));
    // A fresh role name per run, so the late case never meets a role left behind.
    const QString role = QStringLiteral("zt_gone_") + QUuid::createUuid().toString(QUuid::Id128);
    // Opened before any fault is set up and held in a unique_ptr, so it can be closed right after
    // the restore and release what it holds before the checks.
    std::unique_ptr<OtherConnection> other = std::make_unique<OtherConnection>(pg.server());
    QVERIFY(other->ok());
    if (fault == QLatin1String("text")) {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a backup at all");
    } else if (fault == QLatin1String("sqlite")) {
        QVERIFY(Database::createFile(source));
    } else if (fault == QLatin1String("late")) {
        // a dump whose last step names a role the server no longer has: the
        // tables are already loaded when it fails
        QVERIFY(other->exec(QStringLiteral("CREATE ROLE %1").arg(role)));
        // The policy is dropped before the role because PostgreSQL refuses to drop a role that a
        // policy still names. The dump taken in between keeps both.
        QVERIFY(other->exec(QStringLiteral("CREATE POLICY zt_policy ON ZuZav TO %1 USING (true)").arg(role)));
        QVERIFY(Database::backupTo(source));
        QVERIFY(other->exec(QStringLiteral("DROP POLICY zt_policy ON ZuZav")));
        QVERIFY(other->exec(QStringLiteral("DROP ROLE %1").arg(role)));
    } else {
        QVERIFY(Database::backupTo(source));
        // another workstation in the middle of its work
        QVERIFY(other->exec(QStringLiteral("BEGIN")));
        // A SELECT inside an open transaction keeps a lock on ZuZav until that transaction ends,
        // and the restore meets it as tables in use.
        QVERIFY(other->exec(QStringLiteral("SELECT count(*) FROM ZuZav")));
    }
    // Added after the source was written, so a restore that went through would lose this row.
    // Finding it afterwards shows the register is unchanged.
    addResident(QStringLiteral("备份后"));
    QString why;
    const BackupStore::RestoreResult r
        = BackupStore::restore(source, dir.filePath(QStringLiteral("safety.back")), &why);
    other.reset();
    QCOMPARE(int(r), result);
    // Every failing result comes with a reason, and for a SQLite register the reason also points
    // to --copy-register.
    QVERIFY(!why.isEmpty());
    if (fault == QLatin1String("sqlite"))
        QVERIFY2(why.contains(QStringLiteral("--copy-register")), qPrintable(why));
    QVERIFY(Database::isOpen());
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    QCOMPARE(residents(), 2);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav where F_Name = ?"),
                 QVariantList { QStringLiteral("备份后") })
                 .value(),
        1);
}

// On a server every entry of the data menu either works or is not offered:
// compaction runs VACUUM ANALYZE with the register open, the backup screen
// says where its files go, "连接网络数据库" offers the server in use.
void TestServerBackup::maintenanceEntriesWorkOnServer()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    TestHome home(false);
    // Storing the server as the chosen one is what lets the connect dialog offer it below.
    QVERIFY(ServerChoice::store(pg.server()));
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    addResident(QStringLiteral("张三"));
    MessageRecorder rec;
    MainWindow main(Session::load(QStringLiteral("admin")));

    QAction *compact = main.action(QStringLiteral("Action504"));
    // The compaction entry must be visible and enabled on a server. Its only message is an info
    // message, the register stays open, and the statistics then show a vacuum and an analyze of
    // zuzav.
    QVERIFY(compact->isVisible() && compact->isEnabled());
    compact->trigger();
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("压缩数据库成功！") });
    QCOMPARE(rec.messages.first().kind, int(MessInfo));
    QVERIFY(Database::isOpen());
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    QVERIFY(DataModule::QueryInteger(QStringLiteral("select count(*) from pg_stat_user_tables "
                                                    "where relname = 'zuzav' and last_vacuum is not null "
                                                    "and last_analyze is not null"))
                .value()
        == 1);

    bool noteSaysServer = false;
    // The hook reads the note while the dialog is shown and then rejects it, so trigger returns
    // and the test goes on.
    whenShown<BackupDialog>([&noteSaysServer](BackupDialog *dlg) {
        noteSaysServer
            = dlg->findChild<QLabel *>(QStringLiteral("noteLabel"))->text().contains(QStringLiteral("数据库服务器"));
        dlg->reject();
    });
    main.action(QStringLiteral("Action503"))->trigger();
    QVERIFY(noteSaysServer);

    bool offersServer = false;
    // The connect dialog must open with the server option chosen and the test database filled in.
    // Rejecting it keeps the current register open.
    whenShown<RegisterChoiceDialog>([&offersServer, &pg](RegisterChoiceDialog *dlg) {
        offersServer = dlg->objectName() == QLatin1String("connectDatabaseDialog")
            && dlg->findChild<QRadioButton *>(QStringLiteral("serverRadio"))->isChecked()
            && dlg->findChild<QLineEdit *>(QStringLiteral("databaseEdit"))->text() == pg.server().database;
        dlg->reject();
    });
    main.action(QStringLiteral("Action505"))->trigger();
    QVERIFY(offersServer);
    QVERIFY(Database::isOpen());
}

// A server's backup chosen while the register is a file: refused, with the way over.
void TestServerBackup::serverDumpIsNotRestoredOverFile()
{
    PgTestServer pg;
    REQUIRE_PG(pg);
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("dp20260131.back"));
    // The dump comes from the server. After close, the register the test works with is a file, as
    // the engine check below confirms.
    QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
    QVERIFY(Database::backupTo(dump));
    Database::close();
    TestHome home;
    addResident(QStringLiteral("文件里的人"));
    QString why;
    // A server dump chosen over a file is refused as not a backup, with a pointer to
    // --copy-register, and the file keeps its one resident.
    QCOMPARE(BackupStore::restore(dump, dir.filePath(QStringLiteral("safety.back")), &why),
        BackupStore::RestoreResult::NotABackup);
    QVERIFY2(why.contains(QStringLiteral("--copy-register")), qPrintable(why));
    QCOMPARE(Database::engine(), EngineKind::Sqlite);
    QCOMPARE(residents(), 1);
}

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
