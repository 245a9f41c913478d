/*
 * Tests that printed forms show names and numbers whole in their cells, write sentences correctly
 * when fields are empty, and give warnings that name the object. Each test runs against a fresh
 * TestHome whose Qr folder gets copies of the .fr3 templates. Tests on delivered forms first fill
 * the ZuZav register with exactly one resident through setResident, then prepare the form through
 * prepareDelivered. They then check the painted lines of matching text items, and sometimes the
 * text pdftotext reads back from a written PDF. The remaining tests build a one-band template from
 * XML through oneBand, bind rows from texts, and check the prepared or parsed warnings.
 */
#include "TestSupport.h"
#include "data/Database.h"
#include "printing/Reports.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <map>

using namespace Rpt;

// Text on printed forms: names and numbers whole in their cells, characters
// beyond the usual fonts, certificate sentences with empty fields, and
// warnings that say which object they mean.
namespace {

// Names fed to the forms: a long compound-surname string, a ten-character name, a mix that
// includes characters outside the Basic Multilingual Plane, and Latin text with quotes and
// XML-special marks.
const QString kTwenty = QStringLiteral("欧阳诸葛上官司马东方皇甫尉迟公羊长孙慕容澹台");
const QString kTen = QStringLiteral("金木水火土王马龙长门");
const QString kRare = QStringLiteral("䶮㐂𡒄堃喆𠮷");
const QString kMarks = QStringLiteral("O'Brien \"&<>\"");
// Identity number used in fullResident; tests look for it both as a cell's whole text and in the
// PDF text.
const QString kIdentity = QStringLiteral("11010519491231002X");

// Copies every .fr3 file from the compile-time ZUZAV_QR_DIR into the program folder's Qr
// subfolder, creating it first, so loadTemplate finds the delivered templates.
void copyTemplates(const QString &programFolder)
{
    QDir src(QStringLiteral(ZUZAV_QR_DIR));
    QDir().mkpath(programFolder + QStringLiteral("Qr"));
    for (const QString &f : src.entryList({ QStringLiteral("*.fr3") }, QDir::Files))
        QFile::copy(src.filePath(f), programFolder + QStringLiteral("Qr/") + f);
}

// The register holds this one resident; the given columns on top of a name.
void setResident(const QString &name, const QVariantMap &columns = {})
{
    // Emptying the table first makes the given resident the only row, so each form prints exactly
    // this record.
    exec(QStringLiteral("delete from ZuZav"));
    QStringList cols { QStringLiteral("F_mainID"), QStringLiteral("F_Code"), QStringLiteral("F_Name") };
    QVariantList values { 1, QStringLiteral("00000001"), name };
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        cols << it.key();
        values << it.value();
    }
    // With no extra columns this runs "insert into ZuZav(F_mainID,F_Code,F_Name) values(?,?,?)".
    // With the 13 columns of fullResident there are 16 names and 16 placeholders: "?," repeated 16
    // times, with chopped(1) dropping the trailing comma.
    exec(QStringLiteral("insert into ZuZav(%1) values(%2)")
             .arg(cols.join(QLatin1Char(',')), QStringLiteral("?,").repeated(cols.size()).chopped(1)),
        values);
}

// One resident with every field the certificate sentences use filled in; tests override single
// keys with insert before passing the map to setResident.
QVariantMap fullResident()
{
    return { { QStringLiteral("F_sex"), QStringLiteral("男") }, { QStringLiteral("F_MinZu"), QStringLiteral("汉族") },
        { QStringLiteral("F_SFZcode"), kIdentity }, { QStringLiteral("F_HJaddress"), QStringLiteral("北京市朝阳区") },
        { QStringLiteral("F_ZZaddress"), QStringLiteral("幸福里小区1栋101") },
        { QStringLiteral("F_LDcode"), QStringLiteral("1栋") }, { QStringLiteral("F_HScode"), QStringLiteral("101") },
        { QStringLiteral("F_HZname"), QStringLiteral("张伟") },
        { QStringLiteral("F_HZguanxi"), QStringLiteral("户主") },
        { QStringLiteral("F_SWdate"), QStringLiteral("2023-05-01") },
        { QStringLiteral("F_HKtype"), QStringLiteral("非农业") }, { QStringLiteral("F_DBflag"), 1 },
        { QStringLiteral("F_TXflag"), 1 } };
}

// Returns nullptr if the named template does not load. Otherwise it binds the common and per-form
// default data, then prepares.
std::unique_ptr<PreparedReport> prepareDelivered(Report &r, const QString &name)
{
    if (!r.loadTemplate(name))
        return nullptr;
    ReportCatalogue::bindCommon(r);
    Reports::bindDefaultData(r, name);
    // A fixed print time keeps the prepared text independent of when the test runs.
    r.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    return r.prepare();
}

// Drops every whitespace character, so comparisons ignore spaces and line breaks that layout or
// PDF extraction add or remove.
QString withoutSpace(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The lines a text item shows as painted, top to bottom.
QStringList shownLines(const PreparedReport &r, int page, const PageItem &it)
{
    // Lays the item's text out again in its own rectangle with its object's settings, so the lines
    // are those the painter would draw.
    const LaidOutText laid
        = PreparedReport::layoutText(*r.objects.at(it.object), QRectF(it.x, it.y, it.w, it.h), r.itemText(page, it));
    // Pieces are grouped by baseline y. The map orders keys ascending, so lines come out top to
    // bottom, and pieces on one baseline are joined in their order in laid.pieces.
    std::map<qreal, QString> byLine;
    for (const TextPiece &piece : laid.pieces)
        byLine[piece.baseline.y()] += piece.text;
    QStringList out;
    for (const auto &[y, text] : byLine)
        out << text;
    return out;
}

// pdftotext's text of the whole file.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    // On a timeout of 60 seconds or a non-zero exit this returns an empty string, so the caller's
    // contains checks fail and print that empty text.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A break between two lines inside a run of letters, digits and e-mail marks.
bool breaksARun(const QStringList &lines)
{
    // Example: lines "DB2020" and "001234" give true, because one ends and the next starts with a
    // run character. A break right after a CJK character does not count.
    static const QRegularExpression end(QStringLiteral("[A-Za-z0-9@._-]$")), start(QStringLiteral("^[A-Za-z0-9@._-]"));
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (end.match(lines.at(i)).hasMatch() && start.match(lines.at(i + 1)).hasMatch())
            return true;
    return false;
}

// Wraps the given objects in one A4 page (210 by 297) with a single master data band named
// MasterData1, 30 high and fed by data set "d". Stretched adds the band's Stretched attribute.
QByteArray oneBand(const QString &objects, bool stretched = false)
{
    return QStringLiteral("<TfrxReport><TfrxReportPage PaperWidth=\"210\" PaperHeight=\"297\">"
                          "<TfrxMasterData Name=\"MasterData1\" Top=\"0\" Height=\"30\" DataSetName=\"d\"%1>%2"
                          "</TfrxMasterData></TfrxReportPage></TfrxReport>")
        .arg(stretched ? QStringLiteral(" Stretched=\"True\"") : QString(), objects)
        .toUtf8();
}

// A data set with one text column T and one row per value, in the given order; templates refer to
// it as [d."T"].
std::shared_ptr<RowsDataSet> texts(const QStringList &values)
{
    QList<QVariantList> rows;
    for (const QString &v : values)
        rows << QVariantList { v };
    return std::make_shared<RowsDataSet>(
        QStringList { QStringLiteral("T") }, rows, QList<ReportDataSet::Kind> { ReportDataSet::Kind::Text });
}

bool anyContains(const QStringList &list, const QString &needle)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const QString &s) { return s.contains(needle); });
}

} // namespace

class TestReportText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void namesShowWholeOnForms_data();
    void namesShowWholeOnForms();
    void numbersBreakOnlyWhereAPersonWould_data();
    void numbersBreakOnlyWhereAPersonWould();
    void addressKeepsTheRowsHeight();
    void cutTextIsNamed();
    void certificateSentenceLeavesOutEmptyParts_data();
    void certificateSentenceLeavesOutEmptyParts();
    void rareCharactersPrintOrAreNamed();
    void warningsNameTheObject_data();
    void warningsNameTheObject();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestReportText::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    copyTemplates(m_home->folder());
}

void TestReportText::cleanup()
{
    m_messages.reset();
    m_home.reset();
}

// Crosses the 9 forms with the 4 names, giving 36 rows named after the form and the name.
void TestReportText::namesShowWholeOnForms_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("name");
    const QStringList forms
        = { QStringLiteral("frHkDengJiBiao"), QStringLiteral("frHkXianqing"), QStringLiteral("frHkBianGeng"),
              QStringLiteral("frHKreport1"), QStringLiteral("frHKreport2"), QStringLiteral("frHKreport4"),
              QStringLiteral("frHKreport5"), QStringLiteral("frHKreport6"), QStringLiteral("frHkList") };
    for (const QString &form : forms)
        for (const QString &name : { kTwenty, kTen, kRare, kMarks })
            QTest::addRow("%s %s", qPrintable(form), qPrintable(name)) << form << name;
}

void TestReportText::namesShowWholeOnForms()
{
    QFETCH(QString, report);
    QFETCH(QString, name);
    // the head of the household too: some certificates name only the head in their table
    QVariantMap columns = fullResident();
    // The head-of-household field gets the same name, so forms that print only the head still
    // contain a cell to check.
    columns.insert(QStringLiteral("F_HZname"), name);
    setResident(name, columns);
    Report r;
    auto out = prepareDelivered(r, report);
    QVERIFY(out);
    // every cell that holds the name or the identity number shows it whole, as painted
    int cells = 0;
    for (int p = 0; p < out->pageCount(); ++p)
        for (const PageItem &it : out->page(p).items) {
            const QString text = out->itemText(p, it);
            // Only text items whose whole text is the name or the identity number count; cells
            // that embed them in longer text are skipped.
            if (it.kind != PageItem::Text || (text != name && text != kIdentity))
                continue;
            ++cells;
            // Joining the painted lines and ignoring whitespace must give back the full text, so
            // no character was cut off at the cell's edge.
            QCOMPARE(withoutSpace(shownLines(*out, p, it).join(QString())), withoutSpace(text));
        }
    // Guards against a form that printed neither value, which would otherwise pass with nothing
    // checked.
    QVERIFY(cells > 0);
    const QString pdf = m_home->folder() + QStringLiteral("out.pdf");
    QString error;
    QVERIFY2(ReportOutput::writePdf(*out, pdf, &error), qPrintable(error));
    const QString back = withoutSpace(pdfText(pdf));
    QVERIFY2(back.contains(withoutSpace(name)), qPrintable(back));
    QVERIFY2(back.contains(kIdentity), qPrintable(back));
    // No warning may contain 容不下, the wording cutTextIsNamed expects when an object cannot hold
    // its text.
    QVERIFY2(!anyContains(out->warnings, QStringLiteral("容不下")), qPrintable(out->warnings.join('|')));
}

void TestReportText::numbersBreakOnlyWhereAPersonWould_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // Each row names a form, the register column to fill and the value expected to appear there
    // whole.
    QTest::newRow("低保证号, relief register")
        << QStringLiteral("frJZduXiangGL1") << QStringLiteral("F_DBZcode") << QStringLiteral("DB2020001234");
    QTest::newRow("低保证号, relief statistics")
        << QStringLiteral("frJZdetailTJ1") << QStringLiteral("F_DBZcode") << QStringLiteral("DB2019000567");
    QTest::newRow("e-mail, address book statistics")
        << QStringLiteral("frTXLdetailTJ") << QStringLiteral("F_TXemail") << QStringLiteral("zhangwei.1980@163.com");
    QTest::newRow("identity number, resident list")
        << QStringLiteral("frHkList") << QStringLiteral("F_SFZcode") << QStringLiteral("11010519491231002X");
}

void TestReportText::numbersBreakOnlyWhereAPersonWould()
{
    QFETCH(QString, report);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QVariantMap columns = fullResident();
    columns.insert(column, value);
    setResident(QStringLiteral("张伟"), columns);
    Report r;
    auto out = prepareDelivered(r, report);
    QVERIFY(out);
    int cells = 0;
    for (int p = 0; p < out->pageCount(); ++p)
        for (const PageItem &it : out->page(p).items) {
            if (it.kind != PageItem::Text || out->itemText(p, it) != value)
                continue;
            ++cells;
            const QStringList lines = shownLines(*out, p, it);
            // Joining without separators must give the exact value: no character lost and no space
            // or hyphen added at a break.
            QCOMPARE(lines.join(QString()), value);
            // Lines may still wrap, but never between two run characters, so a code or e-mail
            // address is never split in the middle.
            QVERIFY2(!breaksARun(lines), qPrintable(lines.join('|')));
        }
    // The value must appear in exactly one text item across all pages.
    QCOMPARE(cells, 1);
}

void TestReportText::addressKeepsTheRowsHeight()
{
    // one character more than the 户口花名册's address column holds: the last 室
    // went to a line of its own and the row doubled
    const QString address = QStringLiteral("北京市朝阳区幸福里社区东区三号楼室");
    QVariantMap columns = fullResident();
    columns.insert(QStringLiteral("F_ZZaddress"), address);
    setResident(QStringLiteral("张伟"), columns);
    Report r;
    auto out = prepareDelivered(r, QStringLiteral("frHkList"));
    QVERIFY(out);
    bool found = false;
    // Only the first page is searched, which holds the single resident's row.
    for (const PageItem &it : out->page(0).items)
        if (it.kind == PageItem::Text && out->itemText(0, it) == address) {
            found = true;
            // A row height of 22 shows the address stayed on one line and did not double the row.
            QCOMPARE(it.h, 22.0f);
            QCOMPARE(shownLines(*out, 0, it), QStringList { address });
        }
    QVERIFY(found);
}

void TestReportText::cutTextIsNamed()
{
    // a template written elsewhere, without AutoShrink: it cuts, and says where
    Report r;
    // Two rows: a one-character text, and the long name that cannot fit NameCell's width of 60.
    r.bind(QStringLiteral("d"), texts({ QStringLiteral("短"), kTwenty }));
    r.setTemplate(Template::fromXml(oneBand(
        QStringLiteral("<TfrxMemoView Name=\"NameCell\" Width=\"60\" Height=\"20\" Text='[d.\"T\"]'/>"
                       "<TfrxMemoView Name=\"Shrinks\" Left=\"60\" Width=\"100\" Height=\"30\" AutoShrink=\"FontSize\" "
                       "Text='[d.\"T\"]'/>"))));
    auto out = r.prepare();
    QVERIFY(out);
    const QStringList w = out->warnings;
    // The warning names the band and the object that cut the text.
    QVERIFY2(anyContains(w, QStringLiteral("数据带 MasterData1 的 NameCell 容不下它的文字")), qPrintable(w.join('|')));
    // The AutoShrink object shrinks its font to fit and so must not be reported.
    QVERIFY2(!anyContains(w, QStringLiteral("Shrinks")), qPrintable(w.join('|')));
    // once for the object, however many rows it cuts
    QCOMPARE(
        std::count_if(w.cbegin(), w.cend(), [](const QString &s) { return s.contains(QStringLiteral("容不下")); }), 1);
}

void TestReportText::certificateSentenceLeavesOutEmptyParts_data()
{
    QTest::addColumn<QString>("report");
    // Every row's expected sentence begins with two ideographic spaces.
    QTest::addColumn<bool>("full"); // every field filled, else only name and sex
    QTest::addColumn<QString>("sentence");
    const QString s = QStringLiteral("　　");
    // With only name and sex given, each clause for an empty field is dropped along with its
    // punctuation, and the sentence still reads as a whole.
    QTest::newRow("婚育, empty fields") << QStringLiteral(
        "frHKreport1") << false << s + QStringLiteral("兹证明孙小宝，男，系我社区居民。经核实，其婚姻及生育情况如下：");
    QTest::newRow("独生子女, empty fields") << QStringLiteral(
        "frHKreport2") << false << s + QStringLiteral("兹证明孙小宝（男），系我社区居民。经核实，其家庭子女情况如下：");
    QTest::newRow("申办户籍, empty fields")
        << QStringLiteral("frHKreport3") << false << s + QStringLiteral("兹证明孙小宝，男。其户籍登记情况如下：");
    QTest::newRow("人口死亡, empty fields") << QStringLiteral("frHKreport4") << false
                                            << s + QStringLiteral("兹证明我社区居民孙小宝，男，已死亡。有关情况如下：");
    QTest::newRow("贫困人口, empty fields")
        << QStringLiteral("frHKreport5") << false
        << s + QStringLiteral("兹证明孙小宝，男，系我社区居民。经入户了解，其家庭经济情况如下：");
    QTest::newRow("低保人员, empty fields")
        << QStringLiteral("frHKreport6") << false
        << s + QStringLiteral("兹证明孙小宝，男，系我社区居民。其家庭享受城乡居民最低生活保障的情况如下：");
    // a whole record reads as it always did
    QTest::newRow("婚育, whole") << QStringLiteral("frHKreport1") << true
                                 << s
            + QStringLiteral("兹证明孙小宝，男，汉族，公民身份号码11010519491231002X，户籍所在地北京市朝阳区，"
                             "现住幸福里小区1栋101，系我社区居民。经核实，其婚姻及生育情况如下：");
    QTest::newRow("独生子女, whole") << QStringLiteral("frHKreport2") << true
                                     << s
            + QStringLiteral("兹证明孙小宝（男，汉族，公民身份号码11010519491231002X），住幸福里小区1栋101，户主张伟，"
                             "与户主关系为户主，系我社区居民。经核实，其家庭子女情况如下：");
    QTest::newRow("申办户籍, whole") << QStringLiteral("frHKreport3") << true
                                     << s
            + QStringLiteral(
                "兹证明孙小宝，男，汉族，公民身份号码11010519491231002X，户口登记在我社区1栋101，户主张伟，"
                "与户主关系为户主。其户籍登记情况如下：");
    QTest::newRow("人口死亡, whole") << QStringLiteral("frHKreport4") << true
                                     << s
            + QStringLiteral(
                "兹证明我社区居民孙小宝，男，汉族，公民身份号码11010519491231002X，生前住幸福里小区1栋101，"
                "已于2023-05-01死亡。有关情况如下：");
}

void TestReportText::certificateSentenceLeavesOutEmptyParts()
{
    QFETCH(QString, report);
    QFETCH(bool, full);
    QFETCH(QString, sentence);
    setResident(QStringLiteral("孙小宝"),
        full ? fullResident() : QVariantMap { { QStringLiteral("F_sex"), QStringLiteral("男") } });
    Report r;
    auto out = prepareDelivered(r, report);
    QVERIFY(out);
    QString got;
    // Takes the last first-page text that contains 兹证明. If none does, got stays empty and the
    // comparison fails.
    for (const QString &t : out->pageTexts(0))
        if (t.contains(QStringLiteral("兹证明")))
            got = t;
    QCOMPARE(got, sentence);
}

void TestReportText::rareCharactersPrintOrAreNamed()
{
    // 𡒄 (Extension B) prints with the fallback font; 𰀀 (Extension G) has no font here
    const QString drawn = QStringLiteral("王𡒄");
    const QString none = QStringLiteral("张𰀀");
    Report r;
    // Three rows: 𡒄 with a fallback font, then two names sharing 𰀀, which has none, in rows 2 and
    // 3.
    r.bind(QStringLiteral("d"), texts({ drawn, none, QStringLiteral("李𰀀") }));
    r.setTemplate(Template::fromXml(oneBand(QStringLiteral(
        "<TfrxMemoView Name=\"NameCell\" Width=\"200\" Height=\"20\" AutoShrink=\"FontSize\" Text='[d.\"T\"]'/>"))));
    auto out = r.prepare();
    QVERIFY(out);
    const QStringList w = out->warnings;
    // A character drawn with the fallback font must not be reported.
    QVERIFY2(!anyContains(w, QStringLiteral("𡒄")), qPrintable(w.join('|')));
    // once for the character, naming it, the object and the first row that has it
    QCOMPARE(
        std::count_if(w.cbegin(), w.cend(), [](const QString &s) { return s.contains(QStringLiteral("𰀀")); }), 1);
    // The expected warning names row 2, the first row with the character, and quotes its whole
    // text "张𰀀".
    QVERIFY2(anyContains(w,
                 QStringLiteral("字符“𰀀”（U+30000）没有可用的字体，印成了方框：数据带 MasterData1 的 "
                                "NameCell，第 "
                                "2 "
                                "行，"
                                "“张𰀀”")),
        qPrintable(w.join('|')));
    const QString pdf = m_home->folder() + QStringLiteral("rare.pdf");
    QString error;
    QVERIFY2(ReportOutput::writePdf(*out, pdf, &error), qPrintable(error));
    // The drawn name must survive into the PDF text exactly, without whitespace removal.
    QVERIFY2(pdfText(pdf).contains(drawn), qPrintable(pdfText(pdf)));
}

void TestReportText::warningsNameTheObject_data()
{
    QTest::addColumn<QString>("objects");
    QTest::addColumn<QString>("warning");
    // Each row pairs the objects placed in the band with one warning Template::fromXml must
    // produce while parsing.
    QTest::newRow("named memo") << QStringLiteral("<TfrxMemoView Name=\"Memo1\" Width=\"60\" Height=\"20\" "
                                                  "Rotation=\"90\" Text=\"甲\"/>")
                                << QStringLiteral("不支持的属性已忽略：Rotation（数据带 MasterData1 的 Memo1）");
    // A memo without a Name is identified by its text.
    QTest::newRow("memo without a name")
        << QStringLiteral("<TfrxMemoView Width=\"60\" Height=\"20\" Rotation=\"90\" Text='[d.\"T\"]'/>")
        << QStringLiteral("不支持的属性已忽略：Rotation（数据带 MasterData1 的 文本框“[d.\"T\"]”）");
    // Four objects with the same unsupported attribute give one warning that lists the first three
    // and the total of 4.
    QTest::newRow("many uses, the first three")
        << QStringLiteral("<TfrxMemoView Name=\"A\" Rotation=\"90\"/><TfrxMemoView Name=\"B\" Rotation=\"90\"/>"
                          "<TfrxMemoView Name=\"C\" Rotation=\"90\"/><TfrxMemoView Name=\"D\" Rotation=\"90\"/>")
        << QStringLiteral("不支持的属性已忽略：Rotation（数据带 MasterData1 的 A、数据带 MasterData1 的 B、"
                          "数据带 MasterData1 的 C 等 4 处）");
    // A font height far outside the allowed range is adjusted, and the adjustment is reported.
    QTest::newRow("value brought within the sheet")
        << QStringLiteral("<TfrxMemoView Name=\"Huge\" Width=\"60\" Height=\"20\" Font.Height=\"-99999\" Text=\"甲\"/>")
        << QStringLiteral("超出可用范围的数值已调整：Font.Height（数据带 MasterData1 的 Huge）");
    // An unknown element is named by its tag and only its band, since no object was created for
    // it.
    QTest::newRow("unknown object") << QStringLiteral("<TfrxBarCodeView Name=\"Code\"/>")
                                    << QStringLiteral("不支持的元素已忽略：TfrxBarCodeView（数据带 MasterData1）");
}

void TestReportText::warningsNameTheObject()
{
    QFETCH(QString, objects);
    QFETCH(QString, warning);
    // Only parsing is checked: nothing is bound or prepared, so the data set "d" is never needed.
    const Template t = Template::fromXml(oneBand(objects));
    QVERIFY2(t.warnings.contains(warning), qPrintable(t.warnings.join('|')));
}

QTEST_MAIN(TestReportText)
#include "tst_reporttext.moc"
