/*
 * Tests the backup screen against a fresh register made by TestHome for each test. Every question
 * box, file or folder choice and restore password is answered ahead of time: MessageRecorder for
 * questions, FileDialogAnswers for choices, and the password asker that init installs. A button
 * click therefore runs to its end with no one at the screen. init points SysInfo.F_BakPath at a
 * bak/ folder that does not exist yet, so the first backup in a test has to ask to create it. Each
 * test opens its own dialog through openDialog, checks the recorded message texts in order, and
 * then checks the register itself through residents() or its raw bytes.
 */
#include "TestSupport.h"
#include "support/IniFile.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "maintenance/AutoBackup.h"
#include "maintenance/BackupDialog.h"
#include "maintenance/BackupStore.h"
#include "mainwin/MainWindow.h"
#include "widgets/Messages.h"
#include "support/Passwords.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

namespace {

// Counts the rows of ZuZav on the open register; the restore tests compare this count before and
// after to see whether the live data changed.
int residents()
{
    return DataModule::QueryInteger(QStringLiteral("select count(*) from ZuZav")).value();
}

// The name fills both F_Code and F_Name. A failed insert ends the whole run with qFatal, because
// every count checked afterwards would be meaningless.
void addResident(const QString &name)
{
    if (!DataModule::ExecSql(
            QStringLiteral("insert into ZuZav(F_Code, F_Name) values(?, ?)"), QVariantList { name, name }))
        qFatal("insert failed");
}

// Stores the password through SavePass, then copies the F_name of each Limits row whose F_code is
// listed into OperLimit; a code with no Limits row grants nothing, and the results of both inserts
// are not checked.
void addOperator(const QString &name, const QString &password, const QStringList &codes)
{
    DataModule::ExecSql(QStringLiteral("insert into OperList(F_Name, F_PassWord) values(?, ?)"),
        QVariantList { name, SavePass(password) });
    for (const QString &code : codes)
        DataModule::ExecSql(QStringLiteral("insert into OperLimit(F_OperName, F_lmtName) "
                                           "select ?, F_name from Limits where F_code = ?"),
            QVariantList { name, code });
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupThenRestoreBringsDataBack();
    void secondBackupSameDayAsksBeforeReplacing();
    void restoreRefusesWrongFile_data();
    void restoreRefusesWrongFile();
    void restoreRefusesWrongPasswordOrOperator_data();
    void restoreRefusesWrongPasswordOrOperator();
    void abandonedRestoreLeavesButtonUsable();
    void settingsSaveModeAndFolder();
    void noFolderSetNamesTheDefault();
    void mainWindowOpensTheScreen(); // and goes on with the restored register

private:
    // Ends with a slash, so file names can be appended directly; the same string is written into
    // SysInfo by init and expected back in edtBackPath.
    QString backupFolder() const { return m_home->folder() + QStringLiteral("bak/"); }
    std::unique_ptr<BackupDialog> openDialog();

    std::unique_ptr<TestHome> m_home;
    Session m_session;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<FileDialogAnswers> m_files;
    QStringList m_typed; // passwords given to the restore box, in order
};

void TestBackup::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    m_files = std::make_unique<FileDialogAnswers>();
    m_session = Session::load(QStringLiteral("admin"));
    // One empty password is queued, so the first restore in a test gets an empty answer, and any
    // later ask finds the list empty.
    m_typed = { QString() };
    // Passwords are taken from m_typed in order; once it is empty the asker returns false, the
    // same as a cancelled password box.
    BackupDialog::setPasswordAsker([this](QWidget *, QString *password) {
        if (m_typed.isEmpty())
            return false;
        *password = m_typed.takeFirst();
        return true;
    });
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList { backupFolder() });
}

void TestBackup::cleanup()
{
    // The asker captures this, so it is removed before anything else; the home goes last because
    // the dialogs and recorders work on its register and folder.
    BackupDialog::setPasswordAsker({});
    m_files.reset();
    m_messages.reset();
    m_home.reset();
}

// The caller owns the shown dialog, and it closes when the pointer goes out of scope at the end of
// the test.
std::unique_ptr<BackupDialog> TestBackup::openDialog()
{
    auto dlg = std::make_unique<BackupDialog>(m_session);
    dlg->show();
    return dlg;
}

void TestBackup::backupThenRestoreBringsDataBack()
{
    addResident(QStringLiteral("张三"));
    auto dlg = openDialog();
    QCOMPARE(child<QLineEdit>(dlg.get(), "edtBackPath")->text(), backupFolder());

    m_messages->answers = { MessOk, MessCancel }; // create the folder, no compaction
    QTest::mouseClick(child<QPushButton>(dlg.get(), "BackData"), Qt::LeftButton);
    // The name the backup gives today's file, under the configured folder; the restore below
    // chooses exactly this file.
    const QString target = backupFolder() + DataModule::backupFileName(QDate::currentDate());
    // The order checked here is: create the folder (MessOk), compact or not (MessCancel), then the
    // success notice.
    QCOMPARE(m_messages->texts(),
        QStringList({ QStringLiteral("当前目录") + backupFolder() + QStringLiteral(" 不存在，是否创建！"),
            QStringLiteral("是否需要压缩当前数据库！"), QStringLiteral("数据备份成功！") }));
    QVERIFY(Database::isValidFile(target));

    addResident(QStringLiteral("李四"));
    QCOMPARE(residents(), 2);

    m_messages->clear();
    m_messages->answers = { MessOk, MessCancel }; // go on, stay in the program
    m_files->answers = { target };
    QSignalSpy restored(dlg.get(), &BackupDialog::restored);
    QTest::mouseClick(child<QPushButton>(dlg.get(), "RecoverData"), Qt::LeftButton);
    QCOMPARE(m_messages->texts(),
        QStringList({ QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？"),
            QStringLiteral("数据恢复成功,重新启动当前程序吗？") }));
    QCOMPARE(restored.count(), 1);
    QVERIFY(Database::isOpen());
    // Back to one: 李四 was added after the backup, so the restore removed it.
    QCOMPARE(residents(), 1);
    QVERIFY(child<QPushButton>(dlg.get(), "RecoverData")->isEnabled());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("数据备份及恢复"));

    // the register as it was before the restore can be brought back
    const QString safety = BackupStore::safetyCopyPath(backupFolder(), QDate::currentDate());
    QVERIFY(Database::isValidFile(safety));
    {
        // A separate connection name leaves the program's default connection alone. The inner
        // block destroys db and q before removeDatabase, which Qt requires before it will drop a
        // connection cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("safety"));
        db.setDatabaseName(safety);
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("select count(*) from ZuZav"), db);
        QVERIFY(q.next());
        // Two residents: the safety copy holds the register as it was just before the restore
        // overwrote it.
        QCOMPARE(q.value(0).toInt(), 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("safety"));
}

void TestBackup::secondBackupSameDayAsksBeforeReplacing()
{
    // The folder exists already, so there is no creation question. On the second call the only
    // text recorded is the overwrite question, and Cancel on it ends that backup before any
    // compaction question.
    QDir().mkpath(backupFolder());
    auto dlg = openDialog();
    m_messages->answers = { MessCancel };
    dlg->backupNow();
    m_messages->clear();
    m_messages->answers = { MessCancel };
    dlg->backupNow();
    const QString target = backupFolder() + DataModule::backupFileName(QDate::currentDate());
    QCOMPARE(m_messages->texts(),
        QStringList { QStringLiteral("备份文件 \"") + QDir::toNativeSeparators(target)
            + QStringLiteral("\" 已经存在，\n真的要复盖当前备份吗？") });
}

void TestBackup::restoreRefusesWrongFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("other program's database") << "foreign";
    QTest::newRow("damaged backup") << "damaged";
}

// The data rows give three kinds of wrong file: plain text, a valid SQLite file without the
// register's tables, and a real backup with bytes overwritten. All three must be refused with the
// same error while the live register stays byte-for-byte unchanged.
void TestBackup::restoreRefusesWrongFile()
{
    QFETCH(QString, kind);
    QDir().mkpath(backupFolder());
    const QString wrong = backupFolder() + QStringLiteral("wrong.back");
    if (kind == QLatin1String("text")) {
        QFile f(wrong);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    } else if (kind == QLatin1String("foreign")) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(wrong);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create table Notes(F_ID integer)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else {
        // The 300 residents make the backup span several 4096-byte blocks. The loop then
        // overwrites 200 bytes starting 100 bytes into every block after the first, leaving the
        // first block untouched.
        for (int i = 0; i < 300; ++i)
            addResident(QStringLiteral("居民%1").arg(i));
        QVERIFY(BackupStore::backup(wrong));
        QFile f(wrong);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        for (qint64 at = 4096; at < size; at += 4096) {
            f.seek(at + 100);
            f.write(QByteArray(200, '\xff'));
        }
    }
    addResident(QStringLiteral("留下"));
    const int before = residents();
    // The live file's raw bytes are kept to prove that the refused restore wrote nothing into it.
    const QByteArray bytesBefore = [] {
        QFile f(BackupStore::databasePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    auto dlg = openDialog();
    // MessOk answers the data-loss question, so the file is actually tried; the error that follows
    // makes the second recorded message.
    m_messages->answers = { MessOk };
    m_files->answers = { wrong };
    dlg->restoreBackup();
    QCOMPARE(m_messages->messages.size(), 2);
    QVERIFY2(m_messages->messages.last().text.startsWith(QStringLiteral("所选文件不是本软件的数据备份")),
        qPrintable(m_messages->messages.last().text));
    QCOMPARE(m_messages->messages.last().kind, int(MessError));
    QVERIFY(Database::isOpen());
    QCOMPARE(residents(), before);
    QFile f(BackupStore::databasePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytesBefore);
    QVERIFY(child<QPushButton>(dlg.get(), "RecoverData")->isEnabled());
}

void TestBackup::restoreRefusesWrongPasswordOrOperator_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::newRow("admin, wrong password") << "admin"
                                           << "482957";
    QTest::newRow("clerk, wrong password") << "clerk"
                                           << "";
    QTest::newRow("no permission, right password") << "guest"
                                                   << "secret";
}

void TestBackup::restoreRefusesWrongPasswordOrOperator()
{
    QFETCH(QString, op);
    QFETCH(QString, typed);
    // clerk is granted code 503 and guest only 101. mayRestore confirms that clerk with "secret"
    // may restore, so the clerk row fails on its empty password alone.
    addOperator(QStringLiteral("clerk"), QStringLiteral("secret"), { QStringLiteral("503") });
    addOperator(QStringLiteral("guest"), QStringLiteral("secret"), { QStringLiteral("101") });
    QVERIFY(BackupStore::mayRestore(QStringLiteral("clerk"), QStringLiteral("secret")));
    m_session.operatorName = op;
    addResident(QStringLiteral("留下"));
    auto dlg = openDialog();
    // Replaces the queued passwords with this row's password.
    m_typed = { typed };
    m_files->answers = { BackupStore::databasePath() };
    dlg->restoreBackup();
    QCOMPARE(m_messages->texts(), QStringList { QStringLiteral("对不起,恢复密码错误，你没有恢复数据的权限！") });
    // No file dialog has a title recorded, so the refusal happens before a file is chosen.
    QCOMPARE(m_files->titles, QStringList());
    QVERIFY(Database::isOpen());
    QCOMPARE(residents(), 1);
}

void TestBackup::abandonedRestoreLeavesButtonUsable()
{
    auto dlg = openDialog();
    // An empty answer is a cancelled file choice; no message follows and the button must remain
    // enabled.
    m_files->answers = { QString() };
    QTest::mouseClick(child<QPushButton>(dlg.get(), "RecoverData"), Qt::LeftButton);
    QCOMPARE(m_files->titles.size(), 1);
    QVERIFY(m_messages->texts().isEmpty());
    QVERIFY(child<QPushButton>(dlg.get(), "RecoverData")->isEnabled());
    QVERIFY(Database::isOpen());
}

void TestBackup::settingsSaveModeAndFolder()
{
    // The folder name holds a space and Chinese text and does not exist yet; saving the settings
    // has to create it.
    const QString folder = m_home->folder() + QStringLiteral("其它 备份");
    {
        auto dlg = openDialog();
        QVERIFY(child<QRadioButton>(dlg.get(), "neverBackupRadio")->isChecked());
        m_files->answers = { folder };
        QTest::mouseClick(child<QToolButton>(dlg.get(), "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(dlg.get(), "edtBackPath")->text(), QDir::toNativeSeparators(folder));
        child<QRadioButton>(dlg.get(), "weeklyBackupRadio")->setChecked(true);
        m_messages->answers = { MessOk };
        QTest::mouseClick(child<QPushButton>(dlg.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(m_messages->texts().last(), QStringLiteral("当前软件设置更改成功！"));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
    QVERIFY(QFileInfo(folder).isDir());
    // The dialog writes the configuration file, so it is reloaded from disk before reading.
    // Choosing the weekly radio must store 2 under config/ibak.
    appConfig().reload();
    QCOMPARE(appConfig().readInteger(QStringLiteral("config"), QStringLiteral("ibak"), -1), 2);
    QCOMPARE(BackupStore::backupFolder().value(), QDir::toNativeSeparators(folder));
    // A new dialog reads the saved mode back, proving it came from storage and not from the first
    // dialog.
    auto again = openDialog();
    QVERIFY(child<QRadioButton>(again.get(), "weeklyBackupRadio")->isChecked());
}

// With no backup folder set, the automatic backup and the 备份 button name the
// folder they use instead of asking about an empty name.
void TestBackup::noFolderSetNamesTheDefault()
{
    QVERIFY(DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ''")));
    const QString folder = QDir::toNativeSeparators(m_home->folder() + QStringLiteral("backup"));
    const QString asked = QStringLiteral("当前目录") + folder + QStringLiteral(" 不存在，是否创建！");
    // With F_BakPath empty, the automatic backup must ask about the backup folder under the home,
    // then write today's file there.
    AutoBackup::run();
    QCOMPARE(m_messages->texts(), QStringList { asked });
    QVERIFY(QFile::exists(QDir(folder).filePath(DataModule::backupFileName(QDate::currentDate()))));

    // The folder is removed so that the 备份 button below meets a missing folder again.
    QVERIFY(QDir(folder).removeRecursively());
    m_messages->clear();
    auto dlg = openDialog();
    auto *path = child<QLineEdit>(dlg.get(), "edtBackPath");
    QCOMPARE(path->text(), folder);
    // The box is cleared before the click. Cancel on the creation question still leaves the box
    // refilled with the default folder.
    path->clear();
    m_messages->answers = { MessCancel };
    QTest::mouseClick(child<QPushButton>(dlg.get(), "BackData"), Qt::LeftButton);
    QCOMPARE(m_messages->texts(), QStringList { asked });
    QCOMPARE(path->text(), folder);
}

void TestBackup::mainWindowOpensTheScreen()
{
    QDir().mkpath(backupFolder());
    const QString target = backupFolder() + QStringLiteral("saved.back");
    // The backup is taken before 李四 is added, so the backup holds no residents; that is why the
    // count ends at 0.
    QVERIFY(BackupStore::backup(target));
    addResident(QStringLiteral("李四"));
    MainWindow main(m_session);
    QSignalSpy rebuilt(&main, &MainWindow::listRebuildRequested);
    bool seen = false;
    // The hook runs when the screen opens from Action503. It checks the screen's name and title,
    // restores the saved file with Ok to go on and Cancel to stay, then closes the dialog.
    whenShown<BackupDialog>([this, &seen, target](BackupDialog *dlg) {
        seen = dlg->objectName() == QLatin1String("TFrmDataBack")
            && dlg->windowTitle() == QStringLiteral("系统备份及恢复");
        m_messages->answers = { MessOk, MessCancel };
        m_files->answers = { target };
        dlg->restoreBackup();
        dlg->reject();
    });
    main.action(QStringLiteral("Action503"))->trigger();
    QVERIFY(seen);
    // One list rebuild shows that the main window reacted to the restore.
    QCOMPARE(rebuilt.count(), 1);
    QCOMPARE(residents(), 0);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
