/*
 * Checks RowReader, which reads rows straight through SQLite, against the Qt SQLite driver reached
 * through Database::exec. For the same statement and bound values, driverRow and readerRow each
 * fetch the first row, and compareRows requires the same type, nullness and value in every column.
 * Other tests cover named parameters, statements both paths refuse, a read left open while the
 * register closes, and a read that runs into a damaged page. Each test gets a fresh register from
 * TestHome, created in init and dropped in cleanup.
 */
#include "RegisterDamage.h"
#include "TestSupport.h"
#include "data/Database.h"
#include "data/DbError.h"
#include "data/RowReader.h"

#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The list pages read straight through SQLite must hold what the driver would
// have given: same types, same nulls, same rows for the same bound values.
class TestRowReader : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void valuesAsTheDriverGivesThem_data();
    void valuesAsTheDriverGivesThem();
    void boundValuesFindTheSameRows_data();
    void boundValuesFindTheSameRows();
    void namedValues();
    void refusedStatements_data();
    void refusedStatements();
    void closingTheRegisterEndsAnOpenRead();
    void damagedPageEndsTheRead();

private:
    std::unique_ptr<TestHome> m_home;
};

namespace {

// Returns an empty list when the statement fails or yields no row, so one size check catches both.
QList<QVariant> driverRow(const QString &sql, const QVariant &params, int columns)
{
    QSqlQuery q;
    QList<QVariant> row;
    if (Database::exec(q, sql, params) && q.next())
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
    return row;
}

// Same contract as driverRow, so an empty list from either helper means nothing was read.
QList<QVariant> readerRow(const QString &sql, const QVariant &params, int columns)
{
    RowReader r;
    QList<QVariant> row;
    if (!r.exec(sql, params) || !r.next(&row, columns))
        return {};
    return row;
}

void compareRows(const QList<QVariant> &got, const QList<QVariant> &want)
{
    QCOMPARE(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i) {
        // The type is compared first because QVariant equality can compare across numeric types,
        // so an integer and a double of the same value could pass the value check alone.
        QCOMPARE(got.at(i).typeId(), want.at(i).typeId());
        QCOMPARE(got.at(i).isNull(), want.at(i).isNull());
        QCOMPARE(got.at(i), want.at(i));
    }
}

} // namespace

void TestRowReader::valuesAsTheDriverGivesThem_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("integer") << QStringLiteral("42");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Any path through floating point
    // would yield 9007199254740992 and fail the comparison.
    QTest::newRow("large integer") << QStringLiteral("9007199254740993");
    QTest::newRow("negative") << QStringLiteral("-7");
    QTest::newRow("real") << QStringLiteral("1.25");
    QTest::newRow("ascii text") << QStringLiteral("'F_Name'");
    QTest::newRow("chinese text") << QStringLiteral("'张伟 北京市朝阳区'");
    QTest::newRow("four-byte character") << QStringLiteral("'𠀀𪚥'");
    QTest::newRow("empty text") << QStringLiteral("''");
    QTest::newRow("null") << QStringLiteral("null");
    QTest::newRow("blob") << QStringLiteral("x'00ff10'");
    // Text holding a nul byte must come back whole, not cut short at the nul.
    QTest::newRow("text with nul") << QStringLiteral("cast(x'610062' as text)");
    QTest::newRow("stored date") << QStringLiteral("(select '1900-08-14')");
    // The inserted row supplies the flag column and leaves the memo column unset, so stored column
    // values are covered as well as literals.
    QTest::newRow("boolean column") << QStringLiteral("(select F_ZXflag from ZuZav limit 1)");
    QTest::newRow("null column") << QStringLiteral("(select F_memo1 from ZuZav limit 1)");
}

void TestRowReader::valuesAsTheDriverGivesThem()
{
    QFETCH(QString, expression);
    exec(QStringLiteral("insert into ZuZav(F_Code, F_Name, F_ZXflag) values('1', '张三', 1)"));
    // Each expression is selected twice, so every row compares two columns from both readers.
    const QString sql = QStringLiteral("select %1, %1 as again").arg(expression);
    const QList<QVariant> want = driverRow(sql, {}, 2);
    QCOMPARE(want.size(), 2);
    compareRows(readerRow(sql, {}, 2), want);
}

void TestRowReader::boundValuesFindTheSameRows_data()
{
    QTest::addColumn<QVariant>("bound");
    QTest::newRow("text") << QVariant(QStringLiteral("张三"));
    QTest::newRow("integer") << QVariant(1);
    QTest::newRow("long long") << QVariant(qlonglong(1));
    QTest::newRow("unsigned") << QVariant(1u);
    QTest::newRow("double") << QVariant(1.0);
    QTest::newRow("boolean") << QVariant(true);
    QTest::newRow("date") << QVariant(QDate(1980, 5, 6));
    QTest::newRow("null") << QVariant();
    QTest::newRow("null text") << QVariant(QString());
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2));
    QTest::newRow("text that is a number") << QVariant(QStringLiteral("1"));
}

// Each bound value compared with every kind of stored value, as the driver binds it.
void TestRowReader::boundValuesFindTheSameRows()
{
    QFETCH(QVariant, bound);
    // Row 2 stores the text '1' as its name and a null date, so a bound number, the text '1' and a
    // null each match different rows depending on how they are bound.
    exec(QStringLiteral("insert into ZuZav(F_Code, F_Name, F_ZXflag, F_CSdate) values"
                        "('1', '张三', 1, '1980-05-06'), ('2', '1', 0, null)"));
    // The same value fills all six placeholders. It is compared with a text, a flag and a date
    // column and tested with is against a null date, while typeof and quote show the storage class
    // and literal it was bound as. Any difference from the driver's binding shows in at least one
    // column.
    const QString sql = QStringLiteral(
        "select sum(F_Name = ?), sum(F_ZXflag = ?), sum(F_CSdate = ?), sum(F_CSdate is ?), typeof(?), quote(?) "
        "from ZuZav");
    const QVariantList params { bound, bound, bound, bound, bound, bound };
    const QList<QVariant> want = driverRow(sql, params, 6);
    QCOMPARE(want.size(), 6);
    compareRows(readerRow(sql, params, 6), want);
}

void TestRowReader::namedValues()
{
    exec(QStringLiteral("insert into ZuZav(F_Code, F_Name) values('1', '张三'), ('2', '李四')"));
    const QString sql = QStringLiteral("select F_Code from ZuZav where F_Name = :name or F_Code = :code order by 1");
    // a name the statement does not have is passed over, as the driver does
    const QVariantMap params { { QStringLiteral("name"), QStringLiteral("李四") }, { QStringLiteral(":code"), 1 },
        { QStringLiteral("other"), 3 } };
    RowReader r;
    QVERIFY(r.exec(sql, params));
    QList<QVariant> row;
    QStringList codes;
    while (r.next(&row, 1))
        codes << row.first().toString();
    QCOMPARE(codes, (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    // Reading to the end is not an error: lastError stays NoError after next returns false.
    QCOMPARE(r.lastError().type(), QSqlError::NoError);
}

void TestRowReader::refusedStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("params");
    QTest::newRow("no such table") << QStringLiteral("select * from nowhere") << QVariant();
    // A count of values that differs from the placeholders must be refused at exec.
    QTest::newRow("too few values") << QStringLiteral("select ?, ?") << QVariant(QVariantList { 1 });
    QTest::newRow("too many values") << QStringLiteral("select ?") << QVariant(QVariantList { 1, 2 });
}

void TestRowReader::refusedStatements()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, params);
    RowReader r;
    QVERIFY(!r.exec(sql, params));
    QVERIFY(r.lastError().type() != QSqlError::NoError);
    QList<QVariant> row;
    // After a refused exec, next returns false instead of reading.
    QVERIFY(!r.next(&row, 1));
    // the driver refuses them too
    QSqlQuery q;
    // The driver must refuse the same statements, so both paths agree on what is invalid.
    QVERIFY(!Database::exec(q, sql, params));
}

// A page left open for scrolling must not keep the register from closing (a
// restore or a change of register closes it under the lists).
void TestRowReader::closingTheRegisterEndsAnOpenRead()
{
    exec(QStringLiteral("insert into ZuZav(F_Code, F_Name) values('1', '张三'), ('2', '李四')"));
    RowReader r;
    QVERIFY(r.exec(QStringLiteral("select F_Name from ZuZav order by F_Code")));
    QList<QVariant> row;
    QVERIFY(r.next(&row, 1));
    QCOMPARE(row.first().toString(), QStringLiteral("张三"));

    // The folder is taken while the register is still open, so the same file can be reopened after
    // the close.
    const QString folder = QFileInfo(Database::filePath()).absolutePath() + QLatin1Char('/');
    Database::close();
    QVERIFY(!Database::isOpen());
    // Closing ends the open read: the next row is refused with an error rather than read.
    QVERIFY(!r.next(&row, 1));
    QVERIFY(r.lastError().type() != QSqlError::NoError);
    // the file was let go: it opens again and can be written
    QCOMPARE(Database::open(folder, false), Database::OpenResult::Opened);
    exec(QStringLiteral("update ZuZav set F_Name = '王五' where F_Code = '1'"));
    QCOMPARE(valueOf(QStringLiteral("select F_Name from ZuZav where F_Code = '1'")).toString(), QStringLiteral("王五"));
}

void TestRowReader::damagedPageEndsTheRead()
{
    QTemporaryDir dir;
    // The register is written with a damaged page, yet it still opens; the fault only shows once
    // the read reaches that page.
    QVERIFY(makeDamagedRegister(dir.filePath(QStringLiteral("ZuZav.db"))));
    QCOMPARE(Database::open(dir.path() + QLatin1Char('/'), false), Database::OpenResult::Opened);
    RowReader r;
    QVERIFY(r.exec(QStringLiteral("select F_Name, F_memo1 from ZuZav order by F_ID")));
    QList<QVariant> row;
    int read = 0;
    while (r.next(&row, 2))
        ++read;
    // Some rows come back before the damage and the read stops partway through, leaving an error
    // that classifies as Corrupt.
    QVERIFY(read > 0);
    QVERIFY(read < 400);
    QCOMPARE(DbError::classify(r.lastError()), DbFailure::Corrupt);
    Database::close();
}

QTEST_MAIN(TestRowReader)
#include "tst_rowreader.moc"
