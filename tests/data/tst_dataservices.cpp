/*
 * Checks the DataModule query services, the ItemLists combo-box and tree helpers, Transaction and
 * AutoBackup against a register that init creates through TestHome before each test and cleanup
 * drops after it. Most tests write rows with DataModule::ExecSql, read them back through the typed
 * query services and compare. A MessageRecorder, set up where a test needs it, captures every
 * message the code under test would show. Tests can therefore require that the query services stay
 * silent on failure while the widget helpers and the backup report to the user. Data-driven tests
 * pair a _data function listing rows with a body that fetches one row per run.
 */
#include "TestSupport.h"
#include "data/DataModule.h"
#include "maintenance/AutoBackup.h"
#include "widgets/ItemLists.h"
#include "data/Database.h"
#include "widgets/Messages.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

class TestDataServices : public QObject
{
    Q_OBJECT
private slots:
    // A new TestHome before every test, released in cleanup, gives each test a register of its own
    // to write into.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void emptyResults();
    void failuresCarryMessageAndReturnEmpty_data();
    void failuresCarryMessageAndReturnEmpty();
    void boundValuesAreNeverSql();
    void fillItems();
    void selectItemText();
    void nextCode_data();
    void nextCode();
    void nextCodeFailsOnBadTail_data();
    void nextCodeFailsOnBadTail();
    void nextCodeFromTable();
    void moneyFormat_data();
    void moneyFormat();
    void writeLog();
    void deleteRecord();
    void fillTypeTree();
    void transactionRollsBack();
    void autoBackup();
    void autoBackupFolderCreation();
    void autoBackupFolderRefused();

private:
    std::unique_ptr<TestHome> m_home;
};

// On a fresh register these tables are expected to be empty. A query that runs but finds nothing
// yields 0, empty text or false and records no message, so an empty result is not treated as a
// failure.
void TestDataServices::emptyResults()
{
    MessageRecorder rec;
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select F_ID from t_BGrec")).value(), 0);
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Memo1 from t_BGrec")).value(), QString());
    QCOMPARE(DataModule::QueryBoolean(QStringLiteral("select F_ZXflag from ZuZav")).value(), false);
    QVERIFY(rec.messages.isEmpty());
}

// Each row names a service by number, 0 to 5 as matched by the switch below, and gives the message
// its fault must carry. The exec and typed query services share one text, while open and delete
// each have their own.
void TestDataServices::failuresCarryMessageAndReturnEmpty_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("message");
    const QString op = QStringLiteral("操作失败，请检查数据连接... ");
    QTest::newRow("ExecSql") << 0 << op;
    QTest::newRow("QueryText") << 1 << op;
    QTest::newRow("QueryInteger") << 2 << op;
    QTest::newRow("QueryBoolean") << 3 << op;
    QTest::newRow("OpenSql") << 4 << QStringLiteral("打开操作失败，请检查数据连接... ");
    QTest::newRow("DeleteRecord") << 5 << QStringLiteral("删除操作失败，请检查数据连接... ");
}

// The services open no message box: the caller gets the message and decides.
void TestDataServices::failuresCarryMessageAndReturnEmpty()
{
    QFETCH(int, service);
    QFETCH(QString, message);
    MessageRecorder rec;
    const QString bad = QStringLiteral("select nothing from no_such_table");
    QSqlQuery q;
    DbFault fault;
    // Every case runs against a table that does not exist and checks that the result is false. For
    // the typed queries it also checks that the value falls back to its empty default, then keeps
    // the fault for the common checks below.
    switch (service) {
    case 0: {
        const DbStatus r = DataModule::ExecSql(bad);
        QVERIFY(!r);
        fault = r.fault();
        break;
    }
    case 1: {
        const DbResult<QString> r = DataModule::QueryText(bad);
        QVERIFY(!r);
        QCOMPARE(r.value(), QString());
        fault = r.fault();
        break;
    }
    case 2: {
        const DbResult<int> r = DataModule::QueryInteger(bad);
        QVERIFY(!r);
        QCOMPARE(r.value(), 0);
        fault = r.fault();
        break;
    }
    case 3: {
        const DbResult<bool> r = DataModule::QueryBoolean(bad);
        QVERIFY(!r);
        QCOMPARE(r.value(), false);
        fault = r.fault();
        break;
    }
    case 4: {
        const DbStatus r = DataModule::OpenSql(bad, q);
        QVERIFY(!r);
        fault = r.fault();
        break;
    }
    case 5: {
        const DbStatus r = DataModule::DeleteRecord(QStringLiteral("no_such_table"), 1);
        QVERIFY(!r);
        fault = r.fault();
        break;
    }
    }
    // Besides the operator message, the fault must keep SQLite's own text and the statement. It
    // must classify as Other, since a missing table is neither a lock, a full disk nor damage, and
    // nothing may be shown to the user.
    QCOMPARE(fault.message, message);
    QVERIFY(!fault.sqliteText().isEmpty());
    QVERIFY2(fault.statement.contains(QStringLiteral("no_such_table")), qPrintable(fault.statement));
    QCOMPARE(int(fault.kind()), int(DbFailure::Other));
    QVERIFY(rec.messages.isEmpty());
}

// The value mixes quotes, LIKE wildcards, a statement separator and a comment marker. Written
// through a positional placeholder, it must come back unchanged and ZuZav must survive, which
// shows that bound values travel as data and never become part of the statement text.
void TestDataServices::boundValuesAreNeverSql()
{
    MessageRecorder rec;
    const QString evil = QStringLiteral("x' or '1'='1%_\"; drop table ZuZav; --");
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values(?,?)"),
                                QVariantList{QStringLiteral("q"), evil}));
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_name from t_code where F_type = ? and F_name = ?"),
                                   QVariantList{QStringLiteral("q"), evil}).value(),
             evil);
    // Named binding is covered too: the map key n fills :n without its colon. No row holds x, so
    // the count is 0.
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_name = :n"),
                                      QVariantMap{{QStringLiteral("n"), QStringLiteral("x")}}).value(),
             0);
    QVERIFY(rec.messages.isEmpty());
}

void TestDataServices::fillItems()
{
    // In ID order the rows are A, null, a single space and B. The test expects the old item
    // cleared, one empty entry first, then only A and B, so null and whitespace-only names are not
    // listed.
    for (const QString &v : {QStringLiteral("A"), QString(), QStringLiteral(" "), QStringLiteral("B")})
        DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values('fi',?)"), QVariantList{v});
    QComboBox box;
    box.addItem(QStringLiteral("old"));
    ItemLists::FillItems(QStringLiteral("select F_name from t_code where F_type='fi' order by F_ID"), &box);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(0), QString());
    QCOMPARE(box.itemText(1), QStringLiteral("A"));
    QCOMPARE(box.itemText(2), QStringLiteral("B"));

    // a statement that cannot run leaves the items as they were
    MessageRecorder rec;
    // Unlike the DataModule services, FillItems reports the failure itself, which the recorder
    // sees as exactly one message, and the box keeps its three items.
    ItemLists::FillItems(QStringLiteral("select nope from nowhere"), &box);
    QCOMPARE(box.count(), 3);
    QCOMPARE(rec.messages.size(), 1);
}

void TestDataServices::selectItemText()
{
    QComboBox box;
    box.addItems({QString(), QStringLiteral("ABC"), QStringLiteral("汉族"), QStringLiteral("abc")});
    // The search text carries a trailing space and could match both ABC and abc. The expected
    // index is 3, the last of those, and the box stays non-editable while the text is found.
    ItemLists::SelectItemText(QStringLiteral("abc "), &box);
    QCOMPARE(box.currentIndex(), 3); // the last equal item stays selected
    ItemLists::SelectItemText(QStringLiteral("汉族"), &box);
    QCOMPARE(box.currentIndex(), 2);
    QVERIFY(!box.isEditable());
    // Text missing from the list is not dropped: the box turns editable and shows it as its
    // current text.
    ItemLists::SelectItemText(QStringLiteral("不在列表"), &box);
    QVERIFY(box.isEditable());
    QCOMPARE(box.currentText(), QStringLiteral("不在列表"));
}

void TestDataServices::nextCode_data()
{
    QTest::addColumn<QString>("highest");
    QTest::addColumn<QString>("next");
    // The width is 8. With no highest code the first code is 00000001. Otherwise the last 8
    // characters are read as a number, increased by one and padded back to 8: A00000099 keeps its
    // head A and becomes A00000100, and 99999999 overflows 8 digits and wraps to 00000000. A code
    // shorter than the width, such as 7, becomes 8 without padding.
    QTest::newRow("no rows") << QString() << "00000001";
    QTest::newRow("plain") << "00000025" << "00000026";
    QTest::newRow("head kept") << "A00000099" << "A00000100";
    QTest::newRow("wraps") << "99999999" << "00000000";
    QTest::newRow("carry into thousands") << "00000999" << "00001000";
    QTest::newRow("short code") << "7" << "8";
}

void TestDataServices::nextCode()
{
    QFETCH(QString, highest);
    QFETCH(QString, next);
    QCOMPARE(DataModule::NextCodeAfter(highest, 8), next);
}

void TestDataServices::nextCodeFailsOnBadTail_data()
{
    QTest::addColumn<QString>("highest");
    QTest::newRow("letters in tail") << "0000ABCD";
    QTest::newRow("sign in tail") << "-0000001";
}

void TestDataServices::nextCodeFailsOnBadTail()
{
    QFETCH(QString, highest);
    // A tail that is not all digits, whether it holds letters or a minus sign, raises DataError
    // rather than producing a code.
    QVERIFY_THROWS_EXCEPTION(DataError, DataModule::NextCodeAfter(highest, 8));
}

void TestDataServices::nextCodeFromTable()
{
    // NextCode runs the given max query and steps its result the same way. An empty table gives
    // 00000001. With 00000009 and 00000010 stored, the maximum string is 00000010, so the next
    // code is 00000011.
    QCOMPARE(DataModule::NextCode(QStringLiteral("select max(F_code) from ZuZav "), 8), QStringLiteral("00000001"));
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000009','a'),('00000010','b')"));
    QCOMPARE(DataModule::NextCode(QStringLiteral("select max(F_code) from ZuZav "), 8), QStringLiteral("00000011"));
}

void TestDataServices::moneyFormat_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    // The decimals value sets the digits after the point. Kind 1 makes them all optional (#), and
    // kind 3 makes them all fixed (0) after a currency sign and grouping comma. Kind 2 fixes two
    // and leaves the rest optional, so 4 decimals give 00##. With 0 decimals kind 3 ends at the
    // bare point, and any other kind gives empty text.
    QTest::newRow("kind 1, 2") << 2 << 1 << "0.##";
    QTest::newRow("kind 1, 3") << 3 << 1 << "0.###";
    QTest::newRow("kind 3, 0") << 0 << 3 << "￥,0.";
    QTest::newRow("kind 3, 2") << 2 << 3 << "￥,0.00";
    QTest::newRow("kind 2, 4") << 4 << 2 << "￥,0.00##";
    QTest::newRow("kind 3, 1") << 1 << 3 << "￥,0.0";
    QTest::newRow("other kind") << 2 << 0 << "";
}

void TestDataServices::moneyFormat()
{
    QFETCH(int, decimals);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QCOMPARE(DataModule::MoneyFormat(decimals, kind), format);
}

void TestDataServices::writeLog()
{
    // The row is expected to carry today's date as yyyy-MM-dd, and the time is checked only by its
    // hh:mm:ss shape, since the clock moves between the write and the read.
    DataModule::WriteLog(QStringLiteral("张三"), QStringLiteral("登录失败！"));
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("select F_EmpName, F_OperType, F_OperDate, F_OperTime from LogRec")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("登录失败！"));
    QCOMPARE(q.value(2).toString(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(q.value(3).toString()).hasMatch());
    // Finishing the query releases its read on LogRec; SQLite refuses to drop a table while a
    // statement reading it is still active.
    q.finish();

    // a log that cannot be written is lost silently
    QVERIFY(DataModule::ExecSql(QStringLiteral("drop table LogRec")));
    MessageRecorder rec;
    // With LogRec gone the insert fails, yet the recorder must stay empty: WriteLog records no
    // message for a log line it cannot write.
    DataModule::WriteLog(QString(), QStringLiteral("x"));
    QVERIFY(rec.messages.isEmpty());
}

void TestDataServices::deleteRecord()
{
    DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values('d','x')"));
    // The ID is assigned by the table, so it is read back; a positive value confirms the row
    // exists before it is deleted by that ID.
    const int id = DataModule::QueryInteger(QStringLiteral("select F_ID from t_code where F_type='d'")).value();
    QVERIFY(id > 0);
    QVERIFY(DataModule::DeleteRecord(QStringLiteral("t_code"), id));
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_type='d'")).value(), 0);
}

void TestDataServices::fillTypeTree()
{
    QTreeWidget tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("旧")}));
    // Removing every hktype row first makes the no-types case certain; FillTypeTree still reports
    // success and leaves the old item in place.
    DataModule::ExecSql(QStringLiteral("delete from t_code where F_type = 'hktype'"));
    QVERIFY(ItemLists::FillTypeTree(&tree));
    QCOMPARE(tree.topLevelItemCount(), 1); // no types: unchanged
    // One row uses HKTYPE with an empty name, and the test expects it listed too, so the type
    // match ignores case and an empty name still gets its own item. The old item is replaced by a
    // leading entry for all types, followed by the names in insert order.
    DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values('hktype','城镇'),('HKTYPE',''),('hktype','农村')"));
    QVERIFY(ItemLists::FillTypeTree(&tree));
    QCOMPARE(tree.topLevelItemCount(), 4);
    QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("全部"));
    QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral("城镇"));
    QCOMPARE(tree.topLevelItem(2)->text(0), QString());
    QCOMPARE(tree.topLevelItem(3)->text(0), QStringLiteral("农村"));
}

void TestDataServices::transactionRollsBack()
{
    {
        // Transactions nest. The inner one, destroyed without commit, undoes only its own insert.
        // The outer one keeps its row until it also ends uncommitted, and then everything written
        // inside it is rolled back, leaving the count at 0.
        Transaction t;
        QVERIFY(t.ok());
        DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values('tx','1')"));
        {
            Transaction inner;
            DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values('tx','2')"));
            // inner not committed: its row goes, the outer one stays
        }
        QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_type='tx'")).value(), 1);
        // outer not committed either
    }
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_type='tx'")).value(), 0);
    {
        Transaction t;
        DataModule::ExecSql(QStringLiteral("insert into t_code(F_type,F_name) values('tx','3')"));
        // Only an explicit commit lets the write outlive the scope; the count of 1 afterwards
        // shows it was kept.
        QVERIFY(t.commit());
    }
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_type='tx'")).value(), 1);
}

void TestDataServices::autoBackup()
{
    MessageRecorder rec;
    // AutoBackup reads the backup folder from SysInfo.F_BakPath on each run. The folder is made
    // beforehand, so no question about creating it is asked and the recorder must stay empty.
    const QString folder = m_home->folder() + QStringLiteral("bak");
    QDir().mkpath(folder);
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList{folder});
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000001','李四')"));
    AutoBackup::run();
    // The target name comes from backupFileName for today's date: dp, then the date as yyyyMMdd,
    // then .back, as the fixed check below pins down.
    const QString target = folder + QLatin1Char('/') + DataModule::backupFileName(QDate::currentDate());
    QVERIFY(QFile::exists(target));
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(DataModule::backupFileName(QDate(2024, 1, 31)), QStringLiteral("dp20240131.back"));
    // the copy is a sound database with the live content
    QVERIFY(Database::isValidFile(target));

    // a second run the same day leaves that day's file alone
    const QDateTime stamp = QFileInfo(target).lastModified();
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.close();
    // A new row makes the live register differ from the copy. An unchanged size and modification
    // time after the second run therefore show that the day's existing file was skipped, not
    // rewritten.
    DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000002','王五')"));
    AutoBackup::run();
    QCOMPARE(QFileInfo(target).size(), size);
    QCOMPARE(QFileInfo(target).lastModified(), stamp);
}

void TestDataServices::autoBackupFolderCreation()
{
    MessageRecorder rec;
    // None of the three folder levels exists. The test expects exactly one question and a backup
    // file afterwards, so the recorder's default reply agrees to create the folder and every
    // missing level is made.
    const QString folder = m_home->folder() + QStringLiteral("new/deep/bak");
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList{folder});
    AutoBackup::run();
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！")});
    QVERIFY(QFile::exists(folder + QLatin1Char('/') + DataModule::backupFileName(QDate::currentDate())));
}

void TestDataServices::autoBackupFolderRefused()
{
    MessageRecorder rec;
    // a plain file where the folder should be: creation fails
    const QString blocker = m_home->folder() + QStringLiteral("blocker");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString folder = blocker + QStringLiteral("/bak");
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList{folder});
    AutoBackup::run();
    QCOMPARE(rec.texts(), (QStringList{QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！"),
                                       QStringLiteral("目录") + folder + QStringLiteral(" 创建失败,请检测路径是否合法!")}));

    // Cancel ends silently
    rec.clear();
    // Queuing Cancel as the reply to the question stops the run there: only the question is
    // recorded, and no failure report follows.
    rec.answers = {MessCancel};
    AutoBackup::run();
    QCOMPARE(rec.messages.size(), 1);
}

QTEST_MAIN(TestDataServices)
#include "tst_dataservices.moc"
