/*
 * Exercises Database, Schema and DataModule against real SQLite files in one temporary folder,
 * each test in its own subfolder. Older registers are made in three steps: the program creates a
 * current file and closes it, then runOutside drops schema objects and lowers user_version outside
 * the program's connection. Reopening the file runs the upgrade. schemaOf and userVersion read the
 * file through their own sqlite3 handles, so they see the file rather than the program's view of
 * it. init loads test resources and cleanup closes the database, so every test starts with no
 * register open. initTestCase also serves as the entry of a child process that dies in the middle
 * of an upgrade.
 */
#include "RegisterDamage.h"
#include "TestSupport.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/NameKey.h"
#include "data/Schema.h"
#include "data/ValueCounts.h"
#include "maintenance/AutoBackup.h"
#include "widgets/LockWaitDialog.h"
#include "widgets/Messages.h"
#include "widgets/ItemLists.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { initTestResources(); }
    // Closing after every test lets the next one open its own folder, even when a test ended with
    // its register still open.
    void cleanup() { Database::close(); }

    void newFileHoldsEveryTableAndColumn();
    void heldStampFollowsSchemaOnceReleased();
    void textComparesWithoutCase();
    void openRefusesWhatIsNotOurs_data();
    void openRefusesWhatIsNotOurs();
    void missingFileIsNotCreatedOutsideDefault();
    void failedCreationLeavesNothing();
    void backupIsConsistentCopy();
    void textSizes_data();
    void textSizes();
    void olderFileIsUpgraded();
    void nameKeysFollowTheNames();
    void fileWithoutNameKeysIsUpgraded();
    void fileWithoutNamePairsIsUpgraded();
    void fileWithoutTrigramsIsUpgraded();
    void fileWithoutNewIndexIsUpgraded_data();
    void fileWithoutNewIndexIsUpgraded();
    void valueCountsOfVersion8AreCompleted();
    void upgradeEndsWithTheNewSchema_data();
    void upgradeEndsWithTheNewSchema();
    void upgradeStepsNameWhatTheSchemaHolds();
    void upgradeFailingMidwayLeavesTheOldFile();
    void upgradeKilledMidwayLeavesTheOldFile();
    void damagedRegisterIsReported();
    void backupOfDamagedRegisterIsRefused();
    void backupKeepsWindowsAlive();
    void lockWaitAsksTheClerk_data();
    void lockWaitAsksTheClerk();
    void leftoversOfFailedStartsAreRemoved();
    void olderFileGetsTypoMends();
    void openSqlStartsAtTheFirstRow();

private:
    // The folder lives for the whole run, so folders made by earlier tests remain;
    // missingFileIsNotCreatedOutsideDefault leans on the fresh folder made before it.
    QTemporaryDir m_dir;
};

namespace {

// Indexes named in statements of the schema.
QStringList indexNames(const QStringList &statements)
{
    // Captures the name after INDEX and skips an optional IF NOT EXISTS: CREATE INDEX IF NOT
    // EXISTS ix_a ON t(x) gives ix_a. A statement with no match adds nothing.
    static const QRegularExpression name(QStringLiteral("INDEX\\s+(?:IF NOT EXISTS\\s+)?(\\w+)"));
    QStringList names;
    for (const QString &st : statements)
        if (const QRegularExpressionMatch m = name.match(st); m.hasMatch())
            names << m.captured(1);
    return names;
}

// Makes a new register with a few residents in folder and takes it back to the
// schema an earlier program left: 1 (before the list indexes), 3 (before the
// name keys) or 4 (before the name pairs).
bool makeOlderFile(const QString &folder, int version)
{
    // The file is made current first, so the drops below remove objects that really exist. A
    // failed open or insert makes the whole helper return false.
    if (Database::open(folder, true) != Database::OpenResult::Opened)
        return false;
    const QString file = Database::filePath();
    QSqlQuery q;
    const bool filled = Database::exec(q,
        QStringLiteral("insert into ZuZav(F_Code,F_Name,F_sex) values('1','欧阳明','男'),('2','张伟','男'),"
                       "('3','万芳','女'),('4','丁一','男')"));
    // Closed before runOutside, so only the outside tool's connection touches the file while its
    // schema is rewritten.
    Database::close();
    // Whatever the version, the name pairs, value counts, statistics and list indexes are dropped,
    // since every version built here predates them. Lower versions lose more below.
    QStringList sql { QStringLiteral("drop trigger zuzav_namepair_insert"),
        QStringLiteral("drop trigger zuzav_namepair_delete"), QStringLiteral("drop trigger zuzav_namepair_rename"),
        QStringLiteral("drop table ZuZavNamePair"), QStringLiteral("drop table ZuZavNamePos"),
        QStringLiteral("drop table if exists sqlite_stat1") };
    for (const QString &d : ValueCounts::dropTriggerStatements())
        sql << d;
    sql << QStringLiteral("drop table ZuZavValueCount");
    for (const QString &ix : indexNames(Schema::listIndexStatements()))
        sql << QStringLiteral("drop index ") + ix;
    // Below 4 the name-key column and its two indexes go too; below 2 the three zx indexes go as
    // well. So version 3 keeps the zx indexes, and version 1 loses both sets.
    if (version < 4)
        sql << QStringLiteral("drop index ix_zuzav_namekey") << QStringLiteral("drop index ix_zuzav_namekey_zx")
            << QStringLiteral("alter table ZuZav drop column F_NameKey");
    if (version < 2)
        sql << QStringLiteral("drop index ix_zuzav_zx_code") << QStringLiteral("drop index ix_zuzav_zx_name")
            << QStringLiteral("drop index ix_zuzav_zx_csdate");
    // Set last, so the next open reads the older version and upgrades.
    sql << QStringLiteral("PRAGMA user_version=%1").arg(version);
    return filled && runOutside(file, sql.join(QLatin1Char(';')));
}

// Type and name of every object of the file, and the columns of every table.
QStringList schemaOf(const QString &file)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // The join gives one row per column for each table (table zuzav f_name) and one bare row for
    // each index or trigger, where the null column name is coalesced away. Internal sqlite_
    // objects such as sqlite_stat1 are left out, and the sort makes the list independent of
    // catalogue order.
    sqlite3_prepare_v2(db,
        "select m.type || ' ' || lower(m.name) || coalesce(' ' || lower(c.name), '') from sqlite_master m "
        "left join pragma_table_info(m.name) c on m.type = 'table' where m.name not like 'sqlite_%'",
        -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    out.sort();
    return out;
}

int userVersion(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// The pairs the triggers would give for the names the file holds.
QStringList namePairs()
{
    QStringList out;
    QSqlQuery q;
    // Each entry is the pair followed by its row id: 欧阳 of row 1 becomes 欧阳1. The list is empty
    // when the table cannot be read.
    if (Database::exec(q, QStringLiteral("select pair || id from ZuZavNamePair order by 1")))
        while (q.next())
            out << q.value(0).toString();
    out.sort();
    return out;
}

} // namespace

void TestDatabase::initTestCase()
{
    // the child of upgradeKilledMidwayLeavesTheOldFile: ends in the middle of an upgrade
    const QString folder = qEnvironmentVariable("ZUZAV_UPGRADE_AND_DIE");
    // The variable is empty in a normal run; only the child started by
    // upgradeKilledMidwayLeavesTheOldFile has it set.
    if (folder.isEmpty())
        return;
    initTestResources();
    // At progress step 3 the child leaves through _exit, which skips destructors and exit
    // handlers. The upgrade's transaction is never ended, as with a killed process.
    Database::setUpgradeProgress([](int step, int, const QString &) {
        if (step == 3)
            _exit(3);
    });
    Database::open(folder, false);
    // Reached only if the upgrade never reported step 3. Exit code 1 lets the parent tell this
    // case apart from the expected 3.
    _exit(1);
}

void TestDatabase::newFileHoldsEveryTableAndColumn()
{
    const QString folder = m_dir.path() + QStringLiteral("/fresh/");
    QString error;
    const auto result = Database::open(folder, true, &error);
    QVERIFY2(result == Database::OpenResult::Opened, qPrintable(error));
    QVERIFY(QFile::exists(folder + QStringLiteral("ZuZav.db")));
    for (const Schema::Table &t : Schema::tables()) {
        // Each schema table must exist (its record is non-empty) and must hold every column
        // declared for it.
        const QSqlRecord rec = Database::db().record(QString::fromLatin1(t.name));
        QVERIFY2(!rec.isEmpty(), t.name);
        for (const Schema::Column &c : t.columns)
            QVERIFY2(rec.indexOf(QString::fromLatin1(c.name)) >= 0, c.name);
    }
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("PRAGMA user_version")) && q.next());
    QCOMPARE(q.value(0).toInt(), Schema::kVersion);
    // A new register is seeded with exactly one ADMIN operator.
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from OperList where F_Name = 'ADMIN'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // booleans default to false
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav(F_Name) values('x')")));
    // Only F_Name was given, so a count of 1 shows that both flags took their defaults.
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from ZuZav where F_ZXflag = false and F_DBflag = false"))
        && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    Database::close();
    // reopening finds the same file
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
}

// A list's rebuild reads the schema's version once; the next rebuild sees a
// schema another program changed meanwhile.
void TestDatabase::heldStampFollowsSchemaOnceReleased()
{
    const QString folder = m_dir.path() + QStringLiteral("/stamp/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    // The stamp of the register just opened; later stamps are compared with it.
    const QString before = Database::schemaStamp();
    QVERIFY(!before.isEmpty());
    // A separate sqlite3 connection stands for another program changing the schema while this one
    // has the file open.
    const auto otherProgramAddsTable = [&folder](const char *name) {
        sqlite3 *other = nullptr;
        QVERIFY(sqlite3_open(QFile::encodeName(folder + QStringLiteral("ZuZav.db")).constData(), &other) == SQLITE_OK);
        QVERIFY(sqlite3_exec(other, (QByteArray("create table ") + name + "(a)").constData(), nullptr, nullptr, nullptr)
            == SQLITE_OK);
        sqlite3_close(other);
    };
    {
        // While any hold exists, the stamp stays as it was first read. This holds even after
        // another connection adds held1 and a nested hold is taken and released.
        const SchemaStampHold outer;
        QCOMPARE(Database::schemaStamp(), before);
        otherProgramAddsTable("held1");
        {
            const SchemaStampHold inner;
            QCOMPARE(Database::schemaStamp(), before);
        }
        QCOMPARE(Database::schemaStamp(), before); // the outer hold still stands
    }
    // With every hold released, the next read picks up the table added in the meantime.
    const QString after = Database::schemaStamp();
    QVERIFY(after != before);
    {
        const SchemaStampHold hold;
        QCOMPARE(Database::schemaStamp(), after);
    }
    // Without a hold, a change is seen at once.
    otherProgramAddsTable("held2");
    QVERIFY(Database::schemaStamp() != after);
}

void TestDatabase::textComparesWithoutCase()
{
    QCOMPARE(Database::open(m_dir.path() + QStringLiteral("/case/"), true), Database::OpenResult::Opened);
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("insert into OperList(F_Name) values('Wang')")));
    // The row stores Wang and is found by WANG, with the table and column also named in lower
    // case, so text comparison in this register ignores case.
    QVERIFY(Database::exec(
        q, QStringLiteral("select count(*) from operlist where f_name = ?"), QVariantList { QStringLiteral("WANG") }));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestDatabase::openRefusesWhatIsNotOurs_data()
{
    // Each row places something other than a register at the expected file name: arbitrary text,
    // zero bytes, only the 16-byte SQLite header string with no page, or a well-formed SQLite
    // database holding an unrelated table.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("emptySqlite");
    QTest::newRow("text file") << QByteArray("this is not a database\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("truncated header") << QByteArray("SQLite format 3\0", 16) << false;
    QTest::newRow("other sqlite database") << QByteArray() << true;
}

void TestDatabase::openRefusesWhatIsNotOurs()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, emptySqlite);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/ZuZav.db");
    // The foreign database is made with the C API so that it is well formed; the other rows are
    // written as raw bytes.
    if (emptySqlite) {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "create table other(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The bytes before the open, compared afterwards to show that the file was left untouched.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QString error;
    // create is true, yet an existing foreign file must not be replaced by a new register.
    const auto r = Database::open(dir.path() + QLatin1Char('/'), true, &error);
    QVERIFY(r != Database::OpenResult::Opened);
    QVERIFY(!error.isEmpty());
    QVERIFY(!Database::isOpen());
    // isValidFile rejects the same files that open rejects.
    QVERIFY(!Database::isValidFile(path));
    // the file the user had is never replaced or changed
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestDatabase::missingFileIsNotCreatedOutsideDefault()
{
    const QString folder = m_dir.path() + QStringLiteral("/elsewhere/");
    // With create false, a folder without a register reports Missing and nothing is made.
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Missing);
    QVERIFY(!QFile::exists(folder + QStringLiteral("ZuZav.db")));
    // a folder without its trailing separator names a different file
    QCOMPARE(Database::open(m_dir.path() + QStringLiteral("/fresh"), false), Database::OpenResult::Missing);
}

void TestDatabase::failedCreationLeavesNothing()
{
    // a file where the folder should be: nothing can be created
    const QString blocker = m_dir.path() + QStringLiteral("/blocker");
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // No folder can be made under a plain file, so the open fails.
    QVERIFY(Database::open(blocker + QStringLiteral("/data/"), true) != Database::OpenResult::Opened);
    // No temporary file matching .new-, the naming that leftoversOfFailedStartsAreRemoved uses for
    // half-made registers, may remain in the parent folder.
    QCOMPARE(QDir(m_dir.path()).entryList(QStringList { QStringLiteral("*.new-*") }, QDir::Files).size(), 0);
}

void TestDatabase::backupIsConsistentCopy()
{
    const QString folder = m_dir.path() + QStringLiteral("/live/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000001','赵六')")));
    const QString target = m_dir.path() + QStringLiteral("/dp20240131.back");
    {
        // an open, uncommitted transaction is not part of the copy
        Transaction t;
        QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000002','未提交')")));
        QVERIFY(Database::backupTo(target));
    }
    // The copy passes the same validity check applied to registers.
    QVERIFY(Database::isValidFile(target));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    // group_concat over all names equals 赵六 alone only if the uncommitted row is absent.
    sqlite3_prepare_v2(db, "select group_concat(F_Name) from ZuZav", -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QStringLiteral("赵六"));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The copy's .part file is gone once backupTo returns.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
}

void TestDatabase::textSizes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("size");
    // Lookups ignore the case of table and column names. Anything without a fixed text size gives
    // 0: a memo, a non-text column, or an unknown name.
    QTest::newRow("name") << "ZuZav"
                          << "F_Name" << 50;
    QTest::newRow("any case") << "zuzav"
                              << "f_csaddress" << 255;
    QTest::newRow("community address") << "SysInfo"
                                       << "F_Name" << 10;
    QTest::newRow("memo not fixed") << "ZuZav"
                                    << "F_memo1" << 0;
    QTest::newRow("not text") << "ZuZav"
                              << "F_SZ1" << 0;
    QTest::newRow("unknown") << "ZuZav"
                             << "nope" << 0;
}

void TestDatabase::textSizes()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, size);
    QCOMPARE(Schema::textSize(table, column), size);
}

void TestDatabase::olderFileIsUpgraded()
{
    const QString folder = m_dir.path() + QStringLiteral("/old/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav(F_Code,F_Name) values('00000001','旧数据')")));
    // The program's own connection takes the file back to version 1 by dropping the three zx
    // indexes and lowering user_version.
    for (const char *ix : { "ix_zuzav_zx_code", "ix_zuzav_zx_name", "ix_zuzav_zx_csdate" })
        QVERIFY(Database::exec(q, QStringLiteral("drop index %1").arg(QLatin1String(ix))));
    QVERIFY(Database::exec(q, QStringLiteral("PRAGMA user_version=1")));
    Database::close();

    // Reopening upgrades the file: the version reaches kVersion, the three indexes are back, and
    // the row written earlier survives.
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    QVERIFY(Database::exec(q, QStringLiteral("PRAGMA user_version")) && q.next());
    QCOMPARE(q.value(0).toInt(), Schema::kVersion);
    QVERIFY(Database::exec(q,
                QStringLiteral("select count(*) from sqlite_master where type='index' and name in "
                               "('ix_zuzav_zx_code', 'ix_zuzav_zx_name', 'ix_zuzav_zx_csdate')"))
        && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QVERIFY(Database::exec(q, QStringLiteral("select F_Name from ZuZav")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("旧数据"));
}

namespace {

QByteArray storedKey(const QString &code)
{
    QSqlQuery q;
    // The sentinels no row and null make a missing row or a NULL key visible in the failure
    // message of the QCOMPARE.
    if (!Database::exec(q, QStringLiteral("select F_NameKey from ZuZav where F_Code = ?"), QVariantList { code })
        || !q.next())
        return "no row";
    return q.value(0).isNull() ? QByteArray("null") : q.value(0).toByteArray();
}

// A register made in folder, taken back outside the program by sql (which sets
// the older version), and opened again: what went wrong, empty when it opened
// upgraded to the current version.
QString upgradedAfter(const QString &folder, const char *sql)
{
    // The register is made through the program at the current version, closed, then altered
    // outside the program by sql. It must reopen with no error text and at kVersion. Each failing
    // stage returns a sentence naming it, and the empty string means success.
    if (Database::open(folder, true) != Database::OpenResult::Opened)
        return QStringLiteral("the register was not made");
    const QString file = Database::filePath();
    Database::close();
    if (!runOutside(file, sql))
        return QStringLiteral("the older file was not made");
    QString error;
    // An error text counts as failure even when the open itself succeeded.
    if (Database::open(folder, false, &error) != Database::OpenResult::Opened || !error.isEmpty())
        return QStringLiteral("not opened: ") + error;
    QSqlQuery q;
    if (!Database::exec(q, QStringLiteral("PRAGMA user_version")) || !q.next()
        || q.value(0).toInt() != Schema::kVersion)
        return QStringLiteral("the version was not raised");
    return {};
}

} // namespace

// The pinyin key beside each name stays right whoever wrote the row.
void TestDatabase::nameKeysFollowTheNames()
{
    const QString folder = m_dir.path() + QStringLiteral("/keys/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    const QString file = Database::filePath();
    QSqlQuery q;
    // Keys are written on insert and on update of F_Name, and they must equal what NameKey::of
    // gives for the same name.
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav(F_Code,F_Name) values('1','张三'),('2','李四')")));
    QCOMPARE(storedKey(QStringLiteral("1")), NameKey::of(QStringLiteral("张三")));
    QVERIFY(
        Database::exec(q, QStringLiteral("update ZuZav set F_Name = ? where F_Code = '2'"), QStringLiteral("王五")));
    QCOMPARE(storedKey(QStringLiteral("2")), NameKey::of(QStringLiteral("王五")));
    // In pinyin order ding, gong, wan, the keys sort 丁一 before 龚平 before 万芳. Latin names that
    // differ only in case share a key.
    QVERIFY(NameKey::of(QStringLiteral("丁一")) < NameKey::of(QStringLiteral("龚平")));
    QVERIFY(NameKey::of(QStringLiteral("龚平")) < NameKey::of(QStringLiteral("万芳")));
    QCOMPARE(NameKey::of(QStringLiteral("Zhang")), NameKey::of(QStringLiteral("zhang")));
    Database::close();

    // another tool adds a resident, and a key made by another collator version is left
    QVERIFY(runOutside(file, "insert into ZuZav(F_Code,F_Name) values('3','丁一')"));
    // Row 1 gets extra leading bytes on its key, so its stored key no longer equals what
    // NameKey::of gives.
    QVERIFY(runOutside(file, "update ZuZav set F_NameKey = x'00000001' || F_NameKey where F_Code = '1'"));
    // The reopen repairs both rows: it adds row 3's missing key and replaces row 1's altered one.
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    QCOMPARE(storedKey(QStringLiteral("3")), NameKey::of(QStringLiteral("丁一")));
    QCOMPARE(storedKey(QStringLiteral("1")), NameKey::of(QStringLiteral("张三")));
    // the file needs nothing of the program: other tools still read and write it
    Database::close();
    // The outside tool updates a name and sorts by the key column. This would fail if the file's
    // triggers or indexes needed anything the program registers.
    QVERIFY(
        runOutside(file, "update ZuZav set F_Name = 'x' where F_Code = '3'; select * from ZuZav order by F_NameKey"));
}

// A file of version 4 gets the list indexes and the name pairs of the names it holds.
void TestDatabase::fileWithoutNamePairsIsUpgraded()
{
    // Back to version 4: the name-pair triggers and tables, the value counts and ix_zuzav_zx_sex
    // are dropped before two residents are inserted. Those residents therefore get no pairs until
    // the upgrade.
    const QString failed = upgradedAfter(m_dir.path() + QStringLiteral("/before-pairs/"),
        "drop trigger zuzav_namepair_insert; drop trigger zuzav_namepair_delete; drop trigger zuzav_namepair_rename;"
        "drop table ZuZavNamePair; drop table ZuZavNamePos; drop index ix_zuzav_zx_sex;"
        "drop trigger zuzav_valuecount_insert; drop trigger zuzav_valuecount_delete;"
        "drop trigger zuzav_valuecount_update; drop table ZuZavValueCount;"
        "insert into ZuZav(F_Code,F_Name) values('1','欧阳明'),('2','张伟'); PRAGMA user_version=4");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QSqlQuery q;
    // 欧阳明 gives 欧阳 and 阳明, and 张伟 gives 张伟: three pairs, all of them expected.
    QVERIFY(
        Database::exec(q, QStringLiteral("select count(*), sum(pair in ('欧阳', '阳明', '张伟')) from ZuZavNamePair")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QCOMPARE(q.value(1).toInt(), 3);
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from sqlite_master where name = 'ix_zuzav_zx_sex'"))
        && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // and keeps them from now on
    QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_Name = '张伟华' where F_Code = '2'")));
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from ZuZavNamePair where pair = '伟华'")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// A file of version 6 gets the index of whether a remark is set, which the
// count of 备注 with an empty value reads instead of the remarks; one of
// version 7 the narrow index of room numbers. Each counts from its index.
void TestDatabase::fileWithoutNewIndexIsUpgraded_data()
{
    QTest::addColumn<QString>("older"); // takes a new register back
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<int>("rows");
    // Rows 1 and 3 hold a remark (the empty string is not NULL) with flag 0, so the count is 2.
    // Row 2 is NULL, and row 4 has flag 1.
    QTest::newRow("remark set, version 6")
        << QStringLiteral("drop index ix_zuzav_memo_set; drop index ix_zuzav_zx_hscode; "
                          "insert into ZuZav(F_Code,F_memo1,F_ZXflag) values('1','低保',0),"
                          "('2',NULL,0),('3','',0),('4','迁出',1); PRAGMA user_version=6")
        << QStringLiteral("ix_zuzav_memo_set")
        << QStringLiteral("select count(*) from ZuZav where (F_memo1 is not null) = 1 and F_ZXflag = 0") << 2;
    // Only row 1 has room 101 or 201 together with flag 0. Row 3 has 101 but flag 1, so the count
    // is 1.
    QTest::newRow("room number, version 7")
        << QStringLiteral("drop index ix_zuzav_zx_hscode; drop index ix_zuzav_zx_hzname; "
                          "drop trigger zuzav_valuecount_insert; drop trigger zuzav_valuecount_delete; "
                          "drop trigger zuzav_valuecount_update; drop table ZuZavValueCount; "
                          "insert into ZuZav(F_Code,F_Name,F_HScode,F_ZZaddress,F_ZXflag) values"
                          "('1','张伟','101','安和里',0),('2','张伟','102','安和里',0),('3','abc','101',NULL,1),"
                          "('4','ABC',NULL,'安和里',1); PRAGMA user_version=7")
        << QStringLiteral("ix_zuzav_zx_hscode")
        << QStringLiteral("select count(*) from ZuZav where F_HScode in ('101', '201') and F_ZXflag = 0") << 1;
}

void TestDatabase::fileWithoutNewIndexIsUpgraded()
{
    QFETCH(QString, older);
    QFETCH(QString, index);
    QFETCH(QString, counted);
    QFETCH(int, rows);
    // Each row upgrades its own folder, named after its index.
    const QString failed = upgradedAfter(
        m_dir.path() + QStringLiteral("/before-%1/").arg(index), older.toUtf8().constData());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(count(QStringLiteral("select count(*) from sqlite_master where name = '%1'").arg(index)), 1);
    // A sqlite_stat1 row shows that the upgrade analyzed the new index.
    QCOMPARE(count(QStringLiteral("select count(*) from sqlite_stat1 where idx = '%1'").arg(index)), 1);
    QCOMPARE(count(counted), rows);
    QSqlQuery q;
    // Column 3 of explain query plan is the detail text, which names the index the count uses.
    QVERIFY(Database::exec(q, QStringLiteral("explain query plan ") + counted) && q.next());
    QVERIFY2(q.value(3).toString().contains(index), qPrintable(q.value(3).toString()));
    // The value counts after the upgrade must agree with the rows.
    QCOMPARE(valueCountMismatches(), 0);
}

// A file of version 8 counts values only: the upgrade counts its addresses'
// masked forms and the characters of its names and numbers from the rows it
// holds, and from then on its triggers keep them.
void TestDatabase::valueCountsOfVersion8AreCompleted()
{
    // The rows are inserted while the value-count triggers still run. The triggers are then
    // dropped, and only the masked (#) and per-character (:) count rows are deleted, leaving the
    // plain value counts a version 8 file holds.
    const QString failed = upgradedAfter(m_dir.path() + QStringLiteral("/before-kept/"),
        "insert into ZuZav(F_Code,F_Name,F_ZZaddress,F_HJaddress,F_ZXflag) values"
        "('A0101','张张伟','安和里3号','安和里12号',0),('a0102','Ab','安和里3号',NULL,0),"
        "('0103',NULL,'安和里45号','安和里12号',1),('0104','aB','',NULL,1);"
        "drop trigger zuzav_valuecount_insert; drop trigger zuzav_valuecount_delete;"
        "drop trigger zuzav_valuecount_update; delete from ZuZavValueCount where col like '%#' or col like '%:%';"
        "PRAGMA user_version=8");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // Rows 1 and 2 both hold 安和里3号 with flag 0. Once masked they share a single F_ZZaddress#
    // entry, 安和里#号.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZavValueCount where col = 'F_ZZaddress#' and flag = 0 "
                                  "and val = '安和里#号'")),
        1);
    QCOMPARE(valueCountMismatches(), 0);
    QSqlQuery q;
    // An insert, a change of code and flag, and a delete all go through the restored triggers, and
    // the counts must still agree afterwards.
    QVERIFY(Database::exec(q,
        QStringLiteral("insert into ZuZav(F_Code,F_Name,F_ZZaddress) values('0105','伟伟','安和里6号')")));
    QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_Code = 'B0101', F_ZXflag = 1 where F_Code = 'A0101'")));
    QVERIFY(Database::exec(q, QStringLiteral("delete from ZuZav where F_Code = '0103'")));
    QCOMPARE(valueCountMismatches(), 0);
}

// A file of version 5 gets the trigrams of the rows it holds and a narrow index
// for each coded column in place of the wide one.
void TestDatabase::fileWithoutTrigramsIsUpgraded()
{
    // At version 5 the trigram table and its triggers are gone, and the wide ix_zuzav_zx_coded
    // stands in place of the two narrow indexes.
    const QString failed = upgradedAfter(m_dir.path() + QStringLiteral("/before-grams/"),
        "drop trigger zuzav_grams_insert; drop trigger zuzav_grams_delete; drop trigger zuzav_grams_update;"
        "drop table ZuZavGrams; drop index ix_zuzav_zx_zzmianmao; drop index ix_zuzav_zx_sg;"
        "create index ix_zuzav_zx_coded on ZuZav(F_ZXflag, F_HZguanxi, F_XX, F_SG);"
        "insert into ZuZav(F_Code,F_SFZcode,F_ZZaddress) values('1','110105199009151234','安和路3号'),"
        "('2','11010519851231567X',NULL); PRAGMA user_version=5");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QSqlQuery q;
    // Returns the codes of the rows whose ZuZavGrams entry matches the phrase. The form {column} :
    // "text" limits the match to one column.
    auto codesOf = [&q](const QString &phrase) {
        QStringList codes;
        if (Database::exec(q,
                QStringLiteral("select F_Code from ZuZav where F_ID in "
                               "(select rowid from ZuZavGrams where ZuZavGrams match ?) order by F_Code"),
                QVariantList { phrase }))
            while (q.next())
                codes << q.value(0).toString();
        return codes;
    };
    QCOMPARE(codesOf(QStringLiteral("{F_SFZcode} : \"19900915\"")), QStringList { QStringLiteral("1") });
    // The identity number ends in an upper-case X, yet 1231567x matches, so the search folds case.
    QCOMPARE(codesOf(QStringLiteral("{F_SFZcode} : \"1231567x\"")), QStringList { QStringLiteral("2") });
    QCOMPARE(codesOf(QStringLiteral("{F_ZZaddress} : \"安和路\"")), QStringList { QStringLiteral("1") });
    QVERIFY(Database::exec(q,
                QStringLiteral("select group_concat(name, ' ') from (select name from sqlite_master where name in "
                               "('ix_zuzav_zx_coded', 'ix_zuzav_zx_zzmianmao', 'ix_zuzav_zx_sg') order by name)"))
        && q.next());
    // After the upgrade the wide index is gone and both narrow ones exist, listed in name order.
    QCOMPARE(q.value(0).toString(), QStringLiteral("ix_zuzav_zx_sg ix_zuzav_zx_zzmianmao"));
    // and keeps them from now on
    QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_ZZaddress = '幸福街' where F_Code = '1'")));
    QCOMPARE(codesOf(QStringLiteral("{F_ZZaddress} : \"安和路\"")), QStringList());
    QCOMPARE(codesOf(QStringLiteral("{F_ZZaddress} : \"幸福街\"")), QStringList { QStringLiteral("1") });
    // FTS5's integrity-check command makes the statement fail if the full-text index disagrees
    // with its content.
    QVERIFY(
        Database::exec(q, QStringLiteral("insert into ZuZavGrams (ZuZavGrams, rank) values ('integrity-check', 1)")));
}

void TestDatabase::fileWithoutNameKeysIsUpgraded()
{
    const QString folder = m_dir.path() + QStringLiteral("/before-keys/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    const QString file = Database::filePath();
    Database::close();
    // a file as the program left it before names had keys
    QVERIFY(runOutside(file,
        "drop index ix_zuzav_namekey; drop index ix_zuzav_namekey_zx; alter table ZuZav drop column F_NameKey;"
        "insert into ZuZav(F_Code,F_Name) values('1','万芳'),('2','丁一'),('3','龚平'); PRAGMA user_version=3"));

    QString error;
    QCOMPARE(Database::open(folder, false, &error), Database::OpenResult::Opened);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("PRAGMA user_version")) && q.next());
    QCOMPARE(q.value(0).toInt(), Schema::kVersion);
    // The upgrade filled F_NameKey for the existing rows, so ordering by it gives ding, gong, wan
    // rather than insertion order.
    QVERIFY(Database::exec(q, QStringLiteral("select F_Name from ZuZav order by F_NameKey")));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QCOMPARE(names, (QStringList { QStringLiteral("丁一"), QStringLiteral("龚平"), QStringLiteral("万芳") }));
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from sqlite_master where name like 'ix_zuzav_namekey%'"))
        && q.next());
    // Both name-key indexes were created.
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestDatabase::upgradeEndsWithTheNewSchema_data()
{
    QTest::addColumn<int>("version");
    // The rows use versions 1, 3 and 4 of makeOlderFile; the lower the version, the more the file
    // lacks.
    QTest::newRow("before the list indexes") << 1;
    QTest::newRow("before the name keys") << 3;
    QTest::newRow("before the name pairs") << 4;
}

// An upgraded file holds what a new one holds, and start-up heard of every step
// on its own thread.
void TestDatabase::upgradeEndsWithTheNewSchema()
{
    QFETCH(int, version);
    // A current register to compare against. It is made once, and the later data rows reopen it.
    const QString fresh = m_dir.path() + QStringLiteral("/schema-new/");
    QCOMPARE(Database::open(fresh, true), Database::OpenResult::Opened);
    Database::close();
    const QString folder = m_dir.path() + QStringLiteral("/schema-%1/").arg(version);
    QVERIFY(makeOlderFile(folder, version));
    // The older file really differs, so equality after the upgrade means something.
    QVERIFY(schemaOf(folder + QStringLiteral("ZuZav.db")) != schemaOf(fresh + QStringLiteral("ZuZav.db")));

    struct Told
    {
        int step;
        int steps;
        QString name;
        bool guiThread;
    };
    QList<Told> told;
    // Each report is recorded together with whether it arrived on the GUI thread.
    Database::setUpgradeProgress([&told](int step, int steps, const QString &name) {
        told << Told { step, steps, name, QThread::currentThread() == qApp->thread() };
    });
    QString error;
    const auto r = Database::open(folder, false, &error);
    // Reset before any check can end the test, so the callback, which refers to told, does not
    // stay installed.
    Database::setUpgradeProgress({});
    QVERIFY2(r == Database::OpenResult::Opened, qPrintable(error));
    QCOMPARE(schemaOf(Database::filePath()), schemaOf(fresh + QStringLiteral("ZuZav.db")));
    // Five pairs: 欧阳明 in row 1 gives 欧阳 and 阳明, and each two-character name gives itself with its
    // row's id.
    QStringList pairs { QStringLiteral("欧阳1"), QStringLiteral("阳明1"), QStringLiteral("张伟2"),
        QStringLiteral("万芳3"), QStringLiteral("丁一4") };
    pairs.sort();
    QCOMPARE(namePairs(), pairs);

    QVERIFY(told.size() > 2);
    // Reports run from step 0 to steps, one call each. With steps 10 there are 11 calls: the last
    // has an empty name and marks the end, and the ANALYZE comes at step 9.
    const int steps = told.first().steps;
    QCOMPARE(told.size(), steps + 1);
    for (int i = 0; i < told.size(); ++i) {
        QCOMPARE(told.at(i).step, i);
        QCOMPARE(told.at(i).steps, steps);
        QVERIFY(told.at(i).guiThread);
        QCOMPARE(told.at(i).name.isEmpty(), i == steps);
    }
    // one ANALYZE, after the last index: every index of the residents has its statistics
    QCOMPARE(told.at(steps - 1).name, QStringLiteral("统计索引数据"));
    QCOMPARE(std::count_if(
                 told.cbegin(), told.cend(), [](const Told &t) { return t.name == QStringLiteral("统计索引数据"); }),
        1);
    // Every ZuZav index with a CREATE statement must have a sqlite_stat1 row; automatic indexes
    // have null sql and are skipped.
    QCOMPARE(count(QStringLiteral("select count(*) from sqlite_master where type = 'index' and tbl_name = 'ZuZav' "
                                  "and sql is not null and name not in (select idx from sqlite_stat1)")),
        0);
    // a current file is opened without a word
    Database::close();
    told.clear();
    // A second open of the now current file must report no step.
    Database::setUpgradeProgress([&told](int step, int steps, const QString &name) {
        told << Told { step, steps, name, true };
    });
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    Database::setUpgradeProgress({});
    QVERIFY(told.isEmpty());
}

// A step names its indexes and columns: one the schema does not hold would
// leave it out of the upgrade unseen, and a file-only index would fail on a server.
void TestDatabase::upgradeStepsNameWhatTheSchemaHolds()
{
    using A = Schema::UpgradeStep::Action;
    // Every step must target at most kVersion and carry a label. An AddColumn step's column must
    // exist in the schema.
    for (const Schema::UpgradeStep &step : Schema::upgradeSteps()) {
        const QString where = QStringLiteral("step to %1: %2").arg(step.version).arg(step.label);
        QVERIFY2(step.version <= Schema::kVersion && !step.label.isEmpty(), qPrintable(where));
        if (step.action == A::AddColumn)
            QVERIFY2(Schema::column(step.table, step.column), qPrintable(where));
        // Only index-building and ANALYZE steps list index names in their statements.
        if (step.action != A::CreateIndexes && step.action != A::Analyze)
            continue;
        for (const QString &name : step.statements) {
            const Schema::Index *ix = Schema::index(name);
            QVERIFY2(ix, qPrintable(where + QStringLiteral(", ") + name));
            // An index marked fileOnly may appear only in a step limited to the file engine.
            QVERIFY2(!ix->fileOnly || step.engines == Schema::Engines::FileOnly,
                qPrintable(where + QStringLiteral(", ") + name));
        }
    }
}

// A step that fails in the middle leaves the file as the earlier program left
// it: it still opens once the cause is gone, and is upgraded then.
void TestDatabase::upgradeFailingMidwayLeavesTheOldFile()
{
    const QString folder = m_dir.path() + QStringLiteral("/fails-midway/");
    QVERIFY(makeOlderFile(folder, 4));
    const QString file = folder + QStringLiteral("ZuZav.db");
    // another tool left a table under the name of one of the new indexes
    const QStringList listIndexes = indexNames(Schema::listIndexStatements());
    const QString blocker = listIndexes.at(listIndexes.size() / 2);
    QVERIFY(runOutside(file, QStringLiteral("create table %1(x)").arg(blocker)));
    const QStringList before = schemaOf(file);

    QString error;
    // The open reports Failed with an error naming the upgrade and the clashing name, and it
    // leaves no register open.
    QCOMPARE(Database::open(folder, false, &error), Database::OpenResult::Failed);
    QVERIFY2(error.contains(QStringLiteral("升级")) && error.contains(blocker), qPrintable(error));
    QVERIFY(!Database::isOpen());
    // Neither the schema nor the version changed, so the steps before the failing one were undone
    // too.
    QCOMPARE(schemaOf(file), before);
    QCOMPARE(userVersion(file), 4);

    // With the clash removed, the same file opens and upgrades, and the five pairs of
    // makeOlderFile's names are built.
    QVERIFY(runOutside(file, QStringLiteral("drop table %1").arg(blocker)));
    QCOMPARE(Database::open(folder, false, &error), Database::OpenResult::Opened);
    QCOMPARE(userVersion(file), Schema::kVersion);
    QCOMPARE(namePairs().size(), 5);
}

// The program or the machine stopping in the middle of an upgrade: the next
// start finds the old file, and upgrades it.
void TestDatabase::upgradeKilledMidwayLeavesTheOldFile()
{
    const QString folder = m_dir.path() + QStringLiteral("/killed-midway/");
    QVERIFY(makeOlderFile(folder, 3));
    const QString file = folder + QStringLiteral("ZuZav.db");
    const QStringList before = schemaOf(file);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUZAV_UPGRADE_AND_DIE"), folder);
    child.setProcessEnvironment(env);
    // The child runs this same binary with one cheap test function named. initTestCase runs first,
    // sees the variable, and never returns to run that function.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("textSizes") });
    // The child gets up to two minutes. Exit code 3 shows it died at step 3 and nowhere else.
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 3);
    // what the steps so far changed waits in the rollback journal
    QVERIFY(QFile::exists(file + QStringLiteral("-journal")));

    // userVersion opens read-write, so SQLite can roll back the journal before schemaOf takes its
    // read-only look.
    QCOMPARE(userVersion(file), 3);
    QCOMPARE(schemaOf(file), before);
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    QCOMPARE(userVersion(file), Schema::kVersion);
    // The completed upgrade gave every row a name key.
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav where F_NameKey is null")), 0);
}

void TestDatabase::damagedRegisterIsReported()
{
    MessageRecorder rec;
    const QString folder = m_dir.path() + QStringLiteral("/damaged/");
    QVERIFY(QDir().mkpath(folder));
    // The first rows stay readable, and the middle leaf of ZuZav is overwritten.
    QVERIFY(makeDamagedRegister(folder + QStringLiteral("ZuZav.db")));
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    // The open succeeds but records the damage it found.
    QVERIFY(!Database::damage().isEmpty());

    // the first rows read well; the damaged page must not pass for the end of the list
    QComboBox combo;
    // FillItems reads in F_ID order from the readable rows into the overwritten page. The failure
    // must surface as exactly one error message that reports the damage.
    ItemLists::FillItems(QStringLiteral("select F_Name from ZuZav order by F_ID"), &combo);
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY2(rec.messages.first().text.contains(QStringLiteral("已损坏")), qPrintable(rec.messages.first().text));
    QCOMPARE(rec.messages.first().kind, int(MessError));
    // Cleared so the checks below see only messages the DataModule calls might show.
    rec.clear();
    // the memo has no index: the count has to walk the damaged table
    const DbResult<QString> counted = DataModule::QueryText(QStringLiteral("select count(F_memo1) from ZuZav"));
    // QueryText reports the failure, with the damage message, in its result.
    QVERIFY(!counted);
    QVERIFY(counted.message().contains(QStringLiteral("已损坏")));
    QSqlQuery list;
    const DbStatus opened = DataModule::OpenSql(QStringLiteral("select F_Name from ZuZav order by F_ID"), list);
    QVERIFY(!opened);
    QVERIFY(opened.message().contains(QStringLiteral("已损坏")));
    // Neither DataModule call shows a message itself; reporting the failure is left to the caller.
    QVERIFY(rec.messages.isEmpty());
}

void TestDatabase::backupOfDamagedRegisterIsRefused()
{
    MessageRecorder rec;
    const QString folder = m_dir.path() + QStringLiteral("/damaged-backup/");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(makeDamagedRegister(folder + QStringLiteral("ZuZav.db")));
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);

    const QString target = folder + QStringLiteral("copy.back");
    QString why;
    // backupTo refuses and gives a reason that mentions the check. Neither the target nor its
    // .part file exists afterwards.
    QVERIFY(!Database::backupTo(target, &why));
    QVERIFY2(why.contains(QStringLiteral("校验")), qPrintable(why));
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));

    // the automatic backup says so and leaves no file that would count as today's backup
    const QString bak = m_dir.path() + QStringLiteral("/bak");
    // Points the automatic backup at an empty folder through SysInfo.
    QVERIFY(DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList { bak }));
    QVERIFY(QDir().mkpath(bak));
    AutoBackup::run();
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.startsWith(QStringLiteral("数据备份失败！")));
    // AutoBackup shows one failure message and leaves no file in the folder.
    QVERIFY(QDir(bak).entryList(QDir::Files).isEmpty());
}

void TestDatabase::backupKeepsWindowsAlive()
{
    const QString folder = m_dir.path() + QStringLiteral("/busy-backup/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    // another workstation is writing: the copy has to wait for it
    sqlite3 *other = nullptr;
    // A second connection holds an exclusive lock, so the backup cannot read until that connection
    // commits.
    QCOMPARE(sqlite3_open(QFile::encodeName(Database::filePath()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString label;
    // The callback runs when the progress dialog appears: it keeps the dialog's label and releases
    // the lock. The backup can finish only if the event loop keeps running while it waits.
    whenShown<QProgressDialog>([&](QProgressDialog *d) {
        label = d->labelText();
        // only a window that still runs its timers gets here to end the wait
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const QString target = m_dir.path() + QStringLiteral("/busy.back");
    QString why;
    const bool ok = Database::backupTo(target, &why);
    // Commits in case the dialog never appeared; the result is ignored.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY2(ok, qPrintable(why));
    QCOMPARE(label, QStringLiteral("正在备份户口数据库……"));
    QVERIFY(Database::isValidFile(target));
}

void TestDatabase::lockWaitAsksTheClerk_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("lock released") << false;
    QTest::newRow("clerk gives up") << true;
}

void TestDatabase::lockWaitAsksTheClerk()
{
    QFETCH(bool, cancel);
    MessageRecorder rec;
    // Each data row gets its own folder, named after its tag.
    const QString folder = m_dir.path() + QStringLiteral("/lockwait-%1/").arg(QTest::currentDataTag());
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(Database::filePath()).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString shown;
    // When the dialog appears, its label is kept. Then either the clerk cancels or the other
    // workstation commits.
    whenShown<LockWaitDialog>([&](LockWaitDialog *d) {
        shown = child<QLabel>(d, "lblWait")->text();
        if (cancel)
            child<QPushButton>(d, "btnCancel")->click();
        else
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const DbStatus saved
        = DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code, F_Name) values('00000001', '等待')"));
    // Releases the lock if the clerk cancelled. After a commit in the callback there is nothing
    // left to commit.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(shown.contains(QStringLiteral("另一台工作站正在写入")));
    QCOMPARE(saved.ok(), !cancel);
    // the service hands the lock back; showing it is the screen's business
    if (cancel)
        QCOMPARE(saved.message(), QStringLiteral("另一台工作站正在写入户口数据库，请稍后再试。"));
    QVERIFY(rec.messages.isEmpty());
    // Cancelling must leave no row, and waiting the lock out saves exactly one.
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value(), cancel ? 0 : 1);
    // the dialog does not outlive the wait
    const auto dialogUp = [] {
        const QWidgetList all = QApplication::topLevelWidgets();
        return std::any_of(
            all.cbegin(), all.cend(), [](QWidget *w) { return qobject_cast<LockWaitDialog *>(w) && w->isVisible(); });
    };
    // QTRY_VERIFY polls, which gives the dialog time to close after the wait.
    QTRY_VERIFY(!dialogUp());
}

void TestDatabase::leftoversOfFailedStartsAreRemoved()
{
    const QString folder = m_dir.path() + QStringLiteral("/leftovers/");
    QVERIFY(QDir().mkpath(folder));
    // old and foreign are dated a day back, and recent is new. Only old both carries the
    // register's name and is old enough to be removed.
    const QString old = folder + QStringLiteral("ZuZav.db.new-1a2b3c4d");
    const QString recent = folder + QStringLiteral("ZuZav.db.new-5e6f7a8b");
    const QString foreign = folder + QStringLiteral("other.db.new-1a2b3c4d");
    for (const QString &p : { old, recent, foreign }) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3");
        f.flush();
        if (p != recent)
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    // Opening with create true is what clears the leftovers.
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    QVERIFY(!QFile::exists(old));
    // one still being made by another workstation's start stays
    QVERIFY(QFile::exists(recent));
    // A file with another base name is left alone whatever its age.
    QVERIFY(QFile::exists(foreign));
}

void TestDatabase::olderFileGetsTypoMends()
{
    const QString folder = m_dir.path() + QStringLiteral("/typos/");
    QCOMPARE(Database::open(folder, true), Database::OpenResult::Opened);
    QSqlQuery q;
    // a file delivered before the mends, where the office renamed one caption itself
    for (const char *sql : { "update Limits set F_name = '救助对像簿' where F_code = '208'",
             "insert into OperLimit(F_OperName, F_lmtName) values('clerk', '救助对像簿')",
             "update cfg_Grid set F_Caption = '签出' where F_FieldName = 'F_QCflag' and F_name = 'hukoumain'",
             "update cfg_Grid set F_Caption = '已迁走' where F_FieldName = 'F_QCflag' and F_name = 'sqdetailtj'",
             "update cfg_Grid set F_Caption = '死记日期' where F_FieldName = 'F_SWdate' and F_name = 'hukoumain'",
             "PRAGMA user_version=2" })
        QVERIFY2(Database::exec(q, QString::fromUtf8(sql)), sql);
    Database::close();

    // Reopening at version 2 corrects the seeded misspellings in Limits, OperLimit and hukoumain's
    // grid captions. sqdetailtj's caption, which the office set itself, stays as it is. The
    // OperLimit grant is renamed along with its Limits entry, so the join by name still finds code
    // 208.
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    const auto text = [&q](const char *sql) {
        return Database::exec(q, QString::fromUtf8(sql)) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    };
    QCOMPARE(text("select F_name from Limits where F_code = '208'"), QStringLiteral("救助对象簿"));
    QCOMPARE(text("select F_lmtName from OperLimit where F_OperName = 'clerk'"), QStringLiteral("救助对象簿"));
    QCOMPARE(text("select F_Caption from cfg_Grid where F_FieldName = 'F_QCflag' and F_name = 'hukoumain'"),
        QStringLiteral("迁出"));
    QCOMPARE(text("select F_Caption from cfg_Grid where F_FieldName = 'F_QCflag' and F_name = 'sqdetailtj'"),
        QStringLiteral("已迁走"));
    QCOMPARE(text("select F_Caption from cfg_Grid where F_FieldName = 'F_SWdate' and F_name = 'hukoumain'"),
        QStringLiteral("死亡日期"));
    // the grant still opens its command
    QCOMPARE(
        text("select l.F_code from OperLimit o join Limits l on o.F_lmtName = l.F_name where o.F_OperName = 'clerk'"),
        QStringLiteral("208"));
}

void TestDatabase::openSqlStartsAtTheFirstRow()
{
    QCOMPARE(Database::open(m_dir.path() + QStringLiteral("/opensql/"), true), Database::OpenResult::Opened);
    // Three rows in F_ID order 甲, 乙, 丙; the bound parameter excludes 乙.
    for (const char *name : { "甲", "乙", "丙" })
        QVERIFY(DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_Code, F_Name) values(?, ?)"),
            QVariantList { QString::fromUtf8(name), QString::fromUtf8(name) }));
    // OpenSql must hand back the query before its first row. Had it stepped already, the loop
    // would start at 丙 and lose 甲.
    QSqlQuery q;
    QVERIFY(DataModule::OpenSql(QStringLiteral("select F_Name from ZuZav where F_Name <> ? order by F_ID"), q,
        QVariantList { QStringLiteral("乙") }));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QCOMPARE(names, (QStringList { QStringLiteral("甲"), QStringLiteral("丙") }));
}

QTEST_MAIN(TestDatabase)
#include "tst_database.moc"
