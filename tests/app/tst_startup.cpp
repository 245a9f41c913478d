/*
 * Tests start-up: reading and writing the settings file, then finding, making, putting back or
 * refusing the register, the dialog for choosing where it lives, and the main window's first
 * moments. Each test prepares a home folder through TestHome and puts files into the state under
 * test. It then calls Startup::connectDatabase or Startup::chooseDatabaseLocation while
 * MessageRecorder, RegisterChoiceAnswers and FileDialogAnswers hand out queued answers and record
 * what was shown. Results are checked through those records, through what Database reports, and
 * through the bytes left on disk. Tests that depend on file permissions drop root through
 * AsOrdinaryUser and get it back when that object leaves scope.
 */
#include "../data/RegisterDamage.h"
#include "RegisterChoiceAnswers.h"
#include "TestSupport.h"
#include "support/AppPaths.h"
#include "app/DamageWatch.h"
#include "support/IniFile.h"
#include "app/RegisterChoiceDialog.h"
#include "app/ServerChoice.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"
#include "auth/Session.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "mainwin/MainWindow.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QtTest>
#include <iconv.h>
#include <sqlite3.h>
#include <unistd.h>

// Each private slot is one test case; a slot ending in _data supplies the rows that QFETCH reads
// in the slot of the same name without the suffix.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void iniCaseInsensitive();
    void iniKeepsOtherLinesAndWritesUtf8();
    void iniReadsGbk();
    void iniReadsUtf16_data();
    void iniReadsUtf16();
    void unreadableSettingsStopStartup_data();
    void unreadableSettingsStopStartup();
    void missingRegisterIsMadeOnlyWhenAgreed_data();
    void missingRegisterIsMadeOnlyWhenAgreed();
    void stoppedRestoreIsPutBack();
    void damageFoundLaterIsTold_data();
    void damageFoundLaterIsTold();
    void iniCorruptYieldsDefaults_data();
    void iniCorruptYieldsDefaults();
    void blankDsCreatesDefaultDatabase_data();
    void blankDsCreatesDefaultDatabase();
    void recoveryStoresChosenFolder();
    void recoveryCancelEnds();
    void brokenDatabaseLeadsToRecovery();
    void connectActionOnlyRewritesDs();
    void mainWindowStatusBarAndCaption();
    void exitQuestion_data();
    void exitQuestion();
    void autoBackupSchedule_data();
    void autoBackupSchedule();
    void startupSaysWhy_data();
    void startupSaysWhy();
    void damagedRegisterAsks_data();
    void damagedRegisterAsks();
    void readOnlyRegisterOpensWithNotice();
    void secondWindowIsTold_data();
    void secondWindowIsTold();
    void dsWithOrWithoutSeparator_data();
    void dsWithOrWithoutSeparator();
    void settingsNotReadAreNotOverwritten_data();
    void settingsNotReadAreNotOverwritten();
    void connectActionSaysWhenSettingsAreNotSaved();
    void connectActionStoresChoice_data();
    void connectActionStoresChoice();
    void choiceDialogKeys();
    void olderRegisterShowsUpgradeSteps();
};

namespace {

// The tests run as root, who may read anything: file permissions only bite for
// an ordinary user.
class AsOrdinaryUser
{
public:
    // Loosens the listed folders first, while still root, so the lower id can still reach files
    // inside them afterwards; 0x7777 sets every read, write and execute flag for owner, user,
    // group and other.
    explicit AsOrdinaryUser(const QStringList &openFolders)
    {
        for (const QString &f : openFolders)
            QFile::setPermissions(f, QFileDevice::Permissions(0x7777));
        // real and effective ids both, since access() asks about the real one
        m_ok = getuid() != 0 || setresuid(65534, 65534, 0) == 0;
    }
    ~AsOrdinaryUser()
    {
        // Only switches back when the switch really happened. A failure here would leave every
        // later test running without root, so the run is stopped.
        if (getuid() == 65534 && setresuid(0, 0, 0) != 0)
            qFatal("cannot become root again");
    }
    bool ok() const { return m_ok; }

private:
    // False until the constructor succeeds; tests check it with QVERIFY so they never go on as
    // root without knowing it.
    bool m_ok = false;
};

} // namespace

// Converts text to GBK bytes so tests can write a settings file the way older Windows tools do.
// The buffer is twice the UTF-8 length plus slack, which is more than GBK needs, because each
// character takes no more bytes in GBK than in UTF-8. The result is cut to the bytes iconv
// actually wrote.
static QByteArray toGbk(const QString &s)
{
    QByteArray in = s.toUtf8();
    QByteArray out(in.size() * 2 + 8, '\0');
    iconv_t cd = iconv_open("GBK", "UTF-8");
    char *ip = in.data();
    size_t il = in.size();
    char *op = out.data();
    size_t ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // op has moved forward past the output, so op - out.data() is the number of bytes converted.
    out.truncate(op - out.data());
    return out;
}

void TestStartup::iniCaseInsensitive()
{
    QTemporaryDir dir;
    // The section and key are written in one case and read back in another, so matching must
    // ignore case both when writing and when reading.
    IniFile ini(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(ini.writeString(QStringLiteral("config"), QStringLiteral("ds"), QStringLiteral("/srv/share/")));
    QVERIFY(ini.writeString(QStringLiteral("Config"), QStringLiteral("CurOperName"), QStringLiteral("张三")));
    IniFile again(ini.path());
    QCOMPARE(again.readString(QStringLiteral("CONFIG"), QStringLiteral("DS")), QStringLiteral("/srv/share/"));
    QCOMPARE(again.readString(QStringLiteral("config"), QStringLiteral("curopername")), QStringLiteral("张三"));
    QFile f(ini.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Counts the raw lower-case header in the file. Writing under "Config" after "config" must
    // reuse the existing section rather than add a second one.
    QCOMPARE(f.readAll().count("[config]") + 0, 1); // one section, not two
    // Neither key exists, so the defaults passed in come back unchanged.
    QCOMPARE(again.readInteger(QStringLiteral("set"), QStringLiteral("awokeday"), 7), 7);
    QCOMPARE(again.readBool(QStringLiteral("set"), QStringLiteral("awokeflag"), false), false);
    again.writeBool(QStringLiteral("set"), QStringLiteral("awokeflag"), true);
    // A fresh IniFile reads from disk, which proves that writeBool saved the value rather than
    // only caching it.
    QCOMPARE(IniFile(ini.path()).readBool(QStringLiteral("SET"), QStringLiteral("AwokeFlag"), false), true);
}

void TestStartup::iniKeepsOtherLinesAndWritesUtf8()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // CRLF line ends, a comment line and a second section, all of which must survive a rewrite.
    f.write("; office settings\r\n[Config]\r\nds=\r\niMin=18\r\n[other]\r\nkeep=me\r\n");
    f.close();
    IniFile ini(path);
    QCOMPARE(ini.readInteger(QStringLiteral("config"), QStringLiteral("imin"), 1), 18);
    ini.writeString(QStringLiteral("config"), QStringLiteral("CurOperName"), QStringLiteral("李四"));
    ini.writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), 2);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is decoded as UTF-8, so the non-ASCII value is only found if the rewrite stored
    // UTF-8.
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(QStringLiteral("; office settings")));
    QVERIFY(text.contains(QStringLiteral("keep=me")));
    QVERIFY(text.contains(QStringLiteral("CurOperName=李四")));
    // new keys go into their own section, before the next one
    QVERIFY(text.indexOf(QStringLiteral("ibak=2")) < text.indexOf(QStringLiteral("[other]")));
}

void TestStartup::iniReadsGbk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The whole file is GBK with no marker, so IniFile has to detect the encoding from the bytes
    // themselves.
    f.write(toGbk(QStringLiteral("[Config]\r\nCurOperName=王小明\r\nds=/数据/\r\n")));
    f.close();
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("CurOperName")), QStringLiteral("王小明"));
    // Any write rewrites the whole file, which is when it changes from GBK to UTF-8.
    ini.writeString(QStringLiteral("config"), QStringLiteral("iMax"), QStringLiteral("90"));
    // rewritten as UTF-8 without losing the GBK-read text
    IniFile again(path);
    QCOMPARE(again.readString(QStringLiteral("config"), QStringLiteral("ds")), QStringLiteral("/数据/"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compares raw bytes with the UTF-8 form of the name, so a GBK copy left behind would not
    // match.
    QVERIFY(f.readAll().contains(QStringLiteral("王小明").toUtf8()));
}

// Builds UTF-16 bytes by hand with a byte-order mark first. Each QChar is one UTF-16 unit, so a
// character outside the BMP comes out as its two surrogates. For example '[' (U+005B) becomes 5B
// 00 when little endian and 00 5B when big endian.
static QByteArray toUtf16(const QString &s, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : s) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xff);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// What Windows Notepad writes as "Unicode" (and "Unicode big endian").
void TestStartup::iniReadsUtf16_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("little endian") << true;
    QTest::newRow("big endian") << false;
}

void TestStartup::iniReadsUtf16()
{
    QFETCH(bool, littleEndian);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The character after the second folder name lies outside the BMP, so it checks that surrogate
    // pairs are joined back correctly.
    f.write(toUtf16(QStringLiteral("[Config]\r\nds=/数据/𠮷/\r\nCurOperName=王小明\r\n"), littleEndian));
    f.close();
    IniFile ini(path);
    QVERIFY(ini.isReadable());
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("ds")), QStringLiteral("/数据/𠮷/"));
    // A write is checked too, because the file must be re-read and re-encoded with its non-ASCII
    // lines intact.
    QVERIFY(ini.writeString(QStringLiteral("config"), QStringLiteral("iMax"), QStringLiteral("90")));
    QCOMPARE(
        IniFile(path).readString(QStringLiteral("config"), QStringLiteral("CurOperName")), QStringLiteral("王小明"));
}

// A settings file the program cannot read stops start-up with the file and the
// reason, rather than opening (or making) the default register in place of the
// configured one.
void TestStartup::unreadableSettingsStopStartup_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // 1100 * 1024 = 1,126,400 filler bytes, plus the header lines, is above 1,048,576 bytes.
    QTest::newRow("over a megabyte") << QByteArray("[config]\nds=/srv/share/\n") + QByteArray(1100 * 1024, ';')
                                     << "文件太大";
    QTest::newRow("utf-16 without its mark")
        << toUtf16(QStringLiteral("[config]\nds=/srv/share/\n"), true).mid(2) << "不是可识别的文字";
    // The length 14 is given explicitly because the literal contains NUL bytes, and a length taken
    // from the C string would stop at the first one and leave the array empty.
    QTest::newRow("not text") << QByteArray("\x00\xff\xfe\x01garbage\x00=\x00", 14) << "不是可识别的文字";
    // 0xFF bytes are not valid in either UTF-8 or GBK, so neither decoding can be used.
    QTest::newRow("neither utf-8 nor gbk") << QByteArray("[config]\nds=/srv/\xff\xff\xff/\n") << "不是可识别的文字";
}

void TestStartup::unreadableSettingsStopStartup()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    TestHome home(false);
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    RegisterChoiceAnswers choices;
    MessageRecorder rec;
    SplashScreen *splash = new SplashScreen;
    // On failure connectDatabase clears the splash pointer, so the test has nothing left to
    // delete.
    QVERIFY(!Startup::connectDatabase(splash));
    QVERIFY(!splash);
    QVERIFY(!Database::isOpen());
    QCOMPARE(rec.messages.size(), 1);
    const QString text = rec.messages.first().text;
    // The path is compared in native form because that is how it appears in the message.
    QVERIFY2(text.contains(QDir::toNativeSeparators(AppPaths::configFile())) && text.contains(why), qPrintable(text));
    QVERIFY(choices.titles.isEmpty());
    // Proves that the default register was not made as a fallback.
    QVERIFY(!QFile::exists(home.dataFolder()));
    // and the file is as it was
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
}

// A register that is not there is made only when the clerk agrees to the
// folder named in the question; otherwise the chooser comes up as for any
// register that cannot be opened. The program's data/ folder is made without a
// question only on a first start, while it is empty.
void TestStartup::missingRegisterIsMadeOnlyWhenAgreed_data()
{
    QTest::addColumn<bool>("configured"); // ds names a folder of its own
    QTest::addColumn<int>("answer");
    QTest::newRow("data folder used before, make") << false << int(MessOk);
    QTest::newRow("data folder used before, choose") << false << int(MessCancel);
    QTest::newRow("configured folder, make") << true << int(MessOk);
    QTest::newRow("configured folder, choose") << true << int(MessCancel);
}

void TestStartup::missingRegisterIsMadeOnlyWhenAgreed()
{
    QFETCH(bool, configured);
    QFETCH(int, answer);
    TestHome home(false);
    QTemporaryDir share;
    // The configured case stores the folder with a trailing '/' in ds. Otherwise the default data
    // folder is used.
    const QString folder = configured ? share.path() + QLatin1Char('/') : home.dataFolder();
    if (configured) {
        appConfig().writeString(QStringLiteral("config"), QStringLiteral("ds"), folder);
    } else {
        // a backup kept beside the register that is gone
        QVERIFY(QDir().mkpath(folder));
        // An empty file beside the missing register makes the folder non-empty, so this is not a
        // first start and the question must be asked.
        QFile kept(folder + QStringLiteral("dp20260101.back"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
    }
    RegisterChoiceAnswers choices; // cancels
    MessageRecorder rec;
    // The single queued answer goes to the question about making the register. When it is
    // MessCancel, the chooser follows and cancels too.
    rec.answers = { answer };
    SplashScreen *splash = new SplashScreen;
    const bool connected = Startup::connectDatabase(splash);
    delete splash;
    QVERIFY(!rec.messages.isEmpty());
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY2(
        rec.messages.first().text.contains(QDir::toNativeSeparators(folder)), qPrintable(rec.messages.first().text));
    // Traced for MessOk: connected is true, ZuZav.db exists and no chooser was shown. For
    // MessCancel all three are reversed and the chooser is shown once.
    QCOMPARE(connected, answer == MessOk);
    QCOMPARE(QFile::exists(folder + QStringLiteral("ZuZav.db")), answer == MessOk);
    QCOMPARE(choices.titles.size(), answer == MessOk ? 0 : 1);
    if (answer == MessOk)
        QCOMPARE(Database::filePath(), QFileInfo(folder + QStringLiteral("ZuZav.db")).absoluteFilePath());
}

// A restore stopped between its two renames leaves the register in
// ZuZav.db.old: the next start puts it back and says so, and makes no empty one.
void TestStartup::stoppedRestoreIsPutBack()
{
    TestHome home(false);
    QVERIFY(QDir().mkpath(home.dataFolder()));
    const QString file = home.dataFolder() + QStringLiteral("ZuZav.db");
    QVERIFY(Database::createFile(file + QStringLiteral(".old")));
    // Puts a distinct value into the stranded copy, so the checks below can tell the put-back
    // register from a newly made empty one.
    QVERIFY(runOutside(file + QStringLiteral(".old"), QStringLiteral("update SysInfo set F_BakPath = '/backups/'")));
    RegisterChoiceAnswers choices;
    MessageRecorder rec;
    SplashScreen *splash = new SplashScreen;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    QVERIFY(choices.titles.isEmpty());
    QCOMPARE(rec.messages.size(), 1);
    // Exactly one message, and it says the register was put back.
    QVERIFY2(rec.messages.first().text.contains(QStringLiteral("放回")), qPrintable(rec.messages.first().text));
    QCOMPARE(Database::filePath(), QFileInfo(file).absoluteFilePath());
    QVERIFY(!QFile::exists(file + QStringLiteral(".old")));
    QCOMPARE(
        DataModule::QueryText(QStringLiteral("select F_BakPath from SysInfo")).value(), QStringLiteral("/backups/"));
}

// Damage the check at opening did not reach is found on a thread of its own
// and told once the main window is up, with the start-up question.
void TestStartup::damageFoundLaterIsTold_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("go on") << int(MessOk);
    QTest::newRow("choose another") << int(MessCancel);
}

void TestStartup::damageFoundLaterIsTold()
{
    QFETCH(int, answer);
    TestHome home(false);
    QVERIFY(QDir().mkpath(home.dataFolder()));
    QVERIFY(makeDamagedRegister(home.dataFolder() + QStringLiteral("ZuZav.db")));
    // the file is "too large" for the check at opening
    Database::setOpenCheckBudget(0);
    RegisterChoiceAnswers choices; // cancels
    MessageRecorder rec;
    rec.answers = { answer };
    SplashScreen *splash = new SplashScreen;
    const bool connected = Startup::connectDatabase(splash);
    delete splash;
    // Restored before any QVERIFY can return early, so a failure here does not leave later tests
    // with a zero budget.
    Database::setOpenCheckBudget(250);
    QVERIFY(connected);
    QVERIFY(rec.messages.isEmpty());
    // Confirms that the opening check really stopped short, which is why the watch below is
    // needed.
    QVERIFY(!Database::damageCheckedWhole());

    DamageWatch watch;
    // The watch starts its check as soon as it is built, before any window exists.
    QVERIFY(watch.isRunning());
    bool otherChosen = false;
    watch.onOtherChosen([&otherChosen] { otherChosen = true; });
    QWidget window;
    QSignalSpy done(&watch, &DamageWatch::finished);
    // Waits up to 60 s for the thread to finish the whole-file check.
    QVERIFY(done.wait(60000));
    // nothing is asked before there is a window to ask in
    QVERIFY(rec.messages.isEmpty());
    watch.setWindow(&window);
    // The question is delivered through the event loop once a window is available, so the test
    // polls with QTRY rather than checking at once.
    QTRY_COMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("已损坏")));
    // Cancel leads on to the chooser, which itself cancels, so the callback for choosing another
    // register never fires.
    QCOMPARE(choices.titles.size(), answer == MessOk ? 0 : 1);
    QVERIFY(!otherChosen); // the chooser was cancelled
}

void TestStartup::iniCorruptYieldsDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe\x01garbage\x00=\x00", 14);
    // Keys that appear before any section header belong to no section, so a lookup under config
    // finds nothing.
    QTest::newRow("no sections") << QByteArray("ds=/x/\nibak=3\n");
    // Values that are not whole integers fall back to the default instead of being partly parsed.
    QTest::newRow("bad numbers") << QByteArray("[config]\nibak=abc\n[set]\nawokeday=1e9x\n");
    // A header without its closing bracket does not open a section, so ibak under it is not seen.
    QTest::newRow("unterminated section") << QByteArray("[config\nibak=3\n");
}

void TestStartup::iniCorruptYieldsDefaults()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    IniFile ini(path);
    // Every row must give the defaults; no row may fail or return something that is neither the
    // value nor the default.
    QCOMPARE(ini.readInteger(QStringLiteral("config"), QStringLiteral("ibak"), 0), 0);
    QCOMPARE(ini.readInteger(QStringLiteral("set"), QStringLiteral("awokeday"), 0), 0);
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("ds")), QString());
}

void TestStartup::blankDsCreatesDefaultDatabase_data()
{
    QTest::addColumn<QString>("ds");
    // A null string means the key is never written at all, which is a different file from one with
    // an empty or blank ds.
    QTest::newRow("missing key") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
}

void TestStartup::blankDsCreatesDefaultDatabase()
{
    QFETCH(QString, ds);
    TestHome home(false);
    // Only the blanks row writes ds; spaces alone must count as no setting.
    if (!ds.isNull())
        appConfig().writeString(QStringLiteral("config"), QStringLiteral("ds"), ds);
    FileDialogAnswers dialogs;
    RegisterChoiceAnswers choices;
    SplashScreen *splash = new SplashScreen;
    QVERIFY(Startup::connectDatabase(splash));
    QVERIFY(splash);
    // On success the splash survives and shows the status it was left in just before login.
    QCOMPARE(splash->status(), QStringLiteral("连接成功，正在登录 ..."));
    delete splash;
    QVERIFY(dialogs.titles.isEmpty());
    QVERIFY(choices.titles.isEmpty());
    QCOMPARE(QFileInfo(Database::filePath()).absoluteFilePath(),
        QFileInfo(home.dataFolder() + QStringLiteral("ZuZav.db")).absoluteFilePath());
    // A newly made register holds exactly one SysInfo row.
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from SysInfo")).value(), 1);
}

void TestStartup::recoveryStoresChosenFolder()
{
    TestHome home(false);
    // a real database in a shared folder
    QTemporaryDir share;
    QVERIFY(Database::createFile(share.path() + QStringLiteral("/ZuZav.db")));
    appConfig().writeString(QStringLiteral("config"), QStringLiteral("ds"), QStringLiteral("/no/such/folder/"));
    FileDialogAnswers dialogs;
    MessageRecorder rec;
    RegisterChoiceAnswers choices;
    // The chooser answers with browse, which opens the file dialog next.
    choices.answers = { RegisterChoiceAnswers::browse() };
    // whatever file is picked, its folder's ZuZav.db is used
    dialogs.answers = { share.path() + QStringLiteral("/other.db") };
    SplashScreen *splash = new SplashScreen;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    QCOMPARE(rec.texts(),
        QStringList { QStringLiteral("在文件夹 /no/such/folder/ 中没有找到户口数据库 ZuZav.db。\r\r"
                                     "请重新选择户口数据库：文件夹中的 ZuZav.db，或数据库服务器。") });
    QCOMPARE(choices.titles, QStringList { QStringLiteral("连接网络数据库") });
    QCOMPARE(
        choices.reasons, QStringList { QStringLiteral("在文件夹 /no/such/folder/ 中没有找到户口数据库 ZuZav.db。") });
    QCOMPARE(dialogs.titles, QStringList { QStringLiteral("连接网络数据库") });
    // The chosen folder is stored with a trailing '/'.
    QCOMPARE(IniFile(AppPaths::configFile()).readString(QStringLiteral("config"), QStringLiteral("ds")),
        share.path() + QLatin1Char('/'));
    QCOMPARE(Database::filePath(), QFileInfo(share.path() + QStringLiteral("/ZuZav.db")).absoluteFilePath());
    // the default folder was never created
    QVERIFY(!QFile::exists(home.dataFolder() + QStringLiteral("ZuZav.db")));
}

void TestStartup::recoveryCancelEnds()
{
    TestHome home(false);
    appConfig().writeString(QStringLiteral("config"), QStringLiteral("ds"), QStringLiteral("/no/such/folder/"));
    RegisterChoiceAnswers choices; // cancels
    MessageRecorder rec;
    SplashScreen *splash = new SplashScreen;
    // The chooser's default answer cancels, so start-up fails and the splash pointer comes back
    // null.
    QVERIFY(!Startup::connectDatabase(splash));
    QVERIFY(!splash);
    QVERIFY(!Database::isOpen());
    // what is wrong is said before the choice
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("没有找到户口数据库")));
    QCOMPARE(choices.titles.size(), 1);
}

void TestStartup::brokenDatabaseLeadsToRecovery()
{
    TestHome home(false);
    QDir().mkpath(home.dataFolder());
    QFile f(home.dataFolder() + QStringLiteral("ZuZav.db"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Plain text that SQLite cannot read as a database file.
    f.write("definitely not a database, just some text that fills a page");
    f.close();
    RegisterChoiceAnswers choices; // cancels
    MessageRecorder rec;
    SplashScreen *splash = new SplashScreen;
    QVERIFY(!Startup::connectDatabase(splash));
    QCOMPARE(choices.titles.size(), 1);
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("不是本软件的户口数据库")));
    // the broken file is left for the office to rescue
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("definitely"));
}

void TestStartup::connectActionOnlyRewritesDs()
{
    // Unlike most tests, TestHome is built without false here, and Database::filePath already
    // names an open register below.
    TestHome home;
    MainWindow main;
    FileDialogAnswers dialogs;
    RegisterChoiceAnswers choices;
    choices.answers = { RegisterChoiceAnswers::browse() };
    MessageRecorder rec;
    dialogs.answers = { QStringLiteral("/mnt/share/ZuZav.db") };
    const QString before = Database::filePath();
    // Action505 is the connect action. It runs the same chooser and file dialog as start-up
    // recovery, but only stores the choice.
    main.action(QStringLiteral("Action505"))->trigger();
    QCOMPARE(IniFile(AppPaths::configFile()).readString(QStringLiteral("config"), QStringLiteral("ds")),
        QStringLiteral("/mnt/share/"));
    // The open connection is left alone; the new folder takes effect at the next start.
    QCOMPARE(Database::filePath(), before);
    QVERIFY(Database::isOpen());
    QVERIFY(rec.messages.isEmpty());
    // cancelling changes nothing
    main.action(QStringLiteral("Action505"))->trigger();
    QCOMPARE(IniFile(AppPaths::configFile()).readString(QStringLiteral("config"), QStringLiteral("ds")),
        QStringLiteral("/mnt/share/"));
}

void TestStartup::mainWindowStatusBarAndCaption()
{
    TestHome home;
    Session session;
    session.operatorName = QStringLiteral("admin");
    MainWindow main(session);
    // Panels 0, 2 and 4 hold fixed labels from construction onward. Panels 1 and 3 and the caption
    // are filled only by firstShow.
    QCOMPARE(main.statusPanel(0), QStringLiteral(" 当前用户"));
    QCOMPARE(main.statusPanel(2), QStringLiteral(" 当前日期时间"));
    QCOMPARE(main.statusPanel(4), QStringLiteral("岚舟户口管理软件(社区版)"));
    main.firstShow();
    QCOMPARE(main.windowTitle(), QStringLiteral("岚舟户口管理软件 v1.85(社区版)"));
    QCOMPARE(main.statusPanel(1), QStringLiteral(" admin"));
    // The date and time panel starts with a space, like the other panels.
    QVERIFY(QRegularExpression(QStringLiteral("^ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(main.statusPanel(3))
                .hasMatch());
    // the clock moves on by itself
    main.setStatusPanel(3, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!main.statusPanel(3).isEmpty(), 2500);
}

void TestStartup::exitQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("ok") << int(MessOk) << true;
    QTest::newRow("cancel") << int(MessCancel) << false;
}

void TestStartup::exitQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    TestHome home;
    MainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    MessageRecorder rec;
    rec.answers = { answer };
    // Esc asks the exit question, and the queued answer decides whether the window closes.
    QTest::keyClick(&main, Qt::Key_Escape);
    QCOMPARE(rec.texts(), QStringList { QStringLiteral("真的要退出“岚舟户口管理软件”吗？") });
    QCOMPARE(main.isVisible(), !closed);
}

void TestStartup::autoBackupSchedule_data()
{
    QTest::addColumn<int>("ibak");
    QTest::addColumn<bool>("expected");
    // The expected results depend on the date the test runs: the Monday and first-of-month rows
    // are true only on such a day.
    const QDate today = QDate::currentDate();
    QTest::newRow("never") << 0 << false;
    QTest::newRow("every start") << 1 << true;
    QTest::newRow("mondays") << 2 << (today.dayOfWeek() == Qt::Monday);
    QTest::newRow("first of month") << 3 << (today.day() == 1);
    // A value outside 0 to 3 means no backup.
    QTest::newRow("unknown value") << 7 << false;
}

void TestStartup::autoBackupSchedule()
{
    QFETCH(int, ibak);
    QFETCH(bool, expected);
    TestHome home;
    MessageRecorder rec;
    const QString folder = home.folder() + QStringLiteral("backup");
    QDir().mkpath(folder);
    // Points the register's backup folder at a folder inside the test home, so the backup file can
    // be looked for there.
    DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = ?"), QVariantList { folder });
    appConfig().writeInteger(QStringLiteral("config"), QStringLiteral("ibak"), ibak);
    MainWindow main;
    // The backup decision is made when the window is first shown, not when it is built.
    main.firstShow();
    QCOMPARE(QFile::exists(folder + QLatin1Char('/') + DataModule::backupFileName(QDate::currentDate())), expected);
    // A backup, when taken, runs without telling the user anything.
    QVERIFY(rec.messages.isEmpty());
}

void TestStartup::startupSaysWhy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");
    QTest::newRow("damaged catalogue") << "damaged"
                                       << "已损坏，无法打开";
    QTest::newRow("locked by another program") << "locked"
                                               << "被另一个程序锁定";
    QTest::newRow("no permission") << "permission"
                                   << "没有读取户口数据库";
}

void TestStartup::startupSaysWhy()
{
    QFETCH(QString, fault);
    QFETCH(QString, says);
    TestHome home(false);
    const QString path = home.dataFolder() + QStringLiteral("ZuZav.db");
    QVERIFY(QDir().mkpath(home.dataFolder()));
    QVERIFY(Database::createFile(path));
    // Holds the second connection for the locked case; it stays null in the other cases.
    sqlite3 *other = nullptr;
    if (fault == QLatin1String("damaged")) {
        // the table catalogue on the first page is overwritten after the file header
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(100));
        f.write(QByteArray(1000, '\x5a'));
    } else if (fault == QLatin1String("locked")) {
        sqlite3_open(QFile::encodeName(path).constData(), &other);
        // An exclusive transaction on another connection keeps the register locked until that
        // connection is closed after the connect attempt.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        // No permission bits at all. Root ignores them, hence the switch to an ordinary user
        // below.
        QFile::setPermissions(path, QFileDevice::Permissions());
    }
    RegisterChoiceAnswers choices; // cancels
    MessageRecorder rec;
    // connectDatabase is called with no splash at all in this test.
    SplashScreen *splash = nullptr;
    bool connected = true;
    {
        AsOrdinaryUser user({ home.folder(), home.dataFolder() });
        QVERIFY(user.ok());
        connected = Startup::connectDatabase(splash);
    }
    if (other)
        sqlite3_close(other);
    QVERIFY(!connected);
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY2(rec.messages.first().text.contains(says), qPrintable(rec.messages.first().text));
    // All three faults are reported as warnings rather than questions, and each is followed by the
    // chooser.
    QCOMPARE(rec.messages.first().kind, int(MessWarning));
    QCOMPARE(choices.titles, QStringList { QStringLiteral("连接网络数据库") });
}

void TestStartup::damagedRegisterAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("open anyway") << int(MessOk);
    QTest::newRow("choose another") << int(MessCancel);
}

void TestStartup::damagedRegisterAsks()
{
    QFETCH(int, answer);
    TestHome home(false);
    QVERIFY(QDir().mkpath(home.dataFolder()));
    // A register with damage small enough for the check made while opening to find it.
    QVERIFY(makeDamagedRegister(home.dataFolder() + QStringLiteral("ZuZav.db")));
    RegisterChoiceAnswers choices; // cancels
    MessageRecorder rec;
    rec.answers = { answer };
    SplashScreen *splash = new SplashScreen;
    const bool connected = Startup::connectDatabase(splash);
    delete splash;
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages.first().kind, int(MessQuestion));
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("已损坏")));
    // The question also mentions a backup, as well as the damage.
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("备份")));
    QCOMPARE(connected, answer == MessOk);
    QCOMPARE(Database::isOpen(), answer == MessOk);
    QCOMPARE(choices.titles.size(), answer == MessOk ? 0 : 1);
}

void TestStartup::readOnlyRegisterOpensWithNotice()
{
    TestHome home(false);
    const QString path = home.dataFolder() + QStringLiteral("ZuZav.db");
    QVERIFY(QDir().mkpath(home.dataFolder()));
    QVERIFY(Database::createFile(path));
    // Read bits only; without write permission for the lower user, the register must open
    // read-only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    RegisterChoiceAnswers choices;
    MessageRecorder rec;
    SplashScreen *splash = nullptr;
    // Not scoped: the test keeps the lower id until it ends, so the save below also fails for lack
    // of permission.
    AsOrdinaryUser user({ home.folder(), home.dataFolder() });
    QVERIFY(user.ok());
    QVERIFY(Startup::connectDatabase(splash));
    QVERIFY(Database::isReadOnly());
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("只读")));
    QVERIFY(choices.titles.isEmpty());
    // reading works; a save says why it failed
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("select count(*) from SysInfo")).value(), 1);
    // Clears the opening notice, so the check afterwards shows that a failed save shows nothing on
    // its own.
    rec.clear();
    const DbStatus saved = DataModule::ExecSql(QStringLiteral("update SysInfo set F_BakPath = 'x'"));
    QVERIFY(!saved);
    // The reason is carried in the returned DbStatus instead of a dialog, leaving the caller to
    // decide how to report it.
    QCOMPARE(saved.message(), QStringLiteral("户口数据库是只读的（文件或所在文件夹没有写入权限），数据没有保存。"));
    QVERIFY(rec.messages.isEmpty());
}

void TestStartup::secondWindowIsTold_data()
{
    QTest::addColumn<bool>("holderAlive");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("connected");
    QTest::newRow("open beside it") << true << int(MessOk) << true;
    QTest::newRow("quit") << true << int(MessCancel) << false;
    // The answer is never used in this row, because a stale lock is taken without asking.
    QTest::newRow("holder was killed") << false << int(MessCancel) << true;
}

void TestStartup::secondWindowIsTold()
{
    QFETCH(bool, holderAlive);
    QFETCH(int, answer);
    QFETCH(bool, connected);
    TestHome home(false);
    QVERIFY(QDir().mkpath(home.dataFolder()));
    QVERIFY(Database::createFile(home.dataFolder() + QStringLiteral("ZuZav.db")));
    const QString lockPath = home.dataFolder() + QStringLiteral("ZuZav.db.lock");
    // The lock taken by this process plays the part of another window holding the register.
    QLockFile first(lockPath);
    QVERIFY(first.tryLock(0));
    if (!holderAlive) {
        // the lock of a window whose process has been killed
        QProcess child;
        child.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        child.kill();
        child.waitForFinished();
        QFile f(lockPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Read before unlock, because unlocking removes the lock file.
        QByteArrayList lines = f.readAll().split('\n');
        f.close();
        first.unlock();
        // The first line of a QLockFile holds the owner's process id. Putting the killed child's
        // id there makes the lock look stale.
        lines[0] = QByteArray::number(pid);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n'));
        f.close();
    }
    MessageRecorder rec;
    rec.answers = { answer };
    RegisterChoiceAnswers choices;
    SplashScreen *splash = new SplashScreen;
    QCOMPARE(Startup::connectDatabase(splash), connected);
    delete splash;
    if (holderAlive) {
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().text.contains(QStringLiteral("已经在另一个窗口中打开")));
        // what the two-window conflict question does, not a lost save
        QVERIFY(rec.messages.first().text.contains(QStringLiteral("后保存的一方会看到对方改了哪些项目")));
        QVERIFY(!rec.messages.first().text.contains(QStringLiteral("覆盖先保存的")));
        // The holder is this very process, so its own id must appear in the message.
        QVERIFY(rec.messages.first().text.contains(QString::number(QCoreApplication::applicationPid())));
    } else {
        QVERIFY(rec.messages.isEmpty());
    }
    QCOMPARE(Database::isOpen(), connected);
}

void TestStartup::dsWithOrWithoutSeparator_data()
{
    // Whether ds ends with '/' must not matter when building the register path.
    QTest::addColumn<bool>("separator");
    QTest::newRow("with") << true;
    QTest::newRow("without") << false;
}

void TestStartup::dsWithOrWithoutSeparator()
{
    QFETCH(bool, separator);
    TestHome home(false);
    QTemporaryDir share;
    QVERIFY(Database::createFile(share.path() + QStringLiteral("/ZuZav.db")));
    appConfig().writeString(
        QStringLiteral("config"), QStringLiteral("ds"), share.path() + (separator ? QStringLiteral("/") : QString()));
    RegisterChoiceAnswers choices;
    MessageRecorder rec;
    SplashScreen *splash = new SplashScreen;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    QVERIFY(choices.titles.isEmpty());
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(Database::filePath(), QFileInfo(share.path() + QStringLiteral("/ZuZav.db")).absoluteFilePath());
}

void TestStartup::settingsNotReadAreNotOverwritten_data()
{
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("over a megabyte") << false;
    QTest::newRow("no permission to read") << true;
}

void TestStartup::settingsNotReadAreNotOverwritten()
{
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QByteArray content("[config]\nds=/srv/share/\nibak=2\n");
    if (!unreadable)
        content += QByteArray(1100 * 1024, ';');
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // writable for the user the test becomes; readable only when it is meant to be
    QFileDevice::Permissions perms = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!unreadable)
        perms |= QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(path, perms);
    bool written = true;
    bool readable = true;
    {
        AsOrdinaryUser user({ dir.path() });
        QVERIFY(user.ok());
        IniFile ini(path);
        readable = ini.isReadable();
        QCOMPARE(ini.readString(QStringLiteral("Config"), QStringLiteral("CurOperName")), QString());
        // what a login would write
        written = ini.writeString(QStringLiteral("Config"), QStringLiteral("CurOperName"), QStringLiteral("admin"));
    }
    QVERIFY(!readable);
    QVERIFY(!written);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes are exactly as written in both rows, so the refused write left no partial change.
    QCOMPARE(f.readAll(), content);
}

void TestStartup::connectActionSaysWhenSettingsAreNotSaved()
{
    TestHome home;
    QFile f(AppPaths::configFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1100 * 1024, ';'));
    f.close();
    // Makes appConfig read the oversized file just written, in place of what it loaded before.
    appConfig().reload();
    FileDialogAnswers dialogs;
    RegisterChoiceAnswers choices;
    choices.answers = { RegisterChoiceAnswers::browse() };
    MessageRecorder rec;
    dialogs.answers = { QStringLiteral("/mnt/share/ZuZav.db") };
    // The chooser and file dialog both answer, but the choice cannot be saved, so false comes back
    // with one message.
    QVERIFY(!Startup::chooseDatabaseLocation(nullptr));
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY(rec.messages.first().text.contains(QStringLiteral("数据库位置没有保存")));
    // The size still equals the 1,126,400 bytes written, so the file was not touched.
    QCOMPARE(QFileInfo(AppPaths::configFile()).size(), 1100 * 1024);
}

// "连接网络数据库" while running: a folder or a server goes to Config.ini for the
// next start, a choice that names no folder or database is refused, and the
// connection in use is never touched.
void TestStartup::connectActionStoresChoice_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("database");
    // Blank folders and blank database names, such as the spaces in the rows below, are treated as
    // empty and refused.
    QTest::addColumn<QString>("refusal"); // empty when the choice is stored
    QTest::newRow("folder") << false << "/mnt/share"
                            << ""
                            << "";
    QTest::newRow("server") << true << ""
                            << "huji"
                            << "";
    QTest::newRow("no folder") << false << "  "
                               << ""
                               << "请填写或选择户口数据库 ZuZav.db 所在的文件夹。";
    QTest::newRow("server without database") << true << ""
                                             << " "
                                             << "请填写服务器上的数据库名。";
}

void TestStartup::connectActionStoresChoice()
{
    QFETCH(bool, onServer);
    QFETCH(QString, folder);
    QFETCH(QString, database);
    QFETCH(QString, refusal);
    TestHome home;
    const QString before = Database::filePath();
    PgServer s;
    s.host = QStringLiteral("db.office");
    s.port = 5433;
    s.database = database;
    s.user = QStringLiteral("clerk");
    RegisterChoiceAnswers choices;
    choices.answers = { onServer ? RegisterChoiceAnswers::server(s) : RegisterChoiceAnswers::folder(folder) };
    MessageRecorder rec;
    // Returns true only for a stored choice, so its result must match an empty refusal.
    QCOMPARE(Startup::chooseDatabaseLocation(nullptr), refusal.isEmpty());
    QCOMPARE(choices.titles.size(), 1);
    QCOMPARE(Database::filePath(), before);
    // The choice is written to disk, so appConfig must re-read the file before it can be checked.
    appConfig().reload();
    if (!refusal.isEmpty()) {
        QCOMPARE(rec.texts(), QStringList { refusal });
        QVERIFY(!ServerChoice::configured());
        QCOMPARE(appConfig().readString(QStringLiteral("config"), QStringLiteral("ds")), QString());
        return;
    }
    QVERIFY(rec.messages.isEmpty());
    QCOMPARE(ServerChoice::configured().has_value(), onServer);
    if (onServer) {
        QCOMPARE(ServerChoice::configured()->toConnInfo(), s.toConnInfo());
        QFile f(AppPaths::configFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared in lower case, so no spelling of password may appear in the stored settings.
        QVERIFY(!f.readAll().toLower().contains("password"));
        // the dialog offers what is stored the next time
        const RegisterLocation again = Startup::currentLocation();
        QVERIFY(again.onServer);
        QCOMPARE(again.server.toConnInfo(), s.toConnInfo());
    } else {
        // The folder entered without a separator comes back with '/' added.
        QCOMPARE(Startup::databaseFolder(), folder + QLatin1Char('/'));
    }
}

// Enter moves from field to field and presses the focused button; Esc cancels.
void TestStartup::choiceDialogKeys()
{
    TestHome home(false);
    RegisterLocation here;
    here.folder = QStringLiteral("/mnt/share/");
    // Both dialogs start from a folder location, so the server fields are reached by clicking the
    // radio button.
    RegisterChoiceDialog dlg(here, QString(), true);
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *server = child<QRadioButton>(&dlg, "serverRadio");
    server->click();
    // Choosing the server disables the folder field.
    QVERIFY(!child<QLineEdit>(&dlg, "folderEdit")->isEnabled());
    auto *host = child<QLineEdit>(&dlg, "hostEdit");
    host->setFocus();
    QTest::keyClicks(host, QStringLiteral("db.office"));
    // Return in a field moves the focus on and does not accept the dialog.
    QTest::keyClick(host, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QCOMPARE(QApplication::focusWidget(), child<QSpinBox>(&dlg, "portSpin"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto *database = child<QLineEdit>(&dlg, "databaseEdit");
    QCOMPARE(QApplication::focusWidget(), database);
    QTest::keyClicks(database, QStringLiteral("huji"));
    // Return in the last field does not accept either; the dialog is accepted only from the
    // button.
    QTest::keyClick(database, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    child<QPushButton>(&dlg, "okButton")->setFocus();
    // Return on the focused OK button accepts the dialog, and the choice returned reflects the
    // typed fields.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dlg.choice().onServer);
    QCOMPARE(dlg.choice().server.host, QStringLiteral("db.office"));
    QCOMPARE(dlg.choice().server.database, QStringLiteral("huji"));

    RegisterChoiceDialog other(here, QString(), true);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // Esc rejects the dialog and hides it.
    QTest::keyClick(&other, Qt::Key_Escape);
    QCOMPARE(other.result(), int(QDialog::Rejected));
    QVERIFY(!other.isVisible());
}

namespace {

// The label of every progress dialog as it is shown.
class ProgressShown : public QObject
{
public:
    ProgressShown() { qApp->installEventFilter(this); }
    ~ProgressShown() override { qApp->removeEventFilter(this); }
    QStringList labels;

protected:
    // Watches every object in the application and records each QProgressDialog as it is shown,
    // with its object name followed by its label. It returns false so the event still reaches the
    // dialog.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *d = qobject_cast<QProgressDialog *>(o))
                labels << d->objectName() + QLatin1Char(' ') + d->labelText();
        return false;
    }
};

} // namespace

void TestStartup::olderRegisterShowsUpgradeSteps()
{
    TestHome home;
    const QString file = Database::filePath();
    // Closed so that the raw SQLite connection below is the only one changing the file.
    Database::close();
    // the register as the program left it before the name pairs
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // Removes the name-pair tables and triggers and sets user_version to 4, so the register looks
    // older than Schema::kVersion and must be upgraded.
    QCOMPARE(sqlite3_exec(db,
                 "drop trigger zuzav_namepair_insert; drop trigger zuzav_namepair_delete;"
                 "drop trigger zuzav_namepair_rename; drop table ZuZavNamePair; drop table ZuZavNamePos;"
                 "PRAGMA user_version=4",
                 nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    ProgressShown shown;
    SplashScreen *splash = new SplashScreen;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    QVERIFY(!shown.labels.isEmpty());
    // Only the start of the label is compared, because the total number of steps follows it.
    QVERIFY2(
        shown.labels.first().startsWith(QStringLiteral("upgradeProgress 正在升级数据库…\n建立查询索引（第 1 步，共 ")),
        qPrintable(shown.labels.first()));
    QCOMPARE(DataModule::QueryInteger(QStringLiteral("PRAGMA user_version")).value(), Schema::kVersion);
    // The progress dialog must be gone once the upgrade ends.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(w->objectName() != QLatin1String("upgradeProgress"), "the dialog outlives the upgrade");

    // a current register opens without it
    Database::close();
    shown.labels.clear();
    splash = new SplashScreen;
    QVERIFY(Startup::connectDatabase(splash));
    delete splash;
    // Opening a register that is already current shows no progress dialog at all.
    QCOMPARE(shown.labels, QStringList());
}

// Creates the application object that the widget tests need and runs every slot of TestStartup in
// declaration order.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
