#include "PgTestServer.h"
#include "TestSupport.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "residents/ResidentRecordStore.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

// Two clerks adding residents on one register at the same moment: every
// resident number and person serial stays unique, and no save is lost.
// Each clerk is a process of its own (this executable in worker mode).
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

bool openRegister(const QString &where)
{
    const QString kind = where.section(QLatin1Char(' '), 0, 0);
    const QString rest = where.section(QLatin1Char(' '), 1);
    return (kind == QLatin1String("postgres") ? Database::openServer(PgServer::fromConnInfo(rest), false)
                                              : Database::open(rest, false))
        == Database::OpenResult::Opened;
}

// Saves kSavesEach new residents with automatic numbering, as the editor does;
// the exit code is the number of saves that failed.
int runWorker(const QString &where, const QString &tag)
{
    if (!openRegister(where))
        return 100;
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
    Database::close();
    return failed;
}

} // namespace

void TestConcurrentSave::twoWorkstationsSaveAtOnce_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

void TestConcurrentSave::twoWorkstationsSaveAtOnce()
{
    QFETCH(QString, engine);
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
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value(), 2 * kSavesEach);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(distinct F_Code) from ZuZav")).value(), 2 * kSavesEach);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(distinct F_mainID) from ZuZav")).value(), 2 * kSavesEach);
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(distinct F_Name) from ZuZav")).value(), 2 * kSavesEach);
    Database::close();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    initTestResources();
    if (qEnvironmentVariableIsSet(kWorkerEnv))
        return runWorker(qEnvironmentVariable(kWorkerEnv), qEnvironmentVariable("ZUZAV_SAVE_TAG"));
    TestConcurrentSave t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_concurrentsave.moc"
