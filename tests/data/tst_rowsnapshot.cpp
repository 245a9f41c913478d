/*
 * Tests RowSnapshot, which records chosen columns of one row by its key and later compares them
 * with the stored row, giving Unchanged, Changed with one Difference per column, or Missing. Each
 * test gets a fresh TestHome from init, dropped in cleanup, so rows added by addCode exist only
 * for that test. writeFromElsewhere writes through a second connection between the read and the
 * compare. RowConflict::describe is checked for the text it builds from a list of differences.
 */
#include "TestSupport.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/RowSnapshot.h"
#include "residents/ResidentTestSupport.h"

#include <QSqlQuery>
#include <QtTest>

// The check every whole-row editor makes before it writes, against a second
// connection to the same file writing between the read and the save.
class TestRowSnapshot : public QObject
{
    Q_OBJECT
private slots:
    // A new home per test keeps each test's inserted rows away from the others.
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void sameValue_data();
    void sameValue();
    void seesWhatAnotherConnectionWrote_data();
    void seesWhatAnotherConnectionWrote();
    void rowDeletedMeanwhile();
    void describesInTheUsersTerms();

private:
    // Inserts one code row through the default connection and returns the key it was given, which
    // the snapshot tests then read by F_ID.
    qint64 addCode(const QString &type, const QString &name)
    {
        QSqlQuery q;
        Database::exec(
            q, QStringLiteral("insert into t_code(F_type, F_name) values(?, ?)"), QVariantList { type, name });
        return q.lastInsertId().toLongLong();
    }
    std::unique_ptr<TestHome> m_home;
};

// Each row pins one equality rule: numbers compare by value across int and long long, doubles
// compare exactly (12345.678901 is not 12345.6789), null equals empty text but a blank or a zero
// does not, text keeps letter case, and byte arrays compare by content.
void TestRowSnapshot::sameValue_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("int and long long") << QVariant(1) << QVariant(qlonglong(1)) << true;
    QTest::newRow("doubles differing far out") << QVariant(12345.678901) << QVariant(12345.6789) << false;
    QTest::newRow("null and empty text") << QVariant() << QVariant(QString()) << true;
    QTest::newRow("empty text and a blank") << QVariant(QString()) << QVariant(QStringLiteral(" ")) << false;
    QTest::newRow("zero is not empty") << QVariant(0) << QVariant(QString()) << false;
    QTest::newRow("text by letter case") << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("ABC")) << false;
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << QVariant(QByteArray("\x01\x03", 2)) << false;
}

void TestRowSnapshot::sameValue()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, same);
    // Checked both ways round, so every rule must hold whichever value comes first.
    QCOMPARE(RowSnapshot::sameValue(a, b), same);
    QCOMPARE(RowSnapshot::sameValue(b, a), same);
}

// An empty statement means no write from elsewhere. Writing the same name back must still count as
// unchanged, so the check goes by stored values, not by whether a write happened; changed lists
// columns in the order of the read's column list.
void TestRowSnapshot::seesWhatAnotherConnectionWrote_data()
{
    QTest::addColumn<QString>("elsewhere"); // what the other connection runs, bound to the row's key
    QTest::addColumn<QStringList>("changed");
    QTest::newRow("nothing") << QString() << QStringList {};
    QTest::newRow("same value written again") << "update t_code set F_name = 'A型' where F_ID = ?" << QStringList {};
    QTest::newRow("name") << "update t_code set F_name = 'AB型' where F_ID = ?" << QStringList { "F_name" };
    QTest::newRow("letter case only") << "update t_code set F_name = 'a型' where F_ID = ?" << QStringList { "F_name" };
    QTest::newRow("both") << "update t_code set F_name = 'O', F_type = 'minzu' where F_ID = ?"
                          << QStringList { "F_name", "F_type" };
}

void TestRowSnapshot::seesWhatAnotherConnectionWrote()
{
    QFETCH(QString, elsewhere);
    QFETCH(QStringList, changed);
    const qint64 id = addCode(QStringLiteral("xx"), QStringLiteral("A型"));
    const QStringList columns { QStringLiteral("F_name"), QStringLiteral("F_type") };
    // The order F_name, F_type here is the order the "both" row expects its differences in.
    const RowSnapshot read = RowSnapshot::read(QStringLiteral("t_code"), QStringLiteral("F_ID"), id, columns);
    QVERIFY(read.isValid());
    // Asking for f_name in lowercase still returns the F_name value, so the snapshot finds columns
    // regardless of letter case.
    QCOMPARE(read.value(QStringLiteral("f_name")).toString(), QStringLiteral("A型"));
    if (!elsewhere.isEmpty())
        QVERIFY(writeFromElsewhere(elsewhere, { id }));

    // as the editors do it: inside the saving transaction
    Transaction t;
    QVERIFY(t.ok());
    QList<RowSnapshot::Difference> differences;
    RowSnapshot now;
    // compare fills the differences and, through now, the row as it stands; each difference
    // carries the value read earlier and the value stored now.
    const RowSnapshot::Check check = read.compare(&differences, &now);
    QCOMPARE(check, changed.isEmpty() ? RowSnapshot::Check::Unchanged : RowSnapshot::Check::Changed);
    QStringList found;
    for (const RowSnapshot::Difference &d : differences) {
        found << d.column;
        QCOMPARE(d.read, read.value(d.column));
        QCOMPARE(d.stored, now.value(d.column));
    }
    QCOMPARE(found, changed);
    // overwriting knowingly checks against the row as it stands now
    QCOMPARE(now.compare(), RowSnapshot::Check::Unchanged);
}

void TestRowSnapshot::rowDeletedMeanwhile()
{
    const qint64 id = addCode(QStringLiteral("xx"), QStringLiteral("B型"));
    const RowSnapshot read
        = RowSnapshot::read(QStringLiteral("t_code"), QStringLiteral("F_ID"), id, { QStringLiteral("F_name") });
    QVERIFY(writeFromElsewhere(QStringLiteral("delete from t_code where F_ID = ?"), { id }));
    // A row deleted since the read gives Missing rather than Changed.
    QCOMPARE(read.compare(), RowSnapshot::Check::Missing);
    // failed starts true so the assertion below proves read cleared it: a key with no row gives an
    // invalid snapshot without counting as a failed query.
    bool failed = true;
    QVERIFY(
        !RowSnapshot::read(QStringLiteral("t_code"), QStringLiteral("F_ID"), id, { QStringLiteral("F_name") }, &failed)
             .isValid());
    QVERIFY(!failed);
}

void TestRowSnapshot::describesInTheUsersTerms()
{
    // One difference per display case: the flag 0 to 1 shows as no and yes, the read date shows as
    // the empty marker, the double keeps all its digits, an empty byte array shows as none and a
    // non-empty one as a picture, and a null shows as empty.
    const QList<RowSnapshot::Difference> d {
        { QStringLiteral("F_ZXflag"), 0, 1 },
        { QStringLiteral("F_ZXdate"), QStringLiteral("1900-08-14"), QStringLiteral("2024-01-02") },
        { QStringLiteral("F_SZ1"), 12345.678901, 0.5 },
        { QStringLiteral("F_EmpImage"), QByteArray(), QByteArray("x") },
        { QStringLiteral("F_ZYname"), QVariant(), QStringLiteral("李") },
    };
    // The caption function renames only F_ZYname; every other column appears under its own name.
    const QString text = RowConflict::describe(QStringLiteral("ZuZav"), d,
        [](const QString &c) { return c == QLatin1String("F_ZYname") ? QStringLiteral("曾用名") : c; });
    QCOMPARE(text.split(QLatin1Char('\n')),
        (QStringList { QStringLiteral("F_ZXflag：否 → 是"), QStringLiteral("F_ZXdate：（空） → 2024-01-02"),
            QStringLiteral("F_SZ1：12345.678901 → 0.5"), QStringLiteral("F_EmpImage：（无） → （图片）"),
            QStringLiteral("曾用名：（空） → 李") }));

    // a whole row changed: the first lines and how many more
    QList<RowSnapshot::Difference> many;
    // Twenty differences give sixteen lines: the first fifteen differences and a last line
    // counting the remaining 5.
    for (int i = 0; i < 20; ++i)
        many.append({ QStringLiteral("F_ZF%1").arg(i), QString(), QString::number(i) });
    const QStringList lines = RowConflict::describe(QStringLiteral("ZuZav"), many, {}).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.last(), QStringLiteral("……另有 5 项"));
}

QTEST_MAIN(TestRowSnapshot)
#include "tst_rowsnapshot.moc"
