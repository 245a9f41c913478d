/*
 * Tests a generator that fills an SQLite register with made-up residents, families, change records
 * and reminders, together with the identity-number helpers it uses. initTestCase generates one
 * register of kCount persons from a fixed seed into a temporary directory and opens it through
 * Database. Most tests then query that shared register through scalar() and check its contents
 * against the generator's reported totals. The schema, trigger, seed and refusal tests compare it
 * with freshly created files. The last test runs the generator as a separate program, kills it,
 * and checks the leftovers.
 */
#include "IdentityNumber.h"
#include "RegisterGenerator.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Fixed reference day passed to every generation, so that ages and date bounds in the queries
// below hold on any day the tests run.
const QDate kToday(2026, 6, 15);

// Creates the database file, then fills it with count persons from seed. Totals are copied out
// even when filling fails, and the generator's error is only logged.
bool generate(const QString &path, qint64 count, quint64 seed, RegisterGenerator::Totals *totals = nullptr)
{
    QString error;
    if (!Database::createFile(path, &error))
        return false;
    RegisterGenerator g({ count, seed, kToday });
    const bool ok = g.fill(path, &error);
    if (!ok)
        qWarning() << error;
    if (totals)
        *totals = g.totals();
    return ok;
}

// Every row of the filled tables, in key order, as one digest.
QByteArray digest(const QString &path)
{
    // SHA-1 over every cell of the four filled tables. Each cell is followed by a separator byte,
    // so the cells "ab","c" and "a","bc" hash differently.
    QCryptographicHash h(QCryptographicHash::Sha1);
    {
        // A named connection, separate from Database::db(), so digesting other files leaves the
        // shared register open. The inner block ends it before removeDatabase, which Qt requires
        // of a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("digest"));
        db.setDatabaseName(path);
        db.open();
        for (const char *table : { "ZuZav", "t_JTinfo", "t_BGrec", "t_TXrec" }) {
            QSqlQuery q(db);
            // ORDER BY F_ID makes the digest depend on content and key order only, not on how rows
            // were stored.
            q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY F_ID").arg(QLatin1String(table)));
            const int columns = q.record().count();
            while (q.next())
                for (int i = 0; i < columns; ++i)
                    h.addData(q.value(i).toString().toUtf8() + '\x1f');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("digest"));
    return h.result();
}

// First column of the first row of sql on the shared register. On a failed query or no row it
// returns -1, which no expected count equals, so the comparison fails.
qint64 scalar(const QString &sql)
{
    QSqlQuery q(Database::db());
    if (!q.exec(sql) || !q.next()) {
        qWarning() << sql;
        return -1;
    }
    return q.value(0).toLongLong();
}

// Rows of a statement, each row's columns joined, in the order given.
QStringList rows(sqlite3 *db, const QString &sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // On a failed prepare the single "<error>" row makes any comparison with real rows or an empty
    // list fail instead of passing.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        qWarning() << sql << sqlite3_errmsg(db);
        return { QStringLiteral("<error>") };
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        // Cells are joined with '|'. derivedTablesAreWhatTheTriggersGive splits on it to read a
        // table's name and its virtual-table flag.
        out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
}

// Owns a raw sqlite3 handle to an existing file, opened read-write without create, and closes it
// on destruction. Copying is deleted so the handle is closed once.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

class TestGenerator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { Database::close(); }

    void checkCharacter_data();
    void checkCharacter();
    void validity_data();
    void validity();
    void madeNumbersCarryBirthAndSex_data();
    void madeNumbersCarryBirthAndSex();

    void opensWithMatchingCounts();
    void schemaIsTheProgramsOwn();
    void derivedTablesAreWhatTheTriggersGive();
    void keysAreUnique();
    void identityNumbersMatchPersons();
    void householdsShareAddressAndHead();
    void familiesMatchTheirMembers();
    void recordsPointAtPersons();
    void datesAreIsoOrNullDate();
    void statusesAreConsistent();
    void sameSeedSameRegister();
    void refusesFilledFile();
    void killedRunLeavesNoRegister();

private:
    // Holds the shared generated register for the whole run.
    QTemporaryDir m_dir;
    // Totals reported by the shared generation, compared with the table counts.
    RegisterGenerator::Totals m_totals;
    static constexpr qint64 kCount = 2000;
};

void TestGenerator::initTestCase()
{
    initTestResources();
    // Seed 42 with kCount persons. Every test reading the shared register depends on this file.
    QVERIFY(generate(m_dir.filePath(QStringLiteral("ZuZav.db")), kCount, 42, &m_totals));
    QString error;
    // Database::open takes the directory with a trailing slash and finds the register there by its
    // file name.
    QCOMPARE(Database::open(m_dir.path() + QLatin1Char('/'), false, &error), Database::OpenResult::Opened);
}

void TestGenerator::checkCharacter_data()
{
    QTest::addColumn<QString>("id");
    // Each row is a complete number. Its 18th character must be what checkChar gives for the first
    // 17, and the whole number must pass isValid.
    QTest::newRow("check X") << "11010519491231002X";
    QTest::newRow("born 1880") << "440524188001010014";
    QTest::newRow("Chengdu") << "510104198506151234";
    QTest::newRow("Shanghai") << "310115197708080128";
    QTest::newRow("born 2020") << "110108202001010014";
    QTest::newRow("Urumqi") << "650102196604123674";
}

void TestGenerator::checkCharacter()
{
    QFETCH(QString, id);
    const std::string s = id.toStdString();
    QCOMPARE(IdentityNumber::checkChar(s.substr(0, 17)), s[17]);
    QVERIFY(IdentityNumber::isValid(s));
}

void TestGenerator::validity_data()
{
    QTest::addColumn<QString>("id");
    // checkRight rows have a correct check character, so when valid is false only the date can be
    // what isValid rejects.
    QTest::addColumn<bool>("checkRight"); // so that the date alone makes the difference
    QTest::addColumn<bool>("valid");
    QTest::newRow("good") << "11010519491231002X" << true << true;
    QTest::newRow("wrong check") << "110105194912310021" << false << false;
    // checkRight is false here because checkChar gives upper-case X, as in the "good" row.
    QTest::newRow("lower-case x") << "11010519491231002x" << false << false;
    QTest::newRow("February 30") << "11010519900230001X" << true << false;
    QTest::newRow("29 February of a leap year") << "110105200002290013" << true << true;
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, unlike 2000 in the row
    // above.
    QTest::newRow("29 February of 1900") << "110105190002290017" << true << false;
    QTest::newRow("month 13") << "110105199013010018" << true << false;
    // Too short to have an 18th character, so checkChar is not compared.
    QTest::newRow("17 characters") << "11010519491231002" << false << false;
    QTest::newRow("letter inside") << "1101051949123A002X" << false << false;
}

void TestGenerator::validity()
{
    QFETCH(QString, id);
    QFETCH(bool, checkRight);
    QFETCH(bool, valid);
    const std::string s = id.toStdString();
    if (checkRight)
        QCOMPARE(IdentityNumber::checkChar(s.substr(0, 17)), s[17]);
    QCOMPARE(IdentityNumber::isValid(s), valid);
}

void TestGenerator::madeNumbersCarryBirthAndSex_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<bool>("male");
    // The rows pair odd sequences with men and even ones, zero included, with women.
    QTest::newRow("man") << QDate(1949, 12, 31) << 1 << true;
    QTest::newRow("woman") << QDate(1949, 12, 31) << 2 << false;
    QTest::newRow("leap day") << QDate(2000, 2, 29) << 999 << true;
    QTest::newRow("sequence zero") << QDate(2026, 1, 1) << 0 << false;
}

void TestGenerator::madeNumbersCarryBirthAndSex()
{
    QFETCH(QDate, birth);
    QFETCH(int, sequence);
    QFETCH(bool, male);
    // Builds a number from a fixed six-digit area, the birth date and the sequence. The checks
    // below read the area back from characters 1–6 and the date from characters 7–14.
    const std::string id = IdentityNumber::make("110105", birth.year(), birth.month(), birth.day(), sequence);
    QCOMPARE(id.size(), std::size_t(18));
    QVERIFY(IdentityNumber::isValid(id));
    QCOMPARE(QString::fromStdString(id.substr(0, 6)), QStringLiteral("110105"));
    QCOMPARE(QString::fromStdString(id.substr(6, 8)), birth.toString(QStringLiteral("yyyyMMdd")));
    QCOMPARE(IdentityNumber::isMale(id), male);
}

void TestGenerator::opensWithMatchingCounts()
{
    QCOMPARE(m_totals.persons, kCount);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav")), kCount);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_JTinfo")), m_totals.families);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_BGrec")), m_totals.changes);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_TXrec")), m_totals.reminders);
    // Households are the distinct F_LDcode/F_HScode pairs. The '/' keeps, say, "1"+"23" apart from
    // "12"+"3".
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(DISTINCT F_LDcode || '/' || F_HScode) FROM ZuZav")), m_totals.households);
    // Shares the later screens and benchmarks rely on: every kind of row is there.
    QVERIFY(m_totals.families > m_totals.households / 3);
    QVERIFY(m_totals.changes > kCount / 10);
    QVERIFY(m_totals.reminders > 0);
    // sqlite_stat1 exists and has rows only once ANALYZE has run.
    QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM sqlite_stat1")) > 0);
}

// Every table, index and trigger of a register the program makes, with the same
// statement, and statistics for every index: nothing the program relies on is
// left out or made another way.
void TestGenerator::schemaIsTheProgramsOwn()
{
    // A register made by Database::createFile alone serves as the reference schema.
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("ZuZav.db"));
    QVERIFY(Database::createFile(fresh));
    // sqlite_stat1 is left out because only the generated file has run ANALYZE.
    const QString objects = QStringLiteral(
        "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name <> 'sqlite_stat1' ORDER BY type, name");
    SqliteFile made(fresh);
    SqliteFile generated(m_dir.filePath(QStringLiteral("ZuZav.db")));
    const QStringList expected = rows(made.db(), objects);
    // More than 40 objects, so an empty or broken reference cannot make the comparison pass
    // trivially.
    QVERIFY(expected.size() > 40);
    QCOMPARE(rows(generated.db(), objects), expected);
    QCOMPARE(rows(generated.db(), QStringLiteral("PRAGMA user_version")),
        rows(made.db(), QStringLiteral("PRAGMA user_version")));
    // The generated file must be left in rollback-journal "delete" mode.
    QCOMPARE(rows(generated.db(), QStringLiteral("PRAGMA journal_mode")), QStringList { QStringLiteral("delete") });
    // ANALYZE ran after the last index was made
    QCOMPARE(rows(generated.db(),
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                "AND tbl_name IN ('ZuZav', 'ZuZavNamePair', 't_BGrec', 't_TXrec', 't_JTinfo') "
                                "AND name NOT IN (SELECT idx FROM sqlite_stat1 WHERE idx IS NOT NULL)")),
        QStringList());
}

// The tables the program derives from residents (the name pairs, and any the
// schema adds) hold what its triggers give when the same rows are saved one by one.
void TestGenerator::derivedTablesAreWhatTheTriggersGive()
{
    // Replays the generated residents into a fresh register so that its triggers, not the
    // generator, fill the derived tables.
    QTemporaryDir dir;
    const QString replayed = dir.filePath(QStringLiteral("ZuZav.db"));
    QVERIFY(Database::createFile(replayed));
    SqliteFile db(replayed);
    const QString generated = m_dir.filePath(QStringLiteral("ZuZav.db"));
    // Single quotes in the path are doubled to form a valid SQL string literal for ATTACH.
    QCOMPARE(sqlite3_exec(db.db(),
                 QStringLiteral("ATTACH '%1' AS gen; INSERT INTO main.ZuZav SELECT * FROM gen.ZuZav ORDER BY F_ID")
                     .arg(QString(generated).replace(QLatin1Char('\''), QStringLiteral("''")))
                     .toUtf8()
                     .constData(),
                 nullptr, nullptr, nullptr),
        SQLITE_OK);
    QStringList base;
    // Tables the schema declares are base tables. Any other table is treated as derived.
    for (const Schema::Table &t : Schema::tables())
        base << QString::fromLatin1(t.name).toLower();
    QStringList derived;
    // Each row is "name|1" for a virtual table and "name|0" otherwise.
    const QStringList tables = rows(db.db(),
        QStringLiteral("SELECT name, sql LIKE 'CREATE VIRTUAL%' FROM main.sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList virtualTables;
    for (const QString &row : tables)
        if (row.endsWith(QLatin1String("|1")))
            virtualTables << row.section(QLatin1Char('|'), 0, 0);
    for (const QString &row : tables) {
        const QString name = row.section(QLatin1Char('|'), 0, 0);
        // Tables named after a virtual table plus '_' are its shadow tables and are not compared
        // themselves.
        const bool shadow = std::any_of(virtualTables.cbegin(), virtualTables.cend(),
            [&name](const QString &v) { return name.startsWith(v + QLatin1Char('_')); });
        if (!base.contains(name.toLower()) && !shadow)
            derived << name;
    }
    QVERIFY(derived.contains(QStringLiteral("ZuZavNamePair")));
    // There must be more name pairs than persons, which shows the triggers produced rows.
    QVERIFY(rows(db.db(), QStringLiteral("SELECT count(*) FROM ZuZavNamePair")).first().toInt() > kCount);
    for (const QString &t : std::as_const(derived)) {
        // Virtual tables are compared with their rowid included, so rows with the same text but
        // different rowids also count as different.
        const QString cols = virtualTables.contains(t) ? QStringLiteral("rowid, *") : QStringLiteral("*");
        // EXCEPT in both directions: zero rows either way means both files hold the same set of
        // distinct rows.
        for (const auto &[a, b] : { std::pair { "main", "gen" }, std::pair { "gen", "main" } })
            QVERIFY2(rows(db.db(),
                         QStringLiteral("SELECT count(*) FROM (SELECT %1 FROM %2.%3 EXCEPT SELECT %1 FROM %4.%3)")
                             .arg(cols, QLatin1String(a), t, QLatin1String(b)))
                    == QStringList { QStringLiteral("0") },
                qPrintable(QStringLiteral("%1: rows in %2 only").arg(t, QLatin1String(a))));
    }
}

void TestGenerator::keysAreUnique()
{
    // kCount distinct ids running from 1 to kCount means the ids are exactly 1..kCount with no
    // gaps.
    QCOMPARE(scalar(QStringLiteral("SELECT count(DISTINCT F_mainID) FROM ZuZav")), kCount);
    QCOMPARE(scalar(QStringLiteral("SELECT min(F_mainID) FROM ZuZav")), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT max(F_mainID) FROM ZuZav")), kCount);
    // F_Code is the id zero-padded to 8 digits. For id 42, '0000000' || 42 gives '000000042', and
    // its last 8 characters are '00000042'.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_Code <> substr('0000000' || F_mainID, -8)")), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(DISTINCT F_code) FROM t_JTinfo")), m_totals.families);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_JTinfo WHERE length(F_code) <> 8")), 0);
}

void TestGenerator::identityNumbersMatchPersons()
{
    QSqlQuery q(Database::db());
    QVERIFY(q.exec(QStringLiteral("SELECT F_SFZcode, F_CSdate, F_sex, F_Name FROM ZuZav")));
    QSet<QString> seen;
    while (q.next()) {
        const QString id = q.value(0).toString();
        const std::string s = id.toStdString();
        QVERIFY2(IdentityNumber::isValid(s), qPrintable(id));
        // Characters 7–14 of the number must be the birth date with its dashes removed.
        QCOMPARE(id.mid(6, 8), QString(q.value(1).toString()).remove(QLatin1Char('-')));
        // The sex column must agree with what isMale reads from the number.
        QCOMPARE(IdentityNumber::isMale(s), q.value(2).toString() == QStringLiteral("男"));
        QVERIFY2(!seen.contains(id), qPrintable(id));
        seen.insert(id);
        const QString name = q.value(3).toString();
        QVERIFY2(name.size() >= 2 && name.size() <= 4, qPrintable(name));
    }
    QCOMPARE(seen.size(), kCount);
    // Every birth falls between 101 years before the fixed today and that day itself.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_CSdate > '2026-06-15' "
                                   "OR F_CSdate < '1925-06-15'")),
        0);
}

void TestGenerator::householdsShareAddressAndHead()
{
    // The first person written is a household head: that gives the head's label
    // whatever words the code table uses.
    QSqlQuery q(Database::db());
    // Reads the label from person 1 rather than hard-coding the code table's wording.
    QVERIFY(q.exec(QStringLiteral("SELECT F_HZguanxi FROM ZuZav WHERE F_mainID = 1")) && q.next());
    const QString head = q.value(0).toString();
    QVERIFY(!head.isEmpty());
    // A group fails if it does not have exactly one head, or if its members differ in head name,
    // F_HKcode or address.
    QVERIFY(q.prepare(QStringLiteral(
        "SELECT count(*) FROM (SELECT F_LDcode, F_HScode FROM ZuZav GROUP BY F_LDcode, F_HScode "
        "HAVING sum(F_HZguanxi = ?) <> 1 OR count(DISTINCT F_HZname) <> 1 OR count(DISTINCT F_HKcode) <> 1 "
        "OR count(DISTINCT F_ZZaddress) <> 1)")));
    q.addBindValue(head);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // Each head's F_HZname is their own name.
    QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_HZguanxi = ? AND F_HZname <> F_Name")));
    q.addBindValue(head);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestGenerator::familiesMatchTheirMembers()
{
    // Every non-empty family code names an existing family.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_JTcode <> '' "
                                   "AND F_JTcode NOT IN (SELECT F_code FROM t_JTinfo)")),
        0);
    // Each family's total, male and female counts equal the matching counts of its members, and no
    // family is empty.
    QCOMPARE(scalar(QStringLiteral(
                 "SELECT count(*) FROM t_JTinfo j WHERE "
                 "F_Znum <> (SELECT count(*) FROM ZuZav z WHERE z.F_JTcode = j.F_code) "
                 "OR F_Nnum <> (SELECT count(*) FROM ZuZav z WHERE z.F_JTcode = j.F_code AND z.F_sex = '男') "
                 "OR F_Fnum <> (SELECT count(*) FROM ZuZav z WHERE z.F_JTcode = j.F_code AND z.F_sex = '女') "
                 "OR F_Znum = 0")),
        0);
    // What the family editor copies into its members is the family's own value.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM ZuZav z JOIN t_JTinfo j ON z.F_JTcode = j.F_code WHERE "
                              "z.F_Znum <> j.F_Znum OR z.F_LDcode <> j.F_LDcode OR z.F_HScode <> j.F_HScode "
                              "OR z.F_HZname <> j.F_HZname OR z.F_DBflag <> j.F_DBflag OR z.F_JSflag <> j.F_JSflag")),
        0);
    // A family holds no one who has left the register.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_JTcode <> '' "
                                   "AND (F_ZXflag OR F_WGflag OR F_QCflag)")),
        0);
}

void TestGenerator::recordsPointAtPersons()
{
    // Change and reminder records reference existing persons only.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM t_BGrec WHERE F_mainID NOT IN (SELECT F_mainID FROM ZuZav)")), 0);
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM t_TXrec WHERE F_mainID NOT IN (SELECT F_mainID FROM ZuZav)")), 0);
    // Reminder dates lie within 60 days either side of the fixed today. Comparing edit times as
    // text, any time on the fixed today sorts below the " 99" bound, because its hour starts with
    // at most 2.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_TXrec WHERE F_AwokeDate NOT BETWEEN '2026-04-16' AND "
                                   "'2026-08-14' OR F_OperName <> 'admin' OR F_editDate > '2026-06-15 99' "
                                   "OR F_editDate NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                                   "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'")),
        0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM t_BGrec WHERE F_Date > '2026-06-15' "
                                   "OR F_editDate > '2026-06-15' OR F_BGtype = ''")),
        0);
}

void TestGenerator::datesAreIsoOrNullDate()
{
    // The glob checks shape only. date() below then rejects values the glob lets through, such as
    // month 19 or day 39.
    const QString iso = QStringLiteral("'[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]'");
    for (const char *column : { "F_CSdate", "F_editDate", "F_QFdate", "F_QRdate", "F_QCdate", "F_SWdate", "F_RQ1" }) {
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE %1 IS NULL OR length(%1) <> 10 "
                                       "OR %1 NOT GLOB %2 OR date(%1) IS NULL")
                            .arg(QLatin1String(column), iso)),
            0);
    }
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_editDate > '2026-06-15' "
                                   "OR F_editDate < F_CSdate")),
        0);
    // No generated person has a photo.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_EmpImage IS NOT NULL")), 0);
}

void TestGenerator::statusesAreConsistent()
{
    // Each flag carries its date; the events happen after birth and before today.
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE "
                              "(F_QRflag <> (F_QRdate <> '1900-08-14')) OR (F_QCflag <> (F_QCdate <> '1900-08-14')) "
                              "OR (F_WGflag <> (F_SWdate <> '1900-08-14')) OR (F_ZXflag <> (F_ZXdate <> '')) "
                              "OR (F_QRflag AND (F_QRdate < F_CSdate OR F_QRdate > '2026-06-15')) "
                              "OR (F_WGflag AND (F_SWdate < F_CSdate OR F_SWdate > '2026-06-15')) "
                              "OR (F_ZXflag AND (F_ZXdate < F_CSdate OR F_ZXdate > '2026-06-15' OR F_ZXreason = ''))")),
        0);
    // For F_LNflag the person must be born at least 60 years before the fixed today. F_CJZcode
    // must start with the identity number, and phone numbers must be 11 digits starting with 1 and
    // then 3–9.
    QCOMPARE(scalar(QStringLiteral(
                 "SELECT count(*) FROM ZuZav WHERE (F_DBflag AND F_JTcode = '' AND F_DBZcode IS NULL) "
                 "OR (F_SYflag AND F_SYdate IS NULL) OR (F_LLflag AND F_CYdate IS NULL) "
                 "OR (F_LNflag AND (F_JZmem IS NULL OR F_CSdate > '1966-06-15')) "
                 "OR (F_CJflag AND substr(F_CJZcode, 1, 18) <> F_SFZcode) "
                 "OR (F_TXflag AND F_TXhandphone NOT GLOB '1[3-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]')")),
        0);
    const qint64 cancelled = scalar(QStringLiteral("SELECT count(*) FROM ZuZav WHERE F_ZXflag"));
    // With kCount 2000 the count must lie strictly between 20 and 100, so 21 to 99.
    QVERIFY2(cancelled > kCount / 100 && cancelled < kCount / 20, qPrintable(QString::number(cancelled)));
}

void TestGenerator::sameSeedSameRegister()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.db")), b = dir.filePath(QStringLiteral("b.db")),
                  c = dir.filePath(QStringLiteral("c.db"));
    // Seeds 5, 5 and 6 with 300 persons each: equal seeds must give identical rows and a different
    // seed different rows.
    QVERIFY(generate(a, 300, 5));
    QVERIFY(generate(b, 300, 5));
    QVERIFY(generate(c, 300, 6));
    QCOMPARE(digest(a), digest(b));
    QVERIFY(digest(a) != digest(c));
}

void TestGenerator::refusesFilledFile()
{
    const QString path = m_dir.filePath(QStringLiteral("ZuZav.db"));
    // fill on the already filled shared register must fail with a message and leave its kCount
    // persons untouched.
    RegisterGenerator again({ 10, 1, kToday });
    QString error;
    QVERIFY(!again.fill(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM ZuZav")), kCount);
}

void TestGenerator::killedRunLeavesNoRegister()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/ZuZav.db");
    QProcess gen;
    // ZUZAV_GEN is the generator program's path. Three million persons keep it running long enough
    // to be killed mid-fill.
    gen.start(QStringLiteral(ZUZAV_GEN),
        { QStringLiteral("--count"), QStringLiteral("3000000"), QStringLiteral("--today"), QStringLiteral("2026-06-15"),
            path });
    QVERIFY(gen.waitForStarted());
    const auto bytesWritten = [&dir] {
        qint64 n = 0;
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files))
            n += f.size();
        return n;
    };
    // killed once the filling is well under way
    QTRY_VERIFY_WITH_TIMEOUT(bytesWritten() > 4 * 1024 * 1024, 120000);
    gen.kill();
    QVERIFY(gen.waitForFinished());
    // No register exists at the final path after the kill; only the working files named
    // ZuZav.db.new-* remain.
    QVERIFY(!QFile::exists(path));

    // the program's next start clears the old leftover away
    const QStringList leftovers = QDir(dir.path()).entryList({ QStringLiteral("ZuZav.db.new-*") }, QDir::Files);
    QVERIFY(!leftovers.isEmpty());
    for (const QString &name : leftovers) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Backdates each leftover by a day so that it looks old to the next open.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    // The open with true must succeed and remove the backdated leftovers, as the following check
    // confirms.
    QCOMPARE(Database::open(dir.path() + QLatin1Char('/'), true), Database::OpenResult::Opened);
    QVERIFY(QDir(dir.path()).entryList({ QStringLiteral("ZuZav.db.new-*") }, QDir::Files).isEmpty());
    Database::close();
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
