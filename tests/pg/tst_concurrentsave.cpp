#include "PgTestServer.h"
#include "TestSupport.h"
#include "auth/OperatorStore.h"
#include "codes/CodeStore.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "families/FamilyStore.h"
#include "residents/ResidentRecordStore.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

// Two clerks saving on one register at the same moment: every resident number
// and person serial, family number and register-book number, code row and
// operator name stays unique, and no save is lost. Each clerk is a process of
// its own (this executable in worker mode).
class TestConcurrentSave : public QObject
{
    Q_OBJECT
private slots:
    void twoWorkstationsSaveAtOnce_data();
    void twoWorkstationsSaveAtOnce();
};

namespace {

constexpr int kSavesEach = 150;
const char *kWorkerEnv = "ZUZAV_SAVE_WORKER"; // "sqlite <folder>" or "postgres <conninfo>"
const char *kKindEnv = "ZUZAV_SAVE_KIND"; // what the worker saves: residents, families, codes, operators

bool openRegister(const QString &where)
{
    const QString kind = where.section(QLatin1Char(' '), 0, 0);
    const QString rest = where.section(QLatin1Char(' '), 1);
    return (kind == QLatin1String("postgres") ? Database::openServer(PgServer::fromConnInfo(rest), false)
                                              : Database::open(rest, false))
        == Database::OpenResult::Opened;
}

// New residents with automatic numbering, as the editor saves them.
int saveResidents(const QString &tag)
{
    int failed = 0;
    for (int i = 0; i < kSavesEach; ++i) {
        ResidentRecord r;
        try {
            r.values.insert(QStringLiteral("F_Code"), ResidentRecordStore::nextCode());
        } catch (const DataError &) {
            ++failed;
            continue;
        }
        r.values.insert(QStringLiteral("F_Name"), QStringLiteral("%1-%2").arg(tag).arg(i));
        const ResidentRecordStore::Outcome o = ResidentRecordStore::save(r, true);
        if (o.result != ResidentRecordStore::Result::Saved) {
            fprintf(stderr, "%s\n", qPrintable(o.message));
            ++failed;
        }
    }
    return failed;
}

// New families, each with a register-book number that the other clerk tries
// too: one of the two gets it, the other is told it is taken.
int saveFamilies()
{
    int failed = 0;
    for (int i = 0; i < kSavesEach; ++i) {
        Family f;
        f.values.insert(QStringLiteral("F_HKcode"), QStringLiteral("HK-%1").arg(i));
        const FamilyStore::SaveResult r = FamilyStore::save(f, false);
        if (r.outcome != FamilyStore::Outcome::Saved && r.outcome != FamilyStore::Outcome::DuplicateBook) {
            fprintf(stderr, "%s\n", qPrintable(r.message));
            ++failed;
        }
    }
    return failed;
}

// Code rows, one at a time and several in one save.
int saveCodes(const QString &tag)
{
    int failed = 0;
    for (int i = 0; i < kSavesEach; ++i) {
        if (i % 10 == 0) {
            QList<CodeRow> rows { { 0, QStringLiteral("%1-%2a").arg(tag).arg(i), {} },
                { 0, QStringLiteral("%1-%2b").arg(tag).arg(i), {} } };
            if (CodeStore::apply(QStringLiteral("concurrent"), rows, {}, {}) != CodeStore::ApplyResult::Applied)
                ++failed;
        } else if (CodeStore::add(QStringLiteral("concurrent"), QStringLiteral("%1-%2").arg(tag).arg(i)) <= 0) {
            ++failed;
        }
    }
    return failed;
}

// Operators of the same names from both clerks: each name is added once.
int saveOperators()
{
    int failed = 0;
    for (int i = 0; i < kSavesEach / 5; ++i) {
        OperatorInput in;
        in.name = QStringLiteral("clerk%1").arg(i);
        const OperatorStore::SaveResult r = OperatorStore::save(0, in);
        if (r != OperatorStore::SaveResult::Saved && r != OperatorStore::SaveResult::Duplicate)
            ++failed;
    }
    return failed;
}

// Saves kSavesEach of the kind; the exit code is the number of saves that failed.
int runWorker(const QString &where, const QString &tag, const QString &kind)
{
    if (!openRegister(where))
        return 100;
    int failed = 0;
    if (kind == QLatin1String("residents"))
        failed = saveResidents(tag);
    else if (kind == QLatin1String("families"))
        failed = saveFamilies();
    else if (kind == QLatin1String("codes"))
        failed = saveCodes(tag);
    else if (kind == QLatin1String("operators"))
        failed = saveOperators();
    else
        failed = 101;
    Database::close();
    return failed;
}

} // namespace

void TestConcurrentSave::twoWorkstationsSaveAtOnce_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("unique"); // statements that count the rows that must differ
    QTest::addColumn<QString>("rows"); // counts the rows saved
    QTest::addColumn<int>("expected");
    const QString residents = QStringLiteral("select count(*) from ZuZav");
    const QString families = QStringLiteral("select count(*) from t_JTinfo");
    const QString codes = QStringLiteral("select count(*) from t_code where F_type = 'concurrent'");
    const QString operators = QStringLiteral("select count(*) from OperList where F_Name like 'clerk%'");
    for (const char *engine : { "sqlite", "postgres" }) {
        const QString e = QString::fromLatin1(engine);
        QTest::newRow(qPrintable(e + QStringLiteral(": residents")))
            << e << QStringLiteral("residents")
            << QStringList { QStringLiteral("select count(distinct F_Code) from ZuZav"),
                   QStringLiteral("select count(distinct F_mainID) from ZuZav"),
                   QStringLiteral("select count(distinct F_Name) from ZuZav") }
            << residents << 2 * kSavesEach;
        // every book number once, by one clerk or the other
        QTest::newRow(qPrintable(e + QStringLiteral(": families")))
            << e << QStringLiteral("families")
            << QStringList { QStringLiteral("select count(distinct F_code) from t_JTinfo"),
                   QStringLiteral("select count(distinct F_HKcode) from t_JTinfo") }
            << families << kSavesEach;
        // 135 one at a time and 15 saves of two, by each clerk
        QTest::newRow(qPrintable(e + QStringLiteral(": codes")))
            << e << QStringLiteral("codes")
            << QStringList { QStringLiteral("select count(distinct F_ID) from t_code where F_type = 'concurrent'"),
                   QStringLiteral("select count(distinct F_name) from t_code where F_type = 'concurrent'") }
            << codes << 2 * (kSavesEach + kSavesEach / 10);
        QTest::newRow(qPrintable(e + QStringLiteral(": operators")))
            << e << QStringLiteral("operators")
            << QStringList { QStringLiteral("select count(distinct F_Name) from OperList where F_Name like 'clerk%'") }
            << operators << kSavesEach / 5;
    }
}

void TestConcurrentSave::twoWorkstationsSaveAtOnce()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QStringList, unique);
    QFETCH(QString, rows);
    QFETCH(int, expected);
    TestHome home(false);
    PgTestServer pg;
    QString where;
    if (engine == QLatin1String("postgres")) {
        REQUIRE_PG(pg);
        QCOMPARE(Database::openServer(pg.server(), true), Database::OpenResult::Opened);
        where = QStringLiteral("postgres ") + pg.connInfo();
    } else {
        QCOMPARE(Database::open(home.dataFolder(), true), Database::OpenResult::Opened);
        where = QStringLiteral("sqlite ") + home.dataFolder();
    }
    Database::close();

    QList<QProcess *> workers;
    for (const QString &tag : { QStringLiteral("甲"), QStringLiteral("乙") }) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWorkerEnv), where);
        env.insert(QStringLiteral("ZUZAV_SAVE_TAG"), tag);
        env.insert(QString::fromLatin1(kKindEnv), kind);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        workers << p;
    }
    for (QProcess *p : workers)
        p->start(QCoreApplication::applicationFilePath(), {});
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished(300000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    qDeleteAll(workers);

    QVERIFY(openRegister(where));
    QCOMPARE(DataModule::QueryInteger(rows).value(), expected);
    for (const QString &sql : unique)
        QCOMPARE(DataModule::QueryInteger(sql).value(), expected);
    Database::close();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    initTestResources();
    if (qEnvironmentVariableIsSet(kWorkerEnv))
        return runWorker(
            qEnvironmentVariable(kWorkerEnv), qEnvironmentVariable("ZUZAV_SAVE_TAG"), qEnvironmentVariable(kKindEnv));
    TestConcurrentSave t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_concurrentsave.moc"
