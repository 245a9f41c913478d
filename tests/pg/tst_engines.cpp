/*
 * Runs each data-layer case as two rows, one on a SQLite register in a folder of its own and one
 * on a PostgreSQL database, and checks that both answer alike. The cases cover dialect functions,
 * case-insensitive text, flags and null dates, delivered statistics, automatic numbering, insert
 * ids, nested transactions and bound values. The file register and the server database are made
 * once in initTestCase and shared by every row, so each test deletes the rows it adds. Postgres
 * rows are skipped when no server is reachable. Two further tests run on the server only.
 */
#include "PgTestServer.h"
#include "TestSupport.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "widgets/Messages.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The data layer and the dialect on both engines: every case runs on the file
// and, when a server is given, on PostgreSQL, and must mean the same on both.
class TestEngines : public QObject
{
    Q_OBJECT
private slots:
    // Builds the shared file home and server database. Without a server, m_pg is still made; its
    // isAvailable() is then false and REQUIRE_PG skips the postgres rows.
    void initTestCase();
    // Closes before m_pg goes, so its drop does not meet this process's own connection.
    void cleanupTestCase();
    // Every row opens its engine anew in USE_ENGINE, so closing after each row lets the next row
    // switch engines.
    void cleanup();

    void dialect_data();
    void dialect();
    void textIgnoresCase_data();
    void textIgnoresCase();
    void flagsAndNullDate_data();
    void flagsAndNullDate();
    void storedStatisticsRun_data();
    void storedStatisticsRun();
    void nextCode_data();
    void nextCode();
    void lastInsertId_data();
    void lastInsertId();
    void transactionRollsBack_data();
    void transactionRollsBack();
    void boundValuesAreNeverSql_data();
    void boundValuesAreNeverSql();
    // Server-only tests with no data rows; each skips itself when no server is available.
    void deliveredContentMatchesFile();
    void reopenKeepsRegister();

private:
    // Opens the register of the row's engine; skips the row when it has no server.
    bool use(const QString &engine);
    // Each _data function makes one row per engine through this, always SQLite first.
    static void addEngines(const std::function<void(const char *engine, const QString &label)> &row);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<PgTestServer> m_pg;
};

// The QFETCH declares engine only inside the do block, so a test that needs engine later must
// fetch it again. The skip comes before use() so a missing server is not reported as a failure.
#define USE_ENGINE()                                                                                                   \
    do {                                                                                                               \
        QFETCH(QString, engine);                                                                                       \
        if (engine == QLatin1String("postgres"))                                                                       \
            REQUIRE_PG(*m_pg);                                                                                         \
        QVERIFY(use(engine));                                                                                          \
    } while (false)

void TestEngines::initTestCase()
{
    m_home = std::make_unique<TestHome>(false);
    m_pg = std::make_unique<PgTestServer>();
}

void TestEngines::cleanupTestCase()
{
    Database::close();
    m_pg.reset();
    m_home.reset();
}

void TestEngines::cleanup()
{
    Database::close();
}

// Opens with create on either engine. On failure it logs the engine and error text and returns
// false, so the QVERIFY in USE_ENGINE fails the row.
bool TestEngines::use(const QString &engine)
{
    QString error;
    const Database::OpenResult r = engine == QLatin1String("postgres")
        ? Database::openServer(m_pg->server(), true, &error)
        : Database::open(m_home->dataFolder(), true, &error);
    if (r != Database::OpenResult::Opened)
        qWarning() << engine << error;
    return r == Database::OpenResult::Opened;
}

void TestEngines::addEngines(const std::function<void(const char *engine, const QString &label)> &row)
{
    // The SQLite row comes first in every table, and storedStatisticsRun depends on QtTest running
    // rows in this order.
    row("sqlite", QStringLiteral("sqlite"));
    row("postgres", QStringLiteral("postgres"));
}

void TestEngines::dialect_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected"); // "<null>" for NULL, "<today>" for today's date
    struct Case
    {
        const char *name;
        const char *sql;
        const char *expected;
    };
    // Years and months count calendar boundaries crossed, so 2000-12-31 to 2001-01-01 gives 1 and
    // November to February gives 3. Hours count whole elapsed hours, so 23 h 59 min gives 23. Days
    // run negative when the second date is earlier: across the 2024 leap day, March 1 back to
    // February 28 gives -2. A negative substr start counts from the end: the last 8 of
    // '00000000123' are '00000123'. total over no rows gives 0, not NULL.
    const Case cases[] = {
        { "calendar years", "select DateDiff(\"yyyy\", '2000-12-31', '2001-01-01')", "1" },
        { "days backwards", "select DateDiff('y', '2024-03-01', '2024-02-28')", "-2" },
        { "months", "select DateDiff('m', '2023-11-30', '2024-02-01')", "3" },
        { "weeks", "select DateDiff('w', '2024-01-01', '2024-01-20')", "2" },
        { "hours", "select DateDiff('h', '2024-01-01 08:30:00', '2024-01-02 08:29:00')", "23" },
        { "not a date", "select DateDiff('yyyy', 'no date', '2024-01-01')", "<null>" },
        { "impossible day", "select DateDiff('d', '2023-02-30', '2024-01-01')", "<null>" },
        { "today", "select Date()", "<today>" },
        { "age this year", "select DateDiff('yyyy', '2000-06-01', Date()) - (Year(Date()) - 2000)", "0" },
        { "date literal", "select #2024-1-5#", "2024-01-05" },
        { "null date literal", "select count(*) from SysInfo where #1900-08-14# < #1901-08-14#", "1" },
        { "plus joins text", "select '000' + 'x'", "000x" },
        { "double-quoted text", "select \"a\" || 'b'", "ab" },
        { "right", "select Right('0000123', 3)", "123" },
        { "left", "select Left('abcdef', 2)", "ab" },
        { "mid with length", "select Mid('abcdef', 2, 3)", "bcd" },
        { "mid to the end", "select Mid('abcdef', 3)", "cdef" },
        { "iif", "select IIf(1 = 2, 'a', 'b')", "b" },
        { "iif on a flag", "select IIf(F_ZDhkcode, 'on', 'off') from SysInfo", "on" },
        { "year", "select Year('2024-03-05')", "2024" },
        { "month", "select Month('2024-03-05')", "3" },
        { "day", "select Day('2024-03-05 10:00:00')", "5" },
        { "len counts characters", "select Len('户口簿')", "3" },
        { "val", "select Val('12.5kg')", "12.5" },
        { "val of no number", "select Val('kg')", "0" },
        { "total of nothing", "select total(F_ID) from t_code where (1<>1)", "0" },
        { "true", "select count(*) from SysInfo where F_ZDhkcode = true", "1" },
        { "false", "select count(*) from SysInfo where F_ZDhkcode = false", "0" },
        { "substr from the end", "select substr('00000000' || 123, -8)", "00000123" },
        { "substr with length from the end", "select substr('abcdef', -3, 2)", "de" },
        { "substr", "select substr('abcdef', 2, 3)", "bcd" },
        { "text max", "select max(F_code) from Limits where F_code like '10%'", "105" },
    };
    // Each case yields two rows, named for example "sqlite: calendar years" and "postgres:
    // calendar years".
    for (const Case &c : cases)
        addEngines([&](const char *engine, const QString &label) {
            QTest::newRow(qPrintable(label + QStringLiteral(": ") + QLatin1String(c.name)))
                << QString::fromLatin1(engine) << QString::fromUtf8(c.sql) << QString::fromUtf8(c.expected);
        });
}

void TestEngines::dialect()
{
    USE_ENGINE();
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QSqlQuery q;
    // The query's error text is shown if the statement fails on this engine.
    QVERIFY2(Database::exec(q, sql), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    // Only the first column of the first row is checked.
    const QVariant v = q.value(0);
    if (expected == QLatin1String("<null>")) {
        QVERIFY2(v.isNull(), qPrintable(v.toString()));
        return;
    }
    // Today is taken at run time and written as yyyy-MM-dd, the form the value must print as.
    if (expected == QLatin1String("<today>"))
        expected = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Compared as text, so both engines must render numbers alike: Val('12.5kg') must print as
    // 12.5, not 12.50.
    QCOMPARE(v.toString(), expected);
}

void TestEngines::textIgnoresCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("count");
    struct Case
    {
        const char *name;
        const char *where;
        const char *value;
        int count;
    };
    // Three rows are inserted with type 'casetest': 'Wang Fang', 'li' and '户口簿'. "not equal" to
    // 'wang fang' leaves 2 because Wang Fang matches regardless of case. "type too" finds all 3
    // through 'CASETEST'.
    const Case cases[] = {
        { "equal", "F_name = ?", "WANG Fang", 1 },
        { "like", "F_name like ?", "wang%", 1 },
        { "like inside", "F_name like ?", "%FANG%", 1 },
        { "not equal", "F_name <> ?", "wang fang", 2 },
        { "type too", "F_type = ?", "CASETEST", 3 },
        { "chinese", "F_name like ?", "%户口%", 1 },
    };
    for (const Case &c : cases)
        addEngines([&](const char *engine, const QString &label) {
            QTest::newRow(qPrintable(label + QStringLiteral(": ") + QLatin1String(c.name)))
                << QString::fromLatin1(engine) << QString::fromLatin1(c.where) << QString::fromUtf8(c.value) << c.count;
        });
}

void TestEngines::textIgnoresCase()
{
    USE_ENGINE();
    QFETCH(QString, where);
    QFETCH(QString, value);
    QFETCH(int, count);
    // Clears rows left by an earlier row or a failed run, so the counts start from the three
    // inserted here.
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from t_code where F_type = 'casetest'")));
    for (const char *name : { "Wang Fang", "li", "户口簿" })
        QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('casetest', ?)"),
            QVariantList { QString::fromUtf8(name) }));
    // The where clause is spliced into the text, and the value is always bound.
    QCOMPARE(DataModule::QueryInteger(
                 QStringLiteral("select count(*) from t_code where F_type = 'casetest' and %1").arg(where),
                 QVariantList { value })
                 .value(),
        count);
    // and sorting ignores case the same way
    QSqlQuery q;
    // The bound 'CaseTest' must match the stored 'casetest'. With case ignored, 'li' sorts before
    // 'Wang Fang'. A byte order would put 'W' (0x57) before 'l' (0x6C) and fail the comparison.
    QVERIFY(
        Database::exec(q, QStringLiteral("select F_name from t_code where F_type = ? order by F_name COLLATE NOCASE"),
            QVariantList { QStringLiteral("CaseTest") }));
    QStringList order;
    while (q.next())
        order << q.value(0).toString();
    QCOMPARE(order, (QStringList { QStringLiteral("li"), QStringLiteral("Wang Fang"), QStringLiteral("户口簿") }));
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from t_code where F_type = 'casetest'")));
}

void TestEngines::flagsAndNullDate_data()
{
    QTest::addColumn<QString>("engine");
    addEngines([](const char *engine, const QString &label) {
        QTest::newRow(qPrintable(label)) << QString::fromLatin1(engine);
    });
}

void TestEngines::flagsAndNullDate()
{
    USE_ENGINE();
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from ZuZav")));
    // The two rows share the name and the 2024 leap day. They differ in code, flag and birth date:
    // the first gets Database::kNullDate, the second a real 1990 date.
    QVariantMap row { { QStringLiteral("code"), QStringLiteral("00000001") },
        { QStringLiteral("name"), QStringLiteral("张三") }, { QStringLiteral("zx"), true },
        { QStringLiteral("cs"), QString::fromLatin1(Database::kNullDate) },
        { QStringLiteral("qr"), QDate(2024, 2, 29) } };
    QVERIFY(
        DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name, F_ZXflag, F_CSdate, F_QRdate) "
                                           "values(1, :code, :name, :zx, :cs, :qr)"),
            row));
    // The same map is reused, so only the changed fields need setting.
    row[QStringLiteral("code")] = QStringLiteral("00000002");
    row[QStringLiteral("zx")] = false;
    row[QStringLiteral("cs")] = QDate(1990, 1, 2);
    QVERIFY(
        DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name, F_ZXflag, F_CSdate, F_QRdate) "
                                           "values(2, :code, :name, :zx, :cs, :qr)"),
            row));
    // Only the first row has its flag set.
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_Code from ZuZav where F_ZXflag = true")).value(),
        QStringLiteral("00000001"));
    // The second row's real date lies on or after #1901-08-14#, so the date literal must compare
    // as a date on both engines.
    QCOMPARE(DataModule::QueryText(
                 QStringLiteral("select F_Code from ZuZav where F_ZXflag = false and F_CSdate >= #1901-08-14#"))
                 .value(),
        QStringLiteral("00000002"));
    // The kNullDate row falls before #1901-08-14# and reads back as the same text it was stored
    // with.
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_CSdate from ZuZav where F_CSdate < #1901-08-14#")).value(),
        QString::fromLatin1(Database::kNullDate));
    // A bound QDate comes back as ISO text, leap day included.
    QCOMPARE(DataModule::QueryText(QStringLiteral("select F_QRdate from ZuZav where F_Code = ?"),
                 QVariantList { QStringLiteral("00000002") })
                 .value(),
        QStringLiteral("2024-02-29"));
    // The stored flag must read back as a boolean on both engines.
    QVERIFY(DataModule::QueryBoolean(QStringLiteral("select F_ZXflag from ZuZav where F_Code = '00000001'")).value());
    QVERIFY(!DataModule::QueryBoolean(QStringLiteral("select F_ZXflag from ZuZav where F_Code = '00000002'")).value());
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from ZuZav")));
}

// Statistic names are read from a new SQLite register, so both engines run the same list. QtTest
// does not call cleanup after a _data function, hence the explicit close.
void TestEngines::storedStatisticsRun_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("name");
    // the statistics delivered with a new register, as the chart screen runs them
    QVERIFY(use(QStringLiteral("sqlite")));
    QStringList names;
    {
        QSqlQuery q;
        // Ordered by F_ID, so rows appear in delivery order.
        QVERIFY(Database::exec(q, QStringLiteral("select F_name from cfg_stat order by F_ID")));
        while (q.next())
            names << q.value(0).toString();
    }
    Database::close();
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        addEngines([&](const char *engine, const QString &label) {
            QTest::newRow(qPrintable(label + QStringLiteral(": ") + name)) << QString::fromLatin1(engine) << name;
        });
}

void TestEngines::storedStatisticsRun()
{
    USE_ENGINE();
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from ZuZav")));
    // Three residents: one born in 1950, one with an empty sex and '1900-08-14', and one born
    // exactly seven years before today, so date-based statistics see the same ages whenever the
    // test runs.
    QVERIFY(DataModule::ExecSql(
        QStringLiteral(
            "insert into ZuZav(F_mainID, F_Code, F_Name, F_sex, F_CSdate) values(1, '1', 'a', '男', '1950-05-01'),"
            "(2, '2', 'b', '', '1900-08-14'), (3, '3', 'c', '女', ?)"),
        QVariantList { QDate::currentDate().addYears(-7) }));
    const QString sql = DataModule::QueryText(
        QStringLiteral("select F_SQLtext from cfg_stat where F_name = ?"), QVariantList { name })
                            .value();
    // Collects any message shown while the statistic runs; it must stay empty.
    MessageRecorder rec;
    QSqlQuery q;
    QVERIFY2(DataModule::OpenSql(sql, q), qPrintable(q.lastError().text()));
    QStringList rows;
    int total = 0;
    while (q.next()) {
        rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        total += q.value(1).toInt();
    }
    QVERIFY(rec.messages.isEmpty());
    // Only three residents exist, so the counts in the second column can add up to at most 3. The
    // rows are printed if that fails.
    QVERIFY2(total <= 3, qPrintable(rows.join(QLatin1Char(' '))));
    // the file's row ran first: the server must give the same answer
    static QHash<QString, QStringList> fromFile;
    rows.sort();
    // A postgres row is compared only when its SQLite row got as far as storing a result.
    if (engine == QLatin1String("sqlite"))
        fromFile.insert(name, rows);
    else if (fromFile.contains(name))
        QCOMPARE(rows, fromFile.value(name));
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from ZuZav")));
}

void TestEngines::nextCode_data()
{
    flagsAndNullDate_data();
}

void TestEngines::nextCode()
{
    USE_ENGINE();
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from ZuZav")));
    // On an empty table, NextCode starts at 1, padded to the given width of 8.
    QCOMPARE(DataModule::NextCode(QStringLiteral("select max(F_code) from ZuZav"), 8), QStringLiteral("00000001"));
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("insert into ZuZav(F_mainID, F_Code) values(1, 'A00000009'), (2, 'a00000010')")));
    // NextCode keeps the letter prefix and adds one to the digits: 'a00000010' is the max under
    // either case rule and gives 'a00000011'.
    QCOMPARE(DataModule::NextCode(QStringLiteral("select max(F_code) from ZuZav"), 8), QStringLiteral("a00000011"));
    // Integer arithmetic on the max must give 2 + 1 = 3 on both engines.
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select max(F_mainID) + 1 from ZuZav")).value(), 3);
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from ZuZav")));
}

void TestEngines::lastInsertId_data()
{
    flagsAndNullDate_data();
}

// the editors move to the row they saved by its new F_ID
void TestEngines::lastInsertId()
{
    USE_ENGINE();
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("insert into t_code(F_type, F_name) values(?, ?)"),
        QVariantList { QStringLiteral("lid"), QStringLiteral("x") }));
    // The id reported by the driver must be the F_ID actually stored.
    const qint64 id = q.lastInsertId().toLongLong();
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select F_ID from t_code where F_type = 'lid'")).value(), id);
    QVERIFY(id > 0);
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from t_code where F_type = 'lid'")));
}

void TestEngines::transactionRollsBack_data()
{
    flagsAndNullDate_data();
}

void TestEngines::transactionRollsBack()
{
    USE_ENGINE();
    const int before = DataModule::QueryInteger(QStringLiteral("select count(*) from t_code")).value();
    {
        // Neither Transaction is committed here. Leaving the inner scope removes 'dropped' but
        // keeps 'kept' (count 1). Leaving the outer scope removes 'kept' too, so the total returns
        // to before.
        Transaction outer;
        QVERIFY(outer.ok());
        QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('rb', 'kept')")));
        {
            Transaction inner;
            QVERIFY(inner.ok());
            QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('rb', 'dropped')")));
        }
        QCOMPARE(
            DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_type = 'rb'")).value(), 1);
    }
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code")).value(), before);
}

void TestEngines::boundValuesAreNeverSql_data()
{
    flagsAndNullDate_data();
}

void TestEngines::boundValuesAreNeverSql()
{
    USE_ENGINE();
    // The value carries a quote, a statement end, a comment marker, both placeholder forms, a date
    // literal, double quotes and a boolean word. Bound, it must be stored as plain text.
    const QString evil = QStringLiteral("x'); delete from t_code; -- ? :name #2024-01-01# \"q\" true");
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('evil', :name)"),
        QVariantMap { { QStringLiteral("name"), evil } }));
    // Looked up with 'EVIL', which also checks that a bound value compares regardless of case.
    QCOMPARE(DataModule::QueryText(
                 QStringLiteral("select F_name from t_code where F_type = ?"), QVariantList { QStringLiteral("EVIL") })
                 .value(),
        evil);
    // The delivered code rows and the 'evil' row must survive, so the table cannot have been
    // emptied.
    QVERIFY(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code")).value() > 1);
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from t_code where F_type = 'evil'")));
}

void TestEngines::deliveredContentMatchesFile()
{
    REQUIRE_PG(*m_pg);
    QTemporaryDir dir;
    // A temporary SQLite register made from scratch gives the reference row counts for every
    // schema table.
    QVERIFY(Database::open(dir.path() + QLatin1Char('/'), true) == Database::OpenResult::Opened);
    QMap<QString, int> counts;
    for (const Schema::Table &t : Schema::tables())
        counts[QLatin1String(t.name)]
            = DataModule::QueryInteger(QStringLiteral("select count(*) from %1").arg(QLatin1String(t.name))).value();
    const QString admin
        = DataModule::QueryText(QStringLiteral("select F_PassWord from OperList where F_Name = 'admin'")).value();
    // A separate database, created by openServer in this test, so rows changed by earlier tests in
    // m_pg cannot affect the counts.
    PgTestServer fresh;
    REQUIRE_PG(fresh);
    QString error;
    QCOMPARE(Database::openServer(fresh.server(), true, &error), Database::OpenResult::Opened);
    QCOMPARE(Database::engine(), EngineKind::Postgres);
    for (const Schema::Table &t : Schema::tables())
        QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from %1").arg(QLatin1String(t.name))).value(),
            counts.value(QLatin1String(t.name)));
    // Guards against both sides being empty, which would also make the counts match.
    QVERIFY(counts.value(QStringLiteral("cfg_Grid")) > 100);
    // the administrator's empty password is hashed, never empty text
    QVERIFY(!DataModule::QueryText(QStringLiteral("select F_PassWord from OperList where F_Name = 'admin'"))
                 .value()
                 .isEmpty());
    QVERIFY(!admin.isEmpty());
    // new rows are numbered after the delivered ones
    const int last = DataModule::QueryInteger(QStringLiteral("select max(F_ID) from t_code")).value();
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('n', 'n')")));
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select F_ID from t_code where F_type = 'n'")).value(), last + 1);
    Database::close();
}

void TestEngines::reopenKeepsRegister()
{
    // Creates the register, stores a row, closes, then reopens without create.
    REQUIRE_PG(*m_pg);
    QString error;
    QCOMPARE(Database::openServer(m_pg->server(), true, &error), Database::OpenResult::Opened);
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_code(F_type, F_name) values('keep', 'me')")));
    Database::close();
    // opening without create finds the register; a database without one is refused
    QCOMPARE(Database::openServer(m_pg->server(), false, &error), Database::OpenResult::Opened);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from t_code where F_type = 'keep'")).value(), 1);
    QVERIFY(DataModule::ExecSql(QStringLiteral("delete from t_code where F_type = 'keep'")));
    Database::close();
    // This database is never opened with create, so it holds no register. Opening it without
    // create must give NotADatabase, set an error and leave Database closed.
    PgTestServer empty;
    QCOMPARE(Database::openServer(empty.server(), false, &error), Database::OpenResult::NotADatabase);
    QVERIFY(!error.isEmpty());
    QVERIFY(!Database::isOpen());
}

// QTEST_MAIN supplies main and runs every private slot in declaration order.
QTEST_MAIN(TestEngines)
#include "tst_engines.moc"
