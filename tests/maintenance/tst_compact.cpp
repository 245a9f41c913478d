/*
 * Tests CompactDatabase on files made directly with the SQLite C API. A file left large by deleted
 * rows must shrink, and a missing or non-database file must fail. While another connection holds
 * the file, compaction must wait with a progress window whose event loop keeps running.
 */
#include "TestSupport.h"
#include "maintenance/Compact.h"

#include <QFile>
#include <QProgressDialog>
#include <QtTest>
#include <sqlite3.h>

class TestCompact : public QObject
{
    Q_OBJECT
private slots:
    void compactDatabase();
    void compactionKeepsWindowsAlive();
};

void TestCompact::compactDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/x.db");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // 20000 rows of 100 random bytes are added and then deleted. The freed pages stay in the file,
    // so only compaction can bring it below a quarter of this size.
    sqlite3_exec(db,
        "create table t(x); with recursive c(i) as (select 1 union all select i+1 from c where i<20000) "
        "insert into t select randomblob(100) from c; delete from t;",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const qint64 before = QFileInfo(path).size();
    QVERIFY(CompactDatabase(path));
    QVERIFY(QFileInfo(path).size() < before / 4);
    QVERIFY(!CompactDatabase(dir.path() + QStringLiteral("/missing.db")));
    QFile junk(dir.path() + QStringLiteral("/junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a database at all, not at all, not at all");
    junk.close();
    QVERIFY(!CompactDatabase(junk.fileName()));
}

void TestCompact::compactionKeepsWindowsAlive()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/busy.db");
    sqlite3 *other = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &other);
    sqlite3_exec(other, "create table t(x); insert into t values(1);", nullptr, nullptr, nullptr);
    // another program holds the file: compaction has to wait for it
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString label;
    whenShown<QProgressDialog>([&](QProgressDialog *d) {
        label = d->labelText();
        // only a window that still runs its timers gets here to end the wait
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    const bool ok = CompactDatabase(path);
    // This releases the lock even if the window never appeared; after the callback has committed,
    // this COMMIT finds no transaction, and its error is ignored.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QVERIFY(ok);
    QCOMPARE(label, QStringLiteral("正在压缩修复户口数据库……"));
}

QTEST_MAIN(TestCompact)
#include "tst_compact.moc"
