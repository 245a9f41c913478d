/*
 * Produces real SQLite failures and checks how DbError classifies them and which message it gives:
 * a lock held by another handle, a page quota the file already fills, a read-only open, a damaged
 * file and a malformed statement. Extended result codes are also fed straight to classifyCode.
 * captureSql collects lines of the zuzav.sql logging category into g_logged so that tests can
 * count logged failures. Each test installs it only around the calls it checks and then restores
 * the previous handler. init prepares the test resources and cleanup closes the shared database.
 */
#include "RegisterDamage.h"
#include "TestSupport.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Filled only by captureSql and cleared by each test before use, so a count reflects that test
// alone.
QStringList g_logged;

void captureSql(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // Lines from other categories are dropped, so Qt's own warnings do not change the counts.
    if (qstrcmp(context.category, "zuzav.sql") == 0)
        g_logged << text;
}

} // namespace

// Real failures of SQLite, each made the way it happens at the office.
class TestDbError : public QObject
{
    Q_OBJECT
private slots:
    void init() { initTestResources(); }
    void cleanup() { Database::close(); }

    void realFailuresAreTold_data();
    void realFailuresAreTold();
    void extendedCodes_data();
    void extendedCodes();
    void failedStatementsAreLogged();
    void refusedBeginIsHandedBack();

private:
    // Holds the scenario files for realFailuresAreTold; the folder and its files are removed with
    // the test object.
    QTemporaryDir m_dir;
};

void TestDbError::realFailuresAreTold_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("says");
    // Each row gives a scenario, the expected DbFailure and a fragment the message must contain.
    // For the typo, the expected text is the fallback passed to DbError::message, since no
    // specific failure applies.
    QTest::newRow("locked by another workstation") << "busy" << int(DbFailure::Busy) << "另一台工作站正在写入";
    QTest::newRow("disk full") << "full" << int(DbFailure::Full) << "磁盘空间已满";
    QTest::newRow("read-only file") << "readonly" << int(DbFailure::ReadOnly) << "只读";
    QTest::newRow("damaged page") << "corrupt" << int(DbFailure::Corrupt) << "已损坏";
    QTest::newRow("typo in a statement") << "syntax" << int(DbFailure::Other) << "保存失败，请检测数据库连接！";
}

void TestDbError::realFailuresAreTold()
{
    QFETCH(QString, scenario);
    QFETCH(int, failure);
    QFETCH(QString, says);
    const QString path = m_dir.path() + QLatin1Char('/') + scenario + QStringLiteral(".db");
    if (scenario == QLatin1String("corrupt"))
        QVERIFY(makeDamagedRegister(path));
    else
        QVERIFY(Database::createFile(path));

    sqlite3 *other = nullptr;
    if (scenario == QLatin1String("busy")) {
        // A second raw SQLite handle takes an exclusive lock and stands in for another
        // workstation. With the busy timeout of 0 set below, the test connection's write fails at
        // once instead of waiting.
        sqlite3_open(QFile::encodeName(path).constData(), &other);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    QSqlError error;
    {
        // The connection is named after the scenario, so each row gets its own. It lives in this
        // block so that it and the query are destroyed before removeDatabase, which would
        // otherwise find the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), scenario);
        db.setDatabaseName(path);
        db.setConnectOptions(scenario == QLatin1String("readonly") ? QStringLiteral("QSQLITE_OPEN_READONLY")
                                                                   : QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        if (scenario == QLatin1String("full")) {
            // a quota the file already fills stands for a full disk
            QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
            // The current page count becomes the maximum, so the file cannot grow. The
            // 20000-character value bound below needs new pages, and the insert fails as it would
            // on a full disk.
            QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(q.value(0).toInt())));
        }
        // The damaged file fails when a read walks its pages, the typo fails at prepare, and the
        // other scenarios fail on the write.
        const QString sql = scenario == QLatin1String("corrupt") ? QStringLiteral("select count(F_memo1) from ZuZav")
            : scenario == QLatin1String("syntax")                ? QStringLiteral("insert into ZuZav values(")
                                                  : QStringLiteral("insert into ZuZav(F_Code, F_memo1) values('1', ?)");
        if (q.prepare(sql)) {
            if (sql.contains(QLatin1Char('?')))
                q.addBindValue(QString(20000, QLatin1Char('x')));
            if (q.exec())
                while (q.next()) { }
        }
        // Taken whether prepare or exec failed, since both leave their error on the query.
        error = q.lastError();
    }
    QSqlDatabase::removeDatabase(scenario);
    // The other handle keeps its lock until the error has been taken and the connection removed.
    if (other)
        sqlite3_close(other);
    QVERIFY(error.isValid());
    QCOMPARE(int(DbError::classify(error)), failure);
    const QString text = DbError::message(error, QStringLiteral("保存失败，请检测数据库连接！"));
    QVERIFY2(text.contains(says), qPrintable(text));
}

void TestDbError::extendedCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("failure");
    // Extended codes keep their primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff = 5, SQLITE_BUSY. A shared-cache lock also counts as Busy, a file that cannot be
    // opened as Io, a unique violation as Other, and SQLITE_DONE, which is no failure, as None.
    QTest::newRow("busy snapshot") << SQLITE_BUSY_SNAPSHOT << int(DbFailure::Busy);
    QTest::newRow("locked shared cache") << SQLITE_LOCKED_SHAREDCACHE << int(DbFailure::Busy);
    QTest::newRow("read-only, file moved") << SQLITE_READONLY_DBMOVED << int(DbFailure::ReadOnly);
    QTest::newRow("damaged index") << SQLITE_CORRUPT_INDEX << int(DbFailure::Corrupt);
    QTest::newRow("not a database") << SQLITE_NOTADB << int(DbFailure::Corrupt);
    QTest::newRow("short read on a share") << SQLITE_IOERR_SHORT_READ << int(DbFailure::Io);
    QTest::newRow("journal cannot be made") << SQLITE_CANTOPEN << int(DbFailure::Io);
    QTest::newRow("duplicate key") << SQLITE_CONSTRAINT_UNIQUE << int(DbFailure::Other);
    QTest::newRow("no error") << SQLITE_DONE << int(DbFailure::None);
}

void TestDbError::extendedCodes()
{
    QFETCH(int, code);
    QFETCH(int, failure);
    QCOMPARE(int(DbError::classifyCode(code)), failure);
}

// Each failure is logged once, with the statement and SQLite's own text; the
// caller gets it back with the operator's message and no box opens below it.
void TestDbError::failedStatementsAreLogged()
{
    TestHome home;
    MessageRecorder rec;
    g_logged.clear();
    // The handler is installed only for the two failing calls and restored at once, so the log
    // count is exactly theirs.
    const QtMessageHandler previous = qInstallMessageHandler(captureSql);
    const DbStatus updated = DataModule::ExecSql(QStringLiteral("update NoSuchTable set x = 1"));
    const DbResult<int> read = DataModule::QueryInteger(QStringLiteral("select F_nothing from ZuZav"));
    qInstallMessageHandler(previous);
    QVERIFY(!updated);
    QVERIFY(!read);
    QCOMPARE(read.value(), 0);
    // Two lines for two failures, each holding its statement and SQLite's text, show that each
    // failure is logged once.
    QCOMPARE(g_logged.size(), 2);
    QVERIFY(g_logged.at(0).contains(QStringLiteral("update NoSuchTable set x = 1")));
    QVERIFY(g_logged.at(0).contains(QStringLiteral("no such table")));
    QVERIFY(g_logged.at(1).contains(QStringLiteral("F_nothing")));
    QVERIFY(g_logged.at(1).contains(QStringLiteral("no such column")));
    QVERIFY(updated.fault().statement.contains(QStringLiteral("update NoSuchTable")));
    QVERIFY(updated.fault().sqliteText().contains(QStringLiteral("no such table")));
    QVERIFY(read.fault().sqliteText().contains(QStringLiteral("no such column")));
    // nothing the clerk can act on: the services' own message stays
    QCOMPARE(updated.message(), QStringLiteral("操作失败，请检查数据连接... "));
    QCOMPARE(read.message(), QStringLiteral("操作失败，请检查数据连接... "));
    QVERIFY(rec.messages.isEmpty());
    // DbError::last still holds a failure after the calls return.
    QVERIFY(DbError::last().isValid());
}

// Another workstation holds the write lock: the refused BEGIN comes back to
// the caller as a lock, so the editor can say so instead of "failed".
void TestDbError::refusedBeginIsHandedBack()
{
    TestHome home;
    // no waiting dialog in a test: the lock is refused at once
    QSqlQuery pragma(Database::db());
    // With the busy timeout at 0, the refused lock comes back at once rather than after a wait.
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(Database::filePath()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE on the other handle takes the write lock, so the Transaction's own BEGIN
    // IMMEDIATE cannot get it.
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureSql);
    {
        Transaction t;
        QVERIFY(!t.ok());
        QCOMPARE(int(t.fault().kind()), int(DbFailure::Busy));
        QVERIFY(t.fault().message.contains(QStringLiteral("另一台工作站正在写入")));
        // Committing a transaction that never began returns the same Busy fault instead of
        // success.
        const DbStatus committed = t.commit();
        QVERIFY(!committed);
        QCOMPARE(int(committed.fault().kind()), int(DbFailure::Busy));
    }
    qInstallMessageHandler(previous);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // A single logged line shows that only the refused BEGIN was logged and the failed commit
    // added none.
    QCOMPARE(g_logged.size(), 1);
    QVERIFY(g_logged.first().contains(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(g_logged.first().contains(QStringLiteral("locked")));
}

QTEST_MAIN(TestDbError)
#include "tst_dberror.moc"
