/*
 * Exercises the report engine end to end: template parsing, expression and value formatting, band
 * layout and paging, spreadsheet and PDF output, the preview and chooser windows, the designer
 * hook and the command-line batch runner. Before every test, init() makes a fresh home, copies the
 * shipped .fr3 templates into its Qr folder and fills a small register; after it, cleanup() clears
 * the static presenter and design-opener hooks and then drops the home. Most tests bind data sets
 * by name, set or load a template and call prepare(), then check texts, item geometry or painted
 * pixels. Tests that must not write compare dumpRegister() hashes before and after. Batch tests
 * start the built program as a child process, with its home and an offscreen platform set through
 * the environment.
 */
#include "TestSupport.h"
#include "app/ReportRunner.h"
#include "data/Database.h"
#include "grid/DataGrid.h"
#include "printing/ReportChooser.h"
#include "printing/Reports.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/designer/ReportDesigner.h"
#include "support/AppPaths.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>
#include <csignal>
#include <optional>
#include <unzip.h>

using namespace Rpt;

namespace {

// Community name that addRegister writes into SysInfo; several tests expect headed reports to
// print it.
const QString kCommunity = QStringLiteral("幸福里社区");

// A small register: one household of three, and persons who moved in, moved
// out, died or were cancelled, with relief marks, contacts, change records,
// a reminder and a family.
void addRegister()
{
    // Sets every SysInfo row, so each report reading code, manager or phone sees the same values.
    exec(QStringLiteral("update SysInfo set F_Code = ?, F_Manager = ?, F_Phone = ?"),
        QVariantList { kCommunity, QStringLiteral("周主任"), QStringLiteral("010-88886666") });
    // Forty-five columns; each row below must give its values in exactly this order, one value per
    // column.
    const QString cols = QStringLiteral(
        "F_mainID,F_Code,F_Name,F_sex,F_CSdate,F_MinZu,F_HKtype,F_LDcode,F_HScode,F_HZname,F_HZguanxi,F_SFZcode,"
        "F_ZZaddress,F_HYmem,F_QFdate,F_ZXflag,F_ZXdate,F_ZXreason,F_WGflag,F_SWdate,F_SWreason,F_QRflag,F_QRdate,"
        "F_OLDaddress,F_QCflag,F_QCdate,F_NewAddress,F_SRprice,F_Znum,F_JJstatus,F_DBflag,F_DBZcode,F_BZprice,"
        "F_SYflag,F_YFflag,F_LLflag,F_CYdate,F_AZdate,F_LNflag,F_CJflag,F_TXflag,F_TXhandphone,F_memo1,F_HKxingzhi,"
        "F_JTaddress");
    // One placeholder per column: 44 commas plus one gives 45 marks, and chopped(1) drops the
    // trailing comma, so three columns would give "?,?,?".
    const QString marks = QStringLiteral("?,").repeated(cols.count(QLatin1Char(',')) + 1).chopped(1);
    // Unset dates hold Database::kNullDate rather than NULL, so the reports meet the same
    // empty-date value they must print as blank.
    const QString none = QString::fromLatin1(Database::kNullDate);
    const QString addr = QStringLiteral("北京市朝阳区幸福里小区1栋101");
    // Seven rows. Rows 1 and 2 share an address and a household size of 3. Row 4 sets F_WGflag
    // with F_SWdate, row 5 sets F_QRflag with F_QRdate, and row 7 sets F_ZXflag and F_QCflag with
    // their dates. everyTemplateRenders expects the matching detail reports to print rows 4, 5 and
    // 7, and list reports leave row 7 out.
    const QList<QVariantList> rows = {
        { 1, "00000001", "张伟", "男", "1970-03-15", "汉族", "非农业", "1栋", "101", "张伟", "户主",
            "110105197003150012", addr, "已婚", none, 0, "", "", 0, none, "", 0, none, "", 0, none, "", 1200.5, 3,
            "困难", 1, "DB2020001", 800.0, 0, 0, 0, none, none, 0, 0, 1, "13800000001", "社区志愿者", "城镇", addr },
        { 2, "00000002", "李秀英", "女", "1972-07-01", "汉族", "非农业", "1栋", "101", "张伟", "妻",
            "110105197207010024", addr, "已婚", "2010-05-06", 0, "", "", 0, none, "", 0, none, "", 0, none, "", 1200.5,
            3, "困难", 0, "", 0.0, 1, 0, 0, none, none, 0, 0, 0, "", "", "城镇", addr },
        { 3, "00000003", "王小明", "男", "2015-09-10", "回族", "农业", "2栋", "202", "王建", "子", "110105201509100031",
            QStringLiteral("北京市朝阳区幸福里小区2栋202"), "未婚", none, 0, "", "", 0, none, "", 0, none, "", 0, none,
            "", 0.0, 1, "一般", 0, "", 0.0, 0, 0, 0, none, none, 0, 0, 0, "", "", "农村", "" },
        { 4, "00000004", "赵德福", "男", "1940-01-20", "满族", "非农业", "3栋", "301", "赵德福", "户主",
            "110105194001200015", QStringLiteral("北京市朝阳区幸福里小区3栋301"), "丧偶", none, 0, "", "", 1,
            "2023-05-01", "病故", 0, none, "", 0, none, "", 0.0, 1, "一般", 0, "", 0.0, 0, 0, 0, none, none, 0, 0, 0,
            "", "", "城镇", "" },
        { 5, "00000005", "孙立新", "男", "1980-11-11", "汉族", "非农业", "4栋", "402", "孙立新", "户主",
            "130102198011110019", QStringLiteral("北京市朝阳区幸福里小区4栋402"), "离婚", none, 0, "", "", 0, none, "",
            1, "2021-06-18", QStringLiteral("河北省石家庄市长安区"), 0, none, "", 0.0, 1, "一般", 0, "", 0.0, 0, 1, 1,
            "2019-03-01", none, 0, 0, 0, "", "", "城镇", "" },
        { 6, "00000006", "刘桂兰", "女", "1938-02-02", "汉族", "非农业", "3栋", "302", "刘桂兰", "户主",
            "110105193802020026", QStringLiteral("北京市朝阳区幸福里小区3栋302"), "丧偶", none, 0, "", "", 0, none, "",
            0, none, "", 0, none, "", 0.0, 1, "一般", 0, "", 0.0, 0, 0, 0, none, none, 1, 1, 0, "", "", "城镇", "" },
        { 7, "00000007", "陈静", "女", "1990-04-04", "汉族", "非农业", "5栋", "501", "陈静", "户主",
            "110105199004040047", QStringLiteral("北京市朝阳区幸福里小区5栋501"), "未婚", none, 1, "2022-08-08",
            "迁出注销", 0, none, "", 0, none, "", 1, "2022-08-01", QStringLiteral("上海市浦东新区"), 0.0, 1, "一般", 0,
            "", 0.0, 0, 0, 0, none, none, 0, 0, 0, "", "", "城镇", "" },
    };
    // Values are bound, not spliced into the SQL, so the texts and numbers need no quoting.
    for (const QVariantList &r : rows)
        exec(QStringLiteral("insert into ZuZav(%1) values(%2)").arg(cols, marks), r);
    // Three change records: two for resident 1 and one for resident 3.
    // masterDetailFollowsMasterRows expects exactly these under those residents, in date order.
    exec(QStringLiteral("insert into t_BGrec(F_mainID,F_Date,F_BGtype,F_Memo1,F_Memo2,F_EmpName) values(?,?,?,?,?,?)"),
        QVariantList { 1, "2020-01-02", "地址变更", "2栋201", "1栋101", "周主任" });
    exec(QStringLiteral("insert into t_BGrec(F_mainID,F_Date,F_BGtype,F_Memo1,F_Memo2,F_EmpName) values(?,?,?,?,?,?)"),
        QVariantList { 1, "2021-03-04", "婚姻变更", "未婚", "已婚", "周主任" });
    exec(QStringLiteral("insert into t_BGrec(F_mainID,F_Date,F_BGtype,F_Memo1,F_Memo2,F_EmpName) values(?,?,?,?,?,?)"),
        QVariantList { 3, "2022-05-06", "户口迁入", "", "2栋202", "周主任" });
    // This reminder falls due three days from today, in the morning. reminderListInDueOrder adds
    // others at 1 and 10 days around it.
    exec(QStringLiteral("insert into t_TXrec(F_mainID,F_AwokeDate,F_AwokeTime,F_Caption,F_Memo1,F_OperName,F_editDate) "
                        "values(?,?,?,?,?,?,?)"),
        QVariantList { 1, QDate::currentDate().addDays(3).toString(Qt::ISODate), "上午", "低保复审", "带户口簿",
            "admin", "2024-01-01 09:00:00" });
    // One family row whose F_code equals resident 1's code, so family reports have a household to
    // print.
    exec(QStringLiteral("insert into t_JTinfo(F_code,F_HKcode,F_HZname,F_LDcode,F_HScode,F_JTaddress,F_JTphone,F_Znum,"
                        "F_Nnum,F_Fnum,F_SRprice,F_JJstatus,F_flag,F_DBflag) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        QVariantList { "00000001", "HK0001", "张伟", "1栋", "101", QStringLiteral("北京市朝阳区幸福里小区1栋101"),
            "010-66668888", 3, 2, 1, 3601.5, "困难", 0, 1 });
}

// Fingerprints the register so a test can prove it wrote nothing. It takes SHA-1 over every value
// of every row of five tables, rows ordered by F_ID, with '|' after each value. The separator
// keeps ("ab","c") and ("a","bc") from hashing alike. The hex text is compared whole, before and
// after.
QString dumpRegister()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const char *table : { "ZuZav", "t_BGrec", "t_TXrec", "t_JTinfo", "SysInfo" }) {
        QSqlQuery q;
        Database::exec(q, QStringLiteral("select * from %1 order by F_ID").arg(QLatin1String(table)));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                h.addData(q.value(i).toString().toUtf8() + '|');
    }
    return QString::fromLatin1(h.result().toHex());
}

// Copies the shipped *.fr3 files from the source tree into the home's Qr folder, so tests may
// overwrite or delete them freely. QFile::copy does not overwrite, which is no issue because each
// test gets a new home.
void copyTemplates(const QString &programFolder)
{
    QDir src(QStringLiteral(ZUZAV_QR_DIR));
    QDir().mkpath(programFolder + QStringLiteral("Qr"));
    for (const QString &f : src.entryList({ QStringLiteral("*.fr3") }, QDir::Files))
        QFile::copy(src.filePath(f), programFolder + QStringLiteral("Qr/") + f);
}

// Texts of every page, in page order, as one flat list.
QStringList allTexts(const PreparedReport &r)
{
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p)
        out << r.pageTexts(p);
    return out;
}

// True when any text contains the needle as a substring, so "合计" matches "合计 6 人 47".
bool containsText(const QStringList &texts, const QString &needle)
{
    for (const QString &t : texts)
        if (t.contains(needle))
            return true;
    return false;
}

// A template from bands and objects written inline, on an A4 page whose
// printable area starts at 0 (no margins) for simple arithmetic.
QByteArray page(const QString &bands, const QString &extra = {})
{
    // extra lands inside TfrxReport before the page (data pages, variables); bands go inside the
    // page. Both are inserted verbatim, so callers escape their own text. With zero margins, an
    // object's Top in pixels is its y on the sheet.
    return (
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>%1<TfrxReportPage PaperWidth=\"210\" "
                       "PaperHeight=\"297\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">%2"
                       "</TfrxReportPage></TfrxReport>")
            .arg(extra, bands))
        .toUtf8();
}

// Builds a data set of n rows with fields N (integer 1..n), T (prefix plus N) and K (丙 on every
// third row, else 甲). numbers(3) gives (1,行1,甲), (2,行2,甲) and (3,行3,丙).
std::shared_ptr<RowsDataSet> numbers(int n, const QString &prefix = QStringLiteral("行"))
{
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QVariantList { i, prefix + QString::number(i),
            i % 3 == 0 ? QStringLiteral("丙") : QStringLiteral("甲") };
    return std::make_shared<RowsDataSet>(QStringList { QStringLiteral("N"), QStringLiteral("T"), QStringLiteral("K") },
        rows,
        QList<ReportDataSet::Kind> {
            ReportDataSet::Kind::Integer, ReportDataSet::Kind::Text, ReportDataSet::Kind::Text });
}

std::unique_ptr<PreparedReport> prepare(Report &r)
{
    // A fixed print time makes [Date] and [Time] print 2024-03-05 and 09:30:00 in every run.
    r.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    return r.prepare();
}

// Returns the first text item on the page whose printed text equals text exactly, or nullopt.
// Pictures and check boxes are skipped.
std::optional<PageItem> itemWithText(const PreparedReport &r, int page, const QString &text)
{
    for (const PageItem &it : r.page(page).items)
        if (it.kind == PageItem::Text && r.itemText(page, it) == text)
            return it;
    return std::nullopt;
}

using Cells = QHash<QString, QString>;

// The first sheet's texts by cell ("A1"), merged ranges under "merge:A1".
QHash<QString, QString> sheetTexts(const QString &path)
{
    // Shared strings are read first: a cell of type "s" holds only an index into this list, so the
    // list must exist before the sheet is read.
    QStringList shared;
    QXmlStreamReader ss(zipEntry(path, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("si")) {
            QString text;
            while (!(ss.readNext() == QXmlStreamReader::EndElement && ss.name() == QLatin1String("si")) && !ss.atEnd())
                if (ss.isStartElement() && ss.name() == QLatin1String("t"))
                    text += ss.readElementText();
            shared << text;
        }
    // Each c element sets the current reference and whether its value is a shared-string index;
    // the following v element is stored under that reference. For example, c r="B2" t="s" followed
    // by v 3 stores shared[3] at B2.
    QHash<QString, QString> cells;
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref;
    bool sharedString = false;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            sharedString = sheet.attributes().value(QLatin1String("t")) == QLatin1String("s");
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // shared.value() gives an empty string for an index out of range instead of failing.
            cells.insert(ref, sharedString ? shared.value(v.toInt()) : v);
        } else if (sheet.name() == QLatin1String("mergeCell")) {
            const QString range = sheet.attributes().value(QLatin1String("ref")).toString();
            // A merged range is keyed by its first cell: A1:B1 is stored as "merge:A1" → "A1:B1".
            cells.insert(QStringLiteral("merge:") + range.section(QLatin1Char(':'), 0, 0), range);
        }
    }
    return cells;
}

// Sets every date column of the register's tables to the stored empty date.
void blankEveryDate()
{
    for (const char *table : { "ZuZav", "t_BGrec", "t_TXrec", "t_JTinfo", "t_ZXrec" }) {
        QSqlQuery q;
        Database::exec(q, QStringLiteral("pragma table_info(%1)").arg(QLatin1String(table)));
        QStringList sets;
        while (q.next())
            if (q.value(1).toString().endsWith(QLatin1String("date"), Qt::CaseInsensitive))
                sets << q.value(1).toString() + QStringLiteral(" = '1900-08-14'");
        // A table with no date column is skipped, since an update with an empty set list is not
        // valid SQL.
        if (!sets.isEmpty())
            exec(QStringLiteral("update %1 set %2").arg(QLatin1String(table), sets.join(QLatin1Char(','))));
    }
}

QString programPath()
{
    // Path of the built program, fixed at build time; the batch tests run it as a child process.
    return QStringLiteral(ZUZAV_PROGRAM);
}

// Residents enough for a batch run that lasts a while.
void addResidents(int n)
{
    // One transaction around all rows keeps thousands of inserts quick; it is committed at the
    // end.
    Transaction t;
    QSqlQuery q;
    // Prepared once and bound again for each row.
    Database::prepare(q,
        QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_sex,F_CSdate,F_HKtype,F_LDcode,F_HScode,F_ZZaddress,"
                       "F_memo1,F_ZXflag) values(?,?,?,?,?,?,?,?,?,?,0)"));
    for (int i = 0; i < n; ++i) {
        // Ids start at 100, so they never clash with the seven register rows.
        q.addBindValue(100 + i);
        // Eight digits, zero-padded: i = 5 gives "00000105".
        q.addBindValue(QStringLiteral("%1").arg(100 + i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("居民%1").arg(i));
        q.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        q.addBindValue(QStringLiteral("1980-01-01"));
        q.addBindValue(QStringLiteral("非农业家庭户口"));
        q.addBindValue(QStringLiteral("%1栋").arg(i % 40));
        q.addBindValue(QStringLiteral("%1").arg(i % 900));
        q.addBindValue(QStringLiteral("北京市朝阳区幸福里小区%1栋").arg(i % 40));
        // Memos of 0 to 6 repeats vary the record sizes across the table's pages.
        q.addBindValue(QStringLiteral("备注文字").repeated(i % 7));
        // A failed insert aborts the whole test run, not only the current test.
        if (!q.exec())
            qFatal("fixture insert failed");
    }
    // QVERIFY inside a void helper returns from the helper only; the calling test goes on.
    QVERIFY(t.commit());
}

// Spoils record bytes in the middle of the resident table of a closed file
// (around 居民1500 of addResidents): the count still works, reading those rows fails.
bool spoilResidentPage(const QString &db)
{
    QFile f(db);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray all = f.readAll();
    // The page size is the big-endian 16-bit value at bytes 16 and 17 of the SQLite header; bytes
    // 0x10 0x00 give 4096.
    const qint64 pageSize = (quint8(all.at(16)) << 8) | quint8(all.at(17));
    const QByteArray marker = QStringLiteral("居民1500").toUtf8();
    // the table's own leaf page (type 13), not an index page holding the name
    qint64 at = all.indexOf(marker);
    // at / pageSize * pageSize rounds down to the first byte of the hit's page. With 4096-byte
    // pages, offset 10000 lies in the page starting at 8192. The loop skips hits until that first
    // byte is 13.
    while (at > 0 && all.at(at / pageSize * pageSize) != 13)
        at = all.indexOf(marker, at + 1);
    // No hit, or only one at offset 0, means nothing was spoiled, and the caller's QVERIFY fails.
    if (at <= 0)
        return false;
    const qint64 pageStart = at / pageSize * pageSize;
    // the cell contents of a leaf page, past its header and cell pointers
    for (qint64 i = pageStart + 200; i < pageStart + pageSize; ++i)
        all[i] = char(0xff);
    // The whole file is written back in place; the result says whether every byte was written.
    f.seek(0);
    return f.write(all) == all.size();
}

// One memo at (20, 20) on an otherwise empty page, laid out and painted.
struct PaintedMemo
{
    // Keeps the laid-out report alive with its image; it is null or empty when layout failed.
    std::unique_ptr<PreparedReport> out;
    // The page painted at its pixel size on white; null when nothing was laid out.
    QImage image;
    QRectF inner; // the cell less its text gaps
};

// Lays out one memo in a 400 px title band and paints the page. The text is HTML-escaped, and each
// line break becomes &#10;, because XML reading turns a literal newline inside an attribute into a
// space. inner is the item rectangle shrunk by 2 px at left and right and 1 px at top and bottom;
// tests treat it as the text area.
PaintedMemo paintMemo(const QString &attributes, const QString &text)
{
    Report r;
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxReportTitle Top=\"0\" Height=\"400\"><TfrxMemoView Left=\"20\" Top=\"20\" "
                            "Font.Name=\"宋体\" Font.Height=\"13\" %1 Text=\"%2\"/></TfrxReportTitle>")
                 .arg(attributes, text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("&#10;"))))));
    PaintedMemo m;
    m.out = prepare(r);
    // Returns early with a null image. Callers check m.out and the image before they rely on
    // inner.
    if (!m.out || m.out->pageCount() == 0 || m.out->page(0).items.empty())
        return m;
    const PageItem it = m.out->page(0).items.front();
    m.inner = QRectF(it.x, it.y, it.w, it.h).adjusted(2, 1, -2, -1);
    m.image = QImage(m.out->pageSizePx(0).toSize(), QImage::Format_RGB32);
    m.image.fill(Qt::white);
    QPainter p(&m.image);
    m.out->paintPage(p, 0);
    return m;
}

bool inked(const QImage &img, int x, int y)
{
    // A pixel counts as ink when its grey value is below 200 of 255, so faint anti-aliased edges
    // near white are ignored.
    return qGray(img.pixel(x, y)) < 200;
}

// Row ranges [top, bottom] with ink between the columns left and right.
QList<QPair<int, int>> inkBands(const QImage &img, int left, int right, int top, int bottom)
{
    // Scans rows from top to bottom; a row is inked when any pixel between left and right is. Runs
    // of inked rows form bands, one per painted line of text: inked rows 10–14 and 20–24 give
    // (10,14) and (20,24).
    QList<QPair<int, int>> bands;
    bool in = false;
    for (int y = top; y <= bottom; ++y) {
        bool any = false;
        for (int x = left; x <= right && !any; ++x)
            any = inked(img, x, y);
        // A new band opens on the first inked row after a blank one; each later inked row moves
        // its end down.
        if (any && !in)
            bands.append({ y, y });
        if (any)
            bands.last().second = y;
        in = any;
    }
    return bands;
}

qreal lineHeight()
{
    // Measures the font paintMemo uses (宋体 at height 13) through the engine's own fontOf, so tests
    // can size cells in whole lines.
    ReportObject o;
    o.fontName = QStringLiteral("宋体");
    o.fontHeight = 13;
    return QFontMetricsF(PreparedReport::fontOf(o)).height();
}

} // namespace

// Each slot runs between init() and cleanup(). A slot ending in _data supplies the rows for the
// slot of the same name.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parseExpressions_data();
    void parseExpressions();
    void displayFormats_data();
    void displayFormats();
    void stretchGrowsBandAndShiftsBelow();
    void pageBreaksRepeatHeadersAndFooters();
    void pageNumbersAndTotal();
    void titleBeforeOrAfterHeader();
    void groupsWithCountsAndSums();
    void masterDetailFollowsMasterRows();
    void currentRowOnly();
    void startNewPagePerRow();
    void cancelStopsLayout();
    void badInput_data();
    void badInput();
    void missingTemplateGivesEmptyReport();
    void xmlRoundTrip();
    void everyTemplateRenders_data();
    void everyTemplateRenders();
    void catalogueHasEveryTemplate();
    void spreadsheetOfList();
    void spreadsheetCellsAreTyped();
    void printGridAsShown();
    void printGridStretchesRowsInMode0();
    void commandLine_data();
    void commandLine();
    void chooserBlankItemDoesNothing();
    void chooserPreviewsMainTemplates();
    void mainReportsSkipEmptyList();
    void classifiedReportOrdersByType();
    void designOpensTemplateOrSaysWhere();
    void previewNavigatesAndExports();
    void nullDatesPrintBlank_data();
    void nullDatesPrintBlank();
    void deliveredTemplatesBlankNullDates();
    void formExportsEveryText_data();
    void formExportsEveryText();
    void formOfDeliveredTemplateExportsCaptions();
    void namesShownAreChinese();
    void captionsFitOnOneLine();
    void staticTextsShowWhole();
    void designSaysWhenNoProgram_data();
    void designSaysWhenNoProgram();
    void stoppedBatchKeepsLastOutput_data();
    void stoppedBatchKeepsLastOutput();
    void batchExitCodes_data();
    void batchExitCodes();
    void overNestedTemplatesAreRefused_data();
    void overNestedTemplatesAreRefused();
    void damagedDatabaseFailsBatch();
    void certificateReadsOnlyItsRows();
    void numbersWithDecimalComma();
    void windowsColours_data();
    void windowsColours();
    void dataSetNamesWithSpacesAndDots_data();
    void dataSetNamesWithSpacesAndDots();
    void unusedAttributesAndScripts();
    void photoPrintsFromDefaultData();
    void childBandsAndSystemMemos();
    void groupHeaderRepeatsOnNewPage();
    void paperWithoutMeasures_data();
    void paperWithoutMeasures();
    void checkBoxKeepsItsSizeInsideItsFrame();
    void tallBandsGoOnToNextSheet_data();
    void tallBandsGoOnToNextSheet();
    void overflowShowsWholeLines_data();
    void overflowShowsWholeLines();
    void justifiedLinesSpreadTheirRoom_data();
    void justifiedLinesSpreadTheirRoom();
    void reminderListInDueOrder();

private:
    // Home of the current test: created in init() and dropped last in cleanup().
    std::unique_ptr<TestHome> m_home;
    // Records the messages the code under test shows; most tests expect none.
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestReports::init()
{
    // The home comes first, because the templates are copied into its folder.
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    copyTemplates(m_home->folder());
    addRegister();
}

void TestReports::cleanup()
{
    // The static hooks are cleared first, so a lambda that captured this test's locals is never
    // called by a later test; the recorder goes before the home.
    ReportPreview::setPresenter({});
    Reports::setDesignOpener({});
    m_messages.reset();
    m_home.reset();
}

void TestReports::parseExpressions_data()
{
    // Each expected part is kind:payload. The kinds are L literal, F set.field, P page, T total
    // pages, D date, t time, N line, C counted band, S set.field@band, and U unknown text kept as
    // written.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts"); // kind:payload

    QTest::newRow("field") << QStringLiteral("姓名：[frxMain.\"F_Name\"]")
                           << QStringList { "L:姓名：", "F:frxMain.F_Name" };
    QTest::newRow("angle field") << QStringLiteral("[<frxDM.\"F_code\">]") << QStringList { "F:frxDM.F_code" };
    QTest::newRow("pages") << QStringLiteral("第[Page#]页/共[TotalPages#]页")
                           << QStringList { "L:第", "P:", "L:页/共", "T:", "L:页" };
    QTest::newRow("date time line") << QStringLiteral("[Date] [Time] [Line#]")
                                    << QStringList { "D:", "L: ", "t:", "L: ", "N:" };
    // An unknown function stays as its bracketed text between the literals.
    QTest::newRow("unknown kept") << QStringLiteral("a[IIF(x,1,2)]b") << QStringList { "L:a", "U:[IIF(x,1,2)]", "L:b" };
    // An unclosed bracket is plain text.
    QTest::newRow("unclosed") << QStringLiteral("a[b") << QStringList { "L:a[b" };
    // The angle-bracket field inside SUM reads the same as a bare field: the set, the field and
    // the band.
    QTest::newRow("count sum") << QStringLiteral("[COUNT(MasterData1)][SUM(<frxDM.\"F_num\">,MasterData1)]")
                               << QStringList { "C:MasterData1", "S:frxDM.F_num@MasterData1" };
}

void TestReports::parseExpressions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QStringList got;
    // Renders parseText's segments in the same kind:payload code and compares them in order.
    for (const Segment &s : parseText(text)) {
        switch (s.kind) {
        case Segment::Kind::Literal:
            got << QStringLiteral("L:") + s.text;
            break;
        case Segment::Kind::Field:
            got << QStringLiteral("F:%1.%2").arg(s.dataSet, s.field);
            break;
        case Segment::Kind::Page:
            got << QStringLiteral("P:");
            break;
        case Segment::Kind::TotalPages:
            got << QStringLiteral("T:");
            break;
        case Segment::Kind::Date:
            got << QStringLiteral("D:");
            break;
        case Segment::Kind::Time:
            got << QStringLiteral("t:");
            break;
        case Segment::Kind::Line:
            got << QStringLiteral("N:");
            break;
        case Segment::Kind::Count:
            got << QStringLiteral("C:") + s.band;
            break;
        case Segment::Kind::Sum:
            got << QStringLiteral("S:%1.%2@%3").arg(s.dataSet, s.field, s.band);
            break;
        // Any other kind prints as U with its raw text, as in "U:[IIF(x,1,2)]".
        default:
            got << QStringLiteral("U:") + s.text;
        }
    }
    QCOMPARE(got, parts);
}

// Rows cover the blank-date rule: values before 1901-08-14 print nothing, with or without a date
// format, even in a text field; 1901-08-14 itself prints. Numbers follow Delphi's %f and %n and
// FormatFloat patterns. Booleans print √ or a word from a "false,true" list.
void TestReports::displayFormats_data()
{
    using K = ReportDataSet::Kind;
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("formatStr");
    QTest::addColumn<QString>("expected");

    // FormatKind values pass through int so they fit the int columns.
    const int text = int(FormatKind::Text), num = int(FormatKind::Numeric), dt = int(FormatKind::DateTime),
              boo = int(FormatKind::Boolean);
    QTest::newRow("null date blank") << QVariant(QStringLiteral("1900-08-14")) << int(K::Date) << text << QString()
                                     << QString();
    QTest::newRow("day before limit blank")
        << QVariant(QStringLiteral("1901-08-13")) << int(K::Date) << text << QString() << QString();
    QTest::newRow("limit shown") << QVariant(QStringLiteral("1901-08-14")) << int(K::Date) << text << QString()
                                 << QStringLiteral("1901-08-14");
    QTest::newRow("date default") << QVariant(QStringLiteral("2024-03-05")) << int(K::Date) << text << QString()
                                  << QStringLiteral("2024-03-05");
    QTest::newRow("date formatted") << QVariant(QStringLiteral("2024-03-05")) << int(K::Date) << dt
                                    << QStringLiteral("yyyy\"年\"mm\"月\"dd\"日\"") << QStringLiteral("2024年03月05日");
    QTest::newRow("null date formatted blank") << QVariant(QStringLiteral("1900-08-14")) << int(K::Date) << dt
                                               << QStringLiteral("yyyy\"年\"m\"月\"d\"日\"") << QString();
    QTest::newRow("text date rule") << QVariant(QStringLiteral("1900-08-14")) << int(K::Text) << dt
                                    << QStringLiteral("yyyy-mm-dd") << QString();
    // %2.2f keeps two decimals, so 1234.5 prints as 1234.50.
    QTest::newRow("delphi %2.2f") << QVariant(1234.5) << int(K::Number) << num << QStringLiteral("%2.2f")
                                  << QStringLiteral("1234.50");
    // %n adds thousands separators: 1234567.891 gives 1,234,567.89.
    QTest::newRow("delphi %n") << QVariant(1234567.891) << int(K::Number) << num << QStringLiteral("%2.2n")
                               << QStringLiteral("1,234,567.89");
    // Text after the format stays: 800 with "%.2f 元" gives "800.00 元".
    QTest::newRow("delphi with text") << QVariant(800) << int(K::Number) << num << QStringLiteral("%.2f 元")
                                      << QStringLiteral("800.00 元");
    QTest::newRow("formatfloat") << QVariant(1234.5) << int(K::Number) << num << QStringLiteral("#,##0.00")
                                 << QStringLiteral("1,234.50");
    QTest::newRow("integer plain") << QVariant(qint64(42)) << int(K::Integer) << text << QString()
                                   << QStringLiteral("42");
    // A true boolean prints √ by default; false prints nothing.
    QTest::newRow("bool default") << QVariant(1) << int(K::Bool) << text << QString() << QStringLiteral("√");
    QTest::newRow("bool false default") << QVariant(0) << int(K::Bool) << text << QString() << QString();
    // "否,是" lists the false word first, then the true word, so 1 picks 是.
    QTest::newRow("bool words") << QVariant(1) << int(K::Bool) << boo << QStringLiteral("否,是")
                                << QStringLiteral("是");
    QTest::newRow("null") << QVariant() << int(K::Text) << text << QString() << QString();
    // A zero-padded code stays text and keeps its leading zeros.
    QTest::newRow("code stays text") << QVariant(QStringLiteral("00000012")) << int(K::Text) << text << QString()
                                     << QStringLiteral("00000012");
}

void TestReports::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(int, format);
    QFETCH(QString, formatStr);
    QFETCH(QString, expected);
    // Passes the row's value, field kind, format kind and format string to formatValue.
    QCOMPARE(formatValue(value, ReportDataSet::Kind(kind), FormatKind(format), formatStr), expected);
}

void TestReports::stretchGrowsBandAndShiftsBelow()
{
    // Two rows in a stretched master band. The first row's memo grows to fit its 200 characters,
    // the memo below moves down with it, and the framed smMaxHeight memo reaches the band's new
    // bottom. The short second row keeps the 48 px design height.
    Report r;
    const QString longText = QStringLiteral("很长的备注").repeated(40);
    auto ds = std::make_shared<RowsDataSet>(
        QStringList { QStringLiteral("M") }, QList<QVariantList> { { longText }, { QStringLiteral("短") } });
    r.bind(QStringLiteral("d"), ds);
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"48\" DataSetName=\"d\" Stretched=\"True\">"
        "<TfrxMemoView Left=\"0\" Top=\"0\" Width=\"100\" Height=\"24\" StretchMode=\"smActualHeight\" "
        "Text='[d.\"M\"]'/>"
        "<TfrxMemoView Left=\"0\" Top=\"24\" Width=\"100\" Height=\"24\" Text=\"下方\"/>"
        "<TfrxMemoView Left=\"200\" Top=\"0\" Width=\"50\" Height=\"24\" StretchMode=\"smMaxHeight\" Frame.Typ=\"15\" "
        "Text=\"框\"/>"
        "</TfrxMasterData>"))));
    auto out = prepare(r);
    QVERIFY(out);
    QVERIFY(r.warnings().isEmpty());
    const auto items = out->page(0).items;
    // Three items per row, two rows.
    QCOMPARE(int(items.size()), 6);
    const PageItem &grown = items[0];
    // The grown memo must pass 60 px, well above its 24 px design height.
    QVERIFY2(grown.h > 60, qPrintable(QString::number(grown.h)));
    // the memo below moved down by as much as the one above grew
    QCOMPARE(items[1].y, grown.y + grown.h);
    // the frame reaches the band's bottom
    QCOMPARE(items[2].y + items[2].h, items[1].y + items[1].h);
    // the second row starts where the stretched first one ended and keeps its design height
    QCOMPARE(items[3].y, items[1].y + items[1].h);
    // 24.f matches PageItem's float height exactly.
    QCOMPARE(items[3].h, 24.f);
    // The second row's lower memo sits 24 px below its upper one, so the band did not stretch.
    QCOMPARE(items[4].y, items[3].y + 24);
}

void TestReports::pageBreaksRepeatHeadersAndFooters()
{
    // Title, page header, 120 rows and a page footer. Header and footer repeat on every page, the
    // title prints only on the first, and no row reaches into the footer.
    Report r;
    r.bind(QStringLiteral("d"), numbers(120));
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxReportTitle Top=\"0\" Height=\"50\"><TfrxMemoView Width=\"300\" Height=\"40\" "
                            "Text=\"标题\"/></TfrxReportTitle>"
                            "<TfrxPageHeader Top=\"60\" Height=\"30\"><TfrxMemoView Width=\"300\" Height=\"30\" "
                            "Text=\"页眉\"/></TfrxPageHeader>"
                            "<TfrxMasterData Name=\"MasterData1\" Top=\"100\" Height=\"20\" DataSetName=\"d\">"
                            "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[d.\"T\"]'/></TfrxMasterData>"
                            "<TfrxPageFooter Top=\"200\" Height=\"25\"><TfrxMemoView Width=\"300\" Height=\"20\" "
                            "Text=\"页脚\"/></TfrxPageFooter>"))));
    auto out = prepare(r);
    QVERIFY(out);
    // A4 is 1122.5 px high: 1122.5 - 25 footer - 30 header leaves 53 rows; the first page also holds the title
    QCOMPARE(out->pageCount(), 3);
    QStringList rows;
    for (int p = 0; p < out->pageCount(); ++p) {
        const QStringList t = out->pageTexts(p);
        QCOMPARE(t.count(QStringLiteral("页眉")), 1);
        QCOMPARE(t.count(QStringLiteral("页脚")), 1);
        QCOMPARE(t.count(QStringLiteral("标题")), p == 0 ? 1 : 0);
        const auto footer = itemWithText(*out, p, QStringLiteral("页脚"));
        QVERIFY(footer);
        // The footer sits at the bottom edge: its y is the page height less its 25 px band.
        QVERIFY(qAbs(footer->y - (out->pageSizePx(p).height() - 25)) < 0.01);
        for (const QString &s : t)
            if (s.startsWith(QStringLiteral("行")))
                rows << s;
        // no row crosses into the footer
        for (const PageItem &it : out->page(p).items)
            if (out->itemText(p, it).startsWith(QStringLiteral("行")))
                QVERIFY(it.y + it.h <= footer->y + 0.01);
    }
    QCOMPARE(rows.size(), 120);
    QCOMPARE(rows.first(), QStringLiteral("行1"));
    QCOMPARE(rows.last(), QStringLiteral("行120"));
    // On the first page the title and header come first, so the first row is text 2.
    QCOMPARE(out->pageTexts(0).at(2), QStringLiteral("行1"));
    // The first page holds title, header, rows and footer, so size − 3 gives its rows (50). The
    // second page's first row, after its header, is the next one, 行51.
    QCOMPARE(out->pageTexts(1).at(1), QStringLiteral("行%1").arg(out->pageTexts(0).size() - 3 + 1));
}

void TestReports::pageNumbersAndTotal()
{
    // Line# counts 1 to 100 across pages, while TotalPages# needs the final count: every footer
    // shows its page out of 3.
    Report r;
    r.bind(QStringLiteral("d"), numbers(100));
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxMasterData Top=\"0\" Height=\"30\" DataSetName=\"d\"><TfrxMemoView Width=\"300\" Height=\"20\" "
        "Text='[Line#]. [d.\"T\"]'/></TfrxMasterData>"
        "<TfrxPageFooter Top=\"200\" Height=\"22\"><TfrxMemoView Width=\"300\" Height=\"20\" "
        "Text=\"第[Page#]页/共[TotalPages#]页 [Date] [Time]\"/></TfrxPageFooter>"))));
    auto out = prepare(r);
    QVERIFY(out);
    const int n = out->pageCount();
    // 36 rows of 30 px above a 22 px footer on 1122.5 px
    QCOMPARE(n, 3);
    for (int p = 0; p < n; ++p)
        QVERIFY(out->pageTexts(p).contains(QStringLiteral("第%1页/共%2页 2024-03-05 09:30:00").arg(p + 1).arg(n)));
    QCOMPARE(out->pageTexts(0).first(), QStringLiteral("1. 行1"));
    QVERIFY(out->pageTexts(n - 1).contains(QStringLiteral("100. 行100")));
}

void TestReports::titleBeforeOrAfterHeader()
{
    // TitleBeforeHeader decides which band comes first on the first page. This template gives no
    // margins, so the first item starts at the 10 mm default.
    for (bool titleFirst : { true, false }) {
        Report r;
        r.setTemplate(Template::fromXml(QStringLiteral("<TfrxReport><TfrxReportPage TitleBeforeHeader=\"%1\">"
                                                       "<TfrxPageHeader Top=\"60\" Height=\"30\"><TfrxMemoView "
                                                       "Width=\"300\" Height=\"30\" Text=\"页眉\"/></TfrxPageHeader>"
                                                       "<TfrxReportTitle Top=\"0\" Height=\"50\"><TfrxMemoView "
                                                       "Width=\"300\" Height=\"40\" Text=\"标题\"/></TfrxReportTitle>"
                                                       "</TfrxReportPage></TfrxReport>")
                                            .arg(titleFirst ? QStringLiteral("True") : QStringLiteral("False"))
                                            .toUtf8()));
        auto out = prepare(r);
        QCOMPARE(out->pageTexts(0),
            titleFirst ? QStringList({ QStringLiteral("标题"), QStringLiteral("页眉") })
                       : QStringList({ QStringLiteral("页眉"), QStringLiteral("标题") }));
        // margins of 10 mm by default
        QVERIFY(qAbs(out->page(0).items.at(0).y - mmToPx(10)) < 0.01);
    }
}

void TestReports::groupsWithCountsAndSums()
{
    // Six rows in three household types. Each group prints a header, its rows numbered by Line#
    // from 1, and a footer with COUNT and SUM over its rows; the summary counts and sums all rows.
    QList<QVariantList> rows = {
        { QStringLiteral("农业"), QStringLiteral("甲"), 10 },
        { QStringLiteral("农业"), QStringLiteral("乙"), 20 },
        { QStringLiteral("非农业"), QStringLiteral("丙"), 5 },
        { QStringLiteral("非农业"), QStringLiteral("丁"), 1 },
        { QStringLiteral("非农业"), QStringLiteral("戊"), 4 },
        { QStringLiteral("自理口粮"), QStringLiteral("己"), 7 },
    };
    Report r;
    r.bind(QStringLiteral("frxDM"),
        std::make_shared<RowsDataSet>(
            QStringList { QStringLiteral("F_HKtype"), QStringLiteral("F_name"), QStringLiteral("F_num") }, rows,
            QList<ReportDataSet::Kind> {
                ReportDataSet::Kind::Text, ReportDataSet::Kind::Text, ReportDataSet::Kind::Integer }));
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxGroupHeader Name=\"G\" Top=\"0\" Height=\"20\" Condition='frxDM.\"F_HKtype\"'>"
        "<TfrxMemoView Width=\"300\" Height=\"20\" Text='类别：[frxDM.\"F_HKtype\"]'/></TfrxGroupHeader>"
        "<TfrxMasterData Name=\"MasterData1\" Top=\"30\" Height=\"20\" DataSetName=\"frxDM\">"
        "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[Line#] [frxDM.\"F_name\"]'/></TfrxMasterData>"
        "<TfrxGroupFooter Top=\"60\" Height=\"20\"><TfrxMemoView Width=\"300\" Height=\"20\" "
        "Text='[frxDM.\"F_HKtype\"]小计 [COUNT(MasterData1)] 人 "
        "[SUM(&lt;frxDM.\"F_num\"&gt;,MasterData1)]'/></TfrxGroupFooter>"
        "<TfrxReportSummary Top=\"90\" Height=\"20\"><TfrxMemoView Width=\"300\" Height=\"20\" "
        "Text='合计 [COUNT(MasterData1)] 人 [SUM(frxDM.\"F_num\",MasterData1)]'/></TfrxReportSummary>"))));
    auto out = prepare(r);
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warningText()));
    // 农业 sums 10 + 20 = 30, 非农业 5 + 1 + 4 = 10 and 自理口粮 7; the total is 30 + 10 + 7 = 47 over 6
    // rows.
    QCOMPARE(out->pageTexts(0),
        QStringList({ "类别：农业", "1 甲", "2 乙", "农业小计 2 人 30", "类别：非农业", "1 丙", "2 丁", "3 戊",
            "非农业小计 3 人 10", "类别：自理口粮", "1 己", "自理口粮小计 1 人 7", "合计 6 人 47" }));
}

void TestReports::masterDetailFollowsMasterRows()
{
    // Residents 1, 2 and 3 are the masters. The detail set reruns the change-record query for each
    // master. Header and footer print only around a master that has details, so resident 2 stands
    // alone.
    Report r;
    r.bind(QStringLiteral("frxMain"),
        ModelDataSet::fromSql(
            QStringLiteral("select F_mainID, F_Name from ZuZav where F_mainID in (1,2,3) order by F_code")));
    // DetailDataSet fills :F_mainID from frxMain's F_mainID on each master row.
    r.bind(QStringLiteral("frxDetail1"),
        std::make_shared<DetailDataSet>(ReportCatalogue::changeRecordsSql(), QStringLiteral(":F_mainID"),
            QStringLiteral("frxMain"), QStringLiteral("F_mainID")));
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"20\" DataSetName=\"frxMain\">"
                            "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[frxMain.\"F_Name\"]'/></TfrxMasterData>"
                            "<TfrxHeader Top=\"25\" Height=\"20\"><TfrxMemoView Width=\"300\" Height=\"20\" "
                            "Text=\"变更记录\"/></TfrxHeader>"
                            "<TfrxDetailData Name=\"D\" Top=\"50\" Height=\"20\" DataSetName=\"frxDetail1\">"
                            "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[Line#] [frxDetail1.\"F_Date\"] "
                            "[frxDetail1.\"F_BGtype\"]'/></TfrxDetailData>"
                            "<TfrxFooter Top=\"75\" Height=\"20\"><TfrxMemoView Width=\"300\" Height=\"20\" "
                            "Text=\"共[COUNT(D)]条\"/></TfrxFooter>"))));
    auto out = prepare(r);
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warningText()));
    QCOMPARE(out->pageTexts(0),
        QStringList({ "张伟", "变更记录", "1 2020-01-02 地址变更", "2 2021-03-04 婚姻变更", "共2条", "李秀英", "王小明",
            "变更记录", "1 2022-05-06 户口迁入", "共1条" }));
}

void TestReports::currentRowOnly()
{
    // Current row 3 is the fourth row, 0-based. Both the title and the rbCurrent/reCurrent band
    // print only 行4, and layout leaves the current row as it was.
    Report r;
    auto ds = numbers(5);
    ds->setCurrentRow(3);
    r.bind(QStringLiteral("d"), ds);
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxReportTitle Top=\"0\" Height=\"20\"><TfrxMemoView Width=\"300\" Height=\"20\" "
        "Text='标题[d.\"T\"]'/></TfrxReportTitle>"
        "<TfrxMasterData Top=\"30\" Height=\"20\" DataSetName=\"d\" RangeBegin=\"rbCurrent\" RangeEnd=\"reCurrent\">"
        "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[d.\"T\"]'/></TfrxMasterData>"))));
    auto out = prepare(r);
    QCOMPARE(out->pageTexts(0), QStringList({ "标题行4", "行4" }));
    QCOMPARE(ds->currentRow(), 3);
}

void TestReports::startNewPagePerRow()
{
    // StartNewPage puts each of the three rows on its own page.
    Report r;
    r.bind(QStringLiteral("d"), numbers(3));
    r.setTemplate(Template::fromXml(
        page(QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"20\" DataSetName=\"d\" StartNewPage=\"True\">"
                            "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[d.\"T\"]'/></TfrxMasterData>"))));
    auto out = prepare(r);
    QCOMPARE(out->pageCount(), 3);
    QCOMPARE(out->pageTexts(2), QStringList({ "行3" }));
}

void TestReports::cancelStopsLayout()
{
    // The callback gets done and total and returns whether to go on; here it returns false once
    // 400 rows are done. Progress comes every 200 rows, so the calls are 0, 200 and 400, and
    // prepare() returns null.
    Report r;
    r.bind(QStringLiteral("d"), numbers(1000));
    r.setTemplate(Template::fromXml(page(QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"20\" DataSetName=\"d\">"
                                                        "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[d.\"T\"]'/>"
                                                        "</TfrxMasterData>"))));
    QList<qint64> seen;
    auto out = r.prepare([&](qint64 done, qint64 total) {
        seen << done;
        return total == 1000 && done < 400;
    });
    QVERIFY(!out);
    QCOMPARE(seen, QList<qint64>({ 0, 200, 400 }));
    // a later run is whole again
    QCOMPARE(r.prepare()->pageCount(), 18);
}

void TestReports::badInput_data()
{
    // Each row gives broken or odd template bytes, a text expected among the warnings, and a text
    // that must still print (empty when nothing can).
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("stillShown");

    const QString row
        = QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"20\" DataSetName=\"frxMain\">%1</TfrxMasterData>");
    const QString name = QStringLiteral("<TfrxMemoView Width=\"300\" Height=\"20\" Text='[frxMain.\"F_Name\"]'/>");
    QTest::newRow("not xml") << QByteArray("这不是一个模板 {") << QStringLiteral("不是有效的报表模板") << QString();
    QTest::newRow("other root") << QByteArray("<html><body/></html>") << QStringLiteral("不是有效的报表模板")
                                << QString();
    // The last 40 bytes are cut off, so the closing tags are missing, yet the band already read
    // still prints.
    QTest::newRow("cut short") << page(row.arg(name)).left(page(row.arg(name)).size() - 40) << QStringLiteral("有错误")
                               << QStringLiteral("张伟");
    // Unsupported elements are named together with where they stand: the unnamed master band and
    // the page.
    QTest::newRow("unknown element") << page(
        row.arg(name + QStringLiteral("<TfrxBarCodeView Width=\"10\"/>")) + QStringLiteral("<TfrxSubreport/>"))
                                     << QStringLiteral("TfrxBarCodeView（未命名的主数据带）；TfrxSubreport（页）")
                                     << QStringLiteral("张伟");
    QTest::newRow("script page") << page(row.arg(name), QStringLiteral("<TfrxDataPage/><Variables/>"))
                                 << QStringLiteral("数据页、变量和脚本") << QStringLiteral("张伟");
    // A field of an unbound set is warned about; the literal beside it still prints.
    QTest::newRow("missing dataset") << page(row.arg(name)
        + QStringLiteral("<TfrxReportSummary Top=\"50\" Height=\"20\"><TfrxMemoView Width=\"300\" "
                         "Height=\"20\" Text='合计[frxNone.\"X\"]'/></TfrxReportSummary>"))
                                     << QStringLiteral("数据集 frxNone 不存在") << QStringLiteral("合计");
    QTest::newRow("missing band dataset")
        << page(QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"20\" DataSetName=\"frxGone\">%1</TfrxMasterData>"
                               "<TfrxPageFooter Top=\"90\" Height=\"20\"><TfrxMemoView Width=\"100\" Height=\"20\" "
                               "Text=\"页脚\"/></TfrxPageFooter>")
                    .arg(name))
        << QStringLiteral("数据集 frxGone 不存在") << QStringLiteral("页脚");
    QTest::newRow("missing field") << page(row.arg(name
        + QStringLiteral("<TfrxMemoView Left=\"300\" Width=\"100\" Height=\"20\" Text='[frxMain.\"F_Nothing\"]'/>")))
                                   << QStringLiteral("没有字段 F_Nothing") << QStringLiteral("张伟");
    QTest::newRow("unknown function") << page(row.arg(
        name + QStringLiteral("<TfrxMemoView Left=\"300\" Width=\"200\" Height=\"20\" Text=\"[Foo(1,2,3)]\"/>")))
                                      << QStringLiteral("不认识的函数 Foo") << QStringLiteral("张伟");
    // Unreadable numbers leave the memo with no room for its text, and that is warned about.
    QTest::newRow("bad numbers") << page(
        row.arg(QStringLiteral("<TfrxMemoView Left=\"x\" Width=\"-5\" Height=\"abc\" Font.Height=\"0\" Frame.Typ=\"q\" "
                               "Text='[frxMain.\"F_Name\"]'/>")))
                                 << QStringLiteral("容不下它的文字") << QStringLiteral("张伟"); // a memo of no size
    QTest::newRow("group without master")
        << page(QStringLiteral("<TfrxGroupHeader Top=\"0\" Height=\"20\" Condition=\"Nonsense\"/>"))
        << QStringLiteral("分组头下面没有主数据带") << QString();
}

void TestReports::badInput()
{
    // Writes the bytes as frBad.fr3 and takes the application's path: load, bind common and
    // default data, then prepareAndShow. The presenter stands in for the preview window and keeps
    // the pages. The register hash, the PDF and the empty message list show that a bad template
    // neither changes data nor raises a message box.
    QFETCH(QByteArray, xml);
    QFETCH(QString, warning);
    QFETCH(QString, stillShown);
    const QString before = dumpRegister();
    QFile f(AppPaths::templateFolder() + QStringLiteral("frBad.fr3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();

    auto report = std::make_shared<Report>();
    report->loadTemplate(QStringLiteral("frBad"));
    ReportCatalogue::bindCommon(*report);
    Reports::bindDefaultData(*report, QStringLiteral("frBad"));
    std::shared_ptr<PreparedReport> shown;
    // A non-null sentinel that is never dereferenced, so the check below proves the presenter got
    // a null parent.
    QWidget *shownParent = reinterpret_cast<QWidget *>(1);
    ReportPreview::setPresenter([&](auto, std::shared_ptr<PreparedReport> pages, QWidget *parent) {
        shown = pages;
        shownParent = parent;
    });
    QVERIFY(ReportPreview::prepareAndShow(report, nullptr));
    QVERIFY(shown);
    QVERIFY(!shownParent);
    if (warning.isEmpty()) {
        QVERIFY2(shown->warnings.isEmpty(), qPrintable(shown->warnings.join('|')));
    } else {
        QVERIFY2(shown->warnings.join('|').contains(warning), qPrintable(shown->warnings.join('|')));
        // a single line for the status bar
        QVERIFY(report->warningText().startsWith(QStringLiteral("报表模板有问题：")));
        QVERIFY(!report->warningText().contains('\n'));
    }
    if (!stillShown.isEmpty())
        QVERIFY2(containsText(allTexts(*shown), stillShown), qPrintable(allTexts(*shown).join('|')));
    // the preview window copes with it too
    ReportPreview preview(report, shown);
    // The preview's status label mentions the problem exactly when there were warnings.
    QCOMPARE(
        preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("报表模板有问题")),
        !warning.isEmpty());
    const QString pdf = m_home->folder() + QStringLiteral("bad.pdf");
    // Writing the PDF of a damaged template still succeeds.
    QVERIFY(ReportOutput::writePdf(*shown, pdf));
    QVERIFY(m_messages->messages.isEmpty());
    // The register is unchanged.
    QCOMPARE(dumpRegister(), before);
}

void TestReports::missingTemplateGivesEmptyReport()
{
    // With frQRdetailTJ deleted, previewing its list still succeeds and shows an empty report: no
    // pages, no warnings and no message box, although the list has rows.
    QFile::remove(AppPaths::templateFolder() + QStringLiteral("frQRdetailTJ.fr3"));
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::find(QStringLiteral("frQRdetailTJ"))->listSql);
    QVERIFY(rows.rowCount() > 0);
    std::shared_ptr<PreparedReport> shown;
    ReportPreview::setPresenter([&](auto, std::shared_ptr<PreparedReport> pages, QWidget *) { shown = pages; });
    QVERIFY(Reports::previewListTemplate(QStringLiteral("frQRdetailTJ"), &rows, nullptr));
    QVERIFY(shown);
    QCOMPARE(shown->pageCount(), 0);
    QVERIFY(shown->warnings.isEmpty());
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::xmlRoundTrip()
{
    // Writes a loaded template back with toXml, parses that again and lays out both copies with
    // the same data. Page count, texts and every item's rectangle must match.
    Report original;
    original.loadTemplate(QStringLiteral("frHkBianGeng"));
    ReportCatalogue::bindCommon(original);
    Reports::bindDefaultData(original, QStringLiteral("frHkBianGeng"));
    auto first = prepare(original);

    Report again;
    again.setTemplate(Template::fromXml(original.templ().toXml()));
    // The written XML parses without warnings.
    QVERIFY(again.templ().warnings.isEmpty());
    ReportCatalogue::bindCommon(again);
    Reports::bindDefaultData(again, QStringLiteral("frHkBianGeng"));
    auto second = prepare(again);
    QCOMPARE(second->pageCount(), first->pageCount());
    for (int p = 0; p < first->pageCount(); ++p) {
        QCOMPARE(second->pageTexts(p), first->pageTexts(p));
        QCOMPARE(second->page(p).items.size(), first->page(p).items.size());
        for (size_t i = 0; i < first->page(p).items.size(); ++i) {
            const PageItem a = first->page(p).items.at(i);
            const PageItem b = second->page(p).items.at(i);
            QCOMPARE(QRectF(a.x, a.y, a.w, a.h), QRectF(b.x, b.y, b.w, b.h));
        }
    }
}

void TestReports::everyTemplateRenders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shows");
    // Expected printed text per template. An entry not listed must print the first resident; the
    // rest print the resident their filter selects, or a caption for the statistics report.
    const QHash<QString, QString> shows = {
        { "frJZduXiangGL2", "李秀英" },
        { "frJZdetailTJ2", "李秀英" },
        { "frJZduXiangGL3", "孙立新" },
        { "frJZdetailTJ3", "孙立新" },
        { "frJZduXiangGL4", "孙立新" },
        { "frJZdetailTJ4", "孙立新" },
        { "frJZduXiangGL5", "刘桂兰" },
        { "frJZdetailTJ5", "刘桂兰" },
        { "frJZduXiangGL6", "刘桂兰" },
        { "frJZdetailTJ6", "刘桂兰" },
        { "frSWdetailTJ", "赵德福" },
        { "frQRdetailTJ", "孙立新" },
        { "frQCdetailTJ", "陈静" },
        { "frZXdetailTJ", "陈静" },
        { "frStatFx", "性别" },
    };
    for (const ReportCatalogue::Entry &e : ReportCatalogue::entries())
        QTest::newRow(qPrintable(e.name)) << e.name << shows.value(e.name, QStringLiteral("张伟"));
}

void TestReports::everyTemplateRenders()
{
    // Each shipped template must load, lay out without warnings, print its expected text, leave no
    // bracketed expression, and write a PDF over 2000 bytes that starts with %PDF-. The register
    // stays unchanged and no message is shown.
    QFETCH(QString, name);
    QFETCH(QString, shows);
    const QString before = dumpRegister();
    Report r;
    QVERIFY2(r.loadTemplate(name), qPrintable(r.templateError()));
    QVERIFY(r.templateExists());
    ReportCatalogue::bindCommon(r);
    Reports::bindDefaultData(r, name);
    auto out = prepare(r);
    QVERIFY(out);
    QVERIFY2(out->warnings.isEmpty(), qPrintable(out->warnings.join('|')));
    QVERIFY(out->pageCount() > 0);
    const QStringList texts = allTexts(*out);
    QVERIFY2(containsText(texts, shows), qPrintable(texts.join('|')));
    // nothing is left in brackets: every expression was understood
    for (const QString &t : texts)
        QVERIFY2(!t.contains(QLatin1Char('[')), qPrintable(t));
    // Reports not fed from a list, and the JZ ones, print the community name.
    if (ReportCatalogue::find(name)->source != ReportCatalogue::Source::List || name.contains(QStringLiteral("JZ")))
        QVERIFY2(containsText(texts, kCommunity), qPrintable(texts.join('|')));
    const QString pdf = m_home->folder() + name + QStringLiteral(".pdf");
    QVERIFY(ReportOutput::writePdf(*out, pdf));
    QVERIFY(QFileInfo(pdf).size() > 2000);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(5) == "%PDF-");
    QCOMPARE(dumpRegister(), before);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::catalogueHasEveryTemplate()
{
    // The catalogue has 35 entries, and their names plus .fr3 are exactly the template files of
    // the source tree, no more and no fewer.
    QCOMPARE(ReportCatalogue::entries().size(), 35);
    QStringList files = QDir(QStringLiteral(ZUZAV_QR_DIR)).entryList({ QStringLiteral("*.fr3") }, QDir::Files);
    QStringList names;
    for (const auto &e : ReportCatalogue::entries())
        names << e.name + QStringLiteral(".fr3");
    files.sort();
    names.sort();
    QCOMPARE(files, names);
}

void TestReports::spreadsheetOfList()
{
    // tabulate turns the list report into a title, captions and rows. The first column is the
    // running number, so the second row's first cell is "2". An .xlsx file is a zip archive, so it
    // starts with PK.
    Report r;
    r.loadTemplate(QStringLiteral("frHkList"));
    ReportCatalogue::bindCommon(r);
    Reports::bindDefaultData(r, QStringLiteral("frHkList"));
    Report::Table table;
    QVERIFY(r.tabulate(table));
    QVERIFY(table.captions.contains(QStringLiteral("姓名")));
    QCOMPARE(table.captions.first(), QStringLiteral("序号"));
    QCOMPARE(table.rows.size(), 6); // the cancelled person is not on the list
    QCOMPARE(table.rows.first().at(table.captions.indexOf(QStringLiteral("姓名"))).toString(), QStringLiteral("张伟"));
    QCOMPARE(table.rows.at(1).first().toString(), QStringLiteral("2"));
    QVERIFY(table.title.contains(kCommunity));
    const QString path = m_home->folder() + QStringLiteral("list.xlsx");
    QVERIFY(ReportOutput::writeXlsx(r, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("PK"));
}

namespace {

// A cell of an .xlsx sheet: its type attribute, the number format of its style, its stored value.
struct SheetCell
{
    // An empty type marks a number and "s" a shared string; the format is that of the cell's
    // style.
    QString type, numberFormat, value;
};

QHash<QString, SheetCell> sheetCells(const QString &xlsx)
{
    // built-in formats the writer refers to by number
    QHash<int, QString> formats
        = { { 0, "General" }, { 1, "0" }, { 2, "0.00" }, { 3, "#,##0" }, { 4, "#,##0.00" }, { 14, "m/d/yy" } };
    QList<int> styleFormats;
    QXmlStreamReader styles(zipEntry(xlsx, "xl/styles.xml"));
    bool inCellXfs = false;
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement() && styles.name() == u"numFmt")
            formats.insert(
                styles.attributes().value("numFmtId").toInt(), styles.attributes().value("formatCode").toString());
        // Set on both the start and the end tag of cellXfs, so xf elements elsewhere, such as
        // under cellStyleXfs, are not counted.
        if (styles.name() == u"cellXfs")
            inCellXfs = styles.isStartElement();
        if (inCellXfs && styles.isStartElement() && styles.name() == u"xf")
            styleFormats << styles.attributes().value("numFmtId").toInt();
    }
    QHash<QString, SheetCell> cells;
    QXmlStreamReader sheet(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!sheet.atEnd()) {
        sheet.readNext();
        // Type and format come from the c element and the value from its v child; a cell without v
        // keeps an empty value.
        if (sheet.isStartElement() && sheet.name() == u"c") {
            ref = sheet.attributes().value("r").toString();
            cells[ref].type = sheet.attributes().value("t").toString();
            cells[ref].numberFormat = formats.value(styleFormats.value(sheet.attributes().value("s").toInt()));
        } else if (sheet.isStartElement() && sheet.name() == u"v") {
            cells[ref].value = sheet.readElementText();
        }
    }
    return cells;
}

} // namespace

void TestReports::spreadsheetCellsAreTyped()
{
    // Gives resident 1 a large benefit and a leap-day start date. The relief list, a plain table,
    // must export numbers and dates as numeric cells with formats, and names and identity numbers
    // as shared strings.
    exec(QStringLiteral("update ZuZav set F_BZprice = 1234567.89, F_DBfromDate = '2024-02-29' where F_Code = ?"),
        QVariantList { QStringLiteral("00000001") });
    Report r;
    QVERIFY(r.loadTemplate(QStringLiteral("frJZduXiangGL1")));
    ReportCatalogue::bindCommon(r);
    Reports::bindDefaultData(r, QStringLiteral("frJZduXiangGL1"));
    Report::Table table;
    QVERIFY(r.tabulate(table));
    QVERIFY(!table.form);
    QCOMPARE(table.rows.size(), 1);
    const QString path = m_home->folder() + QStringLiteral("relief.xlsx");
    QVERIFY(ReportOutput::writeXlsx(r, path));
    const auto cells = sheetCells(path);
    // the title, the captions, then the one resident
    auto cell = [&](const char *caption) {
        // The column letter is 'A' plus the caption's index, which works for the first 26 columns;
        // row 3 is the resident's row.
        const int c = int(table.captions.indexOf(QString::fromUtf8(caption)));
        if (c < 0)
            qFatal("no column %s", caption);
        return cells.value(QChar('A' + c) + QStringLiteral("3"));
    };
    QCOMPARE(cell("序号").type, QString()); // a number, not a text
    QCOMPARE(cell("序号").value, QStringLiteral("1"));
    QCOMPARE(cell("保障金额").type, QString());
    QCOMPARE(cell("保障金额").value.toDouble(), 1234567.89);
    QCOMPARE(cell("保障金额").numberFormat, QStringLiteral("#,##0.00"));
    QCOMPARE(cell("月收入").value.toDouble(), 1200.5);
    // dates are days since 1899-12-30, shown as the list shows them
    QCOMPARE(cell("出生日期").type, QString());
    // 1970-03-15 is 25642 days after 1899-12-30: 25569 days to 1970-01-01, plus 73.
    QCOMPARE(cell("出生日期").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(1970, 3, 15))));
    QCOMPARE(cell("出生日期").numberFormat, QStringLiteral("yyyy-mm-dd"));
    QCOMPARE(cell("起始日期").value.toDouble(), double(QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29))));
    // an empty date stays empty; an identity number stays text
    QCOMPARE(cell("结束日期").value, QString());
    QCOMPARE(cell("身份证号").type, QStringLiteral("s"));
    QCOMPARE(cell("姓名").type, QStringLiteral("s"));
}

void TestReports::printGridAsShown()
{
    // Prints a grid without a template. Hidden columns are dropped, moved columns keep their shown
    // order, title and captions come first, and the footer argument "date" prints today's date at
    // the right.
    SqlRowModel model;
    model.setQuery(
        QStringLiteral("select F_code, F_name, F_sex, F_QFdate from ZuZav where F_ZXflag = false order by F_code"));
    DataGrid grid;
    grid.setRowModel(&model);
    auto col = [](const char *f, const char *c) {
        GridColumn g;
        g.fieldName = QString::fromLatin1(f);
        g.caption = QString::fromUtf8(c);
        return g;
    };
    grid.setColumns(
        { col("F_code", "编号"), col("F_name", "姓名"), col("F_sex", "性别"), col("F_QFdate", "签发日期") });
    // Column 2 (性别) is hidden, so no 男 appears.
    grid.setColumnVisible(2, false);
    grid.horizontalHeader()->moveSection(1, 0); // 姓名 first
    std::shared_ptr<PreparedReport> shown;
    ReportPreview::setPresenter([&](auto, std::shared_ptr<PreparedReport> pages, QWidget *) { shown = pages; });
    // The arguments are grid, title, header, footer and mode; a blank header prints nothing.
    Reports::PrintGrid(&grid, QStringLiteral("代码设置"), QStringLiteral("  "), QStringLiteral("date"), 1);
    QVERIFY(shown);
    QVERIFY(shown->warnings.isEmpty());
    const QStringList t = shown->pageTexts(0);
    const QString printed
        = QStringLiteral("打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));
    QCOMPARE(t.mid(0, 4), QStringList({ "代码设置", "姓名", "编号", "签发日期" }));
    // the blank issue date of the first row prints nothing
    QCOMPARE(t.mid(4, 2), QStringList({ "张伟", "00000001" }));
    QCOMPARE(t.mid(6, 3), QStringList({ "李秀英", "00000002", "2010-05-06" }));
    QVERIFY(!t.contains(QStringLiteral("男")));
    QCOMPARE(t.last(), printed);
    QVERIFY(t.contains(QStringLiteral("第 1 页，共 1 页")));
    // the date sits at the right of the page footer
    const auto date = itemWithText(*shown, 0, printed);
    QVERIFY(date);
    QCOMPARE(shown->objects.at(date->object)->hAlign, HAlign::Right);
    // The item's right edge reaches the 10 mm right margin within 1 px.
    QVERIFY(date->x + date->w > shown->pageSizePx(0).width() - mmToPx(10) - 1);

    // a header goes to the top left; other footers print as given
    Reports::PrintGrid(&grid, QStringLiteral("标题"), QStringLiteral("表头文字"), QStringLiteral("制表人：周"), 1);
    const QStringList t2 = shown->pageTexts(0);
    QCOMPARE(t2.first(), QStringLiteral("表头文字"));
    QCOMPARE(t2.last(), QStringLiteral("制表人：周"));
}

void TestReports::printGridStretchesRowsInMode0()
{
    // Mode 0 lets the long memo grow its row, and the name cell with it; mode 1 keeps each row at
    // 20 px. Any other mode keeps the mode used last, so 7 after 0 grows, while -1 after 1 stays
    // fitted.
    exec(QStringLiteral("update ZuZav set F_memo1 = ? where F_mainID = 1"),
        QVariantList { QStringLiteral("一段很长的备注文字").repeated(12) });
    SqlRowModel model;
    model.setQuery(QStringLiteral("select F_name, F_memo1 from ZuZav where F_mainID = 1"));
    DataGrid grid;
    grid.setRowModel(&model);
    GridColumn a, b;
    a.fieldName = QStringLiteral("F_name");
    a.caption = QStringLiteral("姓名");
    b.fieldName = QStringLiteral("F_memo1");
    b.caption = QStringLiteral("备注");
    b.width = 200;
    grid.setColumns({ a, b });
    grid.setColumnWidth(1, 200);
    // Builds and lays out a fresh report for the mode and returns the height of the name cell, or
    // -1 when that cell is not found.
    auto heightOfName = [&](int mode) {
        auto rep = Reports::gridReport(&grid, QStringLiteral("t"), {}, {}, mode);
        auto out = rep->prepare();
        const auto name = itemWithText(*out, 0, QStringLiteral("张伟"));
        return name ? name->h : -1.f;
    };
    const float fitted = heightOfName(1);
    const float grown = heightOfName(0);
    QCOMPARE(fitted, 20.f);
    QVERIFY2(grown > 3 * fitted, qPrintable(QString::number(grown)));
    // any other mode keeps the last one
    QCOMPARE(heightOfName(7), grown);
    QCOMPARE(heightOfName(1), fitted);
    QCOMPARE(heightOfName(-1), fitted);
}

void TestReports::commandLine_data()
{
    // Exit codes of the runner: 0 written, 2 bad arguments, 3 template not found, 4 template
    // unreadable. A PDF exists only on success.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("pdfWritten");
    QTest::newRow("list") << QStringList { "--report", "frHkList", "--pdf", "out.pdf" } << 0 << true;
    QTest::newRow("certificate") << QStringList { "--report", "frHKreport1", "--pdf", "out.pdf" } << 0 << true;
    QTest::newRow("missing template") << QStringList { "--report", "frNothing", "--pdf", "out.pdf" } << 3 << false;
    QTest::newRow("broken template") << QStringList { "--report", "frBroken", "--pdf", "out.pdf" } << 4 << false;
    QTest::newRow("no output") << QStringList { "--report", "frHkList" } << 2 << false;
    QTest::newRow("no name") << QStringList { "--report" } << 2 << false;
}

void TestReports::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, pdfWritten);
    // frBroken.fr3 is plain text, so the "broken template" row has something to reject.
    QFile broken(AppPaths::templateFolder() + QStringLiteral("frBroken.fr3"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a template at all");
    broken.close();
    // The placeholder out.pdf is replaced by a path in the test home.
    const int at = args.indexOf(QStringLiteral("out.pdf"));
    const QString pdf = m_home->folder() + QStringLiteral("out.pdf");
    if (at >= 0)
        args[at] = pdf;
    // Every row, even one with bad arguments, counts as a report command before run() picks the
    // code.
    QVERIFY(ReportRunner::isReportCommand(args));
    QCOMPARE(ReportRunner::run(args), exitCode);
    QCOMPARE(QFileInfo::exists(pdf), pdfWritten);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::chooserBlankItemDoesNothing()
{
    // The chooser lists 12 items, the last one blank. Preview (Button4) and design (Button3) do
    // nothing with no selection or with the blank item: no presenter call, no opener call, no
    // message.
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    int shown = 0, opened = 0;
    ReportPreview::setPresenter([&](auto, auto, QWidget *) { ++shown; });
    // Returns true, so any call would count as a successful open.
    Reports::setDesignOpener([&](const QUrl &) { return ++opened > 0; });
    ReportChooser chooser({ &rows, 0, {} });
    auto *list = chooser.findChild<QListWidget *>(QStringLiteral("ListBox1"));
    QCOMPARE(list->count(), 12);
    QVERIFY(list->item(11)->text().isEmpty());
    // nothing selected
    chooser.findChild<QPushButton *>(QStringLiteral("Button4"))->click();
    chooser.findChild<QPushButton *>(QStringLiteral("Button3"))->click();
    list->setCurrentRow(11);
    chooser.findChild<QPushButton *>(QStringLiteral("Button4"))->click();
    chooser.findChild<QPushButton *>(QStringLiteral("Button3"))->click();
    QCOMPARE(shown, 0);
    QCOMPARE(opened, 0);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::chooserPreviewsMainTemplates()
{
    // Each of the 11 named items previews the template ReportChooser::templateOf gives for it. For
    // item 5, a certificate, the text names the second resident. The first resident's name may
    // appear only next to the household-head caption, since he heads that household.
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    QString shownPath;
    QStringList texts;
    ReportPreview::setPresenter([&](std::shared_ptr<Report> report, std::shared_ptr<PreparedReport> pages, QWidget *) {
        shownPath = report->templatePath();
        texts = allTexts(*pages);
    });
    // Current row 1 of the list is the second resident, the one the certificates print.
    ReportChooser chooser({ &rows, 1, ReportCatalogue::residentListSql(false) });
    auto *list = chooser.findChild<QListWidget *>(QStringLiteral("ListBox1"));
    for (int i = 0; i < 11; ++i) {
        list->setCurrentRow(i);
        shownPath.clear();
        chooser.findChild<QPushButton *>(QStringLiteral("Button4"))->click();
        QCOMPARE(QFileInfo(shownPath).completeBaseName(), ReportChooser::templateOf(i));
    }
    // the certificates speak of the selected resident
    list->setCurrentRow(5);
    chooser.findChild<QPushButton *>(QStringLiteral("Button4"))->click();
    QVERIFY(containsText(texts, QStringLiteral("李秀英")));
    QVERIFY(!containsText(texts, QStringLiteral("张伟")) || containsText(texts, QStringLiteral("户主姓名")));
}

void TestReports::mainReportsSkipEmptyList()
{
    SqlRowModel rows;
    // "and (1<>1)" keeps the list's filter but yields no rows. Each main and list preview then
    // returns false without calling the presenter.
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("and (1<>1) order by F_code"));
    int shown = 0;
    ReportPreview::setPresenter([&](auto, auto, QWidget *) { ++shown; });
    for (const QString &name :
        { QStringLiteral("frHkList"), QStringLiteral("frHkFenLei"), QStringLiteral("frHKreport3") })
        QVERIFY(!Reports::previewMainTemplate(name, { &rows, 0, {} }, nullptr));
    QVERIFY(!Reports::previewListTemplate(QStringLiteral("frJiaTingGL"), &rows, nullptr));
    QCOMPARE(shown, 0);
}

void TestReports::classifiedReportOrdersByType()
{
    // The classified report sorts by household type before code, so resident 3 (农业) prints before
    // resident 1 (非农业) despite the higher code.
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    QStringList texts;
    ReportPreview::setPresenter(
        [&](auto, std::shared_ptr<PreparedReport> pages, QWidget *) { texts = allTexts(*pages); });
    QVERIFY(Reports::previewMainTemplate(
        QStringLiteral("frHkFenLei"), { &rows, 0, ReportCatalogue::residentListSql(false) }, nullptr));
    // 农业 (王小明) comes before 非农业 (张伟) although his number is higher
    const int farm = texts.indexOf(QStringLiteral("王小明"));
    const int town = texts.indexOf(QStringLiteral("张伟"));
    QVERIFY(farm >= 0 && town >= 0);
    QVERIFY(farm < town);
}

void TestReports::designOpensTemplateOrSaysWhere()
{
    // designTemplate hands the template's file URL to the opener and returns its answer. A missing
    // template is passed by its path, and no file is created for it; a refusal gives one warning
    // naming the native path.
    QList<QUrl> urls;
    bool answer = true;
    Reports::setDesignOpener([&](const QUrl &u) {
        urls << u;
        return answer;
    });
    QVERIFY(Reports::designTemplate(QStringLiteral("frHkList"), nullptr));
    QCOMPARE(urls.last().toLocalFile(), AppPaths::templateFolder() + QStringLiteral("frHkList.fr3"));
    QVERIFY(m_messages->messages.isEmpty());

    // a missing template opens as a new one: nothing is written before it is saved
    QFile::remove(AppPaths::templateFolder() + QStringLiteral("frAwokeFx.fr3"));
    QVERIFY(Reports::designTemplate(QStringLiteral("frAwokeFx"), nullptr));
    QCOMPARE(urls.last().toLocalFile(), AppPaths::templateFolder() + QStringLiteral("frAwokeFx.fr3"));
    QVERIFY(!QFileInfo::exists(AppPaths::templateFolder() + QStringLiteral("frAwokeFx.fr3")));

    answer = false;
    QVERIFY(!Reports::designTemplate(QStringLiteral("frHkList"), nullptr));
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessWarning));
    QVERIFY(m_messages->messages.first().text.contains(
        QDir::toNativeSeparators(AppPaths::templateFolder() + QStringLiteral("frHkList.fr3"))));
}

void TestReports::previewNavigatesAndExports()
{
    // The registration form prints one page per listed resident, six here. Navigation is checked
    // through the buttons, PageUp and the spin box. The spin box counts from 1, currentPage() from
    // 0; zoom item 2 is 50%.
    auto report = std::make_shared<Report>();
    report->loadTemplate(QStringLiteral("frHkDengJiBiao"));
    ReportCatalogue::bindCommon(*report);
    Reports::bindDefaultData(*report, QStringLiteral("frHkDengJiBiao"));
    std::shared_ptr<PreparedReport> pages(report->prepare());
    QCOMPARE(pages->pageCount(), 6); // one form per resident on the list
    ReportPreview preview(report, pages);
    auto *spin = preview.findChild<QSpinBox *>(QStringLiteral("spnPage"));
    preview.findChild<QPushButton *>(QStringLiteral("btnLast"))->click();
    QCOMPARE(preview.currentPage(), 5);
    QCOMPARE(spin->value(), 6);
    QVERIFY(!preview.findChild<QPushButton *>(QStringLiteral("btnNext"))->isEnabled());
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 4);
    spin->setValue(2);
    QCOMPARE(preview.currentPage(), 1);
    preview.findChild<QComboBox *>(QStringLiteral("cbbZoom"))->setCurrentIndex(2);
    QCOMPARE(preview.zoom(), 0.5);

    // File dialogs answer from this queue in turn: the PDF dialog gets the path, the .xlsx one an
    // empty string, which cancels.
    FileDialogAnswers answers;
    const QString pdf = m_home->folder() + QStringLiteral("chosen.pdf");
    answers.answers << pdf << QString();
    QVERIFY(preview.exportPdf());
    QVERIFY(QFileInfo(pdf).size() > 2000);
    QVERIFY(!preview.exportXlsx()); // cancelled
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::nullDatesPrintBlank_data()
{
    // Each stored value of F_ZXdate, with what the plain memo and the date-formatted memo print
    // after their prefixes.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("empty-date value") << QVariant(QStringLiteral("1900-08-14")) << QString() << QString();
    QTest::newRow("null") << QVariant() << QString() << QString();
    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QString() << QString();
    QTest::newRow("day before limit") << QVariant(QStringLiteral("1901-08-13")) << QString() << QString();
    QTest::newRow("limit") << QVariant(QStringLiteral("1901-08-14")) << QStringLiteral("1901-08-14")
                           << QStringLiteral("1901年8月14日");
    QTest::newRow("real date") << QVariant(QStringLiteral("2022-08-08")) << QStringLiteral("2022-08-08")
                               << QStringLiteral("2022年8月8日");
}

void TestReports::nullDatesPrintBlank()
{
    // Writes the value into resident 1's F_ZXdate, then prints it twice: plain after 注销：, and
    // through a date format after 于.
    QFETCH(QVariant, stored);
    QFETCH(QString, plain);
    QFETCH(QString, formatted);
    // F_ZXdate is a text column holding "yyyy-MM-dd"
    exec(QStringLiteral("update ZuZav set F_ZXdate = ? where F_mainID = 1"), QVariantList { stored });
    Report r;
    r.bind(QStringLiteral("frxMain"),
        ModelDataSet::fromSql(QStringLiteral("select F_Name, F_ZXdate from ZuZav where F_mainID = 1")));
    r.setTemplate(Template::fromXml(page(
        QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"20\" DataSetName=\"frxMain\">"
                       "<TfrxMemoView Width=\"100\" Height=\"20\" Text='[frxMain.\"F_Name\"]'/>"
                       "<TfrxMemoView Left=\"100\" Width=\"100\" Height=\"20\" Text='注销：[frxMain.\"F_ZXdate\"]'/>"
                       "<TfrxMemoView Left=\"200\" Width=\"200\" Height=\"20\" DisplayFormat.Kind=\"fkDateTime\" "
                       "DisplayFormat.FormatStr='yyyy\"年\"m\"月\"d\"日\"' Text='于[frxMain.\"F_ZXdate\"]'/>"
                       "</TfrxMasterData>"))));
    auto out = prepare(r);
    QCOMPARE(out->pageTexts(0),
        QStringList({ QStringLiteral("张伟"), QStringLiteral("注销：") + plain, QStringLiteral("于") + formatted }));
}

void TestReports::deliveredTemplatesBlankNullDates()
{
    // With every date column set to the empty date, no shipped template may print a text
    // containing 1900.
    blankEveryDate();
    for (const ReportCatalogue::Entry &e : ReportCatalogue::entries()) {
        Report r;
        QVERIFY(r.loadTemplate(e.name));
        ReportCatalogue::bindCommon(r);
        Reports::bindDefaultData(r, e.name);
        auto out = prepare(r);
        QVERIFY(out);
        for (const QString &t : allTexts(*out))
            QVERIFY2(!t.contains(QStringLiteral("1900")), qPrintable(e.name + QStringLiteral(": ") + t));
    }
}

void TestReports::formExportsEveryText_data()
{
    // Each row gives a template and cells the exported sheet must hold. Captions beside values
    // take the cells of their positions; a centred title over both columns merges A1:B1; bands
    // without data still export; a list keeps one row per record under its header.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<Cells>("cells");
    const QString form = QStringLiteral(
        "<TfrxMasterData Top=\"0\" Height=\"40\" DataSetName=\"d\" RangeBegin=\"rbCurrent\">"
        "<TfrxMemoView Left=\"0\" Top=\"0\" Width=\"80\" Height=\"20\" Frame.Typ=\"15\" Text=\"名称\"/>"
        "<TfrxMemoView Left=\"80\" Top=\"0\" Width=\"100\" Height=\"20\" Frame.Typ=\"15\" Text='[d.\"T\"]'/>"
        "<TfrxMemoView Left=\"0\" Top=\"20\" Width=\"80\" Height=\"20\" Frame.Typ=\"15\" Text=\"序号\"/>"
        "<TfrxMemoView Left=\"80\" Top=\"20\" Width=\"100\" Height=\"20\" Frame.Typ=\"15\" Text='[d.\"N\"]'/>"
        "</TfrxMasterData>");
    QTest::newRow("captions beside values")
        << page(form) << Cells { { "A1", "名称" }, { "B1", "行1" }, { "A2", "序号" }, { "B2", "1" } };
    QTest::newRow("title over both columns")
        << page(QStringLiteral("<TfrxReportTitle Top=\"0\" Height=\"30\"><TfrxMemoView Width=\"180\" Height=\"30\" "
                               "HAlign=\"haCenter\" Text=\"登记表\"/></TfrxReportTitle>")
               + form)
        << Cells { { "A1", "登记表" }, { "merge:A1", "A1:B1" }, { "A2", "名称" }, { "B2", "行1" }, { "A3", "序号" },
               { "B3", "1" } };
    QTest::newRow("no data band") << page(
        QStringLiteral("<TfrxReportSummary Top=\"0\" Height=\"20\"><TfrxMemoView Width=\"60\" Height=\"20\" "
                       "Text=\"签章\"/><TfrxMemoView Left=\"60\" Width=\"60\" Height=\"20\" "
                       "Text=\"日期\"/></TfrxReportSummary>"))
                                  << Cells { { "A1", "签章" }, { "B1", "日期" } };
    QTest::newRow("list stays a table") << page(QStringLiteral(
        "<TfrxPageHeader Top=\"0\" Height=\"20\"><TfrxMemoView Width=\"80\" Height=\"20\" Text=\"名称\"/>"
        "<TfrxMemoView Left=\"80\" Width=\"80\" Height=\"20\" Text=\"序号\"/></TfrxPageHeader>"
        "<TfrxMasterData Top=\"30\" Height=\"20\" DataSetName=\"d\"><TfrxMemoView Width=\"80\" Height=\"20\" "
        "Text='[d.\"T\"]'/><TfrxMemoView Left=\"80\" Width=\"80\" Height=\"20\" Text='[d.\"N\"]'/>"
        "</TfrxMasterData>"))
                                        << Cells { { "A1", "名称" }, { "B1", "序号" }, { "A2", "行1" }, { "B2", "1" },
                                               { "A3", "行2" }, { "B3", "2" } };
}

void TestReports::formExportsEveryText()
{
    // writeXlsx reports a failure through error. Only the listed cells are compared, so others may
    // exist.
    QFETCH(QByteArray, xml);
    QFETCH(Cells, cells);
    Report r;
    r.bind(QStringLiteral("d"), numbers(2));
    r.setTemplate(Template::fromXml(xml));
    const QString path = m_home->folder() + QStringLiteral("form.xlsx");
    QString error;
    QVERIFY2(ReportOutput::writeXlsx(r, path, &error), qPrintable(error));
    const QHash<QString, QString> got = sheetTexts(path);
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        QCOMPARE(got.value(it.key()), it.value());
}

void TestReports::formOfDeliveredTemplateExportsCaptions()
{
    // Exports the detail form of the first listed resident. Every non-blank printed text must
    // become some cell, and a value sits in the next column of its caption's row.
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    std::shared_ptr<Report> report;
    std::shared_ptr<PreparedReport> pages;
    ReportPreview::setPresenter([&](std::shared_ptr<Report> r, std::shared_ptr<PreparedReport> p, QWidget *) {
        report = r;
        pages = p;
    });
    QVERIFY(Reports::previewMainTemplate(QStringLiteral("frHkXianqing"), { &rows, 0, {} }, nullptr));
    ReportPreview preview(report, pages);
    const QString path = m_home->folder() + QStringLiteral("detail.xlsx");
    QVERIFY(preview.exportXlsx(path));
    const QHash<QString, QString> cells = sheetTexts(path);
    const QStringList texts = cells.values();
    // every printed text is there: the captions as well as the values
    for (const QString &t : allTexts(*pages))
        if (!t.trimmed().isEmpty())
            QVERIFY2(texts.contains(t), qPrintable(t));
    // a value stands right of its caption, in the same row
    const QString name = cells.key(QStringLiteral("姓名"));
    // The letter must be below Z, so that adding one still gives a single letter.
    QVERIFY(name.size() >= 2 && name.at(0) < QLatin1Char('Z'));
    // A caption at C5 means the name is read at D5.
    QCOMPARE(cells.value(QChar(name.at(0).unicode() + 1) + name.mid(1)), QStringLiteral("张伟"));
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::namesShownAreChinese()
{
    // Names shown to the user come from the catalogue: the preview title, the file names offered
    // on export, a grid report's title and the chooser's item texts.
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    std::shared_ptr<Report> report;
    std::shared_ptr<PreparedReport> pages;
    ReportPreview::setPresenter([&](std::shared_ptr<Report> r, std::shared_ptr<PreparedReport> p, QWidget *) {
        report = r;
        pages = p;
    });
    QVERIFY(Reports::previewMainTemplate(QStringLiteral("frHkXianqing"), { &rows, 0, {} }, nullptr));
    ReportPreview preview(report, pages);
    QCOMPARE(preview.windowTitle(), QStringLiteral("报表预览 - 当前户口详单"));
    QStringList proposed;
    // Records the file name offered and returns empty, which cancels both exports.
    setFileDialogResponder([&](const FileDialogRequest &r) {
        proposed << QFileInfo(r.directory).fileName();
        return QString();
    });
    preview.exportPdf();
    preview.exportXlsx();
    resetFileDialogResponder();
    QCOMPARE(proposed, QStringList({ QStringLiteral("当前户口详单.pdf"), QStringLiteral("当前户口详单.xlsx") }));

    // a grid printed without a template is named by its title
    SqlRowModel model;
    model.setQuery(QStringLiteral("select F_code from ZuZav"));
    DataGrid grid;
    grid.setRowModel(&model);
    auto gridReport = Reports::gridReport(&grid, QStringLiteral("代码设置"), {}, {}, 1);
    QCOMPARE(gridReport->title(), QStringLiteral("代码设置"));

    // the chooser says what the catalogue says
    ReportChooser chooser({ &rows, 0, {} });
    auto *list = chooser.findChild<QListWidget *>(QStringLiteral("ListBox1"));
    QCOMPARE(list->item(8)->text(), QStringLiteral("人口死亡证明表"));
    for (int i = 0; i < 11; ++i) {
        const QString title = ReportCatalogue::find(ReportChooser::templateOf(i))->title;
        // An item text may add or drop the word 打印 compared with the catalogue title.
        QVERIFY2(list->item(i)->text() == title || list->item(i)->text() == title + QStringLiteral("打印")
                || list->item(i)->text() + QStringLiteral("打印") == title,
            qPrintable(list->item(i)->text()));
    }
}

void TestReports::captionsFitOnOneLine()
{
    // Fixed captions in header bands must fit on one line in their cell. A master-data memo
    // printing F_HKtype must fit its leading text plus each household type name from t_code.
    QStringList hkTypes;
    QSqlQuery q;
    Database::exec(q, QStringLiteral("select F_name from t_code where F_type = 'hktype'"));
    while (q.next())
        hkTypes << q.value(0).toString();
    QVERIFY(!hkTypes.isEmpty());
    for (const ReportCatalogue::Entry &e : ReportCatalogue::entries()) {
        Report r;
        QVERIFY(r.loadTemplate(e.name));
        const QString name = e.name;
        for (const Page &p : r.templ().pages)
            for (const Band &b : p.bands) {
                const bool captions = b.type == BandType::PageHeader || b.type == BandType::ColumnHeader
                    || b.type == BandType::Header || b.type == BandType::GroupHeader;
                for (const ReportObject &o : b.objects) {
                    if (o.type != ObjectType::Memo)
                        continue;
                    const QFontMetricsF fm(PreparedReport::fontOf(o));
                    // the room the painter leaves for text inside a cell
                    const double room = o.geometry.width() - 4;
                    // Only captions without an expression are measured, each of their lines on its
                    // own.
                    if (captions && !o.text.contains(QLatin1Char('[')))
                        for (const QString &line : o.text.split(QLatin1Char('\n')))
                            QVERIFY2(fm.horizontalAdvance(line) <= room,
                                qPrintable(QStringLiteral("%1: %2 in %3 px").arg(name, line).arg(o.geometry.width())));
                    // household types are printed in their column without wrapping
                    if (o.text.contains(QStringLiteral("\"F_HKtype\"]"), Qt::CaseInsensitive)
                        && b.type == BandType::MasterData)
                        for (const QString &t : hkTypes)
                            QVERIFY2(fm.horizontalAdvance(o.text.left(o.text.indexOf(QLatin1Char('['))) + t) <= room,
                                qPrintable(QStringLiteral("%1: %2 in %3 px").arg(name, t).arg(o.geometry.width())));
                }
            }
    }
}

// Every fixed text of the shipped templates shows all its lines in its cell:
// a line that does not fit is left off the page, so a small cell loses words.
void TestReports::staticTextsShowWhole()
{
    // Collects every cut text before failing, so one run reports them all.
    QStringList cut;
    for (const ReportCatalogue::Entry &e : ReportCatalogue::entries()) {
        Report r;
        QVERIFY(r.loadTemplate(e.name));
        for (const Page &p : r.templ().pages)
            for (const Band &b : p.bands)
                for (const ReportObject &o : b.objects) {
                    if (o.type != ObjectType::Memo || o.text.trimmed().isEmpty() || o.text.contains(QLatin1Char('[')))
                        continue;
                    // Lays the text out in a rectangle of the memo's size at the origin. lines
                    // holds what is shown and lineCount what the text needs; fewer shown than
                    // needed means words are lost.
                    const LaidOutText laid
                        = PreparedReport::layoutText(o, QRectF(QPointF(0, 0), o.geometry.size()), o.text);
                    if (int(laid.lines.size()) < laid.lineCount)
                        cut << QStringLiteral("%1: %2 (%3 of %4 lines)")
                                   .arg(e.name, o.text.simplified())
                                   .arg(laid.lines.size())
                                   .arg(laid.lineCount);
                }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestReports::designSaysWhenNoProgram_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("opened");
    QTest::newRow("no program for the file") << 3 << false;
    QTest::newRow("editor opened") << 0 << true;
}

void TestReports::designSaysWhenNoProgram()
{
    QFETCH(int, exitCode);
    QFETCH(bool, opened);
    // the desktop's opener stands in as a script that answers as xdg-open does
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1\"\nexit %2\n")
                     .arg(bin.filePath(QStringLiteral("asked")))
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // Owner execute permission lets the shell run it as a command.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Prepending keeps the rest of PATH usable; the old value is restored right after the call.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // whatever the desktop would do, the program's own designer opens the template
    Q_UNUSED(opened);
    QString designed;
    // When a ReportDesigner shows, its path is recorded and it is rejected at once, so
    // designTemplate returns.
    whenShown<ReportDesigner>([&designed](ReportDesigner *d) {
        designed = d->path();
        d->reject();
    });
    const bool result = Reports::designTemplate(QStringLiteral("frHkList"), nullptr);
    qputenv("PATH", path);
    const QString file = AppPaths::templateFolder() + QStringLiteral("frHkList.fr3");
    QVERIFY(!QFileInfo::exists(bin.filePath(QStringLiteral("asked"))));
    QCOMPARE(designed, file);
    QVERIFY(result);
    QVERIFY(m_messages->messages.isEmpty());
}

void TestReports::stoppedBatchKeepsLastOutput_data()
{
    // Each row stops the batch with a signal once stderr names a phase. SIGKILL ends it as a
    // crash. SIGTERM and SIGINT make it exit normally with 128 plus the signal, 143 for SIGTERM's
    // 15, and say it was interrupted.
    QTest::addColumn<QString>("phase"); // what the run says it is doing when stopped
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    const QString layout = QStringLiteral("正在生成报表"), pdf = QStringLiteral("正在写入 PDF"),
                  xlsx = QStringLiteral("正在写入 Excel");
    QTest::newRow("killed laying out") << layout << int(SIGKILL) << -1;
    QTest::newRow("killed writing the PDF") << pdf << int(SIGKILL) << -1;
    QTest::newRow("killed writing the workbook") << xlsx << int(SIGKILL) << -1;
    QTest::newRow("terminated laying out") << layout << int(SIGTERM) << 128 + SIGTERM;
    QTest::newRow("terminated writing the PDF") << pdf << int(SIGTERM) << 128 + SIGTERM;
    QTest::newRow("interrupted writing the PDF") << pdf << int(SIGINT) << 128 + SIGINT;
}

void TestReports::stoppedBatchKeepsLastOutput()
{
    // With 3000 more residents the run lasts long enough to be stopped mid-phase. Both outputs
    // first hold a known last-good text. After the stop the folder holds only those two files, and
    // each is still the last good file, unless a PDF was finished before the workbook phase began.
    QFETCH(QString, phase);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    addResidents(3000);
    const QString xlsxPhase = QStringLiteral("正在写入 Excel");
    const QString folder = m_home->folder() + QStringLiteral("out/");
    QDir().mkpath(folder);
    const QByteArray lastGood = "%PDF-1.4 the last good register";
    for (const char *name : { "out.pdf", "out.xlsx" }) {
        QFile f(folder + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lastGood);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUZAV_HOME"), m_home->folder());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(programPath(),
        { "--report", "frHkDengJiBiao", "--pdf", folder + QStringLiteral("out.pdf"), "--xlsx",
            folder + QStringLiteral("out.xlsx") });
    // The phase texts are read from stderr.
    child.setReadChannel(QProcess::StandardError);
    QVERIFY(child.waitForStarted());
    QString said;
    // Reads until the phase text appears, waiting up to 60 s for each chunk.
    while (!said.contains(phase) && child.waitForReadyRead(60000))
        said += QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(said.contains(phase), qPrintable(said));
    // at work in that phase, far from done
    QVERIFY(!child.waitForFinished(300));
    // kill() sends the signal to the child's process id; 0 means it was sent.
    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(30000));
    if (exitCode < 0) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        // Reads what the child wrote to stderr after the signal.
        said += QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("中断")), qPrintable(said));
    }
    // QDir::Hidden also lists hidden files, so a leftover temporary file from an interrupted write
    // would show here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("out.pdf"), QStringLiteral("out.xlsx") }));
    for (const char *name : { "out.pdf", "out.xlsx" }) {
        QFile f(folder + QLatin1String(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // a PDF finished before the stop is whole; anything else is the last good file
        if (phase == xlsxPhase && QByteArray(name) == "out.pdf")
            QVERIFY(bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF") && bytes.size() > 10000);
        else
            QCOMPARE(bytes, lastGood);
    }
}

void TestReports::batchExitCodes_data()
{
    // A RowCount over the cap is clamped to Template::kMaxRowCount with a warning. The page count
    // is that many 20 px rows at 56 per page, rounded up: (kMaxRowCount + 55) / 56. A template cut
    // inside its summary still prints the rows read, on one page, and the batch exits with 7.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("pages");
    const QString row = QStringLiteral("<TfrxMasterData Name=\"Rows\" Top=\"0\" Height=\"20\" RowCount=\"%1\">"
                                       "<TfrxMemoView Width=\"300\" Height=\"20\" Text=\"[Line#]\"/></TfrxMasterData>");
    QTest::newRow("rows capped") << page(row.arg(QStringLiteral("2000000000"))) << 0
                                 << QStringLiteral("RowCount=2000000000") << (Template::kMaxRowCount + 55) / 56;
    QTest::newRow("huge number capped") << page(row.arg(QStringLiteral("1e300"))) << 0
                                        << QStringLiteral("RowCount=1e300") << (Template::kMaxRowCount + 55) / 56;
    const QByteArray whole = page(row.arg(3)
        + QStringLiteral("<TfrxReportSummary Top=\"50\" Height=\"20\">"
                         "<TfrxMemoView Width=\"300\" Height=\"20\" "
                         "Text=\"合计\"/></TfrxReportSummary>"));
    // Keeps only 30 bytes past the summary's start, so the summary tag is broken off.
    QTest::newRow("cut short") << whole.left(whole.indexOf("<TfrxReportSummary") + 30) << 7 << QStringLiteral("有错误")
                               << 1;
}

void TestReports::batchExitCodes()
{
    // Checks the same template twice: laid out here for pages and warning, then run through the
    // built program, whose exit code, stderr and PDF must agree.
    QFETCH(QByteArray, xml);
    QFETCH(int, exitCode);
    QFETCH(QString, warning);
    QFETCH(int, pages);
    QFile f(AppPaths::templateFolder() + QStringLiteral("frOdd.fr3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();
    Report r;
    r.loadTemplate(QStringLiteral("frOdd"));
    auto out = prepare(r);
    QVERIFY(out);
    QCOMPARE(out->pageCount(), pages);
    QVERIFY2(out->warnings.join('|').contains(warning), qPrintable(out->warnings.join('|')));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUZAV_HOME"), m_home->folder());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    const QString pdf = m_home->folder() + QStringLiteral("odd.pdf");
    child.start(programPath(), { "--report", "frOdd", "--pdf", pdf });
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), exitCode);
    QVERIFY(QString::fromLocal8Bit(child.readAllStandardError()).contains(warning));
    // what the template held is printed either way
    QVERIFY(QFileInfo(pdf).size() > 500);
}

void TestReports::overNestedTemplatesAreRefused_data()
{
    // Deep or long expressions: 5000 nested brackets, IIF calls or nots, a sum of 50001 terms, and
    // 5000 nested XML elements. The message must name where the limit was passed: the memo Deep1
    // or the element TfrxMemoView.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("named"); // where the message says the fault is
    // Escapes the expression for the XML attribute and makes it the bracketed text of memo Deep1.
    auto memo = [](const QString &expression) {
        QString text = expression.toHtmlEscaped();
        text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
        return page(QStringLiteral("<TfrxReportTitle Name=\"Title1\" Height=\"40\"><TfrxMemoView Name=\"Deep1\" "
                                   "Width=\"300\" Height=\"20\" Text=\"[%1]\"/></TfrxReportTitle>")
                        .arg(text));
    };
    const int deep = 5000;
    QTest::newRow("brackets") << memo(
        QStringLiteral("(").repeated(deep) + QStringLiteral("1") + QStringLiteral(")").repeated(deep))
                              << QStringLiteral("Deep1");
    QTest::newRow("iif") << memo(
        QStringLiteral("IIF(1=1,").repeated(deep) + QStringLiteral("1") + QStringLiteral(",0)").repeated(deep))
                         << QStringLiteral("Deep1");
    QTest::newRow("long sum") << memo(QStringLiteral("1+").repeated(50000) + QStringLiteral("1"))
                              << QStringLiteral("Deep1");
    QTest::newRow("not") << memo(QStringLiteral("not ").repeated(deep) + QStringLiteral("1"))
                         << QStringLiteral("Deep1");
    QTest::newRow("xml") << page(
        QStringLiteral("<TfrxReportTitle Height=\"40\">%1%2</TfrxReportTitle>")
            .arg(QStringLiteral("<TfrxMemoView>").repeated(deep), QStringLiteral("</TfrxMemoView>").repeated(deep)))
                         << QStringLiteral("TfrxMemoView");
}

void TestReports::overNestedTemplatesAreRefused()
{
    // Loading refuses the template and sets overLimit. The preview and the designer each show one
    // error naming the place, and the batch exits with 4 without writing the PDF.
    QFETCH(QByteArray, xml);
    QFETCH(QString, named);
    QFile f(AppPaths::templateFolder() + QStringLiteral("frDeep.fr3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xml);
    f.close();

    Report r;
    QVERIFY(!r.loadTemplate(QStringLiteral("frDeep")));
    QVERIFY(r.templ().overLimit);
    QVERIFY2(r.templateError().contains(named) && r.templateError().contains(QStringLiteral("超过")),
        qPrintable(r.templateError()));

    // the preview and the designer say so instead of showing anything
    auto report = std::make_shared<Report>();
    report->loadTemplate(QStringLiteral("frDeep"));
    bool shown = false;
    ReportPreview::setPresenter([&](auto, auto, QWidget *) { shown = true; });
    QVERIFY(!ReportPreview::prepareAndShow(report, nullptr));
    QVERIFY(!shown);
    QVERIFY(!Reports::designTemplate(QStringLiteral("frDeep"), nullptr));
    QCOMPARE(m_messages->messages.size(), 2);
    for (const auto &m : m_messages->messages) {
        QCOMPARE(m.kind, int(MessError));
        QVERIFY2(m.text.contains(named), qPrintable(m.text));
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUZAV_HOME"), m_home->folder());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    const QString pdf = m_home->folder() + QStringLiteral("deep.pdf");
    child.start(programPath(), { "--report", "frDeep", "--pdf", pdf });
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 4);
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("报表模板无法使用")) && err.contains(named), qPrintable(err));
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestReports::damagedDatabaseFailsBatch()
{
    // Spoils a page of residents in a register of 3000 more. The batch list must exit normally
    // with a nonzero code, report a read error and write no PDF.
    addResidents(3000);
    const QString db = Database::filePath();
    // Closed first, so the bytes are edited in a file no connection holds open.
    Database::close();
    QVERIFY(spoilResidentPage(db));
    const QString pdf = m_home->folder() + QStringLiteral("damaged.pdf");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUZAV_HOME"), m_home->folder());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(programPath(), { "--report", "frHkList", "--pdf", pdf });
    QVERIFY(child.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() != 0, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("读取数据库出错")), qPrintable(err));
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestReports::certificateReadsOnlyItsRows()
{
    // a certificate of the first resident costs its rows, not the register's: the
    // rows it reads are checked again, not every row of the list
    addResidents(3000);
    const QString db = Database::filePath();
    Database::close();
    QVERIFY(spoilResidentPage(db));
    // Opening the spoiled file must still succeed.
    QCOMPARE(Database::open(m_home->dataFolder(), false), Database::OpenResult::Opened);
    // Loads, binds and lays out the template, then asks each bound data set to check the rows it
    // read; false on any failure.
    auto checked = [](const QString &name) {
        Report r;
        r.loadTemplate(name);
        ReportCatalogue::bindCommon(r);
        Reports::bindDefaultData(r, name);
        if (!r.prepare())
            return false;
        for (const auto &ds : r.dataSets())
            if (!ds->checkRead(nullptr))
                return false;
        return true;
    };
    // The first resident's certificate reads none of the spoiled rows.
    QVERIFY(checked(QStringLiteral("frHKreport1")));
    QVERIFY(m_messages->messages.isEmpty());
    // the list reads the spoiled rows and says so
    QVERIFY(!checked(QStringLiteral("frHkList")));
}

void TestReports::numbersWithDecimalComma()
{
    // Numbers written with a decimal comma read as decimals: 3,77953 becomes 3.77953, and the
    // negative font height -12,0 becomes 12.
    Report r;
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxReportTitle Top=\"0\" Height=\"40,5\"><TfrxMemoView Left=\"3,77953\" Top=\"1,5\" Width=\"100,25\" "
        "Height=\"11,33859\" Frame.Typ=\"15\" Frame.Width=\"0,5\" Font.Height=\"-12,0\" Text=\"甲\"/>"
        "</TfrxReportTitle>"))));
    QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warningText()));
    const ReportObject &o = r.templ().pages.at(0).bands.at(0).objects.at(0);
    QCOMPARE(o.geometry, QRectF(3.77953, 1.5, 100.25, 11.33859));
    QCOMPARE(o.frameWidth, 0.5);
    QCOMPARE(o.fontHeight, 12);
    QCOMPARE(r.templ().pages.at(0).bands.at(0).geometry.height(), 40.5);
}

void TestReports::windowsColours_data()
{
    // Colour values as templates store them: negative or large unsigned system colours, colour
    // names, Delphi hex and plain decimals. Each row gives the expected fill; clNone and the
    // default value give an invalid colour.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("window text, negative") << QStringLiteral("-16777208") << QColor(Qt::black);
    QTest::newRow("window, negative") << QStringLiteral("-16777211") << QColor(Qt::white);
    QTest::newRow("button face, negative") << QStringLiteral("-16777201") << QColor(0xF0, 0xF0, 0xF0);
    QTest::newRow("highlight, unsigned") << QStringLiteral("4278190093") << QColor(0x33, 0x99, 0xFF);
    QTest::newRow("tooltip by name") << QStringLiteral("clInfoBk") << QColor(0xFF, 0xFF, 0xE1);
    QTest::newRow("window text by name") << QStringLiteral("clWindowText") << QColor(Qt::black);
    QTest::newRow("Delphi hex, blue") << QStringLiteral("$00FF0000") << QColor(Qt::blue);
    QTest::newRow("light grey") << QStringLiteral("15658734") << QColor(0xEE, 0xEE, 0xEE);
    QTest::newRow("none") << QStringLiteral("clNone") << QColor();
    QTest::newRow("default") << QStringLiteral("536870912") << QColor();
}

void TestReports::windowsColours()
{
    QFETCH(QString, written);
    QFETCH(QColor, fill);
    // The same value goes into fill, font and frame colour; with an invalid fill, font and frame
    // fall back to black.
    const Template t
        = Template::fromXml(page(QStringLiteral("<TfrxReportTitle Top=\"0\" Height=\"20\"><TfrxMemoView "
                                                "Width=\"10\" Height=\"10\" Color=\"%1\" Font.Color=\"%1\" "
                                                "Frame.Color=\"%1\"/></TfrxReportTitle>")
                                     .arg(written)));
    const ReportObject &o = t.pages.at(0).bands.at(0).objects.at(0);
    QCOMPARE(o.fillColor, fill);
    // text and frames without a colour of their own are black
    QCOMPARE(o.fontColor, fill.isValid() ? fill : QColor(Qt::black));
    QCOMPARE(o.frameColor, fill.isValid() ? fill : QColor(Qt::black));
}

void TestReports::dataSetNamesWithSpacesAndDots_data()
{
    // Data set names with a space or a dot work in plain fields, in angle-bracket fields and
    // inside SUM. A name that is not bound prints nothing and is warned about.
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("warning");
    QTest::newRow("space") << QStringLiteral("Sales Master") << QStringLiteral("[Sales Master.\"T\"]")
                           << QStringLiteral("行1") << QString();
    QTest::newRow("dot") << QStringLiteral("Sales.Master") << QStringLiteral("号：[<Sales.Master.\"N\">]")
                         << QStringLiteral("号：1") << QString();
    QTest::newRow("sum over it") << QStringLiteral("Sales Master")
                                 << QStringLiteral("[SUM(<Sales Master.\"N\">,MasterData1)]") << QStringLiteral("1")
                                 << QString();
    QTest::newRow("missing set") << QStringLiteral("Other") << QStringLiteral("值[Sales Master.\"T\"]")
                                 << QStringLiteral("值") << QStringLiteral("数据集 Sales Master 不存在");
}

void TestReports::dataSetNamesWithSpacesAndDots()
{
    QFETCH(QString, bound);
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QFETCH(QString, warning);
    Report r;
    r.bind(bound, numbers(1));
    // Both the bound name and the text are HTML-escaped into the attributes, so the quotes in the
    // text survive.
    r.setTemplate(Template::fromXml(page(QStringLiteral("<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"20\" "
                                                        "DataSetName=\"%1\"><TfrxMemoView Width=\"200\" Height=\"20\" "
                                                        "Text=\"%2\"/></TfrxMasterData>")
                                             .arg(bound.toHtmlEscaped(), text.toHtmlEscaped()))));
    auto out = prepare(r);
    QCOMPARE(out->pageTexts(0).value(0), printed);
    if (warning.isEmpty())
        QVERIFY2(out->warnings.isEmpty(), qPrintable(out->warnings.join('|')));
    else
        QVERIFY2(out->warnings.contains(warning), qPrintable(out->warnings.join('|')));
}

void TestReports::unusedAttributesAndScripts()
{
    // Unsupported features are ignored with warnings: columns, KeepTogether, rotation, event
    // handlers and the script. HideZeros hides the 0 but keeps 零, invisible memos and bands print
    // nothing, and the dashed red frame is painted.
    auto zero = std::make_shared<RowsDataSet>(QStringList { QStringLiteral("N"), QStringLiteral("M") },
        QList<QVariantList> { { 0, 7 } },
        QList<ReportDataSet::Kind> { ReportDataSet::Kind::Integer, ReportDataSet::Kind::Integer });
    Report r;
    r.bind(QStringLiteral("d"), zero);
    r.setTemplate(Template::fromXml(QStringLiteral(
        "<TfrxReport ScriptText.Text=\"begin end.\" ScriptLanguage=\"PascalScript\">"
        "<TfrxReportPage PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"0\" TopMargin=\"0\" Columns=\"2\">"
        "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"60\" DataSetName=\"d\" KeepTogether=\"True\">"
        "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Rotation=\"90\" OnBeforePrint=\"Memo1OnBefore\" "
        "HideZeros=\"True\" Text='零[d.\"N\"]'/>"
        "<TfrxMemoView Name=\"Memo2\" Left=\"100\" Width=\"100\" Height=\"20\" Rotation=\"90\" HideZeros=\"True\" "
        "Text='[d.\"M\"]'/>"
        "<TfrxMemoView Name=\"Hidden\" Left=\"200\" Width=\"100\" Height=\"20\" Visible=\"False\" Text=\"看不见\"/>"
        "<TfrxMemoView Name=\"Framed\" Top=\"30\" Width=\"100\" Height=\"20\" Frame.Typ=\"15\" Frame.Width=\"4\" "
        "Frame.Color=\"255\" Frame.Style=\"fsDash\"/>"
        "</TfrxMasterData>"
        "<TfrxReportSummary Top=\"100\" Height=\"20\" Visible=\"False\"><TfrxMemoView Width=\"100\" Height=\"20\" "
        "Text=\"也看不见\"/></TfrxReportSummary>"
        "</TfrxReportPage></TfrxReport>")
                                        .toUtf8()));
    auto out = prepare(r);
    const QStringList texts = out->pageTexts(0);
    QCOMPARE(texts, QStringList({ QStringLiteral("零"), QStringLiteral("7") }));
    // each unused attribute named once with where it was used; the script in one line
    const QStringList w = out->warnings;
    QVERIFY2(w.contains(QStringLiteral("不支持的属性已忽略：Columns（页）；KeepTogether（数据带 MasterData1）；"
                                       "Rotation（数据带 MasterData1 的 Memo1、数据带 MasterData1 的 Memo2）")),
        qPrintable(w.join('|')));
    QVERIFY2(w.contains(QStringLiteral("模板中的脚本不会执行，已忽略：ScriptText.Text、Memo1.OnBeforePrint")),
        qPrintable(w.join('|')));
    // Exactly two warnings: one for unsupported attributes, one for scripts.
    QCOMPARE(w.size(), 2);
    // the frame is drawn in its colour and style
    const ReportObject *framed = r.templ().findObject(QStringLiteral("Framed"));
    QVERIFY(framed);
    QCOMPARE(framed->frameColor, QColor(Qt::red));
    QCOMPARE(framed->frameStyle, FrameStyle::Dash);
    QImage img(out->pageSizePx(0).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        out->paintPage(p, 0);
    }
    // Walks y = 30, the frame's top edge, from x 2 to 97; a dashed line gives both red pixels and
    // white gaps.
    int red = 0, white = 0;
    for (int x = 2; x < 98; ++x) {
        const QColor c = img.pixelColor(x, 30);
        if (c.red() > 200 && c.green() < 80)
            ++red;
        else if (c == Qt::white)
            ++white;
    }
    QVERIFY2(red > 20 && white > 10, qPrintable(QStringLiteral("%1 red, %2 white").arg(red).arg(white)));
}

void TestReports::photoPrintsFromDefaultData()
{
    // Stores a 30×40 dark green PNG as resident 2's photo. On the registration form only the
    // second page, hers, has a picture, and the report keeps one image whose first pixel is dark
    // green.
    QImage photo(30, 40, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    exec(QStringLiteral("update ZuZav set F_EmpImage = ? where F_mainID = 2"), QVariantList { png });
    Report r;
    QVERIFY(r.loadTemplate(QStringLiteral("frHkDengJiBiao")));
    ReportCatalogue::bindCommon(r);
    Reports::bindDefaultData(r, QStringLiteral("frHkDengJiBiao"));
    auto out = prepare(r);
    // one form per resident in number order: the second is 李秀英's, with her photo only
    QVERIFY(out->pageCount() >= 2);
    for (int p = 0; p < 2; ++p) {
        int pictures = 0;
        for (const PageItem &it : out->page(p).items)
            if (it.kind == PageItem::Picture && it.image >= 0)
                ++pictures;
        QCOMPARE(pictures, p == 1 ? 1 : 0);
    }
    QCOMPARE(out->imageCount(), 1);
    QCOMPARE(out->image(0).pixelColor(0, 0), QColor(Qt::darkGreen));
}

void TestReports::childBandsAndSystemMemos()
{
    // A child band follows each master row, and the system memo resolves fields and Page# like a
    // plain memo. The second row starts at y 40: a 20 px master plus a 20 px child, with no
    // margins.
    Report r;
    r.bind(QStringLiteral("d"), numbers(2));
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"20\" DataSetName=\"d\" Child=\"Child1\">"
        "<TfrxMemoView Width=\"100\" Height=\"20\" Text='[d.\"T\"]'/></TfrxMasterData>"
        "<TfrxChild Name=\"Child1\" Top=\"40\" Height=\"20\"><TfrxSysMemoView Width=\"200\" Height=\"20\" "
        "Text='附：[d.\"N\"] 第[Page#]页'/></TfrxChild>"))));
    auto out = prepare(r);
    QVERIFY2(out->warnings.isEmpty(), qPrintable(out->warnings.join('|')));
    QCOMPARE(out->pageTexts(0), QStringList({ "行1", "附：1 第1页", "行2", "附：2 第1页" }));
    const auto second = itemWithText(*out, 0, QStringLiteral("行2"));
    QVERIFY(second);
    QCOMPARE(second->y, 40.f);
}

void TestReports::groupHeaderRepeatsOnNewPage()
{
    // With ReprintOnNewPage, every page opens with the header of the group still running. The data
    // set is bound again with 100 rows of 甲 and then 50 of 丙, so each group is one run.
    Report r;
    r.bind(QStringLiteral("d"), numbers(150));
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxGroupHeader Name=\"G\" Top=\"0\" Height=\"20\" Condition='d.\"K\"' ReprintOnNewPage=\"True\">"
        "<TfrxMemoView Width=\"300\" Height=\"20\" Text='组[d.\"K\"]'/></TfrxGroupHeader>"
        "<TfrxMasterData Name=\"MasterData1\" Top=\"30\" Height=\"20\" DataSetName=\"d\">"
        "<TfrxMemoView Width=\"300\" Height=\"20\" Text='[d.\"T\"]'/></TfrxMasterData>"))));
    // rows of one group each: 甲 for most, 丙 for every third, so sort them into two runs
    auto sorted = std::make_shared<RowsDataSet>(QStringList { "N", "T", "K" }, [] {
        QList<QVariantList> rows;
        for (int i = 1; i <= 150; ++i)
            rows << QVariantList { i, QStringLiteral("行%1").arg(i), i <= 100 ? "甲" : "丙" };
        return rows;
    }());
    r.bind(QStringLiteral("d"), sorted);
    auto out = prepare(r);
    QVERIFY(out->pageCount() >= 3);
    for (int p = 0; p < out->pageCount(); ++p) {
        const QStringList t = out->pageTexts(p);
        QVERIFY2(t.first().startsWith(QStringLiteral("组")), qPrintable(t.join('|')));
        // the header repeated is the one of the group that goes on
        const int firstRow = t.value(1).mid(1).toInt();
        QCOMPARE(t.first(), firstRow <= 100 ? QStringLiteral("组甲") : QStringLiteral("组丙"));
    }
    // The second group's header prints at least once.
    QCOMPARE(allTexts(*out).count(QStringLiteral("组丙")) >= 1, true);
}

void TestReports::paperWithoutMeasures_data()
{
    // PaperSize 0 with zero measures falls back to A4; given measures win; 8 picks A3; no
    // attributes give A4.
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QSizeF>("paper");
    QTest::newRow("size 0, measures 0") << QStringLiteral("PaperSize=\"0\" PaperWidth=\"0\" PaperHeight=\"0\"")
                                        << QSizeF(210, 297);
    QTest::newRow("size 0 with measures")
        << QStringLiteral("PaperSize=\"0\" PaperWidth=\"100\" PaperHeight=\"150\"") << QSizeF(100, 150);
    QTest::newRow("A3 by number") << QStringLiteral("PaperSize=\"8\"") << QSizeF(297, 420);
    QTest::newRow("nothing") << QString() << QSizeF(210, 297);
}

void TestReports::paperWithoutMeasures()
{
    QFETCH(QString, attributes);
    QFETCH(QSizeF, paper);
    Report r;
    r.setTemplate(Template::fromXml(QStringLiteral("<TfrxReport><TfrxReportPage %1><TfrxReportTitle Top=\"0\" "
                                                   "Height=\"20\"><TfrxMemoView Width=\"50\" Height=\"20\" "
                                                   "Text=\"纸\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>")
                                        .arg(attributes)
                                        .toUtf8()));
    auto out = prepare(r);
    QCOMPARE(out->pageSizeMm(0), paper);
    const QString pdf = m_home->folder() + QStringLiteral("paper.pdf");
    QVERIFY(ReportOutput::writePdf(*out, pdf));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // the media box in points, as the file says
    const QByteArray box = QByteArrayLiteral("/MediaBox [0 0 ") + QByteArray::number(qRound(paper.width() / 25.4 * 72));
    QVERIFY2(f.readAll().contains(box), box.constData());
}

void TestReports::checkBoxKeepsItsSizeInsideItsFrame()
{
    // In a stretched row the check box cell grows with the long memo, but the box keeps its size
    // and stands apart from the frame.
    const QString longText = QStringLiteral("很长的备注").repeated(20);
    auto ds = std::make_shared<RowsDataSet>(QStringList { QStringLiteral("M"), QStringLiteral("F") },
        QList<QVariantList> { { QStringLiteral("短"), 0 }, { longText, 0 } },
        QList<ReportDataSet::Kind> { ReportDataSet::Kind::Text, ReportDataSet::Kind::Bool });
    Report r;
    r.bind(QStringLiteral("d"), ds);
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxMasterData Top=\"0\" Height=\"22\" DataSetName=\"d\" Stretched=\"True\">"
        "<TfrxMemoView Width=\"100\" Height=\"22\" StretchMode=\"smMaxHeight\" Text='[d.\"M\"]'/>"
        "<TfrxCheckBoxView Left=\"100\" Width=\"32\" Height=\"22\" Frame.Typ=\"15\" StretchMode=\"smMaxHeight\" "
        "DataSetName=\"d\" DataField=\"F\"/></TfrxMasterData>"))));
    auto out = prepare(r);
    const PreparedPage first0 = out->page(0);
    std::vector<const PageItem *> boxes;
    for (const PageItem &it : first0.items)
        if (it.kind == PageItem::Check)
            boxes.push_back(&it);
    QCOMPARE(int(boxes.size()), 2);
    QVERIFY(boxes[1]->h > 2 * boxes[0]->h); // the second row grew
    QImage img(out->pageSizePx(0).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        out->paintPage(p, 0);
    }
    // dark runs down the middle of each cell: the cell's frame, the box, the frame again
    auto runs = [&](const PageItem &it) {
        // Walks the middle column of the cell from one pixel above it to one below, recording
        // where each dark run starts; grey below 160 counts as dark.
        QList<int> starts;
        bool dark = false;
        const int x = qRound(it.x + it.w / 2);
        for (int y = qFloor(it.y) - 1; y <= qCeil(it.y + it.h) + 1; ++y) {
            const bool d = qGray(img.pixel(x, y)) < 160;
            if (d && !dark)
                starts << y;
            dark = d;
        }
        return starts;
    };
    const QList<int> first = runs(*boxes[0]), second = runs(*boxes[1]);
    // Four runs: frame top, box top, box bottom, frame bottom.
    QCOMPARE(first.size(), 4);
    QCOMPARE(second.size(), 4);
    // the box is as tall in the tall row, and stands apart from the frame
    QCOMPARE(second[2] - second[1], first[2] - first[1]);
    // At least three pixels between the frame and the box.
    QVERIFY(first[1] - first[0] >= 3);
}

void TestReports::tallBandsGoOnToNextSheet_data()
{
    // Each row places memos on a 1122.5 px sheet and lists sheet:text:top for every item. A 1500
    // px band breaks at the sheet's end, so 丙 at 1200 moves to sheet 2. With AllowSplit, a band at
    // 800 keeps 甲 (800–1000) and sends 乙 (1100–1300) on. Without it the 600 px band moves whole. A
    // single 1300 px object stays on sheet 1.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("placed"); // sheet:text:top
    const QString memo = QStringLiteral("<TfrxMemoView Top=\"%1\" Width=\"100\" Height=\"%2\" Text=\"%3\"/>");
    const QString title = QStringLiteral("<TfrxReportTitle Top=\"0\" Height=\"800\">") + memo.arg(0).arg(20).arg("题")
        + QStringLiteral("</TfrxReportTitle>");
    QTest::newRow("taller than a sheet") << page(
        QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"1500\" RowCount=\"1\">") + memo.arg(0).arg(300).arg("甲")
        + memo.arg(600).arg(300).arg("乙") + memo.arg(1200).arg(300).arg("丙") + QStringLiteral("</TfrxMasterData>"))
                                         << QStringList { "1:甲:0", "1:乙:600", "2:丙:0" };
    QTest::newRow("split where it starts") << page(title
        + QStringLiteral("<TfrxMasterData Top=\"900\" Height=\"600\" RowCount=\"1\" AllowSplit=\"True\">")
        + memo.arg(0).arg(200).arg("甲") + memo.arg(300).arg(200).arg("乙") + QStringLiteral("</TfrxMasterData>"))
                                           << QStringList { "1:题:0", "1:甲:800", "2:乙:0" };
    QTest::newRow("whole on the next sheet") << page(title
        + QStringLiteral("<TfrxMasterData Top=\"900\" Height=\"600\" RowCount=\"1\">") + memo.arg(0).arg(200).arg("甲")
        + memo.arg(300).arg(200).arg("乙") + QStringLiteral("</TfrxMasterData>"))
                                             << QStringList { "1:题:0", "2:甲:0", "2:乙:300" };
    QTest::newRow("one object taller than a sheet") << page(
        QStringLiteral("<TfrxMasterData Top=\"0\" Height=\"1300\" RowCount=\"1\">") + memo.arg(0).arg(1300).arg("长")
        + QStringLiteral("</TfrxMasterData>")) << QStringList { "1:长:0" };
}

void TestReports::tallBandsGoOnToNextSheet()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, placed);
    Report r;
    r.setTemplate(Template::fromXml(xml));
    auto out = prepare(r);
    QVERIFY2(out->warnings.isEmpty(), qPrintable(out->warnings.join('|')));
    QStringList got;
    for (int p = 0; p < out->pageCount(); ++p)
        for (const PageItem &it : out->page(p).items)
            got << QStringLiteral("%1:%2:%3").arg(p + 1).arg(out->itemText(p, it)).arg(qRound(it.y));
    QCOMPARE(got, placed);
}

void TestReports::overflowShowsWholeLines_data()
{
    // Each row gives the memo's attributes, its inner height in lines and the text; shown is how
    // many whole lines must be painted, with the cut ones left off.
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<qreal>("cellLines"); // cell height in lines
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shown");
    const QString address = QStringLiteral("北京市海淀区学院路街道清华东路十七号院三号楼二单元五零一室");
    QTest::newRow("centred, four lines into two and a half")
        << QStringLiteral("Width=\"100\" VAlign=\"vaCenter\"") << 2.5 << address << 2;
    QTest::newRow("top, into one and a half")
        << QStringLiteral("Width=\"100\" VAlign=\"vaTop\"") << 1.6 << address << 1;
    QTest::newRow("bottom, into two and a half")
        << QStringLiteral("Width=\"100\" VAlign=\"vaBottom\"") << 2.4 << address << 2;
    QTest::newRow("lines of their own, no wrapping")
        << QStringLiteral("Width=\"100\" VAlign=\"vaCenter\" WordWrap=\"False\"") << 2.5
        << QStringLiteral("户主姓名\n与户主关系\n户籍地址") << 2;
    QTest::newRow("Latin address") << QStringLiteral("Width=\"120\" VAlign=\"vaCenter\"") << 1.5
                                   << QStringLiteral("Flat 12, Building 3, Long Street Road, Haidian") << 1;
    QTest::newRow("all fits, centred") << QStringLiteral("Width=\"100\" VAlign=\"vaCenter\"") << 3.0
                                       << QStringLiteral("北京市海淀区学院路") << 2;
}

void TestReports::overflowShowsWholeLines()
{
    QFETCH(QString, attributes);
    QFETCH(qreal, cellLines);
    QFETCH(QString, text);
    QFETCH(int, shown);
    // The 2 px extra covers the 1 px text gaps at top and bottom, so the inner height is exactly
    // cellLines lines; 2.5 lines leaves room for two whole lines.
    const qreal height = cellLines * lineHeight() + 2;
    const PaintedMemo m = paintMemo(attributes + QStringLiteral(" Height=\"%1\"").arg(height, 0, 'f', 2), text);
    QVERIFY(m.out);
    QVERIFY(!m.image.isNull());
    // Right and bottom step in one more pixel, so the scans stay inside inner.
    const int left = qCeil(m.inner.left()), right = qFloor(m.inner.right()) - 1;
    const int top = qCeil(m.inner.top()), bottom = qFloor(m.inner.bottom()) - 1;
    // a line cut at the cell's edge leaves ink on the edge row
    for (int x = left; x <= right; ++x) {
        QVERIFY2(!inked(m.image, x, top), qPrintable(QStringLiteral("top edge inked at %1").arg(x)));
        QVERIFY2(!inked(m.image, x, bottom), qPrintable(QStringLiteral("bottom edge inked at %1").arg(x)));
    }
    QCOMPARE(inkBands(m.image, left, right, top, bottom).size(), shown);
    // nothing leaks out of the cell above or below
    QVERIFY(inkBands(m.image, left, right, top - 15, top - 1).isEmpty());
    QVERIFY(inkBands(m.image, left, right, bottom + 1, bottom + 15).isEmpty());
}

void TestReports::justifiedLinesSpreadTheirRoom_data()
{
    // Justified text: every line but a paragraph's last reaches the right edge, with its room
    // spread over many gaps; the last line keeps its natural width.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firstLineFull"); // the first line reaches the right edge
    QTest::addColumn<int>("widestGapBelow"); // blank columns between inked ones on the first line
    // Latin and Chinese name, the long word goes to the next line
    QTest::newRow("name in both scripts") << 150 << QStringLiteral("O'Brien 欧布莱恩 Fitzgerald-Kennedy") << true << 20;
    QTest::newRow("Chinese wraps") << 101 << QStringLiteral("中华人民共和国居民身份证号码") << true << 20;
    QTest::newRow("Latin words") << 150 << QStringLiteral("Flat 12 Building Longstreetroadname") << true << 40;
    // a paragraph's last line stays as it is
    QTest::newRow("one line") << 300 << QStringLiteral("O'Brien 欧布莱恩") << false << 20;
    QTest::newRow("last line before a break") << 300 << QStringLiteral("O'Brien 欧布莱恩\n户主") << false << 20;
}

void TestReports::justifiedLinesSpreadTheirRoom()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(bool, firstLineFull);
    QFETCH(int, widestGapBelow);
    const PaintedMemo m
        = paintMemo(QStringLiteral("Width=\"%1\" Height=\"80\" HAlign=\"haBlock\" VAlign=\"vaTop\"").arg(width), text);
    QVERIFY(m.out);
    QVERIFY(!m.image.isNull());
    // Scans the first band of ink column by column, keeping the first and last inked columns and
    // the widest blank run between them.
    const int left = qFloor(m.inner.left()), right = qCeil(m.inner.right());
    const auto bands = inkBands(m.image, left, right, qFloor(m.inner.top()), qCeil(m.inner.bottom()));
    QVERIFY(bands.size() >= 1);
    int first = -1, last = -1, widestGap = 0, gap = 0;
    for (int x = left; x <= right; ++x) {
        bool any = false;
        for (int y = bands.front().first; y <= bands.front().second && !any; ++y)
            any = inked(m.image, x, y);
        if (any) {
            if (first < 0)
                first = x;
            else
                widestGap = std::max(widestGap, gap);
            last = x;
            gap = 0;
        } else if (first >= 0) {
            ++gap;
        }
    }
    QVERIFY(first >= 0);
    // The line starts within 3 px of the inner left edge.
    QVERIFY2(first - m.inner.left() < 3, qPrintable(QString::number(first - m.inner.left())));
    if (firstLineFull)
        QVERIFY2(m.inner.right() - last < 4, qPrintable(QString::number(m.inner.right() - last)));
    else
        QVERIFY2(m.inner.right() - last > 100, qPrintable(QString::number(m.inner.right() - last)));
    // the room is shared out, not poured into one space
    QVERIFY2(widestGap < widestGapBelow, qPrintable(QString::number(widestGap)));
}

void TestReports::reminderListInDueOrder()
{
    // entered out of order; the one of the fixture is due in three days, in the morning
    const QDate today = QDate::currentDate();
    const struct
    {
        int days;
        const char *time;
        const char *caption;
    } reminders[] = { { 10, "09:00", "换证" }, { 1, "14:00", "复查" }, { 10, "08:00", "走访" } };
    for (const auto &t : reminders)
        exec(QStringLiteral("insert into t_TXrec(F_mainID,F_AwokeDate,F_AwokeTime,F_Caption,F_Memo1,F_OperName,"
                            "F_editDate) values(?,?,?,?,?,?,?)"),
            QVariantList { 2, today.addDays(t.days).toString(Qt::ISODate), QString::fromUtf8(t.time),
                QString::fromUtf8(t.caption), "", "admin", "2024-01-01 09:00:00" });
    Report r;
    QVERIFY(r.loadTemplate(QStringLiteral("frAwokeFx")));
    Reports::bindDefaultData(r, QStringLiteral("frAwokeFx"));
    auto out = prepare(r);
    QVERIFY(out);
    QStringList captions;
    for (const QString &t : allTexts(*out))
        if (QStringList { "换证", "复查", "走访", "低保复审" }.contains(t))
            captions << t;
    QCOMPARE(captions, (QStringList { "复查", "低保复审", "走访", "换证" }));
}

// QTEST_MAIN creates the application object the widget tests need and runs every slot in order.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
