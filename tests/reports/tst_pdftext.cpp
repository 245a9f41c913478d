/*
 * Checks that the text layer of generated PDFs gives back exactly what was printed, by running the
 * external pdftotext tool on written files and comparing its output with the source strings. Each
 * test gets a fresh TestHome and MessageRecorder in init(), with the shipped .fr3 templates copied
 * in and four resident rows inserted for data-bound reports. One case prints ad-hoc templates in
 * three fonts and styles, one walks every catalogue entry, one runs the batch list through
 * ReportRunner, and one feeds malformed or foreign byte strings to PdfTextLayer::repairBytes and
 * expects them back untouched.
 */
#include "TestSupport.h"
#include "app/ReportRunner.h"
#include "data/Database.h"
#include "printing/Reports.h"
#include "reports/PdfTextLayer.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"
#include "support/AppPaths.h"
#include "widgets/Messages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

using namespace Rpt;

// The text layer of written PDFs: what copy, search and pdftotext give back
// must be exactly what was printed.
namespace {

// Characters Noto CJK draws with the glyphs of Kangxi radicals, characters
// beyond U+FFFF, an identity number ending in X after digits, and a Latin name
// with spaces.
const QStringList kNames = { QStringLiteral("户民口"), QStringLiteral("人里身"), QStringLiteral("吉𠮷祥王𬌗"),
    QStringLiteral("Anna Maria Schmidt") };
const QString kIdentity = QStringLiteral("11010519491231002X");

// pdftotext's text of every page.
QStringList extractPages(const QString &pdf)
{
    QProcess p;
    // The "-" output argument makes pdftotext write to standard output. A 60-second timeout or a
    // non-zero exit yields an empty list, which callers see as a wrong page count.
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // pdftotext ends every page with a form feed, so splitting leaves an empty or blank piece
    // after the last page; it is dropped so the list size equals the page count.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Trimmed, non-blank lines of a page, so leading indentation and blank spacer lines from pdftotext
// do not affect comparisons.
QStringList lines(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

// The characters of a text in order of code point, without white space.
QString characters(const QString &text)
{
    QList<char32_t> chars;
    // Working on UCS-4 keeps characters beyond U+FFFF as single code points instead of two
    // surrogate halves that would sort apart.
    for (char32_t c : text.toUcs4())
        if (!QChar::isSpace(c))
            chars << c;
    // Sorting makes the result independent of reading order and line breaks, e.g. "b a\nb" and "ab
    // b" both become "abb".
    std::sort(chars.begin(), chars.end());
    return QString::fromUcs4(chars.constData(), chars.size());
}

// Every object the cross-reference table lists starts where it says: readers
// that trust the table (rather than rebuild it as pdftotext does) find them.
QString xrefMismatch(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read");
    const QByteArray pdf = f.readAll();
    // The last startxref keyword is used; the offset follows it after the 9 characters of the
    // keyword, on its first non-blank line.
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qint64 xref = pdf.mid(sx + 9, 20).trimmed().split('\n').value(0).trimmed().toLongLong();
    // The offset must point exactly at the "xref" keyword, otherwise a reader trusting it lands
    // elsewhere.
    if (!pdf.mid(xref).startsWith("xref"))
        return QStringLiteral("startxref %1 is not the table").arg(xref);
    // Tokens between "xref" and "trailer", with all white space collapsed to single spaces:
    // subsection headers of first object number and count, each followed by count entries of
    // offset, generation and n/f flag.
    const QList<QByteArray> t = pdf.mid(xref + 4, pdf.indexOf("trailer", xref) - xref - 4).simplified().split(' ');
    for (qsizetype i = 0; i + 1 < t.size();) {
        const int first = t.at(i).toInt(), count = t.at(i + 1).toInt();
        i += 2;
        // Only in-use ("n") entries are checked, against "N 0 obj" at their offset; free entries
        // are skipped, and generation is taken as 0.
        for (int k = 0; k < count; ++k, i += 3)
            if (t.value(i + 2) == "n"
                && !pdf.mid(t.at(i).toLongLong()).startsWith(QByteArray::number(first + k) + " 0 obj"))
                return QStringLiteral("object %1 is not at %2").arg(first + k).arg(QString::fromLatin1(t.at(i)));
    }
    return {};
}

// Builds a one-page template with one memo per text, stacked 40 units apart in a title band 40
// units per text high; each text is HTML-escaped so quotes and angle brackets survive inside the
// attribute.
QByteArray templateOf(const QStringList &texts, const QString &fontName, int style)
{
    QString memos;
    for (int i = 0; i < texts.size(); ++i)
        memos += QStringLiteral("<TfrxMemoView Top=\"%1\" Width=\"600\" Height=\"24\" Font.Name=\"%2\" "
                                "Font.Height=\"-16\" Font.Style=\"%3\" AllowExpressions=\"False\" Text=\"%4\"/>")
                     .arg(i * 40)
                     .arg(fontName)
                     .arg(style)
                     .arg(texts.at(i).toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage>"
                          "<TfrxReportTitle Top=\"0\" Height=\"%1\">%2</TfrxReportTitle></TfrxReportPage></TfrxReport>")
        .arg(texts.size() * 40)
        .arg(memos)
        .toUtf8();
}

// Inserts four residents whose names, identity number and addresses use the characters from
// kNames, so data-bound templates print them.
void addResidents()
{
    const QList<QVariantList> rows = {
        { 1, "00000001", kNames.at(0), "男", "1949-12-31", kIdentity, kNames.at(0), "户主", "身份里户口街1号" },
        { 2, "00000002", kNames.at(1), "女", "1950-01-02", "110105195001020021", kNames.at(0), "妻",
            "身份里户口街1号" },
        { 3, "00000003", kNames.at(3), "女", "1980-05-06", "110105198005060044", kNames.at(3), "户主", "人民路 12 号" },
        { 4, "00000004", kNames.at(2), "男", "1990-07-08", "110105199007080051", kNames.at(2), "户主",
            "吉祥里𬱖号" },
    };
    for (const QVariantList &r : rows) {
        QSqlQuery q;
        QVERIFY(Database::exec(q,
            QStringLiteral("insert into ZuZav(F_mainID,F_Code,F_Name,F_sex,F_CSdate,F_SFZcode,F_HZname,F_HZguanxi,"
                           "F_ZZaddress) values(?,?,?,?,?,?,?,?,?)"),
            r));
    }
}

} // namespace

class TestPdfText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void printedTextComesBack_data();
    void printedTextComesBack();
    void shippedTemplatesGiveBackWhatTheyPrint_data();
    void shippedTemplatesGiveBackWhatTheyPrint();
    void batchListGivesBackNames();
    void foreignFilesStayAsTheyAre_data();
    void foreignFilesStayAsTheyAre();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
};

// Qt Test calls this before every test function and every data row, so each run starts from an
// empty home folder.
void TestPdfText::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    // ZUZAV_QR_DIR is a compile-time path to the shipped templates; only *.fr3 files are copied
    // into the home's template folder.
    QDir src(QStringLiteral(ZUZAV_QR_DIR));
    QDir().mkpath(AppPaths::templateFolder());
    for (const QString &f : src.entryList({ QStringLiteral("*.fr3") }, QDir::Files))
        QFile::copy(src.filePath(f), AppPaths::templateFolder() + f);
    addResidents();
}

void TestPdfText::cleanup()
{
    // Released in reverse order of creation, so the recorder goes before the home it may depend
    // on.
    m_messages.reset();
    m_home.reset();
}

void TestPdfText::printedTextComesBack_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("style");
    QTest::newRow("宋体") << QStringLiteral("宋体") << 0;
    QTest::newRow("黑体 bold") << QStringLiteral("黑体") << 1;
    QTest::newRow("楷体 italic") << QStringLiteral("楷体") << 2;
}

void TestPdfText::printedTextComesBack()
{
    QFETCH(QString, font);
    QFETCH(int, style);
    // All kNames plus the identity alone, after a full-width label, Latin pairs with spaces,
    // spaced CJK words and an amount with a comma, decimal point and check mark.
    const QStringList texts = QStringList(kNames)
        << kIdentity << QStringLiteral("身份证号：") + kIdentity << QStringLiteral("A1 B2 C3")
        << QStringLiteral("户口 人口 居民 里弄 身份 日月 工人 大小") << QStringLiteral("金额 1,234.50 元 √");
    Report r;
    r.setTemplate(Template::fromXml(templateOf(texts, font, style)));
    auto out = r.prepare();
    QVERIFY(out);
    const QString pdf = m_home->folder() + QStringLiteral("text.pdf");
    QString error;
    QVERIFY2(ReportOutput::writePdf(*out, pdf, &error), qPrintable(error));
    // An empty string means every in-use cross-reference entry points at its object.
    QCOMPARE(xrefMismatch(pdf), QString());
    const QStringList pages = extractPages(pdf);
    // A missing pdftotext yields an empty list, so this check names the tool instead of failing on
    // the comparison below.
    QVERIFY2(pages.size() == 1, "pdftotext (poppler-utils) must be installed: scripts/setup");
    // Exact comparison: same order, same characters and the same inner spaces on each line.
    QCOMPARE(lines(pages.front()), texts);
}

void TestPdfText::shippedTemplatesGiveBackWhatTheyPrint_data()
{
    QTest::addColumn<QString>("name");
    // One data row per catalogue entry, named after it, so a failing template is reported by name.
    for (const ReportCatalogue::Entry &e : ReportCatalogue::entries())
        QTest::newRow(qPrintable(e.name)) << e.name;
}

void TestPdfText::shippedTemplatesGiveBackWhatTheyPrint()
{
    QFETCH(QString, name);
    Report r;
    QVERIFY(r.loadTemplate(name));
    // Templates are bound to common and default data before prepare(), so data fields print the
    // inserted residents.
    ReportCatalogue::bindCommon(r);
    Reports::bindDefaultData(r, name);
    auto out = r.prepare();
    QVERIFY(out);
    const QString pdf = m_home->folder() + name + QStringLiteral(".pdf");
    QString error;
    QVERIFY2(ReportOutput::writePdf(*out, pdf, &error), qPrintable(error));
    const QStringList pages = extractPages(pdf);
    // pdftotext must report as many pages as the prepared report holds.
    QCOMPARE(pages.size(), out->pageCount());
    for (int p = 0; p < out->pageCount(); ++p) {
        // what is shown: lines that do not fit their cell are left out
        QString shown;
        // Re-running the layout of each non-empty text item in its own rectangle gives the pieces
        // actually drawn, so text clipped from a cell is expected to be absent in the PDF too.
        for (const PageItem &it : out->page(p).items)
            if (it.kind == PageItem::Text && it.textLength > 0)
                for (const TextPiece &piece : PreparedReport::layoutText(
                         *out->objects.at(it.object), QRectF(it.x, it.y, it.w, it.h), out->itemText(p, it))
                                                  .pieces)
                    shown += piece.text;
        // Compared as sorted characters without white space, because pdftotext's reading order and
        // line breaks need not match item order.
        QCOMPARE(characters(pages.at(p)), characters(shown));
    }
}

void TestPdfText::batchListGivesBackNames()
{
    const QString pdf = m_home->folder() + QStringLiteral("户口列表.pdf");
    // Runs the command-line path with the frHkList report and a PDF target; 0 is the expected exit
    // code.
    QCOMPARE(
        ReportRunner::run({ QStringLiteral("--report"), QStringLiteral("frHkList"), QStringLiteral("--pdf"), pdf }), 0);
    // narrow cells wrap the Latin name: compare without white space
    const QString text = extractPages(pdf).join(QString()).remove(QRegularExpression(QStringLiteral("\\s")));
    // name is taken by value, so removing its spaces does not alter kNames; the identity is
    // checked alongside the names.
    for (QString name : kNames + QStringList { kIdentity })
        QVERIFY2(text.contains(name.remove(QLatin1Char(' '))), qPrintable(text));
    // The run must finish without any recorded user message.
    QVERIFY(m_messages->messages.isEmpty());
}

void TestPdfText::foreignFilesStayAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A one-entry ToUnicode stream, uncompressed, reused by the rows below.
    const QByteArray cmap
        = "1 0 obj\n<< /Length 60 >>\nstream\nbegincmap\n1 beginbfchar\n<0001> <2F3E>\nendbfchar\nendcmap\n"
          "\nendstream\nendobj\n";
    // Inputs that are not well-formed PDFs with a plain cross-reference table: empty, not PDF, a
    // startxref beyond the file, a table of bad tokens, and a Flate-compressed map.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no pdf") << QByteArray("这不是 PDF /ToUnicode 1 0 R startxref 12");
    QTest::newRow("xref elsewhere") << QByteArray("%PDF-1.4\n/ToUnicode 1 0 R\n" + cmap + "startxref\n999999\n%%EOF\n");
    // The header and the /ToUnicode line take 9 + 17 = 26 bytes, so 26 + cmap.size() is where
    // "xref" starts; the startxref is correct but the table's entry is garbage.
    QTest::newRow("broken xref") << QByteArray("%PDF-1.4\n/ToUnicode 1 0 R\n" + cmap
        + "xref\n0 2\nzz\ntrailer\n<<>>\n"
          "startxref\n"
        + QByteArray::number(26 + cmap.size()) + "\n%%EOF\n");
    QTest::newRow("compressed map") << QByteArray(
        "%PDF-1.4\n/ToUnicode 1 0 R\n1 0 obj\n<< /Length 4 /Filter /FlateDecode "
        ">>\nstream\nxxxx\nendstream\nendobj\nxref\n0 2\n0000000000 65535 f \n"
        "0000000026 00000 n \ntrailer\n<<>>\nstartxref\n100\n%%EOF\n");
}

void TestPdfText::foreignFilesStayAsTheyAre()
{
    QFETCH(QByteArray, bytes);
    // repairBytes is given a one-entry code point map; for each of these inputs the result must
    // equal the input byte for byte.
    QCOMPARE(PdfTextLayer::repairBytes(bytes, { { 0x2F3E, 0x6237 } }), bytes);
}

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
