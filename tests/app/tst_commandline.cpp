/*
 * Runs the built program as a child process under a temporary home folder and checks what its
 * command line does. Parsing rows call CommandLine::parse in this process; usage rows run the
 * binary with no display and require exit 2, the usage text and a home left empty. Print rows fill
 * a home with a template, a Config.ini and a register in some state, run "--report frHkList
 * --pdf", then compare the exit code, the stderr text and which files exist. The helpers write
 * files, encode UTF-16 with a byte order mark, run SQL through sqlite3 and wreck one index page.
 */
#include "TestSupport.h"
#include "app/CommandLine.h"
#include "data/Database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

// The program's command line, run as the real binary: a wrong command line is
// told without a display, and every batch run prints from the register the
// program itself would open, or says why it cannot.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parsesEachMode_data();
    void parsesEachMode();
    void wrongCommandLineGivesUsage_data();
    void wrongCommandLineGivesUsage();
    void printsFromConfiguredRegister_data();
    void printsFromConfiguredRegister();

private:
    struct Run
    {
        // -1 when the child was killed for not ending.
        int code;
        // True for a signal or for the time limit.
        bool crashed;
        // The child's stderr read as UTF-8, or "no end" after the time limit.
        QString err;
    };
    // With withDisplay false the child gets no display variables, so it has no display to open.
    static Run run(const QString &home, const QStringList &args, bool withDisplay = true);
};

namespace {

// Creates missing parent folders first; a failed open or short write stops the whole test binary
// through qFatal, not just the current row.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Prefixes the byte order mark and then writes each QChar as two bytes; "[" (U+005B) becomes 5B 00
// little-endian and 00 5B big-endian. A character beyond U+FFFF is already two QChars, so each
// half is written as it stands.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xff);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// Runs one or more semicolon-separated statements; false when the open or any statement fails, and
// the handle is closed either way.
bool sql(const QString &file, const char *statements)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A register whose rows are whole and one of whose indexes is garbage.
bool makeIndexDamaged(const QString &file)
{
    // The one row gives the ID-number index ix_zuzav_sfz an entry, so its root page holds data.
    if (!Database::createFile(file)
        || !sql(file, "insert into ZuZav(F_Code, F_Name, F_SFZcode) values('00000001', '张三', '110101199001011234')"))
        return false;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    int page = 0;
    int size = 0;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    // One row gives the index's root page number and the file's page size.
    if (sqlite3_prepare_v2(db,
            "select rootpage, (select page_size from pragma_page_size) from sqlite_master "
            "where name = 'ix_zuzav_sfz'",
            -1, &st, nullptr)
            == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        page = sqlite3_column_int(st, 0);
        size = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile f(file);
    // Pages are numbered from 1, so page n starts at (n-1)*size; root page 5 with 4096-byte pages
    // is overwritten from byte 16384. Only that page is replaced, leaving the table's rows whole.
    // page stays 0 when the index is not found, and page > 1 also keeps page 1 with the file
    // header untouched.
    return page > 1 && f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * size)
        && f.write(QByteArray(size, '\x5a')) == size;
}

} // namespace

void TestCommandLine::initTestCase()
{
    initTestResources();
}

TestCommandLine::Run TestCommandLine::run(const QString &home, const QStringList &args, bool withDisplay)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child takes its program folder from ZUZAV_HOME, so every run stays inside its temporary
    // home.
    env.insert(QStringLiteral("ZUZAV_HOME"), home);
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Shanghai"));
    if (!withDisplay)
        for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
            env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZUZAV_EXE), args);
    // After 240 s the child is killed and waited for, so none outlives the test, and the run
    // counts as crashed with "no end".
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return { -1, true, QStringLiteral("no end") };
    }
    return { p.exitCode(), p.exitStatus() != QProcess::NormalExit, QString::fromUtf8(p.readAllStandardError()) };
}

void TestCommandLine::parsesEachMode_data()
{
    // Each row gives the arguments, the mode expected and the path expected: the pdf or xlsx file
    // for Report, the target for CopyRegister, empty otherwise.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("output");
    QTest::newRow("window") << QStringList() << int(CommandLine::Mode::Window) << "";
    QTest::newRow("pdf") << QStringList { "--report", "frHkList", "--pdf", "a.pdf" } << int(CommandLine::Mode::Report)
                         << "a.pdf";
    // Options are accepted in any order.
    QTest::newRow("xlsx first") << QStringList { "--xlsx", "a.xlsx", "--report", "frHkList" }
                                << int(CommandLine::Mode::Report) << "a.xlsx";
    QTest::newRow("copy") << QStringList { "--copy-register", "a/ZuZav.db", "dbname=huji" }
                          << int(CommandLine::Mode::CopyRegister) << "dbname=huji";
    QTest::newRow("help") << QStringList { "--help" } << int(CommandLine::Mode::Help) << "";
}

void TestCommandLine::parsesEachMode()
{
    QFETCH(QStringList, args);
    QFETCH(int, mode);
    QFETCH(QString, output);
    const CommandLine c = CommandLine::parse(args);
    QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
    QCOMPARE(int(c.mode), mode);
    if (c.mode == CommandLine::Mode::Report) {
        QCOMPARE(c.report, QStringLiteral("frHkList"));
        // A Report run keeps its output in whichever of pdf and xlsx was given, so the other one
        // is empty.
        QCOMPARE(c.pdf.isEmpty() ? c.xlsx : c.pdf, output);
    } else if (c.mode == CommandLine::Mode::CopyRegister) {
        QCOMPARE(c.to, output);
    }
}

// Every wrong combination exits 2 with the usage text, before anything needs
// a display (the run has none), and touches no register.
void TestCommandLine::wrongCommandLineGivesUsage_data()
{
    // Each row gives the arguments and a fragment the message on stderr must contain besides the
    // usage text.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("pdf without report") << QStringList { "--pdf", "x.pdf" } << "--report";
    QTest::newRow("xlsx without report") << QStringList { "--xlsx", "x.xlsx" } << "--report";
    QTest::newRow("report without output") << QStringList { "--report", "frHkList" } << "--pdf";
    QTest::newRow("report without name") << QStringList { "--report" } << "缺少参数";
    QTest::newRow("pdf without file") << QStringList { "--report", "frHkList", "--pdf" } << "缺少参数";
    // "--pdf" is not taken as the value of --report, so --report counts as lacking its argument.
    QTest::newRow("option as a value") << QStringList { "--report", "--pdf", "x.pdf" } << "缺少参数";
    QTest::newRow("unknown option") << QStringList { "--print", "frHkList" } << "未知的选项";
    QTest::newRow("extra word") << QStringList { "--report", "frHkList", "--pdf", "x.pdf", "now" } << "多余的参数";
    QTest::newRow("a word alone") << QStringList { "frHkList" } << "多余的参数";
    QTest::newRow("repeated option") << QStringList { "--report", "a", "--report", "b", "--pdf", "x.pdf" } << "重复";
    QTest::newRow("copy and print") << QStringList { "--copy-register", "a", "b", "--report", "frHkList", "--pdf",
        "x.pdf" } << "不能与";
    QTest::newRow("copy with one end") << QStringList { "--copy-register", "a" } << "缺少参数";
}

void TestCommandLine::wrongCommandLineGivesUsage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    QTemporaryDir home;
    // Run without a display: a run that reached for one would fail before printing usage.
    const Run r = run(home.path(), args, false);
    QVERIFY2(!r.crashed, qPrintable(r.err));
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("用法：")), qPrintable(r.err));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // Hidden entries count too, so a Config.ini, a data/ folder or any other file made by the run
    // fails the row.
    QVERIFY(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// "--report frHkList --pdf": the register is the one Config.ini names, also in
// a settings file Notepad saved as "Unicode"; a settings file that cannot be
// read, a server that cannot be reached or a register that is not there end the
// run with the reason, and never with a new empty register in data/.
void TestCommandLine::printsFromConfiguredRegister_data()
{
    // setup picks what the home holds before the run; the exit code is 0 on success, 5 when
    // refused and 9 when the register is damaged.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("defaultMade"); // data/ZuZav.db exists afterwards
    QTest::addColumn<QString>("says");
    // An empty home: the program makes the default register and prints from it.
    QTest::newRow("first start") << "" << 0 << true << "正在生成报表";
    QTest::newRow("utf-16le settings") << "utf16le" << 0 << false << "正在生成报表";
    QTest::newRow("utf-16be settings") << "utf16be" << 0 << false << "正在生成报表";
    QTest::newRow("settings over 1 MB") << "large" << 5 << false << "1 MB";
    QTest::newRow("settings not text") << "binary" << 5 << false << "Config.ini";
    QTest::newRow("server configured") << "server" << 5 << false << "无法打开户口数据库";
    QTest::newRow("ds folder without register") << "emptyds" << 5 << false << "不存在";
    QTest::newRow("default folder used before") << "used" << 5 << false << "不存在";
    // Only data/ZuZav.db.old exists; the run has to put it back as ZuZav.db ("放回") and leave no
    // .old behind.
    QTest::newRow("restore stopped between renames") << "stopped" << 0 << true << "放回";
    QTest::newRow("older register") << "older" << 0 << true << "正在升级数据库：";
    // A damaged index still yields the PDF (checked below) but exits 9 and says "已损坏".
    QTest::newRow("damaged index") << "damaged" << 9 << true << "已损坏";
}

void TestCommandLine::printsFromConfiguredRegister()
{
    QFETCH(QString, setup);
    QFETCH(int, code);
    QFETCH(bool, defaultMade);
    QFETCH(QString, says);
    QTemporaryDir home;
    // share is the folder named by ds=, kept apart from the home, so a register made there is not
    // mistaken for the default one.
    QTemporaryDir share;
    const QString config = home.filePath(QStringLiteral("Config.ini"));
    const QString defaultFile = home.filePath(QStringLiteral("data/ZuZav.db"));
    QDir().mkpath(home.filePath(QStringLiteral("Qr")));
    QVERIFY(
        QFile::copy(QStringLiteral(ZUZAV_TEMPLATES "/frHkList.fr3"), home.filePath(QStringLiteral("Qr/frHkList.fr3"))));
    // The settings line with CRLF endings and a trailing slash after the shared folder.
    const QString ds = QStringLiteral("[config]\r\nds=%1/\r\n").arg(share.path());
    if (setup.startsWith(QLatin1String("utf16"))) {
        QVERIFY(Database::createFile(share.filePath(QStringLiteral("ZuZav.db"))));
        writeFile(config, utf16(ds, setup == QLatin1String("utf16le")));
    } else if (setup == QLatin1String("large")) {
        QVERIFY(Database::createFile(share.filePath(QStringLiteral("ZuZav.db"))));
        // The valid ds line followed by 1100 * 1024 = 1,126,400 semicolons, pushing the file past
        // 1 MB.
        writeFile(config, ds.toUtf8() + QByteArray(1100 * 1024, ';'));
    } else if (setup == QLatin1String("binary")) {
        // The length is given because the literal holds NUL bytes and would otherwise end at the
        // first one.
        writeFile(config, QByteArray("\x00\x01\x02[config]\x00ds=\x00", 16));
    } else if (setup == QLatin1String("server")) {
        // The socket folder does not exist, so connecting to the server fails.
        writeFile(config, "[config]\nengine=postgresql\npghost=/no/such/socket/folder\npgdatabase=huji\npguser=huji\n");
    } else if (setup == QLatin1String("emptyds")) {
        writeFile(config, ds.toUtf8());
    } else if (setup == QLatin1String("used")) {
        // No Config.ini, and data/ holds only a backup file, so the default folder was used before
        // and a fresh register must not be made there.
        writeFile(home.filePath(QStringLiteral("data/dp20260101.back")), "a backup that was kept beside it");
    } else if (setup == QLatin1String("stopped")) {
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        QVERIFY(Database::createFile(defaultFile + QStringLiteral(".old")));
    } else if (setup == QLatin1String("older")) {
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        QVERIFY(Database::createFile(defaultFile));
        // Drops the name-pair triggers and tables and sets user_version to 4, so the program meets
        // an older schema and has to upgrade it first.
        QVERIFY(sql(defaultFile,
            "drop trigger zuzav_namepair_insert; drop trigger zuzav_namepair_delete;"
            "drop trigger zuzav_namepair_rename; drop table ZuZavNamePair; drop table ZuZavNamePos;"
            "PRAGMA user_version=4"));
    } else if (setup == QLatin1String("damaged")) {
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        QVERIFY(makeIndexDamaged(defaultFile));
    }
    const QString pdf = home.filePath(QStringLiteral("list.pdf"));
    const Run r
        = run(home.path(), { QStringLiteral("--report"), QStringLiteral("frHkList"), QStringLiteral("--pdf"), pdf });
    QVERIFY2(!r.crashed, qPrintable(r.err));
    // On a wrong code the failure shows both the code and stderr.
    QVERIFY2(r.code == code, qPrintable(QStringLiteral("%1: %2").arg(r.code).arg(r.err)));
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QCOMPARE(QFile::exists(defaultFile), defaultMade);
    // The PDF exists exactly when the run printed, that is, on exit 0 or 9.
    QCOMPARE(QFile::exists(pdf), code == 0 || code == 9);
    if (setup == QLatin1String("emptyds"))
        QVERIFY(!QFile::exists(share.filePath(QStringLiteral("ZuZav.db"))));
    if (setup == QLatin1String("stopped"))
        QVERIFY(!QFile::exists(defaultFile + QStringLiteral(".old")));
    if (setup == QLatin1String("older"))
        QVERIFY2(r.err.contains(QStringLiteral("数据库升级完成")), qPrintable(r.err));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
