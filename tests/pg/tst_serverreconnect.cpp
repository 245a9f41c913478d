// A server register whose connection broke under the program (the server
// restarted): the next save and the next list refresh make it again. What the
// clerk typed stays in the form when the server is not back yet.
#include "EngineHome.h"
#include "PgTestServer.h"
#include "TestSupport.h"
#include "auth/Session.h"
#include "data/Database.h"
#include "grid/SqlRowModel.h"
#include "residents/ResidentEditor.h"
#include "residents/ResidentTestSupport.h"
#include "widgets/Messages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

const QString kList = QStringLiteral("select F_ID, F_Name, F_ZYname from ZuZav order by F_ID");

QString storedAlias(qint64 id)
{
    return valueOf(QStringLiteral("select F_ZYname from ZuZav where F_ID = ?"), QVariantList { id }).toString();
}

} // namespace

class TestServerReconnect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveAndListAfterRestart_data();
    void saveAndListAfterRestart();

private:
    // What a restart does to the register's connections: every one is ended;
    // while down is true the server takes no new ones.
    bool restart(bool down);
    bool comeBack();
    bool admin(const QString &sql);

    std::unique_ptr<EngineHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
    Session m_session;
};

void TestServerReconnect::init()
{
    m_home = std::make_unique<EngineHome>(true);
    if (!m_home->isOpen())
        QSKIP(qPrintable(m_home->why()));
    m_messages = std::make_unique<MessageRecorder>();
}

void TestServerReconnect::cleanup()
{
    Database::setReconnectNotice({});
    if (m_home && m_home->isOpen())
        comeBack();
    m_messages.reset();
    m_home.reset();
}

bool TestServerReconnect::admin(const QString &sql)
{
    QString error;
    const bool ok = PgTestServer::adminExec(PgServer::fromConnInfo(qEnvironmentVariable("ZUZAV_TEST_PG")), sql, &error);
    if (!ok)
        qWarning() << sql << error;
    return ok;
}

bool TestServerReconnect::restart(bool down)
{
    const QString db = m_home->server().database;
    if (down && !admin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(db)))
        return false;
    return admin(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
                                "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                     .arg(db));
}

bool TestServerReconnect::comeBack()
{
    return admin(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_home->server().database));
}

void TestServerReconnect::saveAndListAfterRestart_data()
{
    QTest::addColumn<bool>("stillDown"); // the server is not back when the clerk first saves
    QTest::newRow("server back before the save") << false;
    QTest::newRow("server still down at the first save") << true;
}

void TestServerReconnect::saveAndListAfterRestart()
{
    QFETCH(bool, stillDown);
    exec(QStringLiteral("insert into ZuZav(F_mainID, F_Code, F_Name) values (1, '00000001', '重连')"));
    const qint64 id = valueOf(QStringLiteral("select F_ID from ZuZav")).toLongLong();
    // the clerk is told while it tries; this one tries twice
    QList<int> attempts;
    QList<bool> outcomes;
    Database::setReconnectNotice({ [&attempts](int attempt, const QString &) {
                                      attempts << attempt;
                                      return attempt <= 2;
                                  },
        [&outcomes](bool reconnected) { outcomes << reconnected; } });

    SqlRowModel list;
    QVERIFY(list.setQuery(kList));
    QCOMPARE(list.rowCount(), 1);
    IdListCursor cursor;
    cursor.moveTo(id);
    ResidentEditor editor(&cursor, m_session);
    QVERIFY(editor.prepare(ResidentEditor::Edit));
    editor.show();
    auto *alias = child<QLineEdit>(&editor, "edtZYname");
    alias->setText(QStringLiteral("重启后"));

    QVERIFY(restart(stillDown));
    auto *save = child<QPushButton>(&editor, "Button1");
    save->click();
    if (stillDown) {
        QCOMPARE(m_messages->messages.size(), 1);
        const QString said = m_messages->messages.first().text;
        QVERIFY2(said.contains(QStringLiteral("连接已断开")) && said.contains(QStringLiteral("再保存一次")),
            qPrintable(said));
        QCOMPARE(attempts, (QList<int> { 1, 2, 3 }));
        QCOMPARE(outcomes, QList<bool> { false });
        // nothing lost: the form is as typed and still open
        QVERIFY(editor.isVisible());
        QCOMPARE(alias->text(), QStringLiteral("重启后"));
        QVERIFY(!list.refresh());

        QVERIFY(comeBack());
        m_messages->clear();
        attempts.clear();
        outcomes.clear();
        QCoreApplication::processEvents(); // the clerk's next click comes through the event loop
        save->click();
    }
    QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->texts().join(QLatin1Char('|'))));
    QVERIFY(!editor.isVisible());
    QCOMPARE(attempts, QList<int> { 1 });
    QCOMPARE(outcomes, QList<bool> { true });
    QCOMPARE(storedAlias(id), QStringLiteral("重启后"));
    // the list reads again on the new connection
    QVERIFY(list.refresh());
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.value(0, QStringLiteral("F_ZYname")).toString(), QStringLiteral("重启后"));
}

QTEST_MAIN(TestServerReconnect)
#include "tst_serverreconnect.moc"
