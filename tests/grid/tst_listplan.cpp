// The row model's reading plans and the list indexes give the same rows as the
// plain statement: over a generated register, for every list case, the count
// and the ordered keys of the first and last pages are compared with the
// statement run without the plans, the name pairs, the trigrams, the matching
// values and the list indexes.
#include "EngineHome.h"
#include "PgTestServer.h"
#include "RegisterGenerator.h"
#include "TestSupport.h"
#include "addressbook/AddressBookStore.h"
#include "data/Database.h"
#include "data/Dialect.h"
#include "data/ListPlan.h"
#include "data/RegisterCopy.h"
#include "data/Schema.h"
#include "data/ValueCounts.h"
#include "grid/SqlRowModel.h"
#include "register/ResidentStore.h"
#include "relief/ReliefStatsStore.h"
#include "relief/ReliefStore.h"
#include "residents/ResidentPickStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

Q_DECLARE_METATYPE(ResidentStore::Statement)

namespace {

const QDate kToday(2026, 6, 15);
constexpr int kResidents = 3000;

} // namespace

class TestListPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRows_data();
    void sameRows();
    void servedBy_data();
    void servedBy();
    void indexesFollowRows();
    void withoutListIndexes();
    void manyValues();
    void denseOrSparse_data();
    void denseOrSparse();
    void fewRowsSaidOfFewIds();
    void countWithoutColumns_data();
    void countWithoutColumns();

private:
    // The ordered ids of the statement on the reference copy.
    QList<qint64> plainIds(const ResidentStore::Statement &s, const QString &order);
    static int found(int field, const QString &value);
    QString sample(const QString &column, int offset);
    void addResident(const char *tag, const ResidentStore::Filter &f);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<PgTestServer> m_server; // the register copied there, in a server run
    sqlite3 *m_plain = nullptr;
};

void TestListPlan::initTestCase()
{
    if (EngineHome::serverRun()) {
        m_server = std::make_unique<PgTestServer>();
        REQUIRE_PG(*m_server);
    }
    m_home = std::make_unique<TestHome>(false);
    QDir().mkpath(m_home->dataFolder());
    const QString path = m_home->dataFolder() + QLatin1String(Database::kFileName);
    QString error;
    QVERIFY2(Database::createFile(path, &error), qPrintable(error));
    RegisterGenerator g({ kResidents, 7, kToday });
    QVERIFY2(g.fill(path, &error), qPrintable(error));
    {
        // values that LIKE compares by its own rules: ASCII case, NULL, empty,
        // its wildcards as plain characters
        QVERIFY(Database::open(m_home->dataFolder(), false) == Database::OpenResult::Opened);
        QSqlQuery q;
        for (const char *row :
            { "('X1', 'AB型', '17%5', '11010519900915123X', '安和路Abc里', '备')",
                "('X2', 'ab型', NULL, '11010519900915234x', '安和路aBC里', NULL)", "('X3', NULL, '', NULL, NULL, NULL)",
                "('X4', '', '1_7', '', '', '')", "('X5', 'Ab型', '170', '110105_9900915%', '安和路甲', NULL)" })
            QVERIFY(Database::exec(q,
                QStringLiteral("insert into ZuZav (F_Code, F_XX, F_SG, F_SFZcode, F_ZZaddress, F_memo1) values %1")
                    .arg(QString::fromUtf8(row))));
        QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_ZXflag = true where F_Code in ('X2', 'X4')")));
        Database::close();
    }

    // the reference: the same file without the list indexes, name pairs, trigrams and value counts
    const QString plain = m_home->folder() + QStringLiteral("plain.db");
    QVERIFY(QFile::copy(path, plain));
    QVERIFY(sqlite3_open(QFile::encodeName(plain).constData(), &m_plain) == SQLITE_OK);
    QVERIFY(Dialect::registerFunctions(m_plain));
    static const QRegularExpression name(QStringLiteral("CREATE INDEX (\\w+)"));
    for (const QString &st : Schema::listIndexStatements()) {
        const QByteArray drop = ("DROP INDEX " + name.match(st).captured(1)).toUtf8();
        QVERIFY2(sqlite3_exec(m_plain, drop.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, drop.constData());
    }
    for (const char *drop : { "DROP TABLE ZuZavNamePair", "DROP TABLE ZuZavGrams", "DROP TABLE ZuZavValueCount" })
        QVERIFY2(sqlite3_exec(m_plain, drop, nullptr, nullptr, nullptr) == SQLITE_OK, drop);

    if (!EngineHome::serverRun()) {
        QCOMPARE(Database::open(m_home->dataFolder(), false), Database::OpenResult::Opened);
        return;
    }
    // the same register on the server, its lists compared with the plain file's
    QCOMPARE(RegisterCopy::run(path, m_server->connInfo()), 0);
    QCOMPARE(Database::openServer(m_server->server(), false, &error), Database::OpenResult::Opened);
}

void TestListPlan::cleanupTestCase()
{
    sqlite3_close(m_plain);
    Database::close();
    m_server.reset();
    m_home.reset();
}

QList<qint64> TestListPlan::plainIds(const ResidentStore::Statement &s, const QString &order)
{
    QString sql = s.sql;
    const QVariantList &params = s.params;
    sql = sql.left(sql.lastIndexOf(QStringLiteral("order by"), -1, Qt::CaseInsensitive));
    static const QRegularExpression table(QStringLiteral("\\bfrom (ZuZav|t_BGrec|t_TXrec)\\b"));
    sql = QStringLiteral("select F_ID ") + sql.mid(table.match(sql).capturedStart());
    const QByteArray text = Dialect::jetToSqlite(sql + QStringLiteral(" order by ") + order).toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_plain, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        qWarning() << sqlite3_errmsg(m_plain) << text;
        return { -1 };
    }
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray v = params.at(i).toString().toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), -1, SQLITE_TRANSIENT);
    }
    QList<qint64> ids;
    while (sqlite3_step(st) == SQLITE_ROW)
        ids << sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return ids;
}

// A value some resident has in column, for a search that finds a few or many.
QString TestListPlan::sample(const QString &column, int offset)
{
    QSqlQuery q;
    if (!Database::exec(q,
            QStringLiteral("select %1 from ZuZav where trim(coalesce(%1, '')) <> '' order by F_ID limit 1 offset ?")
                .arg(column),
            QVariantList { offset })
        || !q.next())
        return {};
    return q.value(0).toString();
}

// The resident list's statement as the panel opens it, with its order; plain:
// the bare condition, as a file without the list indexes would be searched.
static ResidentStore::Statement residents(const ResidentStore::Filter &f, bool plain = false)
{
    ResidentStore::Statement s = ResidentStore::listStatement(f, kToday, plain);
    s.sql += ResidentStore::listOrder();
    return s;
}

void TestListPlan::addResident(const char *tag, const ResidentStore::Filter &f)
{
    QTest::newRow(tag) << residents(f) << residents(f, true) << QStringLiteral("F_code");
    ResidentStore::Filter all = f;
    all.includeCancelled = true;
    QTest::newRow(qPrintable(QStringLiteral("%1, with cancelled").arg(QLatin1String(tag))))
        << residents(all) << residents(all, true) << QStringLiteral("F_code");
}

void TestListPlan::sameRows_data()
{
    QTest::addColumn<ResidentStore::Statement>("statement");
    QTest::addColumn<ResidentStore::Statement>("plain"); // the same rows without the list indexes
    QTest::addColumn<QString>("order"); // the statement's order before the row id

    addResident("start-up list", {});
    const QString name = sample(QStringLiteral("F_Name"), 11);
    for (int chars : { 1, 2, 3 }) {
        ResidentStore::Filter f;
        f.field = 1;
        f.value = name.left(chars);
        addResident(qPrintable(QStringLiteral("name %1 chars").arg(chars)), f);
    }
    {
        ResidentStore::Filter f;
        f.field = 1;
        f.value = name.mid(1, 2); // not at the start of the name
        addResident("name pair inside", f);
        f.value = QStringLiteral("没有这样的名字");
        addResident("name nobody has", f);
    }
    for (const auto &[from, to] : { std::pair { 20, 29 }, std::pair { 0, 6 }, std::pair { 95, 200 } }) {
        ResidentStore::Filter f;
        f.age = ResidentStore::AgeRange { from, to };
        addResident(qPrintable(QStringLiteral("age %1-%2").arg(from).arg(to)), f);
    }
    {
        ResidentStore::Filter f;
        f.householdType = sample(QStringLiteral("F_HKtype"), 3);
        addResident("household type node", f);
        f.field = 1;
        f.value = name.left(1);
        addResident("household type and name", f);
    }
    const auto &entries = ResidentStore::fieldEntries();
    for (int i = 0; i < entries.size(); ++i) {
        ResidentStore::Filter f;
        f.field = i;
        const QString v = entries.at(i).choices == QLatin1String("sex") ? QStringLiteral("女")
                                                                        : sample(entries.at(i).column, 5 + i);
        // a drop-down's whole value; a typed value's middle two characters
        f.value = entries.at(i).contains && entries.at(i).choices.isEmpty() && v.size() > 2 ? v.mid(v.size() / 2 - 1, 2)
                                                                                            : v;
        addResident(qPrintable(QStringLiteral("chooser %1 %2").arg(i).arg(entries.at(i).caption)), f);
    }
    {
        ResidentStore::Filter f;
        f.field = 7;
        f.value = sample(QStringLiteral("F_SFZcode"), 42).mid(6, 6);
        addResident("identity number fragment", f);
        f.value = sample(QStringLiteral("F_SFZcode"), 42).left(3); // nearly everyone: not through the trigrams
        addResident("identity number, common start", f);
    }
    // three characters and more of each long column, a few rows or many
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).contains || !entries.at(i).choices.isEmpty()
            || entries.at(i).column == QLatin1String("F_name"))
            continue;
        const QString v = sample(entries.at(i).column, 17 + i);
        ResidentStore::Filter f;
        f.field = i;
        f.value = v.mid(v.size() / 3, 4);
        addResident(qPrintable(QStringLiteral("chooser %1 %2, four characters").arg(i).arg(entries.at(i).caption)), f);
        f.value = v;
        addResident(qPrintable(QStringLiteral("chooser %1 %2, whole value").arg(i).arg(entries.at(i).caption)), f);
    }
    // the values LIKE compares by its own rules (rows added above)
    const struct
    {
        const char *tag;
        int field;
        const char *value;
    } rules[] = {
        { "blood type, ASCII case", 12, "ab型" },
        { "blood type, no such value", 12, "O型Z" },
        { "height, percent sign", 11, "7%" },
        { "height, underscore", 11, "1_" },
        { "identity number, lower-case x", 7, "0915123x" },
        { "identity number, wildcards", 7, "_9900915%" },
        { "identity number, quote", 7, "0915\"12" },
        { "address, ASCII case", 17, "和路abc" },
        { "address, underscore", 17, "安和路_" },
        { "household kind, part of a value", 26, "户口" },
    };
    for (const auto &r : rules) {
        ResidentStore::Filter f;
        f.field = r.field;
        f.value = QString::fromUtf8(r.value);
        addResident(r.tag, f);
    }
    // an empty value keeps the rows whose column is set (NULL ones among the rows added above)
    for (int i = 0; i < entries.size(); ++i) {
        ResidentStore::Filter f;
        f.field = i;
        f.value = QStringLiteral("  ");
        addResident(qPrintable(QStringLiteral("chooser %1 %2, empty").arg(i).arg(entries.at(i).caption)), f);
    }

    for (bool cancelled : { false, true }) {
        const char *with = cancelled ? ", with cancelled" : "";
        const ResidentStore::Statement book = AddressBookStore::listStatement(-1, QString(), cancelled);
        QTest::newRow(qPrintable(QStringLiteral("address book%1").arg(QLatin1String(with))))
            << book << book << QStringLiteral("F_code");
        const ResidentStore::Statement byName = AddressBookStore::listStatement(0, name.left(1), cancelled);
        QTest::newRow(qPrintable(QStringLiteral("address book by name%1").arg(QLatin1String(with))))
            << byName << byName << QStringLiteral("F_code");
        for (int c = 0; c < 6; ++c) {
            const ResidentStore::Statement tab = ReliefStore::listStatement(c, -1, QString(), cancelled);
            QTest::newRow(qPrintable(QStringLiteral("relief tab %1%2").arg(c).arg(QLatin1String(with))))
                << tab << tab << QStringLiteral("F_code");
        }
    }
    const ResidentStore::Statement tabByName = ReliefStore::listStatement(0, 0, name.left(1), false);
    QTest::newRow("relief tab 0 by name") << tabByName << tabByName << QStringLiteral("F_code");
    for (int c = 0; c < 6; ++c) {
        ReliefStatsStore::Filter f;
        const ResidentStore::Statement stats = ReliefStatsStore::statement(c, f);
        QTest::newRow(qPrintable(QStringLiteral("relief statistics %1").arg(c)))
            << stats << stats << QStringLiteral("F_code");
    }
    for (int c : { int(ResidentPickStore::Elderly), int(ResidentPickStore::AddressBook) })
        for (int chars : { 1, 2 }) {
            ResidentPickStore::PickerFilter f;
            f.name = name.left(chars);
            QTest::newRow(qPrintable(QStringLiteral("picker %1, %2 of a name").arg(c).arg(chars)))
                << ResidentPickStore::pickerStatement(c, f) << ResidentPickStore::pickerStatement(c, f, true)
                << QStringLiteral("F_code");
        }
    QTest::newRow("start-up list by name") << residents({}) << residents({}, true) << QStringLiteral("F_NameKey");

    // the detail lists of the resident with the most change records and reminders
    for (const char *table : { "t_BGrec", "t_TXrec" }) {
        QSqlQuery q;
        QVERIFY(Database::exec(q,
                    QStringLiteral("select F_mainID from %1 group by F_mainID order by count(*) desc, F_mainID limit 1")
                        .arg(QLatin1String(table)))
            && q.next());
        const QVariant mainId = q.value(0);
        const ResidentStore::Statement s = QLatin1String(table) == QLatin1String("t_BGrec")
            ? ResidentStore::changeRecords(mainId)
            : ResidentStore::reminders(mainId);
        QTest::newRow(table) << s << s << QStringLiteral("F_ID");
    }
}

void TestListPlan::sameRows()
{
    QFETCH(ResidentStore::Statement, statement);
    QFETCH(ResidentStore::Statement, plain);
    QFETCH(QString, order);
    const QList<qint64> expected = plainIds(plain, order + QStringLiteral(", F_ID"));
    QVERIFY(expected.value(0) != -1);

    // small pages make every case a paged list, as at a million residents;
    // the default limits read the short ones whole
    for (const auto &[fullLoad, page] : { std::pair { 50, 20 }, std::pair { 2000, 200 } }) {
        const bool byName = order == QLatin1String("F_NameKey");
        if (byName && fullLoad == 2000)
            continue; // sorted in memory, ties in the statement's order: not the same question
        SqlRowModel model;
        model.setFullLoadLimit(fullLoad);
        model.setPageSize(page);
        // as the resident list reads it: rows a search finds through few ids are read before they are counted
        model.setFewRowsExpected(statement.fewRows, SqlRowModel::FewRows::Planned);
        QVERIFY(model.setQuery(statement.sql, statement.params, statement.countSql, statement.countParams));
        if (byName)
            QVERIFY(model.setSort({ { QStringLiteral("F_Name"), false } }));
        QCOMPARE(model.rowCount(), expected.size());
        const int n = model.rowCount();
        const int shown = qMin(page, n);
        QList<qint64> first, last;
        // the last page first, as Ctrl+End reads it
        for (int r = n - shown; r < n; ++r)
            last << model.value(r, QStringLiteral("F_ID")).toLongLong();
        for (int r = 0; r < shown; ++r)
            first << model.value(r, QStringLiteral("F_ID")).toLongLong();
        QCOMPARE(first, expected.mid(0, shown));
        QCOMPARE(last, expected.mid(n - shown));
        // scrolling down reads on page after page, past the end of each read's limit
        const int scrolled = qMin(n / 2, 8 * page);
        QList<qint64> down;
        for (int r = 0; r < scrolled; ++r)
            down << model.value(r, QStringLiteral("F_ID")).toLongLong();
        QCOMPARE(down, expected.mid(0, scrolled));
    }
}

// How many residents (cancelled too) the list finds for a chooser entry.
int TestListPlan::found(int field, const QString &value)
{
    ResidentStore::Filter f;
    f.field = field;
    f.value = value;
    f.includeCancelled = true;
    const ResidentStore::Statement s = ResidentStore::listStatement(f, kToday);
    SqlRowModel model;
    model.setQuery(s.sql, s.params);
    return model.rowCount();
}

// Which index serves a search: the one the condition is written for, or none
// where it would cost more than the column's narrow index.
void TestListPlan::servedBy_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("served"); // a piece of the statement

    const QString sfz = sample(QStringLiteral("F_SFZcode"), 42);
    QTest::newRow("name, two characters") << 1 << QStringLiteral("张伟") << QStringLiteral("ZuZavNamePair");
    QTest::newRow("identity number fragment") << 7 << sfz.mid(6, 8) << QStringLiteral("ZuZavGrams");
    QTest::newRow("identity number, two characters")
        << 7 << sfz.mid(6, 2) << QStringLiteral("F_SFZcode like ('%' || ?)");
    QTest::newRow("identity number, nearly everyone")
        << 7 << sfz.left(3) << QStringLiteral("F_SFZcode like ('%' || ?)");
    QTest::newRow("address, a rare run") << 17 << QStringLiteral("安和路Abc") << QStringLiteral("ZuZavGrams");
    QTest::newRow("political status") << 23 << QStringLiteral("群众") << QStringLiteral("F_ZZmianmao in (?");
    QTest::newRow("household kind, part") << 26 << QStringLiteral("户口") << QStringLiteral("F_HKxingzhi in (?");
    QTest::newRow("height") << 11 << QStringLiteral("17") << QStringLiteral("F_SG in (?");
    QTest::newRow("blood type, none") << 12 << QStringLiteral("O型Z") << QStringLiteral("and 1 = 0");
    QTest::newRow("remark, empty") << 27 << QString() << QStringLiteral("(F_memo1 is not null) = 1");
}

void TestListPlan::servedBy()
{
    if (EngineHome::serverRun())
        QSKIP("the indexes a search goes through are a register file's");
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, served);
    for (bool cancelled : { false, true }) {
        ResidentStore::Filter f;
        f.field = field;
        f.value = value;
        f.includeCancelled = cancelled;
        const ResidentStore::Statement s = ResidentStore::listStatement(f, kToday);
        QVERIFY2(s.sql.contains(served), qPrintable(s.sql));
        QCOMPARE(s.sql.count(QLatin1Char('?')), s.params.size());
        if (!cancelled) {
            // counted from an index, without reading the rows
            QSqlQuery q;
            QVERIFY(Database::exec(
                q, QStringLiteral("explain query plan select count(*) from (") + s.sql + QLatin1Char(')'), s.params));
            QStringList plan;
            bool readsEveryRow = false;
            while (q.next()) {
                const QString step = q.value(3).toString();
                plan << step;
                readsEveryRow = readsEveryRow
                    || ((step == QLatin1String("SCAN ZuZav") || step.startsWith(QLatin1String("SCAN ZuZav ")))
                        && !step.contains(QLatin1String("COVERING")));
            }
            QVERIFY2(!readsEveryRow, qPrintable(plan.join(QLatin1Char('\n'))));
        }
        // the server's statement stays the bare condition
        const ResidentStore::Statement plain = ResidentStore::listStatement(f, kToday, true);
        QVERIFY(!plain.sql.contains(QLatin1String("ZuZavGrams")) && !plain.sql.contains(QLatin1String("NamePair")));
    }
}

// The name pairs and the trigrams follow every insert, change and delete,
// however it is made.
void TestListPlan::indexesFollowRows()
{
    if (EngineHome::serverRun())
        QSKIP("the name pairs and trigrams belong to register files");
    QSqlQuery q;
    QVERIFY(Database::exec(q,
        QStringLiteral("insert into ZuZav (F_Code, F_Name, F_SFZcode, F_ZZaddress, F_HZname) "
                       "values ('Tt11', '欧阳Ab明', '11010519870303778X', '幸福大街Qz12号', '欧阳Ab明')")));
    const QVariant id = q.lastInsertId();
    QCOMPARE(found(1, QStringLiteral("阳ab")), 1);
    QCOMPARE(found(1, QStringLiteral("欧阳AB明")), 1);
    QCOMPARE(found(7, QStringLiteral("870303778x")), 1);
    QCOMPARE(found(17, QStringLiteral("大街qZ")), 1);
    QCOMPARE(found(5, QStringLiteral("欧阳ab")), 1);
    QCOMPARE(valueCountMismatches(), 0);
    // cancelled, then back with the letters' case changed: the counts move between flags and spellings
    QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_ZXflag = true where F_ID = ?"), QVariantList { id }));
    QCOMPARE(valueCountMismatches(), 0);
    QVERIFY(Database::exec(q,
        QStringLiteral(
            "update ZuZav set F_ZXflag = false, F_ZZaddress = '幸福大街QZ号', F_HZname = NULL where F_ID = ?"),
        QVariantList { id }));
    QCOMPARE(valueCountMismatches(), 0);
    QVERIFY(Database::exec(q,
        QStringLiteral("update ZuZav set F_Name = '司马Qx光', F_SFZcode = '110105198703047781' where F_ID = ?"),
        QVariantList { id }));
    QCOMPARE(valueCountMismatches(), 0);
    // a number alone, and a name repeating a character in either case
    QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_Code = 'T2t2' where F_ID = ?"), QVariantList { id }));
    QCOMPARE(valueCountMismatches(), 0);
    {
        // the numbers' pairs counted afresh from the rows, as after renumbering, come
        // out as the triggers kept them: a pair in either case once, characters of
        // more than one byte, a cancelled resident, no number, a number too short
        QList<qint64> added;
        for (const char *row : { "('甲乙甲乙a', false)", "('at2', false)", "('AA甲aa', true)", "('xaA', true)",
                 "(NULL, false)", "('X', false)" }) {
            QVERIFY(Database::exec(
                q, QStringLiteral("insert into ZuZav (F_Code, F_ZXflag) values %1").arg(QString::fromUtf8(row))));
            added << q.lastInsertId().toLongLong();
        }
        for (const QString &st : ValueCounts::recountStatements(QStringLiteral("F_Code")))
            QVERIFY2(Database::exec(q, st), qPrintable(st));
        QCOMPARE(valueCountMismatches(), 0);
        for (qint64 a : added)
            QVERIFY(Database::exec(q, QStringLiteral("delete from ZuZav where F_ID = ?"), QVariantList { a }));
        QCOMPARE(valueCountMismatches(), 0);
    }
    QVERIFY(
        Database::exec(q, QStringLiteral("update ZuZav set F_Name = '司司Qq' where F_ID = ?"), QVariantList { id }));
    QCOMPARE(valueCountMismatches(), 0);
    QVERIFY(
        Database::exec(q, QStringLiteral("update ZuZav set F_Name = '司马Qx光' where F_ID = ?"), QVariantList { id }));
    QCOMPARE(valueCountMismatches(), 0);
    QCOMPARE(found(1, QStringLiteral("阳ab")), 0);
    QCOMPARE(found(1, QStringLiteral("马qX光")), 1);
    QCOMPARE(found(7, QStringLiteral("870303778")), 0);
    QCOMPARE(found(7, QStringLiteral("870304778")), 1);
    QCOMPARE(found(17, QStringLiteral("大街qZ")), 1);
    // a change of the row id moves its entries along
    QVERIFY(
        Database::exec(q, QStringLiteral("update ZuZav set F_ID = F_ID + 100000 where F_ID = ?"), QVariantList { id }));
    const QVariant moved = id.toLongLong() + 100000;
    QCOMPARE(found(7, QStringLiteral("870304778")), 1);
    QVERIFY(Database::exec(q, QStringLiteral("delete from ZuZav where F_ID = ?"), QVariantList { moved }));
    QCOMPARE(found(1, QStringLiteral("司马qx")), 0);
    QCOMPARE(found(7, QStringLiteral("870304778")), 0);
    QCOMPARE(found(17, QStringLiteral("大街qZ")), 0);
    QCOMPARE(valueCountMismatches(), 0);
    QVERIFY(Database::exec(
        q, QStringLiteral("select count(*) from ZuZavNamePair where id in (?, ?)"), QVariantList { id, moved }));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // what the trigrams hold is what the rows hold
    QVERIFY2(
        Database::exec(q, QStringLiteral("insert into ZuZavGrams (ZuZavGrams, rank) values ('integrity-check', 1)")),
        qPrintable(q.lastError().text()));
}

// A file without the list indexes (a read-only one of an older version is not
// upgraded) is searched with LIKE alone, not step by step through every row.
void TestListPlan::withoutListIndexes()
{
    if (EngineHome::serverRun())
        QSKIP("the list indexes of a register file");
    const QString folder = m_home->folder() + QStringLiteral("bare/");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(m_home->folder() + QStringLiteral("plain.db"), folder + QLatin1String(Database::kFileName)));
    Database::close();
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    for (const auto &[field, value] :
        { std::pair { 23, QStringLiteral("群众") }, std::pair { 11, QStringLiteral("17") },
            std::pair { 7, QStringLiteral("19900915") }, std::pair { 17, QStringLiteral("安和路Abc") } }) {
        ResidentStore::Filter f;
        f.field = field;
        f.value = value;
        const ResidentStore::Statement s = ResidentStore::listStatement(f, kToday);
        QVERIFY2(
            s.sql.contains(QLatin1String(" like ")) && !s.sql.contains(QLatin1String("ZuZavGrams")), qPrintable(s.sql));
        QCOMPARE(s.params.size(), 1);
    }
    Database::close();
    QCOMPARE(Database::open(m_home->dataFolder(), false), Database::OpenResult::Opened);
}

// A column whose values repeat, but more of them match than are bound one by
// one: they go as one list. Statistics that no longer hold (every value
// changed since) end the search for values, and LIKE decides alone. A name
// of one character that thousands of names hold, two digits of thousands of
// numbers, and a run of an address without digits are counted by the few
// rows kept for them; LIKE finds the rows.
void TestListPlan::manyValues()
{
    if (EngineHome::serverRun())
        QSKIP("the matching values are found in a register file's index");
    const QString folder = m_home->folder() + QStringLiteral("buildings/");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1String(Database::kFileName);
    QString error;
    QVERIFY2(Database::createFile(path, &error), qPrintable(error));
    Database::close();
    // 300 buildings of 20 residents, every fiftieth cancelled, each name different
    QVERIFY(runOutside(path,
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 5999) "
        "insert into ZuZav(F_Code, F_Name, F_HZname, F_LDcode, F_ZZaddress, F_ZXflag) "
        "select printf('%05d', i), printf('甲%04d', i), printf('乙%04d', i), printf('%d栋', i % 300 + 1), "
        "printf('幸福路%d号', i % 700), i % 50 = 0 from n; ANALYZE"));
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);

    const auto compare = [](int field, const char *value, bool includeCancelled, const QString &served) {
        ResidentStore::Filter f;
        f.field = field;
        f.value = QString::fromUtf8(value);
        f.includeCancelled = includeCancelled;
        const ResidentStore::Statement s = residents(f);
        QVERIFY2(s.sql.contains(served), qPrintable(s.sql.right(200)));
        const ResidentStore::Statement plain = residents(f, true);
        QSqlQuery q;
        QVERIFY(Database::exec(q,
            QStringLiteral("select F_ID from (%1)")
                    .arg(plain.sql.left(plain.sql.lastIndexOf(QLatin1String("order by"))))
                + QStringLiteral(" order by F_Code, F_ID"),
            plain.params));
        QList<qint64> expected;
        while (q.next())
            expected << q.value(0).toLongLong();
        QVERIFY(!expected.isEmpty());
        SqlRowModel model;
        model.setFullLoadLimit(50);
        model.setPageSize(20);
        QVERIFY(model.setQuery(s.sql, s.params, s.countSql, s.countParams));
        QCOMPARE(model.rowCount(), expected.size());
        const int n = model.rowCount();
        for (int r : { 0, 1, 19, 20, n / 2, n - 21, n - 1 })
            QCOMPARE(model.value(r, QStringLiteral("F_ID")).toLongLong(), expected.at(r));
    };
    for (bool cancelled : { false, true }) {
        compare(2, "栋", cancelled, QStringLiteral("F_LDcode in (select value from json_each(?))"));
        compare(2, "1", cancelled, QStringLiteral("F_LDcode in (?,"));
        compare(1, "甲", cancelled, QStringLiteral("F_name like ('%' || ?)"));
        compare(1, "9", cancelled, QStringLiteral("F_name like ('%' || ?)"));
        compare(5, "9", cancelled, QStringLiteral("F_HZname in (select value from json_each(?))"));
        compare(0, "00", cancelled, QStringLiteral("F_code like ('%' || ?)"));
        compare(17, "福路", cancelled, QStringLiteral("F_ZZaddress like ('%' || ?)"));
        compare(17, "路1", cancelled, QStringLiteral("F_ZZaddress in (?,"));
        if (QTest::currentTestFailed())
            return;
    }
    {
        ResidentStore::Filter f;
        f.field = 1;
        f.value = QStringLiteral("甲");
        QVERIFY(residents(f).countSql.contains(QLatin1String("ZuZavValueCount")));
        for (const auto &[field, value] : { std::pair { 1, "9" }, std::pair { 0, "00" }, std::pair { 17, "福路" } }) {
            ResidentStore::Filter g;
            g.field = field;
            g.value = QString::fromUtf8(value);
            QVERIFY2(residents(g).countParams.value(0).toString().contains(QRegularExpression(QStringLiteral("[#:]"))),
                qPrintable(residents(g).countSql));
        }
        // the picker: one character counted, two found by their pair
        ResidentPickStore::PickerFilter p;
        p.name = QStringLiteral("甲");
        QVERIFY(ResidentPickStore::pickerStatement(ResidentPickStore::Elderly, p)
                    .countSql.contains(QLatin1String("ZuZavValueCount")));
        p.name = QStringLiteral("甲0");
        QVERIFY(ResidentPickStore::pickerStatement(ResidentPickStore::AddressBook, p)
                    .sql.contains(QLatin1String("ZuZavNamePair")));
        // with a tree node the adding up would count residents outside it
        f.householdType = QStringLiteral("集体户口");
        QVERIFY(residents(f).countSql.isEmpty());
    }
    QVERIFY(runOutside(path, "update ZuZav set F_LDcode = F_Code || '栋'"));
    compare(2, "栋", false, QStringLiteral("F_LDcode like ('%' || ?)"));

    Database::close();
    QCOMPARE(Database::open(m_home->dataFolder(), false), Database::OpenResult::Opened);
}

void TestListPlan::denseOrSparse_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<double>("countMs");
    QTest::addColumn<bool>("dense");
    // a register of 100,000 rows, pages of 100
    QTest::newRow("nearly everyone") << qint64(97000) << 5.0 << true;
    QTest::newRow("a name, found by its pairs") << qint64(94) << 1.0 << false;
    QTest::newRow("an age band, found by seeking") << qint64(345) << 0.3 << false;
    QTest::newRow("a few thousand, found by seeking") << qint64(2235) << 0.0 << false;
    // finding them again would scan the column's index once more
    QTest::newRow("a few thousand, found by a scan") << qint64(2235) << 25.0 << true;
    QTest::newRow("a handful, found by a scan") << qint64(6) << 25.0 << false;
    QTest::newRow("none") << qint64(0) << 25.0 << false;
}

void TestListPlan::denseOrSparse()
{
    QFETCH(qint64, count);
    QFETCH(double, countMs);
    QFETCH(bool, dense);
    QCOMPARE(ListPlan::preferDense(count, 100000, 100, countMs), dense);
}

// Whether a search is read before it is counted: only when the pairs or the
// trigrams find no more rows than a full load holds.
void TestListPlan::fewRowsSaidOfFewIds()
{
    if (EngineHome::serverRun())
        QSKIP("the pairs and trigrams are the file's");
    const auto said = [](int field, const QString &value) {
        ResidentStore::Filter f;
        f.field = field;
        f.value = value;
        f.includeCancelled = true;
        return ResidentStore::listStatement(f, kToday).fewRows;
    };
    const QString name = sample(QStringLiteral("F_Name"), 11);
    QVERIFY(found(1, name) <= ResidentStore::kFewRows);
    QVERIFY(said(1, name));
    QVERIFY(said(1, QStringLiteral("没有这样的名字")));
    QVERIFY(!said(1, name.left(1))); // one character has no pair
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("select F_HZname from ZuZav where length(F_HZname) >= 3 limit 1")));
    QVERIFY(q.next());
    const QString head = q.value(0).toString();
    QCOMPARE(said(5, head), found(5, head) <= ResidentStore::kFewRows);

    // a pair more residents share than a full load: counted first, and the list still right
    QVERIFY(Database::exec(q, QStringLiteral("select F_ID from ZuZav where F_Name is not null order by F_ID limit ?"),
        QVariantList { ResidentStore::kFewRows + 5 }));
    QList<qint64> renamed;
    while (q.next())
        renamed << q.value(0).toLongLong();
    {
        Transaction t;
        for (qint64 id : renamed)
            QVERIFY(Database::exec(q, QStringLiteral("update ZuZav set F_Name = ? where F_ID = ?"),
                QVariantList { QStringLiteral("欧阳") + QString::number(id % 7), id }));
        QVERIFY(t.commit());
    }
    QVERIFY(!said(1, QStringLiteral("欧阳")));
    ResidentStore::Filter f;
    f.field = 1;
    f.value = QStringLiteral("欧阳");
    f.includeCancelled = true;
    ResidentStore::Statement s = ResidentStore::listStatement(f, kToday);
    s.fewRows = true; // said wrongly: the row model falls back to counting
    SqlRowModel model;
    model.setFewRowsExpected(true, SqlRowModel::FewRows::Planned);
    QVERIFY(model.setQuery(s.sql + ResidentStore::listOrder(), s.params));
    QCOMPARE(model.rowCount(), renamed.size());
    QVERIFY(!model.allLoaded());
}

void TestListPlan::countWithoutColumns_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("count"); // empty: counted around the whole statement
    QTest::newRow("plain") << QStringLiteral("select a, b from t where a = ? order by b")
                           << QStringLiteral("select count(*) from t where a = ?");
    QTest::newRow("alias, no condition") << QStringLiteral("select z.a from t z")
                                         << QStringLiteral("select count(*) from t z");
    QTest::newRow("an aggregate is one row") << QStringLiteral("select count(a) from t where a > 1") << QString();
    QTest::newRow("a parameter among the columns")
        << QStringLiteral("select a, ? as tag from t where a = ?") << QString();
}

void TestListPlan::countWithoutColumns()
{
    QFETCH(QString, sql);
    QFETCH(QString, count);
    ListPlan plan;
    QVERIFY(plan.parse(sql));
    QCOMPARE(plan.countSql(), count);
}

QTEST_MAIN(TestListPlan)
#include "tst_listplan.moc"
