/*
 * Checks that the column catalogue is the one source for the resident table. A fresh register's
 * ZuZav columns must match ColumnCatalogue::residentColumns in order, name, declared type,
 * not-null flag and key. Names must be unique without regard to case and must carry captions.
 * ResidentRecordStore and ResidentStore must take their column lists, captions and length limits
 * from the catalogue. Each test function runs against a new TestHome made in init and dropped in
 * cleanup.
 */
#include "TestSupport.h"
#include "data/ColumnCatalogue.h"
#include "data/Database.h"
#include "register/ResidentStore.h"
#include "residents/ResidentRecordStore.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// The declared type a column of this kind gets in a new register.
QString declaredType(const ColumnCatalogue::Column &c)
{
    using K = Schema::Kind;
    // Gives the declaration a new register should have: a sized text kind of size 50 gives
    // TEXT(50) and size 0 gives plain TEXT. A kind outside the switch yields an empty string,
    // which matches no declared type.
    switch (c.kind) {
    case K::AutoKey:
    case K::Integer:
    case K::Bool:
        return QStringLiteral("INTEGER");
    case K::Float:
        return QStringLiteral("REAL");
    case K::Text:
    case K::DateText:
        return c.size > 0 ? QStringLiteral("TEXT(%1)").arg(c.size) : QStringLiteral("TEXT");
    case K::Memo:
        return QStringLiteral("TEXT");
    case K::Date:
        return QStringLiteral("DATE");
    case K::Binary:
        return QStringLiteral("BLOB");
    }
    return {};
}

} // namespace

// The resident columns are declared once; the register and the stores must agree with it.
class TestColumnCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void freshRegisterHasTheCatalogueColumns();
    void namesAreUnique();
    void storesDeriveFromTheCatalogue();
    void overLongTextFollowsTheCatalogue_data();
    void overLongTextFollowsTheCatalogue();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestColumnCatalogue::freshRegisterHasTheCatalogueColumns()
{
    QSqlQuery q;
    // table_info rows carry cid, name, type, notnull, default and pk, which is why values 1, 2, 3
    // and 5 are read below.
    QVERIFY(Database::exec(q, QStringLiteral("PRAGMA table_info(ZuZav)")));
    QStringList inFile;
    const auto &columns = ColumnCatalogue::residentColumns();
    while (q.next()) {
        // The row's position is the catalogue index, so the file must list the columns in
        // catalogue order. The bound check comes before at(), so an extra file column fails with
        // its name instead of reading out of range.
        const int i = int(inFile.size());
        const QString name = q.value(1).toString();
        inFile << name;
        QVERIFY2(i < int(columns.size()), qPrintable(QStringLiteral("%1 is not in the catalogue").arg(name)));
        const ColumnCatalogue::Column &c = columns.at(i);
        QCOMPARE(name, c.columnName());
        QCOMPARE(q.value(2).toString(), declaredType(c));
        const bool isBool = c.kind == Schema::Kind::Bool;
        // Only Bool columns are declared NOT NULL, and only the AutoKey column is the primary key.
        QCOMPARE(q.value(3).toInt() != 0, isBool);
        QCOMPARE(q.value(5).toInt() != 0, c.kind == Schema::Kind::AutoKey);
    }
    // Catches catalogue columns that the file lacks.
    QCOMPARE(inFile.size(), qsizetype(columns.size()));
}

void TestColumnCatalogue::namesAreUnique()
{
    QSet<QString> seen;
    for (const ColumnCatalogue::Column &c : ColumnCatalogue::residentColumns()) {
        // Lowered because SQLite column names ignore case, so F_Name and f_name would clash.
        const QString key = c.columnName().toLower();
        QVERIFY2(!seen.contains(key), c.name);
        seen.insert(key);
        QVERIFY2(!c.captionText().isEmpty(), c.name);
    }
}

void TestColumnCatalogue::storesDeriveFromTheCatalogue()
{
    // the editor writes exactly the catalogue's edited columns
    QCOMPARE(ResidentRecordStore::columns(), ColumnCatalogue::residentColumnNames(ColumnCatalogue::Edited));
    for (const QString &c : ResidentRecordStore::columns())
        QCOMPARE(ResidentRecordStore::caption(c), ColumnCatalogue::residentCaption(c));
    // Caption lookup ignores case, as f_name shows.
    QCOMPARE(ResidentRecordStore::caption(QStringLiteral("f_name")), QStringLiteral("姓名"));
    QCOMPARE(ResidentRecordStore::caption(QStringLiteral("F_imagePath")), QStringLiteral("相片文件名"));

    // the list reads the listed columns, and the photo bytes never
    const ResidentStore::Statement s = ResidentStore::listStatement({});
    QSqlQuery q;
    // limit 0 fetches no rows, but the record still names every selected column.
    QVERIFY(Database::exec(q, s.sql + QStringLiteral(" limit 0"), s.params));
    QStringList read;
    for (int i = 0; i < q.record().count(); ++i)
        read << q.record().fieldName(i);
    QCOMPARE(read, ColumnCatalogue::residentColumnNames(ColumnCatalogue::Listed));
    QVERIFY(!read.contains(QStringLiteral("F_EmpImage")));
}

void TestColumnCatalogue::overLongTextFollowsTheCatalogue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("size");
    QTest::newRow("name") << "F_Name"
                          << "姓名" << 50;
    QTest::newRow("birthplace") << "F_CSaddress"
                                << "出生地" << 255;
    QTest::newRow("household book") << "F_HKcode"
                                    << "户口簿号" << 255;
}

void TestColumnCatalogue::overLongTextFollowsTheCatalogue()
{
    QFETCH(QString, column);
    QFETCH(QString, caption);
    QFETCH(int, size);
    QCOMPARE(ColumnCatalogue::residentColumn(column)->size, size);
    ResidentRecord r;
    // A string of exactly size non-ASCII characters passes, and one more is reported. Fifty such
    // characters are 150 UTF-8 bytes, so the limit counts characters, not bytes.
    r.values.insert(column, QString(size, QChar(0x6211)));
    QCOMPARE(ResidentRecordStore::tooLongColumn(r), QString());
    r.values.insert(column, QString(size + 1, QChar(0x6211)));
    QCOMPARE(ResidentRecordStore::tooLongColumn(r), column);
    QCOMPARE(
        ResidentRecordStore::tooLongMessage(column), QStringLiteral("“%1”太长，最多 %2 个字。").arg(caption).arg(size));
}

QTEST_MAIN(TestColumnCatalogue)
#include "tst_columncatalogue.moc"
