// The fault drill: seeded mutations of the delivered templates, of a small
// workbook and of Config.ini, each given to the real program (or to the
// import, in drill_import) in a child process with a time limit. A signal or
// a hang is a fault, and so is a refusal (a non-zero exit) that says nothing.
// Inputs that showed a fault are kept in the temporary folder, named in the failure.
#include "TestSupport.h"
#include "support/AppPaths.h"
#include "data/Database.h"
#include "maintenance/ImportStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>
#include <xlsxwriter.h>

namespace {

// A fixed seed makes each drill mutate the same way on every run; the three drills use kSeed,
// kSeed + 1 and kSeed + 2.
constexpr quint32 kSeed = 27;
constexpr int kTemplateRuns = 150;
constexpr int kSheetRuns = 60;
constexpr int kConfigRuns = 50;
// Far beyond what any of these runs needs on a loaded machine.
constexpr int kTimeLimitMs = 30000;

struct Outcome
{
    // False when the child was still running at the time limit and was killed.
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = 0;
    QString err;
};

// QT_QPA_PLATFORM=offscreen lets the program render without a display; a child that outlives
// kTimeLimitMs is killed and waited for before its status and stderr are read.
Outcome runChild(const QString &program, const QStringList &args, const QString &home)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUZAV_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // whatever a mutated setting makes the program create lands in the test's folder
    child.setWorkingDirectory(home);
    child.start(program, args);
    Outcome o;
    o.finished = child.waitForFinished(kTimeLimitMs);
    if (!o.finished) {
        child.kill();
        child.waitForFinished();
    }
    o.status = child.exitStatus();
    o.code = child.exitCode();
    o.err = QString::fromUtf8(child.readAllStandardError());
    return o;
}

// True when some line not starting with "正在" holds a character from U+4E00 to U+9FFF. stderr
// holding only "正在生成报表" gives false; a line "无法打开户口数据库" gives true.
bool saysWhy(const QString &err)
{
    // the program speaks Chinese; Qt's own log lines and the progress lines say nothing of why
    for (const QString &line : err.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("正在")))
            continue;
        for (const QChar c : t)
            if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
                return true;
    }
    return false;
}

// Why the outcome is a fault; empty when it is none.
QString faultOf(const Outcome &o)
{
    // Checked in this order; exit 0 is never a fault, whatever stderr holds.
    if (!o.finished)
        return QStringLiteral("did not finish within %1 s").arg(kTimeLimitMs / 1000);
    if (o.status == QProcess::CrashExit)
        return QStringLiteral("ended by a signal");
    if (o.code != 0 && !saysWhy(o.err))
        return QStringLiteral("exit %1 without a message: %2").arg(o.code).arg(o.err.left(300));
    return {};
}

// Every choice comes from one seeded generator, so the mutations depend on the order of calls: one
// more call changes every later mutation.
class Mutator
{
public:
    explicit Mutator(quint32 seed)
        : m_rng(seed)
    {
    }

    // Returns 0 to n-1, and 0 for n <= 0, so an empty input never reaches bounded(0).
    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(quint32(n))); }
    // The list must not be empty.
    template <class T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }

    // XORs 1 to 8 random positions with a value from 1 to 255, so one pick always changes its
    // byte; a position picked twice may change again or return to its old value. Empty input comes
    // back unchanged.
    QByteArray flip(QByteArray b)
    {
        for (int n = 1 + below(8); n > 0 && !b.isEmpty(); --n)
            b[below(int(b.size()))] ^= char(1 + below(255));
        return b;
    }

    // Keeps a prefix shorter than the whole: 1000 bytes keep 0 to 999, and an empty input stays
    // empty.
    QByteArray cut(const QByteArray &b) { return b.left(below(int(b.size()))); }

    // Copies up to 2000 bytes from a random start (mid stops at the end) and inserts them at
    // another random position.
    QByteArray duplicate(QByteArray b)
    {
        const int from = below(int(b.size()));
        const QByteArray chunk = b.mid(from, 1 + below(2000));
        return b.insert(below(int(b.size())), chunk);
    }

    // One number of an attribute made huge, tiny, negative or no number at all.
    QByteArray hugeNumber(QByteArray b)
    {
        // Matches attribute values such as ="12" or ="-4.5"; group 1 is the number without its
        // quotes.
        static const QRegularExpression number(QStringLiteral(R"x(="(-?\d+(?:\.\d+)?)")x"));
        QList<QPair<qsizetype, qsizetype>> spans;
        // fromLatin1 maps each byte to one QChar, so the captured offsets are byte offsets into b.
        for (auto it = number.globalMatch(QString::fromLatin1(b)); it.hasNext();) {
            const auto m = it.next();
            spans.append({ m.capturedStart(1), m.capturedLength(1) });
        }
        // A template with no numeric attribute gets flipped bytes instead.
        if (spans.isEmpty())
            return flip(b);
        const auto span = pick(spans);
        const QList<QByteArray> huge = { "1e308", "-1e308", "99999999999999999999", "2147483648", "-2147483649",
            "1e-320", "NaN", "inf", "0", "-0.0000001" };
        return b.replace(span.first, span.second, pick(huge));
    }

    // An expression that nests or runs on far beyond any template's.
    QString deepExpression()
    {
        // n is the nesting depth; the chain of additions in case 2 uses its own, larger counts
        // since it grows flat, not deep.
        const int n = pick(QList<int> { 70, 300, 5000 });
        switch (below(6)) {
        case 0:
            return QStringLiteral("(").repeated(n) + QStringLiteral("1") + QStringLiteral(")").repeated(n);
        case 1:
            return QStringLiteral("IIF(1=1,").repeated(n) + QStringLiteral("1") + QStringLiteral(",0)").repeated(n);
        case 2:
            return QStringLiteral("1+").repeated(pick(QList<int> { 1999, 3000, 50000 })) + QStringLiteral("1");
        case 3:
            return QStringLiteral("not ").repeated(n) + QStringLiteral("1");
        case 4:
            return QStringLiteral("-").repeated(n) + QStringLiteral("1");
        default:
            return QStringLiteral("[").repeated(n) + QStringLiteral("1") + QStringLiteral("]").repeated(n);
        }
    }

    QByteArray deepExpressionIn(QByteArray b)
    {
        QList<qsizetype> texts;
        // The +7 skips ` Text="`, so each position is the first byte of a memo's text.
        for (qsizetype at = b.indexOf(" Text=\""); at >= 0; at = b.indexOf(" Text=\"", at + 1))
            texts << at + 7;
        if (texts.isEmpty())
            return flip(b);
        const qsizetype start = pick(texts);
        const qsizetype end = b.indexOf('"', start);
        // The expression is wrapped in brackets, as a memo's expressions are, and HTML-escaped so
        // its quotes and brackets keep the attribute valid XML.
        const QByteArray memo = (QLatin1Char('[') + deepExpression() + QLatin1Char(']')).toHtmlEscaped().toUtf8();
        // When the closing quote is missing the expression is inserted and nothing is replaced.
        return b.replace(start, end < 0 ? 0 : end - start, memo);
    }

    // Inserts n opening tags and then n closing tags of one name just after the first
    // TfrxReportPage start tag, or at a random position when there is none.
    QByteArray deepXml(QByteArray b)
    {
        const qsizetype page = b.indexOf("<TfrxReportPage");
        const qsizetype at = page < 0 ? -1 : b.indexOf('>', page);
        const int n = pick(QList<int> { 40, 2000, 20000 });
        const QByteArray name = pick(QList<QByteArray> { "TfrxMasterData", "TfrxMemoView", "a" });
        const QByteArray nested = ("<" + name + ">").repeated(n) + ("</" + name + ">").repeated(n);
        return b.insert(at < 0 ? below(int(b.size())) : at + 1, nested);
    }

    QByteArray randomBytes(int size)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (char &c : b)
            c = char(below(256));
        return b;
    }

private:
    QRandomGenerator m_rng;
};

} // namespace

class TestDrill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templates();
    void spreadsheets();
    void configFiles();
    void cleanupTestCase();

private:
    void check(const Outcome &o, const QString &what, const QByteArray &input, const QString &fileName);
    void addResidents();
    QByteArray generatedWorkbook(Mutator &m);

    // Created in initTestCase and released in cleanupTestCase, messages first.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
    // Shared by all three drills and never cleared; its size numbers the kept input files.
    QStringList m_faults;
    // A folder under the system temporary folder, created only when a fault is kept.
    QString m_kept;
};

// Every delivered .fr3 is copied into the test home's template folder, and four residents are
// added so the reports have rows to print.
void TestDrill::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    QDir().mkpath(AppPaths::templateFolder());
    const QDir qr(QStringLiteral(ZUZAV_QR_DIR));
    for (const QString &f : qr.entryList({ QStringLiteral("*.fr3") }))
        QVERIFY(QFile::copy(qr.filePath(f), AppPaths::templateFolder() + f));
    addResidents();
    m_kept = QDir::temp().filePath(QStringLiteral("zuzav-drill-faults"));
}

void TestDrill::cleanupTestCase()
{
    m_messages.reset();
    m_home.reset();
}

void TestDrill::addResidents()
{
    // Common characters, rare ones from beyond the basic plane, a ten-character name and XML's
    // special characters.
    const QStringList names = { QStringLiteral("张伟"), QStringLiteral("䶮㐂𡒄"),
        QStringLiteral("金木水火土王马龙长门"), QStringLiteral("A&B <C> \"D\"") };
    // Row i gets code i+1 padded to eight digits and an income of 1234567.89 * i: i = 0 gives
    // "00000001", "1980-01-01" and 0; i = 3 gives "00000004", "1980-01-04" and 3703703.67.
    for (int i = 0; i < names.size(); ++i)
        exec(QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_sex,F_CSdate,F_HKtype,F_LDcode,F_HScode,"
                            "F_SFZcode,F_SRprice,F_DBflag,F_TXflag,F_ZXflag) values(?,?,?,?,?,?,?,?,?,?,1,1,0)"),
            QVariantList { i + 1, QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')), names.at(i),
                i % 2 ? QStringLiteral("女") : QStringLiteral("男"), QStringLiteral("1980-01-0%1").arg(i + 1),
                QStringLiteral("非农业家庭户口"), QStringLiteral("1栋"), QStringLiteral("10%1").arg(i),
                QStringLiteral("11010519800101%1").arg(1000 + i), 1234567.89 * i });
}

// A fault is only recorded, so the drill runs to its end and reports every fault at once.
void TestDrill::check(const Outcome &o, const QString &what, const QByteArray &input, const QString &fileName)
{
    const QString fault = faultOf(o);
    if (fault.isEmpty())
        return;
    QDir().mkpath(m_kept);
    // The name is the count before this fault plus the file name, so the third fault of a
    // Config.ini run is kept as "2-Config.ini".
    const QString kept = QDir(m_kept).filePath(QStringLiteral("%1-%2").arg(m_faults.size()).arg(fileName));
    QFile f(kept);
    if (f.open(QIODevice::WriteOnly))
        f.write(input);
    m_faults << QStringLiteral("%1: %2 (input kept as %3)").arg(what, fault, kept);
}

// Each run mutates one template in place, prints it through the program and writes the delivered
// bytes back, so every run starts from an untouched template.
void TestDrill::templates()
{
    Mutator m(kSeed);
    const QStringList names = QDir(AppPaths::templateFolder()).entryList({ QStringLiteral("*.fr3") });
    QVERIFY(!names.isEmpty());
    const QString pdf = m_home->folder() + QStringLiteral("drill.pdf");
    for (int run = 0; run < kTemplateRuns; ++run) {
        const QString file = m.pick(names);
        const QString path = AppPaths::templateFolder() + file;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        f.close();
        QByteArray mutated;
        QString how;
        // run % 6 cycles through the six mutations, so each is tried 25 times in 150 runs.
        switch (run % 6) {
        case 0:
            mutated = m.flip(original), how = QStringLiteral("bytes flipped");
            break;
        case 1:
            mutated = m.cut(original), how = QStringLiteral("cut");
            break;
        case 2:
            mutated = m.hugeNumber(original), how = QStringLiteral("number made huge");
            break;
        case 3:
            mutated = m.deepExpressionIn(original), how = QStringLiteral("expression nested deep");
            break;
        case 4:
            mutated = m.deepXml(original), how = QStringLiteral("XML nested deep");
            break;
        default:
            mutated = m.duplicate(original), how = QStringLiteral("part repeated");
            break;
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mutated);
        f.close();
        const Outcome o = runChild(QStringLiteral(ZUZAV_PROGRAM),
            { QStringLiteral("--report"), QFileInfo(file).completeBaseName(), QStringLiteral("--pdf"), pdf },
            m_home->folder());
        check(o, QStringLiteral("template %1, run %2, %3").arg(file).arg(run).arg(how), mutated, file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original);
        f.close();
    }
    QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
}

// A small workbook of the import's own columns with values at the edges of
// what a sheet can hold: huge and tiny numbers, far dates, long texts, gaps.
QByteArray TestDrill::generatedWorkbook(Mutator &m)
{
    // Always the same path, removed first so nothing of the last workbook is left behind.
    const QString path = m_home->folder() + QStringLiteral("made.xlsx");
    QFile::remove(path);
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const auto fields = ImportStore::fields(QStringLiteral("ZuZav"));
    QStringList headers;
    // Each column the import reads from a sheet is kept two times in three.
    for (const ImportField &f : fields.value())
        if (!f.sheetColumn.isEmpty() && m.below(3) > 0)
            headers << f.sheetColumn;
    // One time in four a column the import does not know is added.
    if (m.below(4) == 0)
        headers << QStringLiteral("没有的列");
    const lxw_row_t first = lxw_row_t(m.below(3)); // a title or empty rows above the names
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, first, lxw_col_t(c), headers.at(c).toUtf8().constData(), nullptr);
    const QList<double> numbers = { 0, -1, 3.5, 1e308, -1e308, 1e-300, 123456789012345678.0, 110105198001011234.0 };
    // 0 to 11 data rows below the header row.
    const int rows = m.below(12);
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < headers.size(); ++c) {
            const lxw_row_t row = first + lxw_row_t(r);
            switch (m.below(5)) {
            case 0:
                break; // empty
            case 1:
                worksheet_write_number(ws, row, lxw_col_t(c), m.pick(numbers), nullptr);
                break;
            case 2: {
                // Years 1900 to 9999; days stop at 28, so each month is valid.
                lxw_datetime when { 1900 + m.below(8100), 1 + m.below(12), 1 + m.below(28), 0, 0, 0 };
                worksheet_write_datetime(ws, row, lxw_col_t(c), &when, date);
                break;
            }
            case 3: {
                // Nine times in ten the text repeats 1 to 3 times; otherwise 1 to 4000 times.
                const QString text = QStringLiteral("䶮𡒄&<\"'").repeated(1 + m.below(m.below(10) ? 3 : 4000));
                worksheet_write_string(ws, row, lxw_col_t(c), text.toUtf8().constData(), nullptr);
                break;
            }
            default:
                worksheet_write_string(ws, row, lxw_col_t(c), "张伟", nullptr);
                break;
            }
        }
    // A failed close gives an empty workbook, which the check after the switch accepts only in the
    // cut runs.
    if (workbook_close(wb) != LXW_NO_ERROR)
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestDrill::spreadsheets()
{
    Mutator m(kSeed + 1);
    QFile sample(QStringLiteral(ZUZAV_SAMPLE_XLS));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray xls = sample.readAll();
    // the import writes into a register of its own
    QTemporaryDir importHome;
    const QString folder = importHome.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder + QStringLiteral("data")));
    // The import writes into a copy of the test home's register, residents included, so the other
    // drills keep theirs.
    QVERIFY(QFile::copy(Database::filePath(), folder + QStringLiteral("data/ZuZav.db")));
    for (int run = 0; run < kSheetRuns; ++run) {
        QByteArray input;
        QString how, name = QStringLiteral("drill.xlsx");
        // run % 5: three workbooks made here, plain, flipped or cut, and two mutations of the
        // sample .xls.
        switch (run % 5) {
        case 0:
            input = generatedWorkbook(m), how = QStringLiteral("made at the edges");
            break;
        case 1:
            input = m.flip(generatedWorkbook(m)), how = QStringLiteral("made, bytes flipped");
            break;
        case 2:
            input = m.cut(generatedWorkbook(m)), how = QStringLiteral("made, cut");
            break;
        case 3:
            input = m.flip(xls), how = QStringLiteral("sample, bytes flipped"), name = QStringLiteral("drill.xls");
            break;
        default:
            input = m.below(2) ? m.cut(xls) : m.duplicate(xls), how = QStringLiteral("sample, cut or repeated");
            name = QStringLiteral("drill.xls");
            break;
        }
        // Only a cut may leave nothing to write.
        QVERIFY(!input.isEmpty() || how.contains(QStringLiteral("cut")));
        const QString path = folder + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(input);
        f.close();
        // The copy's folder is both the program folder given to drill_import and its working
        // folder.
        const Outcome o = runChild(QStringLiteral(ZUZAV_DRILL_IMPORT), { folder, path }, folder);
        check(o, QStringLiteral("workbook, run %1, %2").arg(run).arg(how), input, name);
    }
    QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
}

void TestDrill::configFiles()
{
    Mutator m(kSeed + 2);
    // a program folder of its own: what a setting points at is created, if at all, there
    QTemporaryDir home;
    const QString folder = home.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder + QStringLiteral("Qr")));
    QVERIFY(QFile::copy(
        AppPaths::templateFolder() + QStringLiteral("frHkList.fr3"), folder + QStringLiteral("Qr/frHkList.fr3")));
    const QString data = m_home->dataFolder();
    // ds names the test home's data folder and bakpath this drill's folder; the second section is
    // "[Config]" with a capital C.
    const QByteArray base = QStringLiteral("[config]\r\nds=%1\r\nibak=0\r\nbakpath=%2\r\n[Config]\r\niMin=1\r\n"
                                           "iMax=1\r\nCurOperName=admin\r\n")
                                .arg(data, folder)
                                .toUtf8();
    const QString pdf = folder + QStringLiteral("drill.pdf");
    for (int run = 0; run < kConfigRuns; ++run) {
        QByteArray ini;
        QString how;
        switch (run % 10) {
        case 0:
            ini = m.flip(base), how = QStringLiteral("bytes flipped");
            break;
        case 1:
            ini = m.cut(base), how = QStringLiteral("cut");
            break;
        case 2: {
            const QString text = QString::fromUtf8(base);
            const bool little = m.below(2);
            // The same text as UTF-16 behind its byte order mark, either byte order.
            ini = little ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
            for (const QChar c : text) {
                const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
                ini += little ? QByteArray { lo, hi } : QByteArray { hi, lo };
            }
            how = QStringLiteral("UTF-16");
            break;
        }
        case 3:
            // A semicolon followed by 2 << 20 = 2,097,152 letters, pushing the file past 1 MB.
            ini = base + QByteArray(";").append(QByteArray(2 << 20, 'x')), how = QStringLiteral("over 1 MB");
            break;
        case 4:
            ini = QByteArray(base).replace(
                "ibak=0", "ibak=" + m.pick(QList<QByteArray> { "99999999999999999999", "-2147483649", "1e308", "2" })),
            how = QStringLiteral("number made huge");
            break;
        case 5:
            ini = m.randomBytes(1 + m.below(4096)), how = QStringLiteral("random bytes");
            break;
        case 6:
            // The data folder becomes empty, relative, 5000 characters long, a network share or a
            // system folder.
            ini = QByteArray(base).replace(data.toUtf8(),
                m.pick(QList<QByteArray> { "", "nowhere/", QByteArray("/").append(QByteArray(5000, 'd')),
                    "\\\\server\\share\\", "/proc/self/" })),
            how = QStringLiteral("folder changed");
            break;
        case 7:
            // A second [config] section choosing the server engine, with a socket folder that does
            // not exist and a port beyond 65535.
            ini = base + "[config]\r\nengine=postgresql\r\npghost=/nonexistent-zuzav-drill\r\npgport=99999999\r\n",
            how = QStringLiteral("server that is not there");
            break;
        case 8:
            ini = m.duplicate(base), how = QStringLiteral("part repeated");
            break;
        default:
            ini = QByteArray(), how = QStringLiteral("empty");
            break;
        }
        // Truncated on every run, so no earlier content remains.
        QFile f(folder + QStringLiteral("Config.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
        f.close();
        const Outcome o = runChild(QStringLiteral(ZUZAV_PROGRAM),
            { QStringLiteral("--report"), QStringLiteral("frHkList"), QStringLiteral("--pdf"), pdf }, folder);
        check(o, QStringLiteral("Config.ini, run %1, %2").arg(run).arg(how), ini, QStringLiteral("Config.ini"));
    }
    QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestDrill)
#include "tst_drill.moc"
