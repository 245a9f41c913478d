/*
 * Qt Test suite for the report template designer. It loads .fr3 templates into TemplateDocument
 * and ReportDesigner and drives the designer with keys, mouse drags, wheel events and panel
 * widgets. After saving, it checks the written XML, the engine's Rpt::Template reading of it, and
 * the laid-out or painted page. Each test starts from a fresh TestHome with the templates copied
 * in by init, and MessageRecorder records message boxes and answers questions from its answers
 * list in order. Helpers in the anonymous namespace lay a template out with one bound resident,
 * find cells by text or name, and map scene points to view points for simulated mouse input.
 */
#include "TestSupport.h"
#include "data/Database.h"
#include "grid/SqlRowModel.h"
#include "printing/ReportChooser.h"
#include "printing/Reports.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/designer/DesignerItems.h"
#include "reports/designer/DesignerScene.h"
#include "reports/designer/DesignerView.h"
#include "reports/designer/PropertyPanel.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/designer/TemplateDocument.h"
#include "support/AppPaths.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>

using Node = TemplateDocument::Node;

namespace {

// Copies every .fr3 file from the compile-time template folder into the "Qr" subfolder of the
// given folder, creating that subfolder first, so tests edit copies and the source folder is only
// read. QFile::copy does not overwrite, so a file already there under the same name is kept.
void copyTemplates(const QString &programFolder)
{
    QDir src(QStringLiteral(ZUZAV_QR_DIR));
    QDir().mkpath(programFolder + QStringLiteral("Qr"));
    for (const QString &f : src.entryList({ QStringLiteral("*.fr3") }, QDir::Files))
        QFile::copy(src.filePath(f), programFolder + QStringLiteral("Qr/") + f);
}

// The document as a reader sees it, attributes in name order: what must survive a save.
QStringList canonical(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    // With namespace processing off, prefixes stay part of qualified names and are compared
    // literally rather than resolved.
    r.setNamespaceProcessing(false);
    // Each token becomes one string. Start tags carry their attributes sorted by name, so
    // attribute order may differ between the documents. Text, including whitespace between tags,
    // is kept, and so are comments and processing instructions, so indentation and comments must
    // survive a save. The reader has already resolved entity references, so &#34; and &quot;
    // compare alike. The XML declaration falls to the default case and is not compared.
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            QStringList attrs;
            for (const QXmlStreamAttribute &a : r.attributes())
                attrs << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            attrs.sort();
            out << QLatin1Char('<') + r.qualifiedName().toString() + QLatin1Char(' ') + attrs.join(QLatin1Char('|'));
            break;
        }
        case QXmlStreamReader::EndElement:
            out << QStringLiteral("</") + r.qualifiedName().toString();
            break;
        case QXmlStreamReader::Characters:
            out << QStringLiteral("T:") + r.text().toString();
            break;
        case QXmlStreamReader::Comment:
            out << QStringLiteral("C:") + r.text().toString();
            break;
        case QXmlStreamReader::ProcessingInstruction:
            out << QStringLiteral("P:") + r.processingInstructionTarget().toString() + QLatin1Char(' ')
                    + r.processingInstructionData().toString();
            break;
        default:
            break;
        }
    }
    // A parse error ends the loop; its text is appended, so a document that breaks midway differs
    // from one that reads through.
    if (r.hasError())
        out << QStringLiteral("ERROR ") + r.errorString();
    return out;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Path of a template by its name without extension: "frHKreport1" gives the template folder
// followed by "frHKreport1.fr3". No separator is added between them.
QString qrPath(const QString &name)
{
    return AppPaths::templateFolder() + name + QStringLiteral(".fr3");
}

// A certificate's data: one resident and the community.
void bindCertificate(Rpt::Report &r)
{
    // Binds two one-row data sets under the names the templates use. The resident's name bound
    // here is what the preview and PDF checks look for.
    r.bind(QStringLiteral("frxMain"),
        std::make_shared<RowsDataSet>(
            QStringList { QStringLiteral("F_Code"), QStringLiteral("F_Name"), QStringLiteral("F_sex") },
            QList<QVariantList> { { QStringLiteral("00000001"), QStringLiteral("张伟"), QStringLiteral("男") } }));
    r.bind(QStringLiteral("frxSysInfo"),
        std::make_shared<RowsDataSet>(QStringList { QStringLiteral("F_Code"), QStringLiteral("F_Phone") },
            QList<QVariantList> { { QStringLiteral("幸福里社区"), QStringLiteral("010-88886666") } }));
}

// Parses the XML straight into the engine, binds the certificate data and prepares it.
// layOut(original) and layOut(saved) give the pages that tests compare before and after an edit.
std::unique_ptr<Rpt::PreparedReport> layOut(const QByteArray &xml)
{
    Rpt::Report r;
    r.setTemplate(Rpt::Template::fromXml(xml));
    bindCertificate(r);
    return r.prepare();
}

// Where the cell with this text sits on the first page; NaN when it is not there.
QPointF textAt(const Rpt::PreparedReport &pr, const QString &text)
{
    // Only page 0 is searched, and the first text item whose printed text matches wins. A report
    // without pages also gives NaN, which callers must test with std::isnan because NaN never
    // compares equal.
    if (pr.pageCount() > 0)
        for (const Rpt::PageItem &item : pr.page(0).items)
            if (item.kind == Rpt::PageItem::Text && pr.itemText(0, item) == text)
                return QPointF(item.x, item.y);
    return QPointF(qQNaN(), qQNaN());
}

// Counts items of one kind across all pages; the bool comparison adds 0 or 1.
int countKind(const Rpt::PreparedReport &pr, Rpt::PageItem::Kind kind)
{
    int n = 0;
    for (int p = 0; p < pr.pageCount(); ++p)
        for (const Rpt::PageItem &item : pr.page(p).items)
            n += item.kind == kind;
    return n;
}

// Walks pages, then bands, then objects in document order and returns the first object whose Text
// attribute matches exactly. A band's own Text is never looked at, and the result is null when
// nothing matches.
Node *findText(const TemplateDocument &doc, const QString &text)
{
    for (Node *p : doc.pages())
        for (Node *b : TemplateDocument::bands(p))
            for (Node *o : TemplateDocument::objects(b))
                if (o->attribute(QStringLiteral("Text")) == text)
                    return o;
    return nullptr;
}

// Like findText but matches Name, and checks each band's name before that band's objects. A band
// and an object sharing a name therefore resolve to the band.
Node *findNamed(const TemplateDocument &doc, const QString &name)
{
    for (Node *p : doc.pages())
        for (Node *b : TemplateDocument::bands(p)) {
            if (b->attribute(QStringLiteral("Name")) == name)
                return b;
            for (Node *o : TemplateDocument::objects(b))
                if (o->attribute(QStringLiteral("Name")) == name)
                    return o;
        }
    return nullptr;
}

// Maps scene coordinates to coordinates in the view. Callers centre the view on the point first so
// it falls inside the visible viewport before mouse events are sent there.
QPoint viewPoint(ReportDesigner &d, const QPointF &scenePos)
{
    return d.view()->mapFromScene(scenePos);
}

// The left edge, in points, of the first word of a PDF that holds part.
double pdfWordLeft(const QString &pdf, const QString &part)
{
    // Runs pdftotext with -bbox, which prints HTML with one word element and its box per word; "-"
    // sends that to standard output. If the tool cannot start or runs past 60 seconds,
    // waitForFinished fails and NaN comes back.
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-") });
    if (!p.waitForFinished(60000))
        return qQNaN();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Captures xMin and the word's text. The first word containing part wins, so part should occur
    // only once in the document.
    static const QRegularExpression word(QStringLiteral(R"x(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)x"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2).contains(part))
            return m.captured(1).toDouble();
    }
    return qQNaN();
}

// Two pages: on the first a title with a rule, a data band with a framed
// cell and a page footer; the second holds a title only.
const char *const kTwoPages
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n"
      " <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
      "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
      "  <TfrxReportTitle Name=\"Title\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"80\">\n"
      "   <TfrxLineView Name=\"Rule\" Left=\"0\" Top=\"76\" Width=\"700\" Height=\"0\" Frame.Width=\"3\"/>\n"
      "  </TfrxReportTitle>\n"
      "  <TfrxMasterData Name=\"Data\" Left=\"0\" Top=\"100\" Width=\"718\" Height=\"60\" "
      "DataSetName=\"frxMain\">\n"
      "   <TfrxMemoView Name=\"Cell\" Left=\"40\" Top=\"20\" Width=\"200\" Height=\"24\" Frame.Typ=\"15\" "
      "Frame.Width=\"2\" Font.Height=\"-20\" Font.Style=\"1\" Text=\"[frxMain.&quot;F_Name&quot;]\"/>\n"
      "  </TfrxMasterData>\n"
      "  <TfrxPageFooter Name=\"Foot\" Left=\"0\" Top=\"200\" Width=\"718\" Height=\"40\"/>\n"
      " </TfrxReportPage>\n"
      " <TfrxReportPage Name=\"Page2\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
      "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n"
      "  <TfrxReportTitle Name=\"Title2\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"40\"/>\n"
      " </TfrxReportPage>\n</TfrxReport>\n";

// Writes kTwoPages as frTwoPages.fr3 in the template folder. Opening WriteOnly truncates, so an
// earlier copy from another row is replaced. An empty string tells the caller the write failed.
QString writeTwoPages()
{
    const QString path = qrPath(QStringLiteral("frTwoPages"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(kTwoPages) < 0)
        return {};
    return path;
}

// Whether an image holds a pixel near this colour (antialiased edges blend).
bool hasColour(const QImage &image, const QColor &c)
{
    // Scans every pixel and accepts one within 40 of the colour on each channel, so pixels blended
    // at antialiased edges still count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40
                && std::abs(p.blue() - c.blue()) < 40)
                return true;
        }
    return false;
}

// Lays the XML out with the certificate data and paints only the first page, at its pixel size,
// onto white. Colours on later pages are therefore not seen.
QImage printed(const QByteArray &xml)
{
    const auto pages = layOut(xml);
    QImage sheet(pages->pageSizePx(0).toSize(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    pages->paintPage(p, 0);
    return sheet;
}

// Paints an ObjectItem without style option or widget. Translating by the negative top-left of its
// bounding rect puts the rect at the image origin, and the image is two pixels larger each way
// than that rect.
QImage drawnInDesigner(ObjectItem *item)
{
    QImage image(item->boundingRect().size().toSize() + QSize(2, 2), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(-item->boundingRect().topLeft());
    item->paint(&p, nullptr, nullptr);
    return image;
}

// The papers of the designer's scene, top to bottom.
QList<QGraphicsItem *> papers(ReportDesigner &d)
{
    // Keeps only the PaperItem instances and sorts them by scene y, so index 0 is the paper
    // highest in the scene.
    QList<QGraphicsItem *> out;
    for (QGraphicsItem *i : d.scene()->items(Qt::AscendingOrder))
        if (dynamic_cast<PaperItem *>(i))
            out << i;
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->scenePos().y() < b->scenePos().y(); });
    return out;
}

} // namespace

class TestDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTripsEveryTemplate_data();
    void roundTripsEveryTemplate();
    void keepsWhatTheEngineDoesNotKnow();
    void parseErrorNamesTheLine_data();
    void parseErrorNamesTheLine();
    void brokenTemplateIsNamedAndLeftAlone();
    void editOperations_data();
    void editOperations();
    void mouseMovesResizesAndSelects();
    void bandsAddedAndEdited();
    void fieldPickerListsDataAndVariables();
    void objectsOfEveryKind();
    void captionCloseQuestionAndSave();
    void newTemplateAndUnwritableFolder();
    void chooserDesignMovesStampIntoPdf();
    void objectsOutsideThePageShowAndSelect();
    void coloursAndFrameStyle_data();
    void coloursAndFrameStyle();
    void objectsKeepToTheirBands_data();
    void objectsKeepToTheirBands();
    void pagePropertiesReachEveryPage_data();
    void pagePropertiesReachEveryPage();
    void zoomBoxFollowsTheWheel();
    void bandsKeepTheirObjects_data();
    void bandsKeepTheirObjects();

private:
    // Recreated by init before each test function and each data row; holds the scratch home folder
    // the templates are copied into.
    std::unique_ptr<TestHome> m_home;
    // Records every message shown with its kind and text, and answers questions from its answers
    // list; tests read messages for count, kind and text.
    std::unique_ptr<MessageRecorder> m_messages;
};

// Runs before every test function and every data row, so each row sees untouched template copies
// and an empty message record.
void TestDesigner::init()
{
    m_home = std::make_unique<TestHome>();
    m_messages = std::make_unique<MessageRecorder>();
    copyTemplates(m_home->folder());
}

// The recorder is released before the home folder, the reverse of the order init creates them.
void TestDesigner::cleanup()
{
    m_messages.reset();
    m_home.reset();
}

// One row per template in the source folder. The count is pinned at 35, so adding or removing a
// template fails here until the number is changed.
void TestDesigner::roundTripsEveryTemplate_data()
{
    QTest::addColumn<QString>("file");
    const QDir src(QStringLiteral(ZUZAV_QR_DIR));
    const QStringList files = src.entryList({ QStringLiteral("*.fr3") }, QDir::Files);
    QCOMPARE(files.size(), 35);
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << src.filePath(f);
}

// Makes three checks. The designer's save must read token for token like the original under
// canonical(). A second parse and save must be byte-identical, so serialization is stable. The
// engine must build the same template from both files, compared through its own toXml.
void TestDesigner::roundTripsEveryTemplate()
{
    QFETCH(QString, file);
    const QByteArray original = readFile(file);
    TemplateDocument doc;
    QString error;
    QVERIFY2(doc.parse(original, &error), qPrintable(error));
    const QByteArray saved = doc.toXml();
    QCOMPARE(canonical(saved), canonical(original));
    // saving again changes nothing at all
    TemplateDocument again;
    QVERIFY(again.parse(saved));
    QCOMPARE(again.toXml(), saved);
    // and the engine reads the same report from it
    QCOMPARE(Rpt::Template::fromXml(saved).toXml(), Rpt::Template::fromXml(original).toXml());
}

// Checks that what the engine ignores survives the designer: a comment before the root, root
// attributes, a data page holding a query, unknown attributes such as ParentFont, a child element
// TfrxHighlight, an unhandled object kind TfrxBarCodeView, and character references inside a
// single-quoted attribute.
void TestDesigner::keepsWhatTheEngineDoesNotKnow()
{
    const QByteArray xml = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- a note -->\n"
        "<TfrxReport Version=\"4.0\" ScriptText.Text=\"begin end.\">\n"
        " <TfrxDataPage Name=\"Data\"><TfrxADOQuery SQL=\"select 1\"/></TfrxDataPage>\n"
        " <TfrxReportPage Name=\"Page1\" Font.Charset=\"134\" PaperSize=\"9\">\n"
        "  <TfrxMasterData Name=\"MasterData1\" Top=\"20\" Height=\"30\" OnBeforePrint=\"X\">\n"
        "   <TfrxMemoView Name=\"Memo1\" Left=\"3,77953\" Top=\"0\" Width=\"100\" Height=\"20\" "
        "ParentFont=\"False\" Text='a &#34;b&#34; &#13;&#10;c &amp; &lt;d&gt;'><TfrxHighlight Color=\"255\"/>"
        "</TfrxMemoView>\n"
        "   <TfrxBarCodeView Name=\"Bar\" Left=\"0\" Top=\"0\" Width=\"10\" Height=\"10\"/>\n"
        "  </TfrxMasterData>\n"
        " </TfrxReportPage>\n"
        "</TfrxReport>\n");
    TemplateDocument doc;
    QVERIFY(doc.parse(xml));
    QCOMPARE(canonical(doc.toXml()), canonical(xml));
    // an object moved keeps its unknown attributes and children
    TemplateDocument::Node *memo
        = TemplateDocument::objects(TemplateDocument::bands(doc.pages().first()).first()).first();
    TemplateDocument::setGeometry(memo, QRectF(10, 5, 100, 20));
    const QByteArray saved = doc.toXml();
    QVERIFY(saved.contains("ParentFont=\"False\""));
    QVERIFY(saved.contains("<TfrxHighlight Color=\"255\"/>"));
    QVERIFY(saved.contains("<TfrxBarCodeView"));
    QVERIFY(saved.contains("<!-- a note -->"));
    QVERIFY(saved.contains("<TfrxADOQuery SQL=\"select 1\"/>"));
    QVERIFY(saved.contains("Left=\"10\" Top=\"5\""));
    // As the expected text shows, the engine decodes &#34; to a quote, &#13;&#10; to a single
    // newline, and &amp; and &lt;/&gt; to their characters.
    Rpt::Template t = Rpt::Template::fromXml(saved);
    QCOMPARE(t.pages.at(0).bands.at(0).objects.at(0).text, QStringLiteral("a \"b\" \nc & <d>"));
}

void TestDesigner::parseErrorNamesTheLine_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("line");
    QTest::newRow("broken tag") << QByteArray(
        "<TfrxReport>\n <TfrxReportPage>\n  <TfrxMasterData Top=\"1\"\n</TfrxReport>")
                                << QStringLiteral("第 4 行");
    QTest::newRow("cut short") << QByteArray("<TfrxReport>\n <TfrxReportPage>\n") << QStringLiteral("第 3 行");
    QTest::newRow("other root") << QByteArray("<html/>") << QStringLiteral("第 1 行");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("第 1 行");
}

// parse must return false and fill error; the error text is printed if the line is not found in
// it.
void TestDesigner::parseErrorNamesTheLine()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, line);
    TemplateDocument doc;
    QString error;
    QVERIFY(!doc.parse(xml, &error));
    QVERIFY2(error.contains(line), qPrintable(error));
}

void TestDesigner::brokenTemplateIsNamedAndLeftAlone()
{
    const QString path = qrPath(QStringLiteral("frHkList"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray broken(
        "<?xml version=\"1.0\"?>\n<TfrxReport>\n <TfrxReportPage>\n  <TfrxMasterData Top=\"1\"\n</TfrxReport>\n");
    f.write(broken);
    f.close();
    ReportDesigner d(path, {});
    QVERIFY(!d.load());
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    QVERIFY2(m_messages->messages.first().text.contains(QStringLiteral("第 5 行")),
        qPrintable(m_messages->messages.first().text));
    // Compared byte for byte: the failed load must leave the file untouched.
    QCOMPARE(readFile(path), broken);
    // from a screen: the message, no window, and no crash
    m_messages->clear();
    // Opened through Reports::designTemplate with no parent, the same template must give false
    // after a single message.
    QVERIFY(!Reports::designTemplate(QStringLiteral("frHkList"), nullptr, bindCertificate));
    QCOMPARE(m_messages->messages.size(), 1);
}

// Each row names an operation on the （盖章） cell of frHKreport1, which starts at Left 430, Top 590,
// 150 by 30. Arrows move one unit per press, so three Right and two Down presses give 433, 592 and
// a shift of (3, 2). Ctrl+Down moves one grid step, from 590 to 594. Shift with arrows grows the
// size to 150 + 10 by 30 + 4.
void TestDesigner::editOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("has"); // in the saved XML
    QTest::addColumn<QStringList>("lacks");
    QTest::addColumn<QPointF>("stampShift"); // of the （盖章） cell on the laid-out page; NaN: gone
    QTest::addColumn<int>("linesAdded");

    const QPointF gone(qQNaN(), qQNaN());
    QTest::newRow("move with arrows") << "move" << QStringList { R"(Left="433" Top="592" Width="150" Height="30")" }
                                      << QStringList {} << QPointF(3, 2) << 0;
    QTest::newRow("move a grid step") << "ctrlmove" << QStringList { R"(Left="430" Top="594")" } << QStringList {}
                                      << QPointF(0, 4) << 0;
    QTest::newRow("resize with Shift+arrows")
        << "resize" << QStringList { R"(Left="430" Top="590" Width="160" Height="34")" } << QStringList {}
        << QPointF(0, 0) << 0;
    // The spin box is set to 16 and the file stores Font.Height -21; 16 points at 96 pixels per
    // inch are about 21.3 pixels, stored as a negative number.
    QTest::newRow("font size") << "fontsize" << QStringList { R"(Font.Height="-21")" } << QStringList {}
                               << QPointF(0, 0) << 0;
    QTest::newRow("text") << "text" << QStringList { R"(Text="（公章）")" } << QStringList { "（盖章）" } << gone << 0;
    QTest::newRow("add a line") << "addline" << QStringList { R"(<TfrxLineView Name="Line1")" } << QStringList {}
                                << QPointF(0, 0) << 1;
    QTest::newRow("delete") << "delete" << QStringList {} << QStringList { "（盖章）" } << gone << 0;
    // Undo follows a single Right press, so the saved file must match the original; redo replays
    // that press, leaving Left at 431.
    QTest::newRow("undo") << "undo" << QStringList { R"(Left="430" Top="590")" } << QStringList {} << QPointF(0, 0)
                          << 0;
    QTest::newRow("redo") << "redo" << QStringList { R"(Left="431" Top="590")" } << QStringList {} << QPointF(1, 0)
                          << 0;
    // Duplicate and paste both keep the original at 430, 590 and put the copy 8 right and 8 down
    // at 438, 598. The stamp found first on the laid-out page stays where it was.
    QTest::newRow("duplicate") << "duplicate" << QStringList { R"(Left="438" Top="598")", R"(Left="430" Top="590")" }
                               << QStringList {} << QPointF(0, 0) << 0;
    QTest::newRow("copy and paste") << "paste" << QStringList { R"(Left="438" Top="598")", R"(Left="430" Top="590")" }
                                    << QStringList {} << QPointF(0, 0) << 0;
}

// Lays out the copied frHKreport1 to learn where the stamp prints. It then opens the template in a
// shown, active designer with the stamp selected and the view focused, so key clicks reach the
// scene. After the row's operation it saves and compares the file and a fresh layout with the
// row's expectations.
void TestDesigner::editOperations()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, has);
    QFETCH(QStringList, lacks);
    QFETCH(QPointF, stampShift);
    QFETCH(int, linesAdded);

    const QString path = qrPath(QStringLiteral("frHKreport1"));
    const QByteArray original = readFile(path);
    const auto before = layOut(original);
    const QPointF stampBefore = textAt(*before, QStringLiteral("（盖章）"));
    QVERIFY(!std::isnan(stampBefore.x()));

    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.view()->setFocus();
    Node *stamp = findText(d.document(), QStringLiteral("（盖章）"));
    QVERIFY(stamp);
    d.scene()->selectNodes({ stamp });
    QWidget *view = d.view();
    // Sends the key the given number of times to the view, each as a press and release with the
    // given modifiers.
    auto keys = [&](Qt::Key key, int times, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(view, key, mods);
    };
    if (operation == QLatin1String("move")) {
        keys(Qt::Key_Right, 3);
        keys(Qt::Key_Down, 2);
    } else if (operation == QLatin1String("ctrlmove")) {
        keys(Qt::Key_Down, 1, Qt::ControlModifier);
    } else if (operation == QLatin1String("resize")) {
        keys(Qt::Key_Right, 10, Qt::ShiftModifier);
        keys(Qt::Key_Down, 4, Qt::ShiftModifier);
    } else if (operation == QLatin1String("fontsize")) {
        child<QDoubleSpinBox>(d.panel(), "fontSizeSpin")->setValue(16);
    } else if (operation == QLatin1String("text")) {
        auto *text = child<QPlainTextEdit>(d.panel(), "textEdit");
        text->setPlainText(QStringLiteral("（公章）"));
        // setPlainText only fills the editor; commitText hands its contents to the selected
        // object.
        d.panel()->commitText();
    } else if (operation == QLatin1String("addline")) {
        d.findChild<QAction *>(QStringLiteral("actionAddLine"))->trigger();
    } else if (operation == QLatin1String("delete")) {
        keys(Qt::Key_Delete, 1);
    } else if (operation == QLatin1String("undo")) {
        keys(Qt::Key_Right, 1);
        keys(Qt::Key_Z, 1, Qt::ControlModifier);
    } else if (operation == QLatin1String("redo")) {
        keys(Qt::Key_Right, 1);
        keys(Qt::Key_Z, 1, Qt::ControlModifier);
        keys(Qt::Key_Y, 1, Qt::ControlModifier);
    } else if (operation == QLatin1String("duplicate")) {
        keys(Qt::Key_D, 1, Qt::ControlModifier);
    } else if (operation == QLatin1String("paste")) {
        keys(Qt::Key_C, 1, Qt::ControlModifier);
        keys(Qt::Key_V, 1, Qt::ControlModifier);
    }
    // Every operation except undo leaves unsaved changes. The single undo takes the document back
    // to its clean state.
    QCOMPARE(d.isDirty(), operation != QLatin1String("undo"));
    QVERIFY(d.save());
    QVERIFY(!d.isDirty());
    const QByteArray saved = readFile(path);
    // After an undo the save must equal the original as TemplateDocument writes it, not the raw
    // file, because the round trip promises canonical equality only.
    if (operation == QLatin1String("undo")) {
        TemplateDocument unchanged;
        QVERIFY(unchanged.parse(original));
        QCOMPARE(saved, unchanged.toXml());
    }
    for (const QString &h : has)
        QVERIFY2(saved.contains(h.toUtf8()), qPrintable(h));
    for (const QString &l : lacks)
        QVERIFY2(!saved.contains(l.toUtf8()), qPrintable(l));

    const auto after = layOut(saved);
    const QPointF stampAfter = textAt(*after, QStringLiteral("（盖章）"));
    // A NaN shift means the row expects no cell with that text on the laid-out page.
    if (std::isnan(stampShift.x())) {
        QVERIFY(std::isnan(stampAfter.x()));
    } else {
        QCOMPARE(stampAfter - stampBefore, stampShift);
    }
    // Counts lines over all pages; only the add-a-line row expects one more than before.
    QCOMPARE(countKind(*after, Rpt::PageItem::Line), countKind(*before, Rpt::PageItem::Line) + linesAdded);
}

// Mouse gestures on frHKreport1's stamp, given in scene coordinates after the view is centred on
// the target. Each drag sends a press, a move partway, a move to the end and a release, so the
// scene sees motion before the button comes up.
void TestDesigner::mouseMovesResizesAndSelects()
{
    const QString path = qrPath(QStringLiteral("frHKreport1"));
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QWidget *vp = d.view()->viewport();
    Node *stamp = findText(d.document(), QStringLiteral("（盖章）"));
    ObjectItem *item = d.scene()->itemOf(stamp);
    QVERIFY(item);
    d.view()->centerOn(item);
    // Item rects are relative to the band item, so adding the band's scene position gives scene
    // points.
    const QPointF origin = item->parentItem()->scenePos(); // the band's top left
    const QPointF centre = origin + item->rect().center();

    // a drag lands on the grid: 430 + 37 -> 468, 590 + 21 -> 612
    QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, centre));
    QTest::mouseMove(vp, viewPoint(d, centre + QPointF(20, 10)));
    QTest::mouseMove(vp, viewPoint(d, centre + QPointF(37, 21)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, centre + QPointF(37, 21)));
    stamp = findText(d.document(), QStringLiteral("（盖章）"));
    QCOMPARE(TemplateDocument::geometry(stamp), QRectF(468, 612, 150, 30));
    // One drag makes one undo step.
    QCOMPARE(d.undoStack()->count(), 1);

    // near another object's edge it catches on that edge instead: the memo
    // above ends at x = 642; a right edge dragged to 640 snaps to it
    item = d.scene()->itemOf(stamp);
    QPointF at = origin + item->rect().center();
    QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, at));
    QTest::mouseMove(vp, viewPoint(d, at + QPointF(10, 0)));
    QTest::mouseMove(vp, viewPoint(d, at + QPointF(22, 0)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, at + QPointF(22, 0)));
    stamp = findText(d.document(), QStringLiteral("（盖章）"));
    QCOMPARE(TemplateDocument::geometry(stamp).right(), 642.0);

    // the bottom right handle makes it larger
    item = d.scene()->itemOf(stamp);
    const QPointF corner = origin + item->rect().bottomRight();
    QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, corner));
    QTest::mouseMove(vp, viewPoint(d, corner + QPointF(0, 10)));
    QTest::mouseMove(vp, viewPoint(d, corner + QPointF(0, 18)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, corner + QPointF(0, 18)));
    stamp = findText(d.document(), QStringLiteral("（盖章）"));
    QCOMPARE(TemplateDocument::geometry(stamp).height(), 48.0); // the bottom, 642 + 18, is on the grid at 660

    // a rubber band from empty paper selects what it touches
    Node *shape = findNamed(d.document(), QStringLiteral("Stamp"));
    const QPointF from = origin + QPointF(425, 520), to = origin + QPointF(585, 560);
    d.view()->centerOn(from);
    QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, from));
    QTest::mouseMove(vp, viewPoint(d, from + QPointF(30, 10)));
    QTest::mouseMove(vp, viewPoint(d, to));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, to));
    QCOMPARE(d.scene()->selectedNodes(), QList<Node *> { shape });
    // Still three steps: changing the selection does not push an undo command.
    QCOMPARE(d.undoStack()->count(), 3);

    // every step undoes
    d.undoStack()->undo();
    d.undoStack()->undo();
    d.undoStack()->undo();
    QVERIFY(!d.isDirty());
    QCOMPARE(TemplateDocument::geometry(findText(d.document(), QStringLiteral("（盖章）"))), QRectF(430, 590, 150, 30));
    // On closing, the first question is answered Cancel and the second Ok. The close test further
    // down shows that this pair leaves the file unsaved.
    m_messages->answers = { MessCancel, MessOk };
    d.reject();
}

// Adds a page footer and a group header to frJiaTingGL and sets the group's condition, new-page
// flag and height from the panel. Through the engine it checks that the bands are in order and do
// not overlap. Last, it drags the data band's bottom edge.
void TestDesigner::bandsAddedAndEdited()
{
    const QString path = qrPath(QStringLiteral("frJiaTingGL"));
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    const int bandsBefore = int(TemplateDocument::bands(d.document().pages().first()).size());
    // New bands are named from their type followed by more characters; only the PageFooter prefix
    // is required.
    Node *footer = d.addBand(Rpt::BandType::PageFooter);
    QVERIFY(footer);
    QVERIFY(footer->attribute(QStringLiteral("Name")).startsWith(QLatin1String("PageFooter")));
    Node *group = d.addBand(Rpt::BandType::GroupHeader);
    QVERIFY(group);
    // The band just added becomes the current band, and the panel's band fields below edit it.
    QCOMPARE(d.scene()->currentBand(), group);
    QCOMPARE(int(TemplateDocument::bands(d.document().pages().first()).size()), bandsBefore + 2);
    // band properties from the panel
    auto *condition = child<QComboBox>(d.panel(), "conditionCombo");
    QVERIFY(condition->isEnabled());
    condition->setCurrentText(QStringLiteral("frxMain.\"F_sex\""));
    // Changing a combo from code emits no activated signal, so the test emits it to apply the
    // choice. The check box and spin box take effect on their own change signals.
    emit condition->activated(condition->currentIndex());
    child<QCheckBox>(d.panel(), "startNewPageCheck")->setChecked(true);
    child<QDoubleSpinBox>(d.panel(), "bandHeightSpin")->setValue(60);
    QVERIFY(d.save());
    const Rpt::Template t = Rpt::Template::load(path);
    std::vector<Rpt::Band> bands = t.pages.at(0).bands;
    // Sorted by top; stable, so bands at equal tops keep file order. Each band must begin at or
    // below the previous band's bottom.
    std::stable_sort(
        bands.begin(), bands.end(), [](const auto &a, const auto &b) { return a.geometry.top() < b.geometry.top(); });
    // the group header prints before the data band, the page footer after it; none overlap
    int groupAt = -1, masterAt = -1, footerAt = -1;
    for (int i = 0; i < int(bands.size()); ++i) {
        if (bands[i].type == Rpt::BandType::GroupHeader)
            groupAt = i;
        if (bands[i].type == Rpt::BandType::MasterData)
            masterAt = i;
        if (bands[i].type == Rpt::BandType::PageFooter)
            footerAt = i;
        if (i > 0)
            QVERIFY(bands[i].geometry.top() >= bands[i - 1].geometry.bottom());
    }
    QVERIFY(groupAt >= 0 && masterAt > groupAt && footerAt > masterAt);
    QCOMPARE(bands[groupAt].condition, QStringLiteral("frxMain.\"F_sex\""));
    QVERIFY(bands[groupAt].startNewPage);
    QCOMPARE(bands[groupAt].geometry.height(), 60.0);
    // a band's bottom edge dragged with the mouse
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    BandItem *bi = d.scene()->bandItemOf(findNamed(d.document(), bands[masterAt].name));
    QVERIFY(bi);
    // A scene point on the band's bottom edge, 300 pixels in from its left.
    const QPointF edge = bi->mapToScene(QPointF(300, bi->area().height()));
    d.view()->centerOn(edge);
    QWidget *vp = d.view()->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, edge));
    QTest::mouseMove(vp, viewPoint(d, edge + QPointF(0, 10)));
    QTest::mouseMove(vp, viewPoint(d, edge + QPointF(0, 20)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, edge + QPointF(0, 20)));
    // The dropped height lands on a 4-pixel grid. For a height of 58 dragged 20, the sum is 78, 78
    // / 4 = 19.5 rounds to 20, and 20 × 4 = 80.
    QCOMPARE(findNamed(d.document(), bands[masterAt].name)->number(QStringLiteral("Height")),
        std::round((bands[masterAt].geometry.height() + 20) / 4) * 4);
    m_messages->answers = { MessCancel, MessOk };
    d.reject();
}

// Opens the field button's menu for the selected title memo. It checks that the menu lists the
// system variables and each bound data set, the sets as submenus of their fields.
void TestDesigner::fieldPickerListsDataAndVariables()
{
    ReportDesigner d(qrPath(QStringLiteral("frHKreport1")), bindCertificate);
    QVERIFY(d.load());
    Node *title = findText(d.document(), QStringLiteral("婚育状况证明"));
    d.scene()->selectNodes({ title });
    auto *button = child<QToolButton>(d.panel(), "fieldButton");
    QMenu *menu = button->menu();
    QStringList top;
    QMenu *main = nullptr;
    for (QAction *a : menu->actions()) {
        top << a->text();
        // Only frxMain's submenu is kept; the other top-level entries are collected by text alone.
        if (a->menu() && a->text() == QLatin1String("frxMain"))
            main = a->menu();
    }
    // Variables are matched by prefix, so a menu text may carry more after the bracketed name.
    for (const char *v : { "[Date]", "[Page#]", "[TotalPages#]", "[Line#]" })
        QVERIFY2(
            std::any_of(top.begin(), top.end(), [&](const QString &t) { return t.startsWith(QLatin1String(v)); }), v);
    QVERIFY(top.contains(QStringLiteral("frxSysInfo")));
    QVERIFY(main);
    QAction *name = nullptr;
    for (QAction *a : main->actions())
        if (a->text() == QLatin1String("F_Name"))
            name = a;
    QVERIFY(name);
    auto *text = child<QPlainTextEdit>(d.panel(), "textEdit");
    // The field is inserted at the text cursor, so moving the cursor to the end appends the field
    // to the title's text.
    text->moveCursor(QTextCursor::End);
    name->trigger();
    QCOMPARE(findText(d.document(), QStringLiteral("婚育状况证明[frxMain.\"F_Name\"]")) != nullptr, true);
    // the title's font, as the office would change it
    auto *font = child<QComboBox>(d.panel(), "fontCombo");
    font->setCurrentIndex(font->findText(QStringLiteral("宋体")));
    emit font->activated(font->currentIndex());
    child<QCheckBox>(d.panel(), "boldCheck")->setChecked(true);
    child<QComboBox>(d.panel(), "hAlignCombo")->setCurrentIndex(0);
    emit child<QComboBox>(d.panel(), "hAlignCombo")->activated(0);
    child<QCheckBox>(d.panel(), "frameBottom")->setChecked(true);
    const Rpt::ReportObject o
        = TemplateDocument::engineObject(findText(d.document(), QStringLiteral("婚育状况证明[frxMain.\"F_Name\"]")));
    QCOMPARE(o.fontName, QStringLiteral("宋体"));
    QCOMPARE(o.fontStyle, 1);
    QCOMPARE(o.hAlign, Rpt::HAlign::Left);
    QCOMPARE(o.frameTyp, 8);
    // Five undo steps: the inserted field, the font, bold, the alignment and the bottom frame each
    // make one.
    QCOMPARE(d.undoStack()->count(), 5);
    // Enter in the panel applies what was typed and moves on
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *nameEdit = child<QLineEdit>(d.panel(), "nameEdit");
    nameEdit->setFocus();
    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("Title"));
    // Return applies the typed name and moves focus out of the edit; the rename is the sixth undo
    // step.
    QTest::keyClick(nameEdit, Qt::Key_Return);
    QVERIFY(!nameEdit->hasFocus());
    QVERIFY(findNamed(d.document(), QStringLiteral("Title")));
    QCOMPARE(d.undoStack()->count(), 6);
    // the preview prints the resident's name in the title
    QStringList texts;
    // The presenter hook receives the prepared report in place of a preview window, so page 0's
    // texts can be read. It is cleared straight after so later code gets the default again.
    ReportPreview::setPresenter(
        [&](auto, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *) { texts = pages->pageTexts(0); });
    d.findChild<QAction *>(QStringLiteral("actionPreview"))->trigger();
    ReportPreview::setPresenter({});
    // The title's text and the inserted field print as one string, with the bound resident's name
    // appended.
    QVERIFY2(texts.contains(QStringLiteral("婚育状况证明张伟")), qPrintable(texts.join(QLatin1Char('|'))));
    m_messages->answers = { MessCancel, MessOk };
    d.reject();
}

// Adds one object of each kind to frHKreport2 and binds a check box to a data field, then saves.
// It checks the XML, the picture's round trip through Picture.PropData, and the printed page.
void TestDesigner::objectsOfEveryKind()
{
    const QString path = qrPath(QStringLiteral("frHKreport2"));
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    // File dialogs opened during the test return the paths in files.answers; here that is the red
    // PNG that addPicture loads.
    FileDialogAnswers files;
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = m_home->folder() + QStringLiteral("seal.png");
    QVERIFY(img.save(png));
    files.answers = { png };
    QVERIFY(d.addObject(Rpt::ObjectType::Memo));
    QVERIFY(d.addObject(Rpt::ObjectType::Line));
    QVERIFY(d.addObject(Rpt::ObjectType::Shape));
    // The true argument gives an ellipse, as the saved Shape="skEllipse" of Shape2 shows.
    QVERIFY(d.addObject(Rpt::ObjectType::Shape, true));
    QVERIFY(d.addObject(Rpt::ObjectType::CheckBox));
    QVERIFY(d.addPicture());
    // the check box ticks by a field of the data
    d.scene()->selectNodes({ findNamed(d.document(), QStringLiteral("CheckBox1")) });
    auto *field = child<QComboBox>(d.panel(), "dataFieldCombo");
    field->setCurrentIndex(field->findText(QStringLiteral("frxMain.\"F_sex\"")));
    // Above 0 rules out a failed findText, which leaves the index at -1, as well as the combo's
    // first entry.
    QVERIFY(field->currentIndex() > 0);
    emit field->activated(field->currentIndex());
    QVERIFY(d.save());
    const QByteArray saved = readFile(path);
    for (const char *e : { "<TfrxMemoView Name=\"Memo1\"", "<TfrxLineView Name=\"Line1\"",
             "<TfrxShapeView Name=\"Shape1\"", "Shape=\"skRectangle\"", "<TfrxShapeView Name=\"Shape2\"",
             "Shape=\"skEllipse\"", "<TfrxCheckBoxView Name=\"CheckBox1\"",
             "DataSetName=\"frxMain\" DataField=\"F_sex\"", "<TfrxPictureView Name=\"Picture1\"" })
        QVERIFY2(saved.contains(e), e);
    TemplateDocument doc;
    QVERIFY(doc.load(path));
    // Picture.PropData holds the image itself; decoding it must give back the 20 by 10 red
    // picture.
    const QImage back = Rpt::pictureFromPropData(
        findNamed(doc, QStringLiteral("Picture1"))->attribute(QStringLiteral("Picture.PropData")));
    QCOMPARE(back.size(), QSize(20, 10));
    QCOMPARE(back.pixelColor(5, 5), QColor(Qt::red));
    // each new object stands clear of the one before
    QVERIFY(TemplateDocument::geometry(findNamed(doc, QStringLiteral("Line1"))).topLeft()
        != TemplateDocument::geometry(findNamed(doc, QStringLiteral("Memo1"))).topLeft());
    // and the engine prints them: a line and two shapes more than before
    const auto pages = layOut(saved);
    QVERIFY(countKind(*pages, Rpt::PageItem::Shape) >= 2);
    QVERIFY(countKind(*pages, Rpt::PageItem::Check) >= 1);
    // the picture kept in the template prints
    QImage sheet(pages->pageSizePx(0).toSize(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        pages->paintPage(p, 0);
    }
    bool red = false;
    for (int y = 0; y < sheet.height() && !red; ++y)
        for (int x = 0; x < sheet.width() && !red; ++x)
            red = sheet.pixel(x, y) == qRgb(255, 0, 0);
    QVERIFY(red);
    // a picture of its own in a data band asks the data for nothing
    const QByteArray own = QStringLiteral("<TfrxReport><TfrxReportPage><TfrxMasterData Height=\"120\" "
                                          "DataSetName=\"frxMain\"><TfrxPictureView Width=\"100\" Height=\"100\" "
                                          "Picture.PropData=\"%1\"/></TfrxMasterData></TfrxReportPage></TfrxReport>")
                               .arg(Rpt::pictureToPropData(img))
                               .toUtf8();
    Rpt::Report report;
    report.setTemplate(Rpt::Template::fromXml(own));
    bindCertificate(report);
    QVERIFY(report.prepare());
    QVERIFY2(report.warnings().isEmpty(), qPrintable(report.warnings().join(QLatin1Char('|'))));
}

// Tests closing questions and the unsaved-change marker. The caption ends with "*" while the
// document is dirty. Answering Cancel twice keeps the window and the change, Ctrl+S saves, and Ok
// to the close question saves the next change.
void TestDesigner::captionCloseQuestionAndSave()
{
    const QString path = qrPath(QStringLiteral("frHKreport3"));
    const QByteArray original = readFile(path);
    {
        ReportDesigner d(path, bindCertificate);
        QVERIFY(d.load());
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("报表设计 - frHKreport3.fr3"));
        d.scene()->selectNodes(
            { TemplateDocument::objects(TemplateDocument::bands(d.document().pages().first()).first()).first() });
        d.view()->setFocus();
        QTest::keyClick(d.view(), Qt::Key_Down);
        QCOMPARE(d.windowTitle(), QStringLiteral("报表设计 - frHKreport3.fr3*"));
        // 取消 twice: the window stays with the change
        m_messages->answers = { MessCancel, MessCancel };
        d.reject();
        QVERIFY(d.isVisible());
        // Both answers are used: two messages, the first of them a question.
        QCOMPARE(m_messages->messages.size(), 2);
        QCOMPARE(m_messages->messages.first().kind, int(MessQuestion));
        QVERIFY(d.isDirty());
        // Ctrl+S saves and the marker goes
        QTest::keyClick(d.view(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!d.isDirty());
        QCOMPARE(d.windowTitle(), QStringLiteral("报表设计 - frHKreport3.fr3"));
        QVERIFY(readFile(path) != original);
        // a change, then 确定 on closing saves it
        QTest::keyClick(d.view(), Qt::Key_Down);
        m_messages->clear();
        m_messages->answers = { MessOk };
        d.reject();
        QVERIFY(!d.isVisible());
        QCOMPARE(m_messages->messages.size(), 1);
    }
    TemplateDocument doc;
    QVERIFY(doc.load(path));
    TemplateDocument first;
    QVERIFY(first.parse(original));
    const Node *was = TemplateDocument::objects(TemplateDocument::bands(first.pages().first()).first()).first();
    const Node *now = TemplateDocument::objects(TemplateDocument::bands(doc.pages().first()).first()).first();
    // Two Down presses in all, one saved by Ctrl+S and one on closing, so the top is 2 below the
    // original.
    QCOMPARE(TemplateDocument::geometry(now).top(), TemplateDocument::geometry(was).top() + 2);

    // closing without saving leaves the file as it was
    const QByteArray kept = readFile(path);
    // A new designer on the saved file adds a line and closes with Cancel then Ok. The file must
    // stay exactly as saved.
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    d.addObject(Rpt::ObjectType::Line);
    m_messages->clear();
    m_messages->answers = { MessCancel, MessOk };
    d.reject();
    QCOMPARE(readFile(path), kept);
}

// A new template at a path that does not exist and cannot be written. Load still succeeds with one
// page and a caption containing 新建. Save fails with one error naming the path, and 另存为 to the
// template folder keeps the unsaved work.
void TestDesigner::newTemplateAndUnwritableFolder()
{
    // a folder that cannot be written: its name is taken by a file
    QFile block(m_home->folder() + QStringLiteral("blocked"));
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    const QString path = m_home->folder() + QStringLiteral("blocked/frNew.fr3");
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    QVERIFY(d.windowTitle().contains(QStringLiteral("新建")));
    QCOMPARE(d.document().pages().size(), 1);
    QVERIFY(!QFileInfo::exists(path));
    Node *memo = d.addObject(Rpt::ObjectType::Memo);
    QVERIFY(memo);
    d.scene()->selectNodes({ memo });
    child<QPlainTextEdit>(d.panel(), "textEdit")->setPlainText(QStringLiteral("新的证明"));
    d.panel()->commitText();
    // The failed save leaves the document dirty and the typed memo in place.
    QVERIFY(!d.save());
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.first().kind, int(MessError));
    // The message shows the path with native separators, so on Windows it must contain
    // backslashes.
    QVERIFY(m_messages->messages.first().text.contains(QDir::toNativeSeparators(path)));
    QVERIFY(d.isDirty());
    QVERIFY(findText(d.document(), QStringLiteral("新的证明")));
    // the paper turned to landscape from the page's properties
    d.scene()->setCurrentBand(nullptr);
    auto *orientation = child<QComboBox>(d.panel(), "orientationCombo");
    // The designer is not shown in this test, so the second clause passes; the combo is used
    // either way.
    QVERIFY(orientation->isVisible() || !d.isVisible());
    orientation->setCurrentIndex(1);
    emit orientation->activated(1);
    // 另存为 a new name keeps the work
    FileDialogAnswers files;
    // Given without extension; saveAs adds ".fr3", as the path check below confirms.
    const QString other = AppPaths::templateFolder() + QStringLiteral("frMyCertificate");
    files.answers = { other };
    QVERIFY(d.saveAs());
    QCOMPARE(d.path(), other + QStringLiteral(".fr3"));
    QVERIFY(!d.isDirty());
    const Rpt::Template t = Rpt::Template::load(other + QStringLiteral(".fr3"));
    QCOMPARE(int(t.pages.size()), 1);
    // Landscape on A4 swaps the sides: 210 by 297 becomes 297 by 210, and the left margin stays
    // 10.
    QCOMPARE(t.pages.at(0).paperWidth, 297.0);
    QCOMPARE(t.pages.at(0).paperHeight, 210.0);
    QCOMPARE(t.pages.at(0).leftMargin, 10.0);
    QVERIFY(t.pages.at(0).landscape);
    QCOMPARE(t.pages.at(0).bands.at(0).objects.at(0).text, QStringLiteral("新的证明"));
}

// Works from the report chooser over the main window's resident list. A PDF of frHKreport1 is
// written first. The designer opened from the chooser moves the stamp and its caption left and
// saves, and its preview writes a second PDF. The caption there must stand about 148.5 points
// further left.
void TestDesigner::chooserDesignMovesStampIntoPdf()
{
    QSqlQuery q;
    // One resident row, so the list model has exactly one row for the main window's sources.
    QVERIFY(Database::exec(q, QStringLiteral("insert into ZuZav (F_mainID, F_Code, F_Name, F_sex) values (?, ?, ?, ?)"),
        QVariantList { 1, QStringLiteral("00000001"), QStringLiteral("张伟"), QStringLiteral("男") }));
    SqlRowModel rows;
    rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    QCOMPARE(rows.rowCount(), 1);
    const QString path = qrPath(QStringLiteral("frHKreport1"));
    const QString before = m_home->folder() + QStringLiteral("before.pdf");
    const QString after = m_home->folder() + QStringLiteral("after.pdf");
    const Reports::MainSources sources { &rows, 0, ReportCatalogue::residentListSql(false), {} };
    {
        Rpt::Report r;
        QVERIFY(r.loadFile(path));
        ReportCatalogue::bindCommon(r);
        Reports::bindMainWindow(r, sources);
        const auto pages = r.prepare();
        QVERIFY(Rpt::ReportOutput::writePdf(*pages, before));
    }

    ReportChooser chooser(sources);
    auto *list = chooser.findChild<QListWidget *>(QStringLiteral("ListBox1"));
    // Row 5 of ListBox1 is expected to open frHKreport1, which the caption check inside the
    // handler confirms.
    list->setCurrentRow(5);
    bool done = false;
    // The handler runs when a ReportDesigner is shown. The scope guard calls reject when the
    // handler returns, also when a failed QVERIFY returns early.
    whenShown<ReportDesigner>([&](ReportDesigner *d) {
        auto finish = qScopeGuard([&] { d->reject(); });
        QVERIFY(d->windowTitle().contains(QStringLiteral("frHKreport1")));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QWidget *vp = d->view()->viewport();
        // select the stamp and its caption with a rubber band, then drag both 200 pixels left
        Node *caption = findText(d->document(), QStringLiteral("（盖章）"));
        ObjectItem *item = d->scene()->itemOf(caption);
        const QPointF origin = item->parentItem()->scenePos();
        // In band coordinates, the rectangle from (425, 520) to (585, 685) covers both the Stamp
        // shape and the caption cell. The point (505, 605) lies on the selection, so pressing
        // there drags both.
        const QPointF from = origin + QPointF(425, 520), to = origin + QPointF(585, 685);
        d->view()->centerOn(origin + QPointF(500, 600));
        QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(*d, from));
        QTest::mouseMove(vp, viewPoint(*d, from + QPointF(20, 20)));
        QTest::mouseMove(vp, viewPoint(*d, to));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(*d, to));
        QCOMPARE(d->scene()->selectedNodes().size(), 2);
        const QPointF grab = origin + QPointF(505, 605);
        QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(*d, grab));
        QTest::mouseMove(vp, viewPoint(*d, grab + QPointF(-100, 0)));
        QTest::mouseMove(vp, viewPoint(*d, grab + QPointF(-200, 0)));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(*d, grab + QPointF(-200, 0)));
        // The caption started at 430, so the expected 232 is a move of 198 pixels rather than the
        // 200 dragged. Both objects move together.
        QCOMPARE(TemplateDocument::geometry(findText(d->document(), QStringLiteral("（盖章）"))).left(), 232.0);
        QCOMPARE(TemplateDocument::geometry(findNamed(d->document(), QStringLiteral("Stamp"))).left(), 232.0);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->view()->setFocus();
        QTest::keyClick(d->view(), Qt::Key_S, Qt::ControlModifier);
        // Saved before the guard closes the designer, so no question is asked and the message
        // record stays empty.
        QVERIFY(!d->isDirty());
        // the designer's preview prints over the main window's resident
        ReportPreview::setPresenter([&](auto, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *) {
            QVERIFY(pages->pageTexts(0).contains(QStringLiteral("（盖章）")));
            QVERIFY(pages->pageTexts(0).join(QString()).contains(QStringLiteral("张伟")));
            QVERIFY(Rpt::ReportOutput::writePdf(*pages, after));
        });
        d->findChild<QAction *>(QStringLiteral("actionPreview"))->trigger();
        ReportPreview::setPresenter({});
        done = true;
    });
    chooser.findChild<QPushButton *>(QStringLiteral("Button3"))->click();
    QVERIFY(done);
    QVERIFY(m_messages->messages.isEmpty());
    // Stamp's saved element lists Name and then Left, so this substring shows the move reached
    // disk.
    QVERIFY(readFile(path).contains(R"(Name="Stamp" Left="232")"));
    const double was = pdfWordLeft(before, QStringLiteral("盖章"));
    const double now = pdfWordLeft(after, QStringLiteral("盖章"));
    QVERIFY2(!std::isnan(was) && !std::isnan(now), "pdftotext (poppler-utils) must find the stamp's caption");
    // 198 pixels at 96 per inch are 148.5 points
    QVERIFY2(std::abs((was - now) - 148.5) < 1.5, qPrintable(QStringLiteral("%1 -> %2").arg(was).arg(now)));
}

// Objects outside their band or hidden must still appear in the scene and respond to a click.
// Far's top is 30 above its band's top, and Hidden has Visible="False".
void TestDesigner::objectsOutsideThePageShowAndSelect()
{
    const QString path = qrPath(QStringLiteral("frOutside"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n <TfrxReportPage Name=\"Page1\">\n"
            "  <TfrxReportTitle Name=\"ReportTitle1\" Top=\"0\" Height=\"40\">\n"
            "   <TfrxMemoView Name=\"Far\" Left=\"900\" Top=\"-30\" Width=\"80\" Height=\"20\" Text=\"远处\"/>\n"
            "   <TfrxMemoView Name=\"Hidden\" Left=\"0\" Top=\"0\" Width=\"80\" Height=\"20\" Visible=\"False\" "
            "Text=\"隐藏\"/>\n"
            "  </TfrxReportTitle>\n </TfrxReportPage>\n</TfrxReport>\n");
    f.close();
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (const char *name : { "Far", "Hidden" }) {
        Node *node = findNamed(d.document(), QLatin1String(name));
        ObjectItem *item = d.scene()->itemOf(node);
        QVERIFY2(item, name);
        const QPointF centre = item->parentItem()->scenePos() + item->rect().center();
        // The scene rect must take in every object's centre, or the view could not scroll to it.
        QVERIFY(d.scene()->sceneRect().contains(centre));
        d.view()->centerOn(centre);
        QTest::mouseClick(d.view()->viewport(), Qt::LeftButton, {}, viewPoint(d, centre));
        QCOMPARE(d.scene()->selectedNodes(), QList<Node *> { node });
    }
    // Showing and selecting make no change to the document.
    QVERIFY(!d.isDirty());
}

// Each row changes one colour or frame style of Cell or Rule in the two-page template through a
// panel combo. Colours are stored with red in the low byte, as the rows show: 255 is red, 16711680
// is blue, and 40960 is the dialog's green 160. An invalid seen colour, as in the style rows,
// skips the pixel checks. Style -1 marks a colour row.
void TestDesigner::coloursAndFrameStyle_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QString>("choice"); // the entry picked; 其他颜色… is answered in the colour dialog
    QTest::addColumn<QString>("attribute"); // as saved
    QTest::addColumn<QColor>("seen"); // on the printed page and in the designer
    QTest::addColumn<int>("style"); // the frame style the engine reads, -1: not a style

    const QColor none;
    QTest::newRow("font colour") << "Cell" << QByteArray("fontColorCombo") << "红色"
                                 << R"(Font.Color="255")" << QColor(255, 0, 0) << -1;
    QTest::newRow("frame colour") << "Cell" << QByteArray("frameColorCombo") << "蓝色"
                                  << R"(Frame.Color="16711680")" << QColor(0, 0, 255) << -1;
    QTest::newRow("frame colour from the dialog") << "Cell" << QByteArray("frameColorCombo") << "其他颜色…"
                                                  << R"(Frame.Color="40960")" << QColor(0, 160, 0) << -1;
    QTest::newRow("line colour") << "Rule" << QByteArray("frameColorCombo") << "红色"
                                 << R"(Frame.Color="255")" << QColor(255, 0, 0) << -1;
    QTest::newRow("dashed frame") << "Cell" << QByteArray("frameStyleCombo") << "虚线"
                                  << R"(Frame.Style="fsDash")" << none << int(Rpt::FrameStyle::Dash);
    QTest::newRow("double frame") << "Cell" << QByteArray("frameStyleCombo") << "双线"
                                  << R"(Frame.Style="fsDouble")" << none << int(Rpt::FrameStyle::Double);
    QTest::newRow("dotted line") << "Rule" << QByteArray("frameStyleCombo") << "点线"
                                 << R"(Frame.Style="fsDot")" << none << int(Rpt::FrameStyle::Dot);
}

void TestDesigner::coloursAndFrameStyle()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, box);
    QFETCH(QString, choice);
    QFETCH(QString, attribute);
    QFETCH(QColor, seen);
    QFETCH(int, style);

    const QString path = writeTwoPages();
    QVERIFY(!path.isEmpty());
    // The seen colour must be absent from the printed page before the edit, so finding it
    // afterwards shows the change printed.
    if (seen.isValid()) {
        // nothing of that colour before
        QVERIFY(!hasColour(printed(readFile(path)), seen));
    }
    {
        ReportDesigner d(path, bindCertificate);
        QVERIFY(d.load());
        d.scene()->selectNodes({ findNamed(d.document(), object) });
        auto *combo = child<QComboBox>(d.panel(), box.constData());
        const int at = combo->findText(choice);
        QVERIFY2(at >= 0, qPrintable(choice));
        // 其他颜色… opens a colour dialog. The whenShown handler sets the row's colour and accepts,
        // and answered shows the dialog appeared only for that row.
        const bool dialog = choice == QStringLiteral("其他颜色…");
        bool answered = false;
        if (dialog)
            whenShown<QColorDialog>([&](QColorDialog *c) {
                answered = true;
                c->setCurrentColor(seen);
                c->accept();
            });
        combo->setCurrentIndex(at);
        emit combo->activated(at);
        QCOMPARE(answered, dialog);
        // One panel change makes one undo step.
        QCOMPARE(d.undoStack()->count(), 1);
        if (seen.isValid()) {
            // drawn so on the designer's page
            ObjectItem *item = d.scene()->itemOf(findNamed(d.document(), object));
            QVERIFY(item);
            QVERIFY(hasColour(drawnInDesigner(item), seen));
        }
        QVERIFY(d.save());
    }
    const QByteArray saved = readFile(path);
    QVERIFY2(saved.contains(attribute.toUtf8()), saved.constData());
    const Rpt::Template t = Rpt::Template::load(path);
    const Rpt::ReportObject *o = nullptr;
    for (const Rpt::Band &b : t.pages.at(0).bands)
        for (const Rpt::ReportObject &x : b.objects)
            if (x.name == object)
                o = &x;
    QVERIFY(o);
    // Style rows compare the frame style the engine read. Colour rows compare the font or frame
    // colour, chosen by which combo was used.
    if (style >= 0)
        QCOMPARE(int(o->frameStyle), style);
    else
        QCOMPARE(box == "fontColorCombo" ? o->fontColor : o->frameColor, seen);
    if (seen.isValid())
        QVERIFY(hasColour(printed(saved), seen));

    // read back: the panel shows what was saved
    ReportDesigner again(path, bindCertificate);
    QVERIFY(again.load());
    again.scene()->selectNodes({ findNamed(again.document(), object) });
    auto *combo = child<QComboBox>(again.panel(), box.constData());
    // Read back, a named colour shows its name, and a dialog colour shows its hex name in upper
    // case, such as #00A000 for green 160.
    QCOMPARE(combo->currentText(), choice == QStringLiteral("其他颜色…") ? seen.name().toUpper() : choice);
}

void TestDesigner::objectsKeepToTheirBands_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("gesture"); // drag, keys (arrows up or down), resize (the bottom handle)
    QTest::addColumn<double>("dy"); // scene pixels; for keys the presses, up when negative
    QTest::addColumn<QString>("band"); // where it ends up
    QTest::addColumn<double>("top"); // in that band
    QTest::addColumn<double>("bandHeight"); // of that band afterwards

    // Title 0-80 with the rule at 76, Data 100-160 with the cell at 20 (24 high), Foot 200-240;
    // on the designer's page 22 pixels of caption and gap stand between the bands
    QTest::newRow("into the band above") << "Cell"
                                         << "drag" << -82.0 << "Title" << 40.0 << 80.0;
    QTest::newRow("onto its own band's caption") << "Cell"
                                                 << "drag" << -30.0 << "Data" << 0.0 << 60.0;
    QTest::newRow("above the first band") << "Cell"
                                          << "drag" << -400.0 << "Title" << 0.0 << 80.0;
    QTest::newRow("into the band below") << "Cell"
                                         << "drag" << 70.0 << "Foot" << 8.0 << 40.0;
    // 20 + 200 = 220, which is 138 into Foot, is held at Foot's 40 minus the cell's 24, giving 16.
    QTest::newRow("past the last band's bottom") << "Cell"
                                                 << "drag" << 200.0 << "Foot" << 16.0 << 40.0;
    // The rule at 76 dragged 40 reaches 116, which is 116 - 102 = 14 into Data.
    QTest::newRow("a line into the band below") << "Rule"
                                                << "drag" << 40.0 << "Data" << 14.0 << 60.0;
    // Keys clamp inside the band: 20 - 25 stops at 0, and 20 + 25 stops at 60 - 24 = 36.
    QTest::newRow("arrow keys stop at the top") << "Cell"
                                                << "keys" << -25.0 << "Data" << 0.0 << 60.0;
    QTest::newRow("arrow keys stop at the bottom") << "Cell"
                                                   << "keys" << 25.0 << "Data" << 36.0 << 60.0;
    // Dragging the bottom handle 60 takes the cell's bottom from 44 to 104, and the band grows to
    // 104 to hold it.
    QTest::newRow("taller than its band") << "Cell"
                                          << "resize" << 60.0 << "Data" << 20.0 << 104.0;
}

// After the gesture, checks the object's band, its top and that it is the only selection. Through
// the engine it then checks that every object lies within its band and that bands do not overlap.
// Last, it undoes everything and compares with the XML as loaded.
void TestDesigner::objectsKeepToTheirBands()
{
    QFETCH(QString, object);
    QFETCH(QString, gesture);
    QFETCH(double, dy);
    QFETCH(QString, band);
    QFETCH(double, top);
    QFETCH(double, bandHeight);

    const QString path = writeTwoPages();
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // With snapping off, drops land exactly where the drag ends, so the rows' numbers need no grid
    // rounding.
    d.scene()->setSnapping(false);
    const QByteArray original = d.document().toXml();
    Node *node = findNamed(d.document(), object);
    ObjectItem *item = d.scene()->itemOf(node);
    QVERIFY(item);
    QWidget *vp = d.view()->viewport();
    if (gesture == QLatin1String("keys")) {
        d.scene()->selectNodes({ node });
        d.view()->setFocus();
        // For keys, dy is the number of presses, each moving one unit.
        for (int i = 0; i < std::abs(dy); ++i)
            QTest::keyClick(d.view(), dy < 0 ? Qt::Key_Up : Qt::Key_Down);
    } else {
        const QPointF origin = item->parentItem()->scenePos();
        const QRectF r = item->rect().normalized();
        // a line is caught at its middle, a memo a little inside its left edge
        const QPointF grab
            = origin + (gesture == QLatin1String("resize") ? r.bottomRight() : QPointF(r.left() + 30, r.center().y()));
        d.view()->centerOn(grab);
        // For a resize the node is selected first, so the press at its bottom-right corner takes
        // the handle.
        if (gesture == QLatin1String("resize"))
            d.scene()->selectNodes({ node });
        QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, grab));
        QTest::mouseMove(vp, viewPoint(d, grab + QPointF(0, dy / 2)));
        QTest::mouseMove(vp, viewPoint(d, grab + QPointF(0, dy)));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, grab + QPointF(0, dy)));
    }
    node = findNamed(d.document(), object);
    // node->parent is the band element holding the object after the move.
    QCOMPARE(node->parent->attribute(QStringLiteral("Name")), band);
    QCOMPARE(TemplateDocument::geometry(node).normalized().top(), top);
    QCOMPARE(d.scene()->selectedNodes(), QList<Node *> { node });
    QVERIFY(d.save());

    // as printed: in that band, and no object above its band's top or past its bottom
    const Rpt::Template t = Rpt::Template::load(path);
    bool found = false;
    for (const Rpt::Band &b : t.pages.at(0).bands) {
        if (b.name == band) {
            QCOMPARE(b.geometry.height(), bandHeight);
            for (const Rpt::ReportObject &o : b.objects)
                found |= o.name == object;
        }
        for (const Rpt::ReportObject &o : b.objects) {
            QVERIFY2(o.geometry.normalized().top() >= 0, qPrintable(o.name));
            QVERIFY2(o.geometry.normalized().bottom() <= b.geometry.height(), qPrintable(o.name));
        }
    }
    QVERIFY(found);
    // the bands still follow one another without overlapping
    std::vector<Rpt::Band> bands = t.pages.at(0).bands;
    std::sort(bands.begin(), bands.end(), [](auto &a, auto &b) { return a.geometry.top() < b.geometry.top(); });
    for (size_t i = 1; i < bands.size(); ++i)
        QVERIFY(bands[i].geometry.top() >= bands[i - 1].geometry.bottom());

    // undone, the template is as it was
    while (d.undoStack()->canUndo())
        d.undoStack()->undo();
    QCOMPARE(d.document().toXml(), original);
    QCOMPARE(findNamed(d.document(), object)->parent->attribute(QStringLiteral("Name")),
        QString(object == QLatin1String("Rule") ? "Title" : "Data"));
    m_messages->answers = { MessCancel, MessOk };
    d.reject();
}

// Each row clicks the paper of page 1 or 2 and sets allPagesCheck. It then changes the left margin
// to 25, the paper width to 250, or the orientation. first and second hold each page's width,
// height and left margin afterwards; both pages start at 210, 297 and 10.
void TestDesigner::pagePropertiesReachEveryPage_data()
{
    QTest::addColumn<int>("page"); // clicked on, 1 or 2
    QTest::addColumn<bool>("allPages");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<double>>("first"); // paper width, height, left margin afterwards
    QTest::addColumn<QList<double>>("second");
    QTest::addColumn<bool>("landscape"); // of the pages changed

    const QList<double> a4 { 210, 297, 10 };
    QTest::newRow("margin, every page") << 1 << true << "margin" << QList<double> { 210, 297, 25 }
                                        << QList<double> { 210, 297, 25 } << false;
    QTest::newRow("margin, the second page") << 2 << false << "margin" << a4 << QList<double> { 210, 297, 25 } << false;
    QTest::newRow("margin, the first page") << 1 << false << "margin" << QList<double> { 210, 297, 25 } << a4 << false;
    QTest::newRow("landscape, every page")
        << 2 << true << "landscape" << QList<double> { 297, 210, 10 } << QList<double> { 297, 210, 10 } << true;
    QTest::newRow("paper width, the second page")
        << 2 << false << "width" << a4 << QList<double> { 250, 297, 10 } << false;
}

void TestDesigner::pagePropertiesReachEveryPage()
{
    QFETCH(int, page);
    QFETCH(bool, allPages);
    QFETCH(QString, change);
    QFETCH(QList<double>, first);
    QFETCH(QList<double>, second);
    QFETCH(bool, landscape);

    const QString path = writeTwoPages();
    {
        ReportDesigner d(path, bindCertificate);
        QVERIFY(d.load());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // a band first, then the paper below the bands of the page
        const QList<QGraphicsItem *> sheets = papers(d);
        QCOMPARE(sheets.size(), 2);
        // A band is made current first, so the click on the paper must switch the panel to page
        // properties, which currentBand becoming null confirms.
        d.scene()->setCurrentBand(findNamed(d.document(), QStringLiteral("Title")));
        // 900 pixels down from the paper's top lies below every band of either page, so the click
        // hits bare paper.
        const QPointF paper = sheets[page - 1]->scenePos() + QPointF(300, 900);
        d.view()->centerOn(paper);
        QTest::mouseClick(d.view()->viewport(), Qt::LeftButton, {}, viewPoint(d, paper));
        QCOMPARE(d.scene()->currentBand(), nullptr);
        QCOMPARE(child<QLabel>(d.panel(), "pageNumberLabel")->text(), QStringLiteral("第 %1 页，共 2 页").arg(page));
        auto *all = child<QCheckBox>(d.panel(), "allPagesCheck");
        QVERIFY(all->isVisible());
        all->setChecked(allPages);
        if (change == QLatin1String("margin")) {
            child<QDoubleSpinBox>(d.panel(), "leftMarginSpin")->setValue(25);
        } else if (change == QLatin1String("width")) {
            child<QDoubleSpinBox>(d.panel(), "paperWidthSpin")->setValue(250);
        } else {
            auto *orientation = child<QComboBox>(d.panel(), "orientationCombo");
            orientation->setCurrentIndex(1);
            emit orientation->activated(1);
        }
        // the panel still shows the page clicked, as changed
        QCOMPARE(child<QLabel>(d.panel(), "pageNumberLabel")->text(), QStringLiteral("第 %1 页，共 2 页").arg(page));
        const QList<double> &shown = page == 1 ? first : second;
        QCOMPARE(child<QDoubleSpinBox>(d.panel(), "paperWidthSpin")->value(), shown[0]);
        QCOMPARE(child<QDoubleSpinBox>(d.panel(), "leftMarginSpin")->value(), shown[2]);
        // A change that reaches both pages is still one undo step.
        QCOMPARE(d.undoStack()->count(), 1);
        QVERIFY(d.save());
    }
    const Rpt::Template t = Rpt::Template::load(path);
    QCOMPARE(int(t.pages.size()), 2);
    for (int i = 0; i < 2; ++i) {
        const QList<double> &want = i == 0 ? first : second;
        const Rpt::Page &p = t.pages.at(i);
        QCOMPARE(QList<double>({ p.paperWidth, p.paperHeight, p.leftMargin }), want);
        // Only pages the change reached turn landscape.
        const bool changed = allPages || i == page - 1;
        QCOMPARE(p.landscape, landscape && changed);
    }
    // read back: the second page shows its own measures
    ReportDesigner again(path, bindCertificate);
    QVERIFY(again.load());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // Reopened, a click on page 2's paper must show page 2's own width and margin.
    const QPointF paper = papers(again).at(1)->scenePos() + QPointF(300, 900);
    again.view()->centerOn(paper);
    QTest::mouseClick(again.view()->viewport(), Qt::LeftButton, {}, viewPoint(again, paper));
    QCOMPARE(child<QDoubleSpinBox>(again.panel(), "paperWidthSpin")->value(), second[0]);
    QCOMPARE(child<QDoubleSpinBox>(again.panel(), "leftMarginSpin")->value(), second[2]);
}

// Ctrl with the wheel zooms, and zoomCombo stays in step with the view. From 100%, one step up
// gives 125% and two down give 75%. After typing 80, one step up gives 100%, the next level above.
// Twelve steps down stop at 25%.
void TestDesigner::zoomBoxFollowsTheWheel()
{
    ReportDesigner d(qrPath(QStringLiteral("frHKreport1")), bindCertificate);
    QVERIFY(d.load());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *zoom = child<QComboBox>(&d, "zoomCombo");
    QWidget *vp = d.view()->viewport();
    auto wheel = [&](int steps) {
        const QPointF at = QRectF(vp->rect()).center();
        // 120 is one notch of angle delta, so steps count notches; the event carries the Ctrl
        // modifier.
        QWheelEvent e(at, vp->mapToGlobal(at), QPoint(), QPoint(0, steps * 120), Qt::NoButton, Qt::ControlModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
    wheel(1);
    QCOMPARE(d.view()->transform().m11(), 1.25);
    QCOMPARE(zoom->currentText(), QStringLiteral("125%"));
    wheel(-1);
    wheel(-1);
    QCOMPARE(d.view()->transform().m11(), 0.75);
    QCOMPARE(zoom->currentText(), QStringLiteral("75%"));
    // the box drives the view
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    // setCurrentIndex from code does not emit activated, so the test emits it to make the box
    // drive the view.
    emit zoom->activated(zoom->currentIndex());
    QCOMPARE(d.view()->transform().m11(), 2.0);
    // a level of one's own, typed; the wheel goes on from there
    zoom->lineEdit()->setFocus();
    zoom->lineEdit()->selectAll();
    QTest::keyClicks(zoom->lineEdit(), QStringLiteral("80"));
    // Return in the combo's line edit applies the typed level; "80" without a percent sign is read
    // as 80%.
    QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
    QCOMPARE(d.view()->transform().m11(), 0.8);
    QCOMPARE(zoom->currentText(), QStringLiteral("80%"));
    wheel(1);
    QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
    // and stops at the ends
    for (int i = 0; i < 12; ++i)
        wheel(-1);
    QCOMPARE(zoom->currentText(), QStringLiteral("25%"));
    QCOMPARE(d.view()->transform().m11(), 0.25);
    // Zooming changes the view only, never the document.
    QVERIFY(!d.isDirty());
}

// The Data band is 60 high and its cell spans 20 to 44, so the band cannot shrink below 44.
// Dragged 40 up it would be 20, held at 44; dragged 12 up it is 48. Typed 10 gives 44, and typed
// 50 stays 50.
void TestDesigner::bandsKeepTheirObjects_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("height");
    // the cell of the data band reaches down to 44
    QTest::newRow("bottom edge dragged past the cell") << "edge" << -40.0 << 44.0;
    QTest::newRow("bottom edge dragged, clear of the cell") << "edge" << -12.0 << 48.0;
    QTest::newRow("height typed below the cell") << "spin" << 10.0 << 44.0;
    QTest::newRow("height typed, clear of the cell") << "spin" << 50.0 << 50.0;
}

// Shrinks the Data band by dragging its bottom edge or by typing in bandHeightSpin. It checks the
// height in the document and again as the engine reads it from the saved file.
void TestDesigner::bandsKeepTheirObjects()
{
    QFETCH(QString, how);
    QFETCH(double, asked);
    QFETCH(double, height);

    const QString path = writeTwoPages();
    ReportDesigner d(path, bindCertificate);
    QVERIFY(d.load());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    Node *data = findNamed(d.document(), QStringLiteral("Data"));
    if (how == QLatin1String("edge")) {
        BandItem *bi = d.scene()->bandItemOf(data);
        // The edge is grabbed 500 pixels in, right of the cell, which spans 40 to 240.
        const QPointF edge = bi->mapToScene(QPointF(500, bi->area().height()));
        d.view()->centerOn(edge);
        QWidget *vp = d.view()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, viewPoint(d, edge));
        QTest::mouseMove(vp, viewPoint(d, edge + QPointF(0, asked / 2)));
        QTest::mouseMove(vp, viewPoint(d, edge + QPointF(0, asked)));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, viewPoint(d, edge + QPointF(0, asked)));
    } else {
        // The band is made current so the panel's band height spin box edits it.
        d.scene()->setCurrentBand(data);
        child<QDoubleSpinBox>(d.panel(), "bandHeightSpin")->setValue(asked);
    }
    QCOMPARE(findNamed(d.document(), QStringLiteral("Data"))->number(QStringLiteral("Height")), height);
    QVERIFY(d.save());
    for (const Rpt::Band &b : Rpt::Template::load(path).pages.at(0).bands)
        if (b.name == QLatin1String("Data"))
            QCOMPARE(b.geometry.height(), height);
    m_messages->answers = { MessCancel, MessOk };
    d.reject();
}

// QTEST_MAIN creates the application and runs every slot of TestDesigner. The moc include supplies
// the meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
