// Qt's model tester watches SqlRowModel through opening, sorting, refreshing and
// closing, read whole in memory and read in pages.
#include "EngineHome.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "grid/SqlRowModel.h"

#include <QAbstractItemModelTester>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// People with codes in insertion order, names and amounts in other orders, and
// some empty values.
void addPeople(int rows)
{
    if (Database::engine() == EngineKind::Postgres) {
        // a table as the server's register makes them; DDL is not a prepared statement there
        QSqlQuery create(Database::db());
        if (!create.exec(
                QStringLiteral("create table t_people(F_ID bigint primary key, F_code citext collate \"C\", "
                               "F_name citext collate \"C\", F_amount double precision, F_date text, F_flag integer)")))
            qFatal("cannot make t_people: %s", qPrintable(create.lastError().text()));
        exec(
            QStringLiteral("insert into t_people(F_ID,F_code,F_name,F_amount,F_date,F_flag) "
                           "select i, lpad(i::text, 8, '0'), case when i % 11 = 0 then null "
                           "else 'name' || lpad(((i * 37) % ?)::text, 5, '0') end, (i * 13) % 17 + 0.5, "
                           "to_char(make_date(2000, 1, 1) + i % 30, 'YYYY-MM-DD'), i % 2 from generate_series(1, ?) i"),
            QVariantList { rows, rows });
        return;
    }
    exec(QStringLiteral("create table t_people(F_ID integer primary key, F_code text collate nocase, "
                        "F_name text collate nocase, F_amount real, F_date date, F_flag integer)"));
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                        "insert into t_people(F_ID,F_code,F_name,F_amount,F_date,F_flag) "
                        "select i, printf('%08d', i), case when i % 11 = 0 then null "
                        "else printf('name%05d', (i * 37) % ?) end, (i * 13) % 17 + 0.5, "
                        "date('2000-01-01', '+' || (i % 30) || ' days'), i % 2 from n"),
        QVariantList { rows, rows });
}

// Reads every cell the way a view does, so that paged reads happen under the tester.
void readAll(const QAbstractItemModel &model)
{
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            model.index(r, c).data();
}

QStringList column(const SqlRowModel &model, const QString &field)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.value(r, field).toString();
    return out;
}

} // namespace

class TestRowModelTester : public QObject
{
    Q_OBJECT
private slots:
    void init() { OPEN_ENGINE_HOME(m_home); }
    void cleanup() { m_home.reset(); }

    void openSortRefreshClose_data();
    void openSortRefreshClose();

private:
    std::unique_ptr<EngineHome> m_home;
};

void TestRowModelTester::openSortRefreshClose_data()
{
    QTest::addColumn<int>("fullLoadLimit");
    QTest::addColumn<bool>("inMemory");
    QTest::newRow("in memory") << 2000 << true;
    QTest::newRow("paged") << 20 << false;
}

void TestRowModelTester::openSortRefreshClose()
{
    QFETCH(int, fullLoadLimit);
    QFETCH(bool, inMemory);
    addPeople(120);
    MessageRecorder rec;
    SqlRowModel model;
    model.setFullLoadLimit(fullLoadLimit);
    model.setPageSize(7);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const QString list = QStringLiteral("select F_ID,F_code,F_name,F_amount,F_date,F_flag from t_people");
    QVERIFY(model.setQuery(list));
    QCOMPARE(model.allLoaded(), inMemory);
    QCOMPARE(model.rowCount(), 120);
    QCOMPARE(model.columnCount(), 6);
    readAll(model);

    // sorting: one key each way, two keys, a key the statement lacks, none
    QVERIFY(model.setSort({ { QStringLiteral("F_name"), false } }));
    readAll(model);
    QVERIFY(model.setSort({ { QStringLiteral("F_amount"), true }, { QStringLiteral("F_code"), false } }));
    readAll(model);
    QStringList amounts = column(model, QStringLiteral("F_amount"));
    for (int r = 1; r < amounts.size(); ++r)
        QVERIFY2(amounts.at(r - 1).toDouble() >= amounts.at(r).toDouble(), qPrintable(QString::number(r)));
    QVERIFY(model.setSort({ { QStringLiteral("F_missing"), false } }));
    QVERIFY(model.sort().isEmpty());
    QVERIFY(model.setSort({}));
    QCOMPARE(model.value(0, QStringLiteral("F_code")).toString(), QStringLiteral("00000001"));

    // refresh after rows were added and removed behind the model's back, sorted
    QVERIFY(model.setSort({ { QStringLiteral("F_code"), true } }));
    exec(QStringLiteral("delete from t_people where F_ID between 10 and 39"));
    exec(QStringLiteral("insert into t_people(F_ID,F_code,F_name) values(500,'00000500','新来的')"));
    QVERIFY(model.refresh());
    QCOMPARE(model.rowCount(), 91);
    QCOMPARE(model.value(0, QStringLiteral("F_code")).toString(), QStringLiteral("00000500"));
    readAll(model);

    // another statement with fewer columns keeps the sort on the column it still has
    QVERIFY(model.setQuery(QStringLiteral("select F_code,F_name from t_people where F_flag = ?"), QVariantList { 1 }));
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.sort().size(), 1);
    readAll(model);

    // an empty result, a statement that fails, and closing
    QVERIFY(model.setQuery(list + QStringLiteral(" where F_ID < 0")));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.refresh());
    QSignalSpy failed(&model, &SqlRowModel::readFailed);
    QVERIFY(!model.setQuery(QStringLiteral("select F_nothing from t_people")));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.setQuery(list));
    readAll(model);
    model.close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(rec.messages.isEmpty());
}

QTEST_MAIN(TestRowModelTester)
#include "tst_rowmodeltester.moc"
