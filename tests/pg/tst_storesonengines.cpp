/*
 * Runs each store's save, load, list and error paths against a SQLite register file and a
 * PostgreSQL register, as a Qt Test object. initTestCase makes one seed register per engine. Each
 * data row then opens its own copy through use(), which USE_ENGINE calls, and cleanup closes and
 * drops that copy, so no row sees another's writes. Data functions list the sqlite row of each
 * case before its postgres row. That order matters: sameOnBothEngines keeps the sqlite rows under
 * a key, and the postgres row with the same key is compared against them. rowsOf turns any
 * statement's result into pipe-joined strings so those lists can be compared.
 */
#include "PgTestServer.h"
#include "TestSupport.h"
#include "addressbook/AddressBookStore.h"
#include "auth/OperatorStore.h"
#include "auth/Permissions.h"
#include "auth/Session.h"
#include "codes/CodeStore.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "families/FamilyStore.h"
#include "maintenance/CommunityInfoStore.h"
#include "maintenance/CustomSettingsStore.h"
#include "maintenance/DataClearStore.h"
#include "maintenance/ImportStore.h"
#include "register/ResidentStore.h"
#include "relief/ReliefStatsStore.h"
#include "relief/ReliefStore.h"
#include "reminders/ReminderStore.h"
#include "residents/ChangeRecordStore.h"
#include "residents/ResidentPickStore.h"
#include "residents/ResidentRecordStore.h"
#include "stats/StatsStore.h"
#include "support/Passwords.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// The stores' main and error paths on the register file and on a PostgreSQL
// register: one body per store, run once per engine, each run on a register of
// its own copied from one made at the start. Where rows are listed, the
// server's rows are compared with the file's.
class TestStoresOnEngines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void ordering_data();
    void ordering();
    void residentRecord_data();
    void residentRecord();
    void residentDelete_data();
    void residentDelete();
    void families_data();
    void families();
    void changeRecordsAndReminders_data();
    void changeRecordsAndReminders();
    void addressBook_data();
    void addressBook();
    void relief_data();
    void relief();
    void statisticsLists_data();
    void statisticsLists();
    void pickersAndQueries_data();
    void pickersAndQueries();
    void codes_data();
    void codes();
    void operators_data();
    void operators();
    void communityAndSettings_data();
    void communityAndSettings();
    void dataClearing_data();
    void dataClearing();
    void importWrite_data();
    void importWrite();
    void serverLockIsToldAsLock_data();
    void serverLockIsToldAsLock();

private:
    bool use(const QString &engine);
    static void engineRows();
    // Rows that both engines must list alike: the file's run is kept, the
    // server's compared with it.
    void sameOnBothEngines(const QString &key, const QStringList &rows);
    qint64 addResident(const QVariantMap &values);
    bool addPeople();

    // Created once in initTestCase, before any register is opened, and kept until the test object
    // is destroyed.
    std::unique_ptr<TestHome> m_home;
    // Folder of the seed register file. use() copies the file from here for every sqlite row, so
    // the seed itself is never written after initTestCase.
    std::unique_ptr<QTemporaryDir> m_seedDir;
    // Server holding the seed database. Its database name is handed to each postgres row's own
    // PgTestServer, and REQUIRE_PG checks it before any postgres row runs.
    std::unique_ptr<PgTestServer> m_seedPg;
    // This row's temporary folder holding the copied file. cleanup resets it only after
    // Database::close, so the folder is removed once the register is no longer open.
    std::unique_ptr<QTemporaryDir> m_rowDir;
    // This row's server register, made from the seed database's name. It is reset in cleanup after
    // the connection is closed.
    std::unique_ptr<PgTestServer> m_rowPg;
    // Engine of the current row, set by use(). sameOnBothEngines reads it to decide whether to
    // record rows or compare them.
    QString m_engine;
    // Rows kept from sqlite runs, by key. cleanup does not clear this, so a postgres row can
    // compare against the sqlite row that ran just before it.
    QHash<QString, QStringList> m_fromFile;
};

// Every test that uses this macro needs an "engine" column in its data. A postgres row first
// passes REQUIRE_PG on the seed server, and QVERIFY ends the row if use() cannot open a copy. The
// do/while(false) wrapper lets the macro stand as one statement, even after an if.
#define USE_ENGINE()                                                                                                   \
    do {                                                                                                               \
        QFETCH(QString, engine);                                                                                       \
        if (engine == QLatin1String("postgres"))                                                                       \
            REQUIRE_PG(*m_seedPg);                                                                                     \
        QVERIFY(use(engine));                                                                                          \
    } while (false)

namespace {

// The Chinese literals in this file are UTF-8 in the source, so they are decoded with fromUtf8.
// Going through Latin-1 would turn each byte into a separate character.
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Runs the statement on a default-constructed QSqlQuery, which uses Qt's default connection. With
// no columns named, it reads every column by position; otherwise it reads the named columns in the
// order given, so the two engines' column order does not matter. A NULL becomes "<null>", and a
// failed statement yields a single "<failed> ..." row, which shows up in comparisons instead of
// looking like an empty list. Example: a row (5, NULL) with no columns named gives "5|<null>".
QStringList rowsOf(const QString &sql, const QVariantList &params, const QStringList &columns)
{
    QStringList out;
    QSqlQuery q;
    if (!Database::exec(q, sql, params)) {
        out << QStringLiteral("<failed> ") + q.lastError().text();
        return out;
    }
    while (q.next()) {
        QStringList cells;
        // The record's column count is used only when no names are given; otherwise the number of
        // names decides how many cells each row gets.
        const int n = columns.isEmpty() ? q.record().count() : int(columns.size());
        for (int i = 0; i < n; ++i) {
            const QVariant v = columns.isEmpty() ? q.value(i) : q.value(columns.at(i));
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Builds the two seed registers once per run. Each is opened with the flag set to true (use()
// passes false for its copies) and closed straight away. Closing means the file is complete before
// it is copied and the server database is not held open.
void TestStoresOnEngines::initTestCase()
{
    m_home = std::make_unique<TestHome>(false);
    m_seedDir = std::make_unique<QTemporaryDir>();
    // The folder is passed with a trailing slash, the same way use() builds the folder for each
    // copy.
    QCOMPARE(Database::open(m_seedDir->path() + QLatin1Char('/'), true), Database::OpenResult::Opened);
    Database::close();
    m_seedPg = std::make_unique<PgTestServer>();
    // The server seed is made only when a server is available. Without one, every postgres row
    // stops at REQUIRE_PG.
    if (m_seedPg->isAvailable()) {
        QString error;
        QCOMPARE(Database::openServer(m_seedPg->server(), true, &error), Database::OpenResult::Opened);
        Database::close();
    }
}

// Closes before resetting the servers, so no connection is left open on a server that is being
// torn down.
void TestStoresOnEngines::cleanupTestCase()
{
    Database::close();
    m_rowPg.reset();
    m_seedPg.reset();
}

// Runs after every data row. It closes first and then drops the row's server or folder, so the
// next row always opens a fresh copy and never a register left over from an earlier row.
void TestStoresOnEngines::cleanup()
{
    Database::close();
    m_rowPg.reset();
    m_rowDir.reset();
}

// Opens a fresh copy of the seed for the given engine and makes it the current register; returns
// true only when the open result is Opened. Postgres copies are built from the seed's database
// name, and the sqlite copy is the seed file copied into a new temporary folder. A failed file
// copy returns false without a warning; any other failure is logged together with the engine name.
bool TestStoresOnEngines::use(const QString &engine)
{
    m_engine = engine;
    QString error;
    // Starts as Failed, so a branch that never reaches an open call still reports failure.
    Database::OpenResult r = Database::OpenResult::Failed;
    if (engine == QLatin1String("postgres")) {
        m_rowPg = std::make_unique<PgTestServer>(m_seedPg->server().database);
        if (!m_rowPg->isAvailable()) {
            qWarning() << m_rowPg->why();
            return false;
        }
        r = Database::openServer(m_rowPg->server(), false, &error);
    } else {
        m_rowDir = std::make_unique<QTemporaryDir>();
        const QString folder = m_rowDir->path() + QLatin1Char('/');
        if (!QFile::copy(
                m_seedDir->filePath(QLatin1String(Database::kFileName)), folder + QLatin1String(Database::kFileName)))
            return false;
        r = Database::open(folder, false, &error);
    }
    if (r != Database::OpenResult::Opened)
        qWarning() << engine << error;
    return r == Database::OpenResult::Opened;
}

// Lists sqlite before postgres. sameOnBothEngines needs that order, because the sqlite row must
// record a key before the postgres row of the same case compares against it.
void TestStoresOnEngines::engineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// A postgres row whose key was never recorded compares nothing. That happens when the sqlite row
// failed before reaching this call, or when only the postgres row is run. A second sqlite call
// with the same key replaces the kept rows.
void TestStoresOnEngines::sameOnBothEngines(const QString &key, const QStringList &rows)
{
    if (m_engine == QLatin1String("sqlite"))
        m_fromFile.insert(key, rows);
    else if (m_fromFile.contains(key))
        QCOMPARE(rows, m_fromFile.value(key));
}

// Saves through ResidentRecordStore with the flag set to true, which residentRecord shows gives an
// automatic number instead of refusing a taken one. It returns the new id, or 0 after a warning on
// any other result, so callers check for a value greater than 0.
qint64 TestStoresOnEngines::addResident(const QVariantMap &values)
{
    ResidentRecord r;
    r.values = values;
    const ResidentRecordStore::Outcome o = ResidentRecordStore::save(r, true);
    if (o.result != ResidentRecordStore::Result::Saved)
        qWarning() << o.message;
    return o.result == ResidentRecordStore::Result::Saved ? o.id : 0;
}

// Crosses every ORDER BY case with both engines; tags read "engine: case". Every case reads only
// the F_mainID 7 rows that ordering() inserts.
void TestStoresOnEngines::ordering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    struct Case
    {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        { "up", "select F_ID from t_BGrec where F_mainID = 7 order by F_BGtype, F_ID desc" },
        { "down", "select F_ID from t_BGrec where F_mainID = 7 order by F_BGtype desc, F_ID" },
        { "up, said so", "select F_ID from t_BGrec where F_mainID = 7 order by F_BGtype asc, F_ID" },
        { "two terms", "select F_ID from t_BGrec where F_mainID = 7 order by F_Memo1 desc, F_BGtype, F_ID desc" },
        { "expression", "select F_ID from t_BGrec where F_mainID = 7 order by Mid(F_BGtype, 1, 1), F_ID" },
        { "with limit", "select F_ID from t_BGrec where F_mainID = 7 order by F_BGtype, F_ID limit 3" },
        { "in a subquery",
            "select F_ID from (select F_ID, F_BGtype from t_BGrec where F_mainID = 7 order by F_BGtype "
            "desc, F_ID limit 4) order by F_ID" },
        { "in a window",
            "select F_ID, row_number() over (order by F_BGtype, F_ID) as rn from t_BGrec "
            "where F_mainID = 7 order by rn" },
        { "nulls stated", "select F_ID from t_BGrec where F_mainID = 7 order by F_BGtype nulls last, F_ID" },
        { "text in quotes",
            "select F_ID from t_BGrec where F_mainID = 7 and F_BGtype <> 'order by x' order by F_BGtype, F_ID" },
        { "cased and chinese",
            "select F_BGtype from t_BGrec where F_mainID = 7 and F_BGtype is not null "
            "order by F_BGtype, F_ID" },
    };
    // The engine loop is the inner one, so each case's sqlite row comes directly before its
    // postgres row.
    for (const Case &c : cases)
        for (const char *engine : { "sqlite", "postgres" })
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(engine), QLatin1String(c.name))))
                << QString::fromLatin1(engine) << QString::fromLatin1(c.sql);
}

// NULL, empty, letter case and Chinese text sort alike on both engines.
void TestStoresOnEngines::ordering()
{
    USE_ENGINE();
    QFETCH(QString, sql);
    // Nine rows that mix NULL, empty text, upper and lower case letters, and two Chinese values
    // bound as parameters. Each ORDER BY case has to place all of them the same way on both
    // engines.
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into t_BGrec(F_mainID, F_BGtype, F_Memo1) values "
                                               "(7, 'b', NULL), (7, NULL, 'x'), (7, 'A', ''), "
                                               "(7, '', NULL), (7, 'a', 'y'), (7, ?, 'x'), "
                                               "(7, ?, NULL), (7, NULL, NULL), (7, 'B', 'y')"),
        QVariantList { s("户口"), s("王芳") }));
    // The lowest id among the inserted rows. Subtracting it makes the listed ids the same on both
    // registers, whatever their id sequences start at.
    const int base
        = DataModule::QueryInteger(QStringLiteral("select min(F_ID) from t_BGrec where F_mainID = 7")).value();
    QStringList rows = rowsOf(sql, {}, {});
    // the ids relative to the first, so that both registers' rows compare
    for (QString &r : rows) {
        bool number = false;
        // Only the first cell is rewritten, and only when it is a number. The "cased and chinese"
        // case lists text, so its rows stay as they are. Example: with base 10, "12|3" becomes
        // "2|3", and a row "14" with no '|' becomes "4".
        const int id = r.section(QLatin1Char('|'), 0, 0).toInt(&number);
        if (number)
            r = QString::number(id - base)
                + r.mid(r.indexOf(QLatin1Char('|')) < 0 ? r.size() : r.indexOf(QLatin1Char('|')));
    }
    // More than two rows are required. An empty result fails here, and so does a failed statement,
    // because it comes back as a single "<failed>" row.
    QVERIFY2(rows.size() > 2, qPrintable(rows.join(QLatin1Char(' '))));
    // The key is the part of the tag after the colon, so "sqlite: up" and "postgres: up" share the
    // key " up", leading space included.
    sameOnBothEngines(
        QStringLiteral("ordering ") + QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(':'), 1), rows);
}

// A small register with every list's people: text in both letter cases,
// rows without number or name, dates of this year and long ago.
bool TestStoresOnEngines::addPeople()
{
    // Today's date as text, so the people dated today fall inside the lists that cover this year.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // a small register with every list's people; text in both letter cases
    const QList<QVariantMap> people = {
        { { QStringLiteral("F_Name"), QStringLiteral("Ann") }, { QStringLiteral("F_sex"), s("女") },
            { QStringLiteral("F_CSdate"), today }, { QStringLiteral("F_HKtype"), s("非农") },
            { QStringLiteral("F_SG"), QStringLiteral("170") }, { QStringLiteral("F_TXflag"), true },
            { QStringLiteral("F_JTcode"), QStringLiteral("00000001") } },
        { { QStringLiteral("F_Name"), QStringLiteral("bob") }, { QStringLiteral("F_sex"), s("男") },
            { QStringLiteral("F_WGflag"), true }, { QStringLiteral("F_SWdate"), today },
            { QStringLiteral("F_QRflag"), true }, { QStringLiteral("F_QRdate"), today } },
        { { QStringLiteral("F_Name"), QStringLiteral("ANNA") }, { QStringLiteral("F_QCflag"), true },
            { QStringLiteral("F_QCdate"), QStringLiteral("2001-05-06") }, { QStringLiteral("F_ZXflag"), true },
            { QStringLiteral("F_ZXdate"), QStringLiteral("2001-05-06") } },
        { { QStringLiteral("F_Name"), s("户口") }, { QStringLiteral("F_Memo1"), QStringLiteral("50%_off") } },
    };
    // Stops at the first person that cannot be saved, so a failure is reported before any of the
    // raw rows are inserted.
    for (const QVariantMap &p : people)
        if (addResident(p) <= 0)
            return false;
    // rows as an import or an older program leaves them: no number, no name
    if (!DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name, F_CSdate, F_ZXflag) "
                                            "values(20, NULL, NULL, NULL, 0), (21, 'b1', 'Zed', ?, 0), "
                                            "(22, 'B2', NULL, ?, 0)"),
            QVariantList { today, today }))
        return false;
    // A family whose head and book number do not clash with anyone above. The function returns
    // true only if this last save succeeds too.
    Family f;
    f.values = { { QStringLiteral("F_HKcode"), QStringLiteral("Hk1") },
        { QStringLiteral("F_HZname"), QStringLiteral("Ann") } };
    return FamilyStore::save(f, false).outcome == FamilyStore::Outcome::Saved;
}

// Each data function that only calls engineRows gives its test one sqlite row and one postgres
// row.
void TestStoresOnEngines::residentRecord_data()
{
    engineRows();
}

// Runs on a fresh copy, so the first number offered is 00000001 and the first main id is 1. Both
// values show that the seed holds no residents.
void TestStoresOnEngines::residentRecord()
{
    USE_ENGINE();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(ResidentRecordStore::nextCode(), QStringLiteral("00000001"));
    QCOMPARE(ResidentRecordStore::nextMainId().value(), 1);

    // The name is stored with spaces around it, and after load it is expected trimmed. The
    // identity number ends in an upper-case X, which the lookups below match in lower case.
    ResidentRecord first;
    first.values = { { QStringLiteral("F_Code"), QStringLiteral("00000001") },
        { QStringLiteral("F_Name"), QStringLiteral(" Wang Fang ") }, { QStringLiteral("F_sex"), s("女") },
        { QStringLiteral("F_CSdate"), QStringLiteral("1990-01-02") },
        { QStringLiteral("F_SFZcode"), QStringLiteral("11010119900102123X") }, { QStringLiteral("F_QRflag"), true },
        { QStringLiteral("F_QRdate"), today }, { QStringLiteral("F_SZ1"), 12.5 } };
    // A 3×2 red image is enough to check that the photo's bytes and stored name come back
    // unchanged after load.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    first.photo = Photo::fromImage(image, QStringLiteral("wang.png"));
    QVERIFY(!first.photo.isNull());
    // Saved with the flag false, so the typed number is kept as it is.
    ResidentRecordStore::Outcome o = ResidentRecordStore::save(first, false);
    QCOMPARE(o.result, ResidentRecordStore::Result::Saved);
    QVERIFY(o.id > 0);
    QCOMPARE(o.mainId, 1);
    const qint64 firstId = o.id;

    // a number someone holds: refused as typed, replaced when numbering is automatic
    ResidentRecord second;
    second.values
        = { { QStringLiteral("F_Code"), QStringLiteral("00000001") }, { QStringLiteral("F_Name"), s("李四") } };
    o = ResidentRecordStore::save(second, false);
    QCOMPARE(o.result, ResidentRecordStore::Result::CodeTaken);
    QVERIFY(!o.message.isEmpty());
    // With the flag true, the taken number is replaced by the next free one, 00000002, and the
    // record gets main id 2.
    o = ResidentRecordStore::save(second, true);
    QCOMPARE(o.result, ResidentRecordStore::Result::Saved);
    QCOMPARE(o.code, QStringLiteral("00000002"));
    QCOMPARE(o.mainId, 2);
    const qint64 secondId = o.id;
    QVERIFY(secondId > firstId);

    // names, numbers and identity numbers are found whatever their letter case
    QCOMPARE(ResidentRecordStore::otherWithName(QStringLiteral("wang FANG"), 0), firstId);
    QCOMPARE(ResidentRecordStore::otherWithName(QStringLiteral("wang fang"), firstId), 0);
    // The number is matched after its spaces are trimmed, and the identity number below is matched
    // with a lower-case x.
    QCOMPARE(ResidentRecordStore::otherWithCode(QStringLiteral(" 00000002 "), firstId), secondId);
    QCOMPARE(ResidentRecordStore::otherWithIdentity(QStringLiteral("11010119900102123x"), secondId).id, firstId);

    // read back as written: trimmed text, flags, dates, numbers
    ResidentRecord read;
    QVERIFY(ResidentRecordStore::load(firstId, &read));
    QCOMPARE(read.text(QStringLiteral("F_Name")), QStringLiteral("Wang Fang"));
    QCOMPARE(read.values.value(QStringLiteral("F_QRflag")).toBool(), true);
    QCOMPARE(read.values.value(QStringLiteral("F_QCflag")).toBool(), false);
    QCOMPARE(read.text(QStringLiteral("F_CSdate")), QStringLiteral("1990-01-02"));
    QCOMPARE(read.text(QStringLiteral("F_QRdate")), today);
    QCOMPARE(read.values.value(QStringLiteral("F_SZ1")).toDouble(), 12.5);
    QCOMPARE(read.photo.bytes(), first.photo.bytes());
    QCOMPARE(read.photo.storedName(), first.photo.storedName());

    // A filter with history set. The lambda runs the chosen statistics list over the whole
    // register and returns just the F_ID of each row.
    StatsStore::Filter everyone;
    everyone.history = true;
    const auto listed = [&](StatsStore::List list) {
        const StatsStore::Statement st = StatsStore::statement(StatsStore::definition(list), everyone);
        return rowsOf(st.sql, st.params, { QStringLiteral("F_ID") });
    };
    // Only the first person is moved in: the second person was saved without the moved-in flag.
    QCOMPARE(listed(StatsStore::List::MovedIn), QStringList { QString::number(firstId) });
    QCOMPARE(listed(StatsStore::List::MovedOut), QStringList {});

    // moved out and cancelled, saved over the record as read
    read.values[QStringLiteral("F_QCflag")] = true;
    read.values[QStringLiteral("F_QCdate")] = today;
    read.values[QStringLiteral("F_ZXflag")] = true;
    read.values[QStringLiteral("F_ZXdate")] = today;
    o = ResidentRecordStore::save(read, false);
    QCOMPARE(o.result, ResidentRecordStore::Result::Saved);
    // Saving over an existing record keeps its main id at 1 rather than taking a new one.
    QCOMPARE(o.mainId, 1);
    // a cancelled person no longer holds his identity number
    QCOMPARE(ResidentRecordStore::otherWithIdentity(QStringLiteral("11010119900102123X"), secondId).id, 0);

    // saved again over what was read before that save: changed since
    o = ResidentRecordStore::save(read, false);
    // read still carries the row as it was before the save above, so saving it again reports
    // Changed instead of writing.
    QCOMPARE(o.result, ResidentRecordStore::Result::Changed);
    // Reloading refreshes read's copy of the row, and the load shows the earlier save did keep the
    // cancelled flag.
    QVERIFY(ResidentRecordStore::load(firstId, &read));
    QCOMPARE(read.values.value(QStringLiteral("F_ZXflag")).toBool(), true);
    // Changes the name directly, without the store. The next save therefore finds the row differs
    // from what was read, and its first difference is F_name. Column names are lower-cased before
    // comparing, so their spelling does not matter.
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("update ZuZav set F_Name = ? where F_ID = ?"), QVariantList { s("王芳"), firstId }));
    read.values[QStringLiteral("F_memo1")] = s("备注");
    o = ResidentRecordStore::save(read, false);
    QCOMPARE(o.result, ResidentRecordStore::Result::Changed);
    QVERIFY(!o.differences.isEmpty());
    QCOMPARE(o.differences.first().column.toLower(), QStringLiteral("f_name"));

    // too long for its column
    ResidentRecord tooLong;
    // 200 copies of one CJK character, which the store reports as too long for F_Name.
    tooLong.values = { { QStringLiteral("F_Name"), QString(200, QChar(0x738b)) } };
    QCOMPARE(ResidentRecordStore::tooLongColumn(tooLong).toLower(), QStringLiteral("f_name"));

    // the statistics lists see the moves
    QCOMPARE(listed(StatsStore::List::MovedIn), QStringList {});
    QCOMPARE(listed(StatsStore::List::MovedOut), QStringList { QString::number(firstId) });
    QCOMPARE(listed(StatsStore::List::Cancelled), QStringList { QString::number(firstId) });
}

void TestStoresOnEngines::residentDelete_data()
{
    engineRows();
}

// Deletes a resident who has a change record and a reminder. Afterwards only the other person is
// left, and both side tables are empty, so the delete also removes that person's change records
// and reminders.
void TestStoresOnEngines::residentDelete()
{
    USE_ENGINE();
    // count and valueOf, used from here on, are run against the current register.
    const qint64 id = addResident({ { QStringLiteral("F_Name"), s("张三") } });
    const qint64 other = addResident({ { QStringLiteral("F_Name"), s("李四") } });
    QVERIFY(id > 0 && other > 0);
    ResidentRecord read;
    QVERIFY(ResidentRecordStore::load(id, &read));
    ChangeRecord change;
    change.mainId = read.mainId;
    change.date = QStringLiteral("2024-01-02");
    change.type = s("迁入");
    QVERIFY(ChangeRecordStore::save(change) > 0);
    Reminder reminder;
    reminder.mainId = read.mainId;
    reminder.date = QStringLiteral("2024-01-03");
    reminder.caption = s("年检");
    QVERIFY(ReminderStore::save(reminder) > 0);

    QVERIFY(ResidentStore::deleteResident(read.mainId, id).ok());
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from t_TXrec")), 0);
    // the editor that still shows him cannot bring him back unseen
    read.values[QStringLiteral("F_memo1")] = QStringLiteral("x");
    const ResidentRecordStore::Outcome o = ResidentRecordStore::save(read, false);
    QCOMPARE(o.result, ResidentRecordStore::Result::Failed);
    QVERIFY(o.message.contains(s("不存在")));
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 1);

    // rows without number and name are found and cleared
    QVERIFY(DataModule::ExecSql(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values(9, ' ', NULL)")));
    QCOMPARE(ResidentStore::emptyRowCount().value(), 1);
    QCOMPARE(ResidentStore::clearEmptyRows().value(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 1);
}

void TestStoresOnEngines::families_data()
{
    engineRows();
}

// On a fresh copy the first family number is 00000001. The book number is stored trimmed (HK-1),
// while the memo keeps its spaces as typed, as the checks after load show.
void TestStoresOnEngines::families()
{
    USE_ENGINE();
    QCOMPARE(FamilyStore::nextCode().value(), QStringLiteral("00000001"));
    Family f;
    f.values = { { QStringLiteral("F_HKcode"), QStringLiteral(" HK-1 ") }, { QStringLiteral("F_HZname"), s("王芳") },
        { QStringLiteral("F_LDcode"), QStringLiteral("3") }, { QStringLiteral("F_Znum"), 3 },
        { QStringLiteral("F_SRprice"), 1234.5 }, { QStringLiteral("F_JSflag"), true },
        { QStringLiteral("F_memo1"), QStringLiteral(" as typed ") } };
    FamilyStore::SaveResult r = FamilyStore::save(f, false);
    QCOMPARE(r.outcome, FamilyStore::Outcome::Saved);
    QCOMPARE(r.code, QStringLiteral("00000001"));
    const qint64 firstId = r.id;
    QVERIFY(firstId > 0);

    // the book number is compared without regard to case
    Family same;
    same.values = { { QStringLiteral("F_HKcode"), QStringLiteral("hk-1") } };
    r = FamilyStore::save(same, false);
    // "hk-1" clashes with the stored "HK-1". The result names the column, and it carries a message
    // for the user.
    QCOMPARE(r.outcome, FamilyStore::Outcome::DuplicateBook);
    QCOMPARE(r.column, QStringLiteral("F_HKcode"));
    QVERIFY(!r.message.isEmpty());
    // With a different book number the same family saves and gets the next number, 00000002.
    // F_flag is set on this family only.
    same.values[QStringLiteral("F_HKcode")] = QStringLiteral("HK-2");
    same.values[QStringLiteral("F_flag")] = true;
    r = FamilyStore::save(same, false);
    QCOMPARE(r.outcome, FamilyStore::Outcome::Saved);
    QCOMPARE(r.code, QStringLiteral("00000002"));

    Family tooLong;
    // 300 characters are refused as TooLong, and the save reports that instead of writing.
    tooLong.values = { { QStringLiteral("F_HZname"), QString(300, QLatin1Char('x')) } };
    QCOMPARE(FamilyStore::save(tooLong, false).outcome, FamilyStore::Outcome::TooLong);

    // members get the family's values
    const qint64 member = addResident(
        { { QStringLiteral("F_Name"), s("成员") }, { QStringLiteral("F_JTcode"), QStringLiteral("00000001") } });
    QVERIFY(member > 0);
    QCOMPARE(FamilyStore::memberCount(QStringLiteral("00000001")).value(), 1);
    Family loaded;
    QVERIFY(FamilyStore::load(firstId, &loaded));
    QCOMPARE(loaded.values.value(QStringLiteral("F_HKcode")).toString(), QStringLiteral("HK-1"));
    QCOMPARE(loaded.values.value(QStringLiteral("F_memo1")).toString(), QStringLiteral(" as typed "));
    QCOMPARE(loaded.values.value(QStringLiteral("F_JSflag")).toInt(), 1);
    QCOMPARE(loaded.values.value(QStringLiteral("F_SRprice")).toDouble(), 1234.5);
    loaded.values[QStringLiteral("F_JTaddress")] = s("幸福路1号");
    // Saving with the flag true also writes the family's book number, flag and member count into
    // the member's row. The three queries below read those values back from ZuZav.
    r = FamilyStore::save(loaded, true);
    QCOMPARE(r.outcome, FamilyStore::Outcome::Saved);
    QCOMPARE(valueOf(QStringLiteral("select F_HKcode from ZuZav where F_ID = ?"), QVariantList { member }).toString(),
        QStringLiteral("HK-1"));
    QCOMPARE(valueOf(QStringLiteral("select F_JSflag from ZuZav where F_ID = ?"), QVariantList { member }).toInt(), 1);
    QCOMPARE(valueOf(QStringLiteral("select F_Znum from ZuZav where F_ID = ?"), QVariantList { member }).toInt(), 3);

    // saved again over the same read: changed elsewhere since
    QCOMPARE(FamilyStore::save(loaded, false).outcome, FamilyStore::Outcome::Conflict);

    // the list's filters
    FamilyStore::Filter filter;
    // "hk-" matches both families, whatever the case of the letters, and the statement's rows are
    // read by F_code.
    filter.texts = { { QStringLiteral("F_HKcode"), QStringLiteral("hk-") } };
    FamilyStore::Statement st = FamilyStore::statement(filter);
    QCOMPARE(rowsOf(st.sql, st.params, { QStringLiteral("F_code") }),
        (QStringList { QStringLiteral("00000001"), QStringLiteral("00000002") }));
    // With disabled rows left out and military set to 2, only the first family is listed.
    filter.includeDisabled = false;
    filter.military = 2;
    st = FamilyStore::statement(filter);
    QCOMPARE(rowsOf(st.sql, st.params, { QStringLiteral("F_code") }), QStringList { QStringLiteral("00000001") });
    // The underscore finds nothing, although both book numbers have at least one character. So the
    // underscore is matched as a plain character, not as a LIKE wildcard.
    filter.texts = { { QStringLiteral("F_HKcode"), QStringLiteral("_") } };
    filter.military = 0;
    filter.includeDisabled = true;
    st = FamilyStore::statement(filter);
    QCOMPARE(rowsOf(st.sql, st.params, { QStringLiteral("F_code") }), QStringList {});

    // deleting lets the members go
    QVERIFY(FamilyStore::remove(firstId, QStringLiteral("00000001")).ok());
    QCOMPARE(valueOf(QStringLiteral("select F_JTcode from ZuZav where F_ID = ?"), QVariantList { member }).toString(),
        QString());
    QCOMPARE(FamilyStore::memberCount(QStringLiteral("00000001")).value(), 0);
    QCOMPARE(FamilyStore::nextCode().value(), QStringLiteral("00000003"));
}

void TestStoresOnEngines::changeRecordsAndReminders_data()
{
    engineRows();
}

// The main id is read back from the row rather than assumed, because change records and reminders
// attach to the main id, not to F_ID.
void TestStoresOnEngines::changeRecordsAndReminders()
{
    USE_ENGINE();
    const qint64 id = addResident({ { QStringLiteral("F_Name"), s("张三") }, { QStringLiteral("F_sex"), s("男") } });
    QVERIFY(id > 0);
    const qint64 mainId
        = valueOf(QStringLiteral("select F_mainID from ZuZav where F_ID = ?"), QVariantList { id }).toLongLong();

    ChangeRecord c;
    c.mainId = mainId;
    // A 29 February date has to make the round trip unchanged on both engines.
    c.date = QStringLiteral("2024-02-29");
    c.type = s("户口迁入");
    c.before = s("旧址");
    c.after = s("新址");
    c.handler = s("经手人");
    QString error;
    const qint64 changeId = ChangeRecordStore::save(c, &error);
    QVERIFY2(changeId > 0, qPrintable(error));
    ChangeRecord readC;
    QVERIFY(ChangeRecordStore::load(changeId, &readC));
    QCOMPARE(readC.date, QStringLiteral("2024-02-29"));
    QCOMPARE(readC.after, s("新址"));
    QVERIFY(!readC.editDate.isEmpty());
    // The first save of the edited copy returns the same id. A second save of that now stale copy
    // returns 0, fills in the error, and lists what differs.
    readC.remark = s("改");
    QCOMPARE(ChangeRecordStore::save(readC, &error), changeId);
    ChangeConflict conflict;
    QCOMPARE(ChangeRecordStore::save(readC, &error, &conflict), 0);
    QVERIFY(!error.isEmpty());
    QVERIFY(!conflict.differences.isEmpty());
    // A type of 1000 characters is refused with 0, so the change list still holds only the one
    // record.
    c.type = QString(1000, QLatin1Char('x'));
    QCOMPARE(ChangeRecordStore::save(c, &error), 0);
    ResidentStore::Statement changes = ResidentStore::changeRecords(mainId);
    // The change list's F_Memo3 column is expected to hold the remark set above.
    QCOMPARE(rowsOf(changes.sql, changes.params, { QStringLiteral("F_Date"), QStringLiteral("F_Memo3") }),
        QStringList { QStringLiteral("2024-02-29|") + s("改") });

    const QDate today = QDate::currentDate();
    Reminder r;
    r.mainId = mainId;
    // One reminder is 3 days ahead and one is 40 days ahead. The 7-day due list should show only
    // the first, with f_num expected to be 3.
    r.date = today.addDays(3).toString(QStringLiteral("yyyy-MM-dd"));
    r.time = QStringLiteral("09:00");
    r.caption = s("年检");
    r.operName = QStringLiteral("admin");
    const qint64 reminderId = ReminderStore::save(r, &error);
    QVERIFY2(reminderId > 0, qPrintable(error));
    r.date = today.addDays(40).toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(ReminderStore::save(r, &error) > 0);
    const ReminderStore::Statement due = ReminderStore::dueStatement(7);
    QCOMPARE(
        rowsOf(due.sql, due.params, { QStringLiteral("F_name"), QStringLiteral("f_num"), QStringLiteral("F_awokeID") }),
        QStringList { s("张三|3|") + QString::number(reminderId) });
    Reminder readR;
    QVERIFY(ReminderStore::load(reminderId, &readR));
    readR.memo = s("带证件");
    QCOMPARE(ReminderStore::save(readR, &error), reminderId);
    ReminderConflict rc;
    QCOMPARE(ReminderStore::save(readR, &error, &rc), 0);
    QVERIFY(!rc.differences.isEmpty());
    // After both deletes, only the 40-day reminder is left and there are no change records.
    QVERIFY(ResidentStore::deleteReminder(reminderId).ok());
    QVERIFY(ResidentStore::deleteChangeRecord(changeId).ok());
    QCOMPARE(count(QStringLiteral("select count(*) from t_TXrec")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from t_BGrec")), 0);
}

void TestStoresOnEngines::addressBook_data()
{
    engineRows();
}

// The email is stored with spaces around it and is listed trimmed below. Every filter field is run
// with "w", and its rows must match between the engines.
void TestStoresOnEngines::addressBook()
{
    USE_ENGINE();
    const qint64 id = addResident({ { QStringLiteral("F_Name"), s("王芳") }, { QStringLiteral("F_LDcode"), "3" },
        { QStringLiteral("F_HScode"), "101" } });
    QVERIFY(id > 0);
    AddressEntry e;
    QVERIFY(AddressBookStore::load(id, &e));
    e.contacts[QStringLiteral("F_TXemail")] = QStringLiteral(" Wang@Example.org ");
    e.contacts[QStringLiteral("F_TXhandphone")] = QStringLiteral("13800000000");
    AddressBookStore::Outcome o = AddressBookStore::save(e);
    QCOMPARE(o.result, AddressBookStore::Result::Saved);
    QCOMPARE(o.message, QString());
    for (int field = 0; field < AddressBookStore::filterFields().size(); ++field) {
        const ResidentStore::Statement st = AddressBookStore::listStatement(field, QStringLiteral("w"), false);
        sameOnBothEngines(
            QStringLiteral("addressbook %1").arg(field), rowsOf(st.sql, st.params, { QStringLiteral("F_ID") }));
    }
    // Field -1 with no text lists every address book entry, and here that is just the one
    // resident.
    const ResidentStore::Statement all = AddressBookStore::listStatement(-1, QString(), false);
    QCOMPARE(rowsOf(all.sql, all.params, { QStringLiteral("F_TXemail") }),
        QStringList { QStringLiteral("Wang@Example.org") });
    // changed elsewhere since it was read
    QVERIFY(
        DataModule::ExecSql(QStringLiteral("update ZuZav set F_TXemail = 'x@y' where F_ID = ?"), QVariantList { id }));
    QCOMPARE(AddressBookStore::save(e).result, AddressBookStore::Result::Changed);
    // An id that does not exist, sent with an empty snapshot, reports NoResident instead of
    // Changed.
    e.id = id + 1000;
    e.read = RowSnapshot();
    QCOMPARE(AddressBookStore::save(e).result, AddressBookStore::Result::NoResident);
    // After the removal the full list is empty, so the resident no longer counts as an address
    // book entry.
    QVERIFY(AddressBookStore::remove(id).ok());
    QCOMPARE(rowsOf(all.sql, all.params, { QStringLiteral("F_ID") }), QStringList {});
}

// One row per relief category per engine, each tagged with the category's tag.
// ReliefStore::count() sets how many categories there are.
void TestStoresOnEngines::relief_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("category");
    for (int c = 0; c < ReliefStore::count(); ++c)
        for (const char *engine : { "sqlite", "postgres" })
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(engine), ReliefStore::category(c).tag)))
                << QString::fromLatin1(engine) << c;
}

// Fills every column of the category with a value of its kind: money, date, flag or text. It saves
// the entry and then reads it back. A value counts as unchanged if sameValue accepts it or if its
// text form matches, which allows an engine to return a flag or a number as another type.
void TestStoresOnEngines::relief()
{
    USE_ENGINE();
    QFETCH(int, category);
    const ReliefCategory &cat = ReliefStore::category(category);
    const qint64 id = addResident({ { QStringLiteral("F_Name"), s("王芳") }, { QStringLiteral("F_sex"), s("女") },
        { QStringLiteral("F_LDcode"), "3" }, { QStringLiteral("F_HScode"), "101" } });
    QVERIFY(id > 0);
    QVERIFY(addResident({ { QStringLiteral("F_Name"), s("李四") } }) > 0);
    ReliefEntry e;
    QVERIFY(ReliefStore::load(category, id, &e));
    for (const ReliefColumn &c : cat.columns) {
        switch (c.kind) {
        case ReliefColumn::Money:
            e.values[c.column] = 12.5;
            break;
        case ReliefColumn::Date:
            e.values[c.column] = QStringLiteral("2024-02-29");
            break;
        case ReliefColumn::Flag:
            e.values[c.column] = true;
            break;
        default:
            e.values[c.column] = QStringLiteral("Ab");
        }
    }
    ReliefStore::Outcome o = ReliefStore::save(category, e, s("王芳"), "3", "101");
    QCOMPARE(o.result, ReliefStore::Result::Saved);
    // Name, building number and house number find the resident. The building number is given with
    // spaces around it, so it is matched trimmed.
    QCOMPARE(ReliefStore::findResidents(s("王芳"), QStringLiteral(" 3 "), "101"), QList<qint64> { id });
    ReliefEntry back;
    QVERIFY(ReliefStore::load(category, id, &back));
    for (const ReliefColumn &c : cat.columns)
        QVERIFY2(RowSnapshot::sameValue(back.values.value(c.column), e.values.value(c.column))
                || back.values.value(c.column).toString() == e.values.value(c.column).toString(),
            qPrintable(c.column + QLatin1Char(' ') + back.values.value(c.column).toString()));

    // every filter field of the tab and of its statistics runs, and finds alike
    for (int field = -1; field < cat.filters.size(); ++field) {
        const ResidentStore::Statement st = ReliefStore::listStatement(category, field, QStringLiteral("a"), false);
        sameOnBothEngines(QStringLiteral("relief %1 %2").arg(category).arg(field),
            rowsOf(st.sql, st.params, { QStringLiteral("F_ID") }));
    }
    // With no filter text, only the first resident is listed: the second was never added to the
    // category.
    const ResidentStore::Statement members = ReliefStore::listStatement(category, -1, QString(), false);
    QCOMPARE(rowsOf(members.sql, members.params, { QStringLiteral("F_ID") }), QStringList { QString::number(id) });
    for (const ReliefStatsStore::FilterSpec &f : ReliefStatsStore::filters(category)) {
        ReliefStatsStore::Filter filter;
        filter.texts.insert(f.control, QStringLiteral("a"));
        const ResidentStore::Statement st = ReliefStatsStore::statement(category, filter);
        sameOnBothEngines(QStringLiteral("reliefstats %1 %2").arg(category).arg(f.control),
            rowsOf(st.sql, st.params, { QStringLiteral("F_ID") }));
    }
    // Release and placement date ranges for this year. The category's rows have to come out alike
    // on both engines, whatever the filter keeps.
    ReliefStatsStore::Filter dated;
    dated.releasedFrom = QDate(2024, 1, 1);
    dated.releasedTo = QDate(2024, 12, 31);
    dated.placedFrom = QDate(2024, 1, 1);
    const ResidentStore::Statement datedSt = ReliefStatsStore::statement(category, dated);
    sameOnBothEngines(QStringLiteral("reliefstats dated %1").arg(category),
        rowsOf(datedSt.sql, datedSt.params, { QStringLiteral("F_ID") }));

    // the row changed elsewhere since it was read
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("update ZuZav set %1 = 0 where F_ID = ?").arg(cat.flag), QVariantList { id }));
    QCOMPARE(ReliefStore::save(category, back, s("王芳"), "3", "101").result, ReliefStore::Result::Changed);
    QVERIFY(ReliefStore::remove(category, id).ok());
    QCOMPARE(rowsOf(members.sql, members.params, { QStringLiteral("F_ID") }), QStringList {});
}

// One row per statistics list per engine, tagged with the list's object name.
void TestStoresOnEngines::statisticsLists_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("list");
    for (int l = 0; l < StatsStore::kListCount; ++l)
        for (const char *engine : { "sqlite", "postgres" })
            QTest::newRow(
                qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(engine), StatsStore::lists().at(l).objectName)))
                << QString::fromLatin1(engine) << l;
}

// Builds many filters over the people from addPeople and runs each one. No statement may fail, and
// every row list must match the sqlite run. The filters are: no filter; history from 2000 to
// today; each radio choice; and each filter field with four texts. The texts are a letter, a
// digit, LIKE wildcards and a Chinese value. The filters are built in the same order on both
// engines, so index i names the same filter in each.
void TestStoresOnEngines::statisticsLists()
{
    USE_ENGINE();
    QFETCH(int, list);
    QVERIFY(addPeople());

    const StatsStore::ListDefinition &def = StatsStore::lists().at(list);
    QList<StatsStore::Filter> filters;
    StatsStore::Filter plain;
    filters << plain;
    StatsStore::Filter history;
    history.history = true;
    history.from = QDate(2000, 1, 1);
    history.to = QDate::currentDate();
    filters << history;
    for (const StatsStore::RadioSpec &r : def.radios)
        for (int i = 0; i < r.items.size(); ++i) {
            StatsStore::Filter radio = history;
            radio.radios.insert(r.objectName, i);
            filters << radio;
        }
    for (const StatsStore::FilterSpec &field : def.filters)
        for (const QString &text : { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("%_"), s("女") }) {
            StatsStore::Filter typed = history;
            typed.texts.insert(field.objectName, text);
            filters << typed;
        }
    for (int i = 0; i < filters.size(); ++i) {
        const StatsStore::Statement st = StatsStore::statement(def, filters.at(i));
        const QStringList rows = rowsOf(st.sql, st.params, {});
        QVERIFY2(rows.isEmpty() || !rows.first().startsWith(QLatin1String("<failed>")), qPrintable(rows.value(0)));
        sameOnBothEngines(QStringLiteral("stats %1 %2").arg(list).arg(i), rows);
    }
}

void TestStoresOnEngines::pickersAndQueries_data()
{
    engineRows();
}

// Runs every resident picker, with no filter, with typed code and name, and with a household type
// and chosen ids. It also runs the query form field by field and with date and age ranges, and
// then the resident list's own filters. The check lambda adds " order by F_code, F_ID" to any
// statement that has no order, so both engines list rows in one fixed order. An order already in
// the statement is left as it is.
void TestStoresOnEngines::pickersAndQueries()
{
    USE_ENGINE();
    QVERIFY(addPeople());
    const QString order = QStringLiteral(" order by F_code, F_ID");
    const auto check = [&](const QString &key, const ResidentStore::Statement &st) {
        const bool ordered = st.sql.contains(QLatin1String(" order by "), Qt::CaseInsensitive);
        const QStringList rows = rowsOf(ordered ? st.sql : st.sql + order, st.params, {});
        QVERIFY2(rows.isEmpty() || !rows.first().startsWith(QLatin1String("<failed>")), qPrintable(rows.value(0)));
        sameOnBothEngines(key, rows);
    };
    // The loop runs over every picker value from Subsistence to AddressBook, both included,
    // stepping by one.
    for (int c = ResidentPickStore::Subsistence; c <= ResidentPickStore::AddressBook; ++c) {
        check(QStringLiteral("picker %1").arg(c), ResidentPickStore::pickerStatement(c, {}));
        ResidentPickStore::PickerFilter f;
        f.code = QStringLiteral("B");
        f.name = QStringLiteral("n");
        check(QStringLiteral("picker %1 typed").arg(c), ResidentPickStore::pickerStatement(c, f));
        f = {};
        f.householdType = s("非农");
        // The ids 1, 2 and 3 are chosen along with the household type.
        f.ids = { 1, 2, 3 };
        check(QStringLiteral("picker %1 chosen").arg(c), ResidentPickStore::pickerStatement(c, f));
    }
    check(QStringLiteral("query empty"), ResidentPickStore::queryStatement({}));
    for (const ResidentPickStore::QueryField &f : ResidentPickStore::queryFields())
        for (const QString &text : { QStringLiteral("a"), QStringLiteral("1"), s("女") }) {
            ResidentPickStore::Query q;
            q.values.insert(f.column, text);
            check(QStringLiteral("query %1 %2").arg(f.column, text), ResidentPickStore::queryStatement(q));
        }
    for (const auto cancelled :
        { ResidentPickStore::Cancelled::NotCancelled, ResidentPickStore::Cancelled::OnlyCancelled }) {
        ResidentPickStore::Query q;
        q.cancelled = cancelled;
        // Born between 2000 and today; registered from 2000 with no end date; aged 0 to 30. This
        // runs once for people who are not cancelled and once for cancelled people only.
        q.born = { true, QDate(2000, 1, 1), QDate::currentDate() };
        q.registered = { true, QDate(2000, 1, 1), std::nullopt };
        q.age = ResidentStore::AgeRange { 0, 30 };
        check(QStringLiteral("query dated %1").arg(int(cancelled)), ResidentPickStore::queryStatement(q));
    }
    // the resident list's own filters, for the list's room to know
    for (int field = -1; field < ResidentStore::fieldEntries().size(); ++field) {
        ResidentStore::Filter f;
        f.field = field;
        f.value = QStringLiteral("a");
        check(QStringLiteral("list %1").arg(field), ResidentStore::listStatement(f));
    }
}

void TestStoresOnEngines::codes_data()
{
    engineRows();
}

// Adds "Ab" and then "aB" to the bgtype codes. The second gets a larger id, and the new rows start
// at index before. The drop-down then lists the pair once, as "Ab", so names that differ only in
// case appear once.
void TestStoresOnEngines::codes()
{
    USE_ENGINE();
    const QString key = QStringLiteral("bgtype");
    const int before = int(CodeStore::rows(key)->size());
    const qint64 added = CodeStore::add(key, QStringLiteral("Ab"));
    QVERIFY(added > 0);
    QVERIFY(CodeStore::add(key, QStringLiteral("aB")) > added);
    QList<CodeRow> rows = *CodeStore::rows(key);
    QCOMPARE(rows.size(), before + 2);
    QCOMPARE(rows.at(before).id, added);
    // the drop-downs list each name once, whatever its case
    const QStringList items = DataModule::QueryColumn(CodeStore::itemsSql(), QVariantList { key }).value();
    QCOMPARE(items.filter(QStringLiteral("ab"), Qt::CaseInsensitive), QStringList { QStringLiteral("Ab") });

    // the drop-downs of every code type list the same names in the same order
    for (const CodeType &t : CodeStore::managedTypes()) {
        sameOnBothEngines(QStringLiteral("code items ") + t.key,
            DataModule::QueryColumn(CodeStore::itemsSql(), QVariantList { t.key }).value());
        sameOnBothEngines(QStringLiteral("stats items ") + t.key,
            DataModule::QueryColumn(StatsStore::codeItemsSql(), QVariantList { t.key }).value());
    }
    // Family item names are checked for types 0 to 2 only.
    for (int type = 0; type < 3; ++type)
        sameOnBothEngines(QStringLiteral("family items %1").arg(type), FamilyStore::itemNames(type).value());
    for (int c = 0; c < ReliefStore::count(); ++c)
        for (int field = 0; field < ReliefStore::category(c).filters.size(); ++field)
            sameOnBothEngines(
                QStringLiteral("relief items %1 %2").arg(c).arg(field), ReliefStore::choiceItems(c, field).value());

    // A new row with id 0 and a rename of the "Ab" row, applied against asRead. On success the new
    // row's id is filled in, and it comes after the earlier additions.
    QList<CodeRow> inserted { { 0, s("新值"), {} } };
    CodeRow renamed = rows.at(before);
    const QList<CodeRow> asRead { renamed };
    renamed.name = s("改名");
    QList<CodeConflict> conflicts;
    QSqlError error;
    QCOMPARE(CodeStore::apply(key, inserted, { renamed }, asRead, &conflicts, &error), CodeStore::ApplyResult::Applied);
    QVERIFY(inserted.first().id > added);
    // the same rename again: the row is no longer as read
    QList<CodeRow> none;
    // The stored name is now the new one, so the same rename against the old copy reports one
    // conflict showing that current name.
    QCOMPARE(CodeStore::apply(key, none, { renamed }, asRead, &conflicts, &error), CodeStore::ApplyResult::Changed);
    QCOMPARE(conflicts.size(), 1);
    QCOMPARE(conflicts.first().currentName, s("改名"));
    // With the row removed, the same rename reports it as missing. The count is before + 2: "Ab",
    // "aB" and the new value were added, and "Ab" was removed.
    QVERIFY(CodeStore::remove(added));
    QCOMPARE(CodeStore::apply(key, none, { renamed }, asRead, &conflicts, &error), CodeStore::ApplyResult::Changed);
    QVERIFY(conflicts.first().missing);
    QCOMPARE(CodeStore::rows(key)->size(), before + 2);
}

void TestStoresOnEngines::operators_data()
{
    engineRows();
}

// Creates an operator whose name has spaces around it and whose password has a space and CJK text,
// granting the first two offered permissions. The name is found whatever its case. The password is
// stored so that it does not contain the typed text, yet CheckPass accepts the right password and
// rejects a wrong one.
void TestStoresOnEngines::operators()
{
    USE_ENGINE();
    const QStringList offered = OperatorStore::offeredPermissions();
    QVERIFY(offered.size() > 2);
    OperatorInput in;
    in.name = QStringLiteral(" Clerk ");
    in.password = s("密码 1");
    in.confirm = in.password;
    in.mem = s("窗口");
    in.grants = offered.mid(0, 2);
    qint64 id = 0;
    QCOMPARE(OperatorStore::save(0, in, &id), OperatorStore::SaveResult::Saved);
    QVERIFY(id > 0);
    QCOMPARE(OperatorStore::idOfName(QStringLiteral("CLERK")), id);
    const QString stored
        = valueOf(QStringLiteral("select F_PassWord from OperList where F_ID = ?"), QVariantList { id }).toString();
    QVERIFY(!stored.contains(in.password));
    QVERIFY(CheckPass(stored, in.password));
    QVERIFY(!CheckPass(stored, s("密码 2")));
    QCOMPARE(OperatorStore::grantsOf(QStringLiteral("Clerk")), in.grants);
    // Maps a permission's caption to its Permission through the F_code column of Limits. Since
    // more than two are offered, the last one is never among the two granted.
    const auto permissionOf = [](const QString &caption) {
        return static_cast<Permission>(
            valueOf(QStringLiteral("select F_code from Limits where F_name = ?"), QVariantList { caption }).toInt());
    };
    QVERIFY(Permissions::mayUse(QStringLiteral("Clerk"), permissionOf(in.grants.first())).value());
    QVERIFY(!Permissions::mayUse(QStringLiteral("Clerk"), permissionOf(offered.last())).value());
    // Loading a session with the padded name gives the trimmed operator name.
    const Session session = Session::load(QStringLiteral(" Clerk "));
    QCOMPARE(session.operatorName, QStringLiteral("Clerk"));

    // another operator of the same name in other letters is refused
    OperatorInput twin = in;
    twin.name = QStringLiteral("clerk");
    QCOMPARE(OperatorStore::save(0, twin), OperatorStore::SaveResult::Duplicate);
    twin.name = QStringLiteral("Other");
    twin.confirm = QStringLiteral("x");
    // A new name passes the duplicate check but fails because the confirmation does not match the
    // password.
    QCOMPARE(OperatorStore::save(0, twin), OperatorStore::SaveResult::PasswordMismatch);

    // changed since read: refused
    OperatorInput edit = in;
    // The edit carries the row and the grants as read. With the password fields empty, the save
    // keeps the old password, as CheckPass shows, and only sets disabled.
    edit.read = OperatorStore::snapshot(id);
    edit.readGrants = OperatorStore::grantsOf(QStringLiteral("Clerk"));
    edit.password.clear();
    edit.confirm.clear();
    edit.disabled = true;
    QCOMPARE(OperatorStore::save(id, edit), OperatorStore::SaveResult::Saved);
    QCOMPARE(OperatorStore::byId(id)->disabled, true);
    QVERIFY(CheckPass(
        valueOf(QStringLiteral("select F_PassWord from OperList where F_ID = ?"), QVariantList { id }).toString(),
        in.password));
    OperatorConflict conflict;
    // edit still carries the snapshot from before that save, so the same save reports Changed and
    // lists the differences.
    QCOMPARE(OperatorStore::save(id, edit, nullptr, &conflict), OperatorStore::SaveResult::Changed);
    QVERIFY(!conflict.differences.isEmpty());

    // A wrong old password, a confirmation that does not match, a correct change, and an unknown
    // operator each give their own result. Only the correct change writes, and "new" is then the
    // password.
    QCOMPARE(OperatorStore::changePassword(QStringLiteral("Clerk"), QStringLiteral("wrong"), "a", "a"),
        OperatorStore::PasswordResult::WrongOld);
    QCOMPARE(OperatorStore::changePassword(QStringLiteral("Clerk"), in.password, "a", "b"),
        OperatorStore::PasswordResult::Mismatch);
    QCOMPARE(OperatorStore::changePassword(QStringLiteral("Clerk"), in.password, "new", "new"),
        OperatorStore::PasswordResult::Changed);
    QCOMPARE(OperatorStore::changePassword(QStringLiteral("nobody"), "", "a", "a"),
        OperatorStore::PasswordResult::NoOperator);
    QVERIFY(CheckPass(
        valueOf(QStringLiteral("select F_PassWord from OperList where F_ID = ?"), QVariantList { id }).toString(),
        QStringLiteral("new")));
    // With Clerk disabled, listSql(false) lists only admin.
    QCOMPARE(rowsOf(OperatorStore::listSql(false), {}, { QStringLiteral("F_Name") }),
        QStringList { QStringLiteral("admin") });
    // Removing the operator also drops his grants, and his name no longer finds an id.
    QVERIFY(OperatorStore::remove(id));
    QCOMPARE(OperatorStore::grantsOf(QStringLiteral("Clerk")), QStringList {});
    QCOMPARE(OperatorStore::idOfName(QStringLiteral("Clerk")), 0);
}

void TestStoresOnEngines::communityAndSettings_data()
{
    engineRows();
}

// The community code is saved with spaces and read back trimmed. Custom settings are then saved
// and read through a fresh session. The first caption shows up as customValues[1], and decimals 3
// shows up as the text "3" in customValues[12].
void TestStoresOnEngines::communityAndSettings()
{
    USE_ENGINE();
    CommunityInfoStore::Info info;
    info.code = s(" 幸福社区 ");
    info.name = s("幸福路1号");
    info.email = QStringLiteral("office@example.org");
    QVERIFY(CommunityInfoStore::save(info));
    CommunityInfoStore::Info back;
    QVERIFY(CommunityInfoStore::load(&back));
    QCOMPARE(back.code, s("幸福社区"));
    QCOMPARE(back.email, info.email);

    Session session = Session::load(QStringLiteral("admin"));
    CustomSettingsStore::Settings settings = CustomSettingsStore::current(session);
    settings.captions[0] = s("特长");
    settings.decimals = 3;
    settings.autoNumbering = true;
    QVERIFY(CustomSettingsStore::save(settings, session));
    const Session next = Session::load(QStringLiteral("admin"));
    QCOMPARE(next.autoNumbering, true);
    QCOMPARE(next.customValues[1], s("特长"));
    QCOMPARE(next.customValues[12], QStringLiteral("3"));
    // Switching numbering off takes effect in the next session. A later save of the community info
    // leaves it off.
    settings.autoNumbering = false;
    QVERIFY(CustomSettingsStore::save(settings, session));
    QCOMPARE(Session::load(QStringLiteral("admin")).autoNumbering, false);
    // the numbering switch stayed where the settings put it
    QVERIFY(CommunityInfoStore::save(info));
    QCOMPARE(Session::load(QStringLiteral("admin")).autoNumbering, false);

    for (const char *name : { "a", "b" })
        QVERIFY(addResident({ { QStringLiteral("F_Name"), QString::fromLatin1(name) } }) > 0);
    // Every resident is given the same number "x". Renumbering then gives 00000001 and 00000002 in
    // F_ID order.
    QVERIFY(DataModule::ExecSql(QStringLiteral("update ZuZav set F_Code = 'x'")));
    QVERIFY(CustomSettingsStore::renumberResidents());
    QCOMPARE(rowsOf(QStringLiteral("select F_Code from ZuZav order by F_ID"), {}, { QStringLiteral("F_Code") }),
        (QStringList { QStringLiteral("00000001"), QStringLiteral("00000002") }));
}

// One row per part of the data-clearing selection per engine, tagged with the part's index.
void TestStoresOnEngines::dataClearing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("part");
    for (int p = 0; p < DataClearStore::PartCount; ++p)
        for (const char *engine : { "sqlite", "postgres" })
            QTest::newRow(qPrintable(QStringLiteral("%1: part %2").arg(QLatin1String(engine)).arg(p)))
                << QString::fromLatin1(engine) << p;
}

// Sets up one resident with the book and relief flags, one change record and the seed's codes,
// then clears a single part. The expected counts read people|changes|book|relief|codes. Clearing
// Residents gives "0|1|0|0|codes", because change records stay. Clearing Codes gives "1|1|1|1|0".
void TestStoresOnEngines::dataClearing()
{
    USE_ENGINE();
    QFETCH(int, part);
    const qint64 id = addResident({ { QStringLiteral("F_Name"), s("王芳") } });
    QVERIFY(id > 0);
    QVERIFY(DataModule::ExecSql(
        QStringLiteral("update ZuZav set F_TXflag = true, F_DBflag = true, F_CJflag = true where F_ID = ?"),
        QVariantList { id }));
    ChangeRecord c;
    // Main id 1 is the id the first resident gets on a fresh copy, as residentRecord shows.
    c.mainId = 1;
    c.date = QStringLiteral("2024-01-01");
    QVERIFY(ChangeRecordStore::save(c) > 0);
    const int codes = count(QStringLiteral("select count(*) from t_code"));
    QVERIFY(codes > 0);
    DataClearStore::Selection parts {};
    parts[part] = true;
    QSqlError error;
    QVERIFY2(DataClearStore::clear(parts, &error), qPrintable(error.text()));
    const QStringList state = rowsOf(
        QStringLiteral("select (select count(*) from ZuZav) as people, (select count(*) from t_BGrec) as changes, "
                       "(select count(*) from ZuZav where F_TXflag = true) as book, "
                       "(select count(*) from ZuZav where F_DBflag = true or F_CJflag = true) as relief, "
                       "(select count(*) from t_code) as codes"),
        {},
        { QStringLiteral("people"), QStringLiteral("changes"), QStringLiteral("book"), QStringLiteral("relief"),
            QStringLiteral("codes") });
    const QString expected = QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(part == DataClearStore::Residents ? 0 : 1)
                                 .arg(part == DataClearStore::ChangeRecords ? 0 : 1)
                                 .arg(part == DataClearStore::Residents || part == DataClearStore::AddressBook ? 0 : 1)
                                 .arg(part == DataClearStore::Residents || part == DataClearStore::Relief ? 0 : 1)
                                 .arg(part == DataClearStore::Codes ? 0 : codes);
    QCOMPARE(state, QStringList { expected });
}

void TestStoresOnEngines::importWrite_data()
{
    engineRows();
}

// Writes four rows into ZuZav, one of them entirely empty, after storedValue has accepted every
// cell. The empty row is left out, so three are written. An empty number takes the next free one:
// the first row gets 00000001, and after the typed 00000007 the next row gets 00000008. Empty
// dates read back as 1900-08-14, an empty number as NULL, and the flags as 1 and 0.
void TestStoresOnEngines::importWrite()
{
    USE_ENGINE();
    const QList<ImportField> fields { { QStringLiteral("F_Name"), s("姓名"), s("姓名") },
        { QStringLiteral("F_CSdate"), s("出生日期"), s("出生日期") },
        { QStringLiteral("F_QRflag"), s("迁入"), s("迁入") }, { QStringLiteral("F_SZ1"), s("数值"), s("数值") },
        { QStringLiteral("F_Code"), s("编号"), s("编号") } };
    QList<QStringList> rows { { s("甲"), QStringLiteral("2001-02-03"), s("是"), QStringLiteral("1.5"), QString() },
        { QString(), QString(), QString(), QString(), QString() },
        { s("乙"), QString(), QStringLiteral("0"), QString(), QStringLiteral("00000007") },
        { s("丙"), QString(), QString(), QString(), QString() } };
    for (QStringList &row : rows)
        for (int i = 0; i < row.size(); ++i) {
            QVariant v;
            QVERIFY(ImportStore::storedValue(QStringLiteral("ZuZav"), fields.at(i).column, row.at(i), &v));
        }
    const ImportStore::Written w = ImportStore::write(QStringLiteral("ZuZav"), fields, rows, true);
    QVERIFY2(w.result == ImportStore::Written::Done, qPrintable(w.error.text() + w.message));
    QCOMPARE(w.count, 3);
    QCOMPARE(rowsOf(QStringLiteral("select F_mainID, F_Code, F_Name, F_CSdate, F_QRflag, F_SZ1, F_QCdate from ZuZav "
                                   "order by F_mainID"),
                 {},
                 { QStringLiteral("F_mainID"), QStringLiteral("F_Code"), QStringLiteral("F_Name"),
                     QStringLiteral("F_CSdate"), QStringLiteral("F_QRflag"), QStringLiteral("F_SZ1"),
                     QStringLiteral("F_QCdate") }),
        (QStringList { s("1|00000001|甲|2001-02-03|1|1.5|1900-08-14"),
            s("2|00000007|乙|1900-08-14|0|<null>|1900-08-14"), s("3|00000008|丙|1900-08-14|0|<null>|1900-08-14") }));
    // a value the column cannot take leaves nothing written
    const QList<QStringList> bad { { s("丁"), QStringLiteral("2001-02-03"), s("是"), QStringLiteral("x"), QString() } };
    const ImportStore::Written refused = ImportStore::write(QStringLiteral("ZuZav"), fields, bad, true);
    QVERIFY(refused.result != ImportStore::Written::Done);
    QCOMPARE(count(QStringLiteral("select count(*) from ZuZav")), 3);
}

// These rows have no engine column. The test runs on the server only, once for each table a save
// writes to.
void TestStoresOnEngines::serverLockIsToldAsLock_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("family") << QStringLiteral("t_JTinfo");
    QTest::newRow("resident") << QStringLiteral("ZuZav");
    QTest::newRow("codes") << QStringLiteral("t_code");
    QTest::newRow("operator") << QStringLiteral("OperList");
}

// Another workstation holds the table longer than a save waits: the save
// fails as a lock, nothing is written, and the same values save once it is free.
void TestStoresOnEngines::serverLockIsToldAsLock()
{
    // REQUIRE_PG is called directly because USE_ENGINE would fetch an engine column that these
    // rows lack.
    REQUIRE_PG(*m_seedPg);
    QFETCH(QString, table);
    // use() opens this row's copy. The SET below applies to that connection only, so the stores'
    // statements stop waiting for a lock after 200 ms.
    QVERIFY(use(QStringLiteral("postgres")));
    // SET is no statement the server prepares
    QVERIFY(QSqlQuery(Database::db()).exec(QStringLiteral("SET lock_timeout = '200ms'")));
    const QString name = QStringLiteral("other-workstation");
    {
        // A second, named connection to the same database stands for another workstation. Its
        // transaction holds an ACCESS EXCLUSIVE lock on the table until the ROLLBACK.
        QSqlDatabase other = m_rowPg->server().addConnection(name);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("BEGIN")));
        QVERIFY(hold.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)));

        Family family;
        family.values = { { QStringLiteral("F_HKcode"), QStringLiteral("HK-9") } };
        ResidentRecord person;
        person.values = { { QStringLiteral("F_Name"), s("王芳") } };
        QList<CodeRow> inserted { { 0, s("新值"), {} } };
        OperatorInput op;
        op.name = QStringLiteral("clerk");
        QSqlError error;
        // Saves into the locked table through its store and returns an empty text on success, or
        // the message shown to the user. For codes and operators that message comes from
        // DbError::message on the error the store filled in.
        const auto save = [&]() -> QString {
            if (table == QLatin1String("t_JTinfo")) {
                const FamilyStore::SaveResult r = FamilyStore::save(family, false);
                return r.outcome == FamilyStore::Outcome::Saved ? QString() : r.message;
            }
            if (table == QLatin1String("ZuZav")) {
                const ResidentRecordStore::Outcome o = ResidentRecordStore::save(person, true);
                return o.result == ResidentRecordStore::Result::Saved ? QString() : o.message;
            }
            if (table == QLatin1String("t_code"))
                return CodeStore::apply(QStringLiteral("bgtype"), inserted, {}, {}, nullptr, &error)
                        == CodeStore::ApplyResult::Applied
                    ? QString()
                    : DbError::message(error, QStringLiteral("other"));
            return OperatorStore::save(0, op, nullptr, nullptr, &error) == OperatorStore::SaveResult::Saved
                ? QString()
                : DbError::message(error, QStringLiteral("other"));
        };
        const QString message = save();
        // The lock message is expected whichever table is locked.
        QCOMPARE(message, QStringLiteral("另一台工作站正在写入户口数据库，请稍后再试。"));
        // Ending the other transaction frees the table, and the same values then save.
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
        QCOMPARE(save(), QString());
        // The block ends here so that other and hold are destroyed before removeDatabase. Qt
        // expects no QSqlDatabase copies of a connection to remain when it is removed.
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Only the family row writes HK-9, and the family save that failed under the lock left
    // nothing, so the count is exactly 1 there and 0 for the other tables.
    QCOMPARE(count(QStringLiteral("select count(*) from t_JTinfo where F_HKcode = 'HK-9'")),
        table == QLatin1String("t_JTinfo") ? 1 : 0);
}

// The Q_OBJECT class is declared in this source file, so its moc output has to be included here.
QTEST_MAIN(TestStoresOnEngines)
#include "tst_storesonengines.moc"
