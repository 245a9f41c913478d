// The row model's reading plans and the list indexes give the same rows as the
// plain statement: over a generated register, for every list case, the count
// and the ordered keys of the first and last pages are compared with the
// statement run without the plans, the name pairs and the list indexes.
#include "EngineHome.h"
#include "PgTestServer.h"
#include "RegisterGenerator.h"
#include "TestSupport.h"
#include "addressbook/AddressBookStore.h"
#include "data/Database.h"
#include "data/Dialect.h"
#include "data/RegisterCopy.h"
#include "data/Schema.h"
#include "grid/SqlRowModel.h"
#include "mainwin/ResidentStore.h"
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
    void pairsFollowNames();

private:
    // The ordered ids of the statement on the reference copy.
    QList<qint64> plainIds(const ResidentStore::Statement &s, const QString &order);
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

    // the reference: the same file without the list indexes and the name pairs
    const QString plain = m_home->folder() + QStringLiteral("plain.db");
    QVERIFY(QFile::copy(path, plain));
    QVERIFY(sqlite3_open(QFile::encodeName(plain).constData(), &m_plain) == SQLITE_OK);
    QVERIFY(Dialect::registerFunctions(m_plain));
    static const QRegularExpression name(QStringLiteral("CREATE INDEX (\\w+)"));
    for (const QString &st : Schema::listIndexStatements()) {
        const QByteArray drop = ("DROP INDEX " + name.match(st).captured(1)).toUtf8();
        QVERIFY2(sqlite3_exec(m_plain, drop.constData(), nullptr, nullptr, nullptr) == SQLITE_OK, drop.constData());
    }
    QVERIFY(sqlite3_exec(m_plain, "DROP TABLE ZuZavNamePair", nullptr, nullptr, nullptr) == SQLITE_OK);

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
    // the statement as its store wrote it, without the pairs that only speed it up
    static const QRegularExpression pairs(
        QStringLiteral("and F_ID in \\((select id from ZuZavNamePair where pair = \\?( intersect )?)+\\) "));
    QString sql = s.sql;
    QVariantList params = s.params;
    if (const QRegularExpressionMatch m = pairs.match(sql); m.hasMatch()) {
        const int before = static_cast<int>(sql.left(m.capturedStart()).count(QLatin1Char('?')));
        params.remove(before, m.captured().count(QLatin1Char('?')));
        sql.remove(m.capturedStart(), m.capturedLength());
    }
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

// The resident list's statement as the panel opens it, with its order.
static ResidentStore::Statement residents(const ResidentStore::Filter &f)
{
    ResidentStore::Statement s = ResidentStore::listStatement(f, kToday);
    s.sql += ResidentStore::listOrder();
    return s;
}

void TestListPlan::addResident(const char *tag, const ResidentStore::Filter &f)
{
    QTest::newRow(tag) << residents(f) << QStringLiteral("F_code");
    ResidentStore::Filter all = f;
    all.includeCancelled = true;
    QTest::newRow(qPrintable(QStringLiteral("%1, with cancelled").arg(QLatin1String(tag))))
        << residents(all) << QStringLiteral("F_code");
}

void TestListPlan::sameRows_data()
{
    QTest::addColumn<ResidentStore::Statement>("statement");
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
    }

    for (bool cancelled : { false, true }) {
        const char *with = cancelled ? ", with cancelled" : "";
        QTest::newRow(qPrintable(QStringLiteral("address book%1").arg(QLatin1String(with))))
            << AddressBookStore::listStatement(-1, QString(), cancelled) << QStringLiteral("F_code");
        QTest::newRow(qPrintable(QStringLiteral("address book by name%1").arg(QLatin1String(with))))
            << AddressBookStore::listStatement(0, name.left(1), cancelled) << QStringLiteral("F_code");
        for (int c = 0; c < 6; ++c)
            QTest::newRow(qPrintable(QStringLiteral("relief tab %1%2").arg(c).arg(QLatin1String(with))))
                << ReliefStore::listStatement(c, -1, QString(), cancelled) << QStringLiteral("F_code");
    }
    QTest::newRow("relief tab 0 by name")
        << ReliefStore::listStatement(0, 0, name.left(1), false) << QStringLiteral("F_code");
    for (int c = 0; c < 6; ++c) {
        ReliefStatsStore::Filter f;
        QTest::newRow(qPrintable(QStringLiteral("relief statistics %1").arg(c)))
            << ReliefStatsStore::statement(c, f) << QStringLiteral("F_code");
    }
    for (int c : { int(ResidentPickStore::Elderly), int(ResidentPickStore::AddressBook) }) {
        ResidentPickStore::PickerFilter f;
        f.name = name.left(1);
        QTest::newRow(qPrintable(QStringLiteral("picker %1").arg(c)))
            << ResidentPickStore::pickerStatement(c, f) << QStringLiteral("F_code");
    }
    QTest::newRow("start-up list by name") << residents({}) << QStringLiteral("F_NameKey");

    // the detail lists of the resident with the most change records and reminders
    for (const char *table : { "t_BGrec", "t_TXrec" }) {
        QSqlQuery q;
        QVERIFY(Database::exec(q,
                    QStringLiteral("select F_mainID from %1 group by F_mainID order by count(*) desc, F_mainID limit 1")
                        .arg(QLatin1String(table)))
            && q.next());
        const QVariant mainId = q.value(0);
        QTest::newRow(table) << (QLatin1String(table) == QLatin1String("t_BGrec") ? ResidentStore::changeRecords(mainId)
                                                                                  : ResidentStore::reminders(mainId))
                             << QStringLiteral("F_ID");
    }
}

void TestListPlan::sameRows()
{
    QFETCH(ResidentStore::Statement, statement);
    QFETCH(QString, order);
    const QList<qint64> expected = plainIds(statement, order + QStringLiteral(", F_ID"));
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
        QVERIFY(model.setQuery(statement.sql, statement.params));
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
    }
}

// The pairs follow every insert, rename and delete, however it is made.
void TestListPlan::pairsFollowNames()
{
    if (EngineHome::serverRun())
        QSKIP("the name pairs belong to register files");
    auto found = [](const QString &value) {
        ResidentStore::Filter f;
        f.field = 1;
        f.value = value;
        f.includeCancelled = true;
        const ResidentStore::Statement s = ResidentStore::listStatement(f, kToday);
        SqlRowModel model;
        model.setQuery(s.sql, s.params);
        return model.rowCount();
    };
    QSqlQuery q;
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav (F_Code, F_Name) values ('T1', '欧阳Ab明')")));
    const QVariant id = q.lastInsertId();
    QCOMPARE(found(QStringLiteral("阳ab")), 1);
    QCOMPARE(found(QStringLiteral("欧阳AB明")), 1);
    QVERIFY(
        Database::exec(q, QStringLiteral("update ZuZav set F_Name = '司马Qx光' where F_ID = ?"), QVariantList { id }));
    QCOMPARE(found(QStringLiteral("阳ab")), 0);
    QCOMPARE(found(QStringLiteral("马qX光")), 1);
    QVERIFY(Database::exec(q, QStringLiteral("delete from ZuZav where F_ID = ?"), QVariantList { id }));
    QCOMPARE(found(QStringLiteral("司马qx")), 0);
    QVERIFY(Database::exec(q, QStringLiteral("select count(*) from ZuZavNamePair where id = ?"), QVariantList { id }));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

QTEST_MAIN(TestListPlan)
#include "tst_listplan.moc"
