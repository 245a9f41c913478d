// The report engine under templates that ask for too much: long lists whose
// pages must not all stay in memory, and values that would make one page
// cost seconds (huge row counts, zero sizes, huge fonts and papers).
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "reports/ReportLayout.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>

using namespace Rpt;

namespace {

// A template of one A4 page; pageAttributes replace the paper and margins.
QByteArray page(const QString &bands, const QString &pageAttributes = {})
{
    // An empty pageAttributes selects 210 by 297 paper with 10 margins. A non-empty one replaces
    // all six attributes, so a case giving only PaperWidth and PaperHeight sets no margins.
    const QString paper = pageAttributes.isEmpty() ? QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" "
                                                                    "LeftMargin=\"10\" RightMargin=\"10\" "
                                                                    "TopMargin=\"10\" BottomMargin=\"10\"")
                                                   : pageAttributes;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage %1>%2"
                          "</TfrxReportPage></TfrxReport>")
        .arg(paper, bands)
        .toUtf8();
}

// Row i holds the integer i and the text 居民 followed by i, so the last of n rows can be recognised
// by its text.
std::shared_ptr<RowsDataSet> rows(int n)
{
    QList<QVariantList> list;
    for (int i = 1; i <= n; ++i)
        list << QVariantList { i, QStringLiteral("居民%1").arg(i) };
    return std::make_shared<RowsDataSet>(QStringList { QStringLiteral("N"), QStringLiteral("T") }, list,
        QList<ReportDataSet::Kind> { ReportDataSet::Kind::Integer, ReportDataSet::Kind::Text });
}

// Fixes the print time before preparing, so the date and time variables do not depend on when the
// test runs.
std::unique_ptr<PreparedReport> prepare(Report &r)
{
    r.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    return r.prepare();
}

// A page header, a data band with two framed cells per row, and a footer naming the page and the
// page total; a spooled page must still show that total correctly.
const QString kListBands = QStringLiteral(
    "<TfrxPageHeader Top=\"0\" Height=\"30\"><TfrxMemoView Width=\"300\" Height=\"30\" Text=\"居民名单\"/>"
    "</TfrxPageHeader>"
    "<TfrxMasterData Top=\"40\" Height=\"20\" DataSetName=\"frxDM\">"
    "<TfrxMemoView Width=\"60\" Height=\"20\" Frame.Typ=\"15\" Text=\"[frxDM.&quot;N&quot;]\"/>"
    "<TfrxMemoView Left=\"60\" Width=\"200\" Height=\"20\" Frame.Typ=\"15\" Text=\"[frxDM.&quot;T&quot;]\"/>"
    "</TfrxMasterData>"
    "<TfrxPageFooter Top=\"100\" Height=\"20\"><TfrxMemoView Width=\"300\" Height=\"20\" "
    "Text=\"第 [Page#] 页，共 [TotalPages#] 页\"/></TfrxPageFooter>");

} // namespace

class TestReportLimits : public QObject
{
    Q_OBJECT

private slots:
    void spooledPagesReadBackAsLaidOut();
    void memoryStaysWithinTheHoldLimit();
    void spooledPicturesReadBack();
    void pageCostIsBounded_data();
    void pageCostIsBounded();
};

// Prepares the same 400-row list twice: once with the default hold limit, which for these rows
// spools nothing, and once with limit 0, which spools every page but one. The two runs must agree
// in page count, texts, item places, object indexes and painted pixels.
void TestReportLimits::spooledPagesReadBackAsLaidOut()
{
    Report held;
    held.setTemplate(Template::fromXml(page(kListBands)));
    held.bind(QStringLiteral("frxDM"), rows(400));
    auto all = prepare(held);
    QVERIFY(all);
    QCOMPARE(all->spooledPages(), 0);

    Report spooling;
    spooling.setTemplate(Template::fromXml(page(kListBands)));
    spooling.bind(QStringLiteral("frxDM"), rows(400));
    spooling.setPageHoldLimit(0);
    auto spooled = prepare(spooling);
    QVERIFY(spooled);
    QVERIFY(all->pageCount() > 5);
    QCOMPARE(spooled->pageCount(), all->pageCount());
    QCOMPARE(spooled->spooledPages(), spooled->pageCount() - 1);
    // read in any order, again and again: texts (with the page total) and places as laid out
    for (int p : { 3, 0, all->pageCount() - 1, 1, 3 }) {
        // Pages are visited out of order, and page 3 twice, so reading a spooled page back must
        // neither disturb it nor depend on the previous read.
        QCOMPARE(spooled->pageTexts(p), all->pageTexts(p));
        const PreparedPage a = all->page(p);
        const PreparedPage b = spooled->page(p);
        QCOMPARE(b.templatePage, a.templatePage);
        QCOMPARE(b.items.size(), a.items.size());
        for (size_t i = 0; i < a.items.size(); ++i) {
            QCOMPARE(QRectF(b.items[i].x, b.items[i].y, b.items[i].w, b.items[i].h),
                QRectF(a.items[i].x, a.items[i].y, a.items[i].w, a.items[i].h));
            QCOMPARE(b.items[i].object, a.items[i].object);
        }
    }
    // Page 1's footer must carry the final page total even though page 1 was spooled.
    QVERIFY(spooled->pageTexts(0).contains(QStringLiteral("第 1 页，共 %1 页").arg(all->pageCount())));
    // a spooled page paints as a held one
    QImage first(all->pageSizePx(0).toSize(), QImage::Format_RGB32), second(first.size(), QImage::Format_RGB32);
    // Both images start white and are painted in separate scopes, so each QPainter ends before the
    // images are compared pixel for pixel.
    first.fill(Qt::white);
    second.fill(Qt::white);
    {
        QPainter p(&first);
        all->paintPage(p, 2);
    }
    {
        QPainter p(&second);
        spooled->paintPage(p, 2);
    }
    QCOMPARE(second, first);
}

// 6000 rows with a 64 KiB hold limit. The bound allows the limit, 16 KiB for one page beyond it,
// and 64 bytes per page; with 200 pages it would be 65536 + 16384 + 12800 = 94720 bytes.
void TestReportLimits::memoryStaysWithinTheHoldLimit()
{
    Report r;
    r.setTemplate(Template::fromXml(page(kListBands)));
    r.bind(QStringLiteral("frxDM"), rows(6000));
    r.setPageHoldLimit(64 * 1024);
    auto out = prepare(r);
    QVERIFY(out);
    QVERIFY(out->pageCount() > 100);
    QVERIFY(out->spooledPages() > 0);
    // what stays in memory is the limit, one page over it and a few bytes a page
    const qint64 bound = 64 * 1024 + 16 * 1024 + out->pageCount() * 64;
    QVERIFY2(out->memoryBytes() < bound, qPrintable(QString::number(out->memoryBytes())));
    // Reading back the first and the last row's text checks both ends of the list.
    QVERIFY(out->pageTexts(0).contains(QStringLiteral("居民1")));
    QVERIFY(out->pageTexts(out->pageCount() - 1).contains(QStringLiteral("居民6000")));
}

// Five rows, each a 200 by 260 PNG of one solid colour stored as a Blob, spooled with hold limit
// 0. Each image must come back within 8 per channel of its own colour, and the whole prepared
// report must stay under 200 KiB.
void TestReportLimits::spooledPicturesReadBack()
{
    // one photo a row in its own colour, as a register of residents' photos prints
    const QList<QColor> colours = { Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::magenta };
    QList<QVariantList> list;
    for (const QColor &c : colours) {
        QImage photo(200, 260, QImage::Format_RGB32);
        photo.fill(c);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        list << QVariantList { bytes };
    }
    auto photos = std::make_shared<RowsDataSet>(
        QStringList { QStringLiteral("P") }, list, QList<ReportDataSet::Kind> { ReportDataSet::Kind::Blob });
    Report r;
    r.setTemplate(Template::fromXml(page(QStringLiteral(
        "<TfrxMasterData Height=\"140\" DataSetName=\"frxDM\"><TfrxPictureView Width=\"100\" Height=\"130\" "
        "DataSetName=\"frxDM\" DataField=\"P\"/></TfrxMasterData>"))));
    r.bind(QStringLiteral("frxDM"), photos);
    r.setPageHoldLimit(0);
    auto out = prepare(r);
    QVERIFY(out);
    // There is one image per row, so imageCount must equal the number of colours.
    QCOMPARE(out->imageCount(), int(colours.size()));
    QVERIFY(out->memoryBytes() < 200 * 1024);
    for (int i = 0; i < colours.size(); ++i) {
        const QColor got = out->image(i).pixelColor(50, 50);
        QVERIFY2(qAbs(got.red() - colours[i].red()) < 8 && qAbs(got.green() - colours[i].green()) < 8
                && qAbs(got.blue() - colours[i].blue()) < 8,
            qPrintable(got.name()));
    }
    // painted from the spool
    QImage sheet(out->pageSizePx(0).toSize(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        out->paintPage(p, 0);
    }
    // The first item on page 0 is the first row's picture; its centre must paint red, the first
    // colour, so painting has to read the picture back from the spool.
    const PreparedPage first = out->page(0);
    QVERIFY(!first.items.empty());
    const PageItem &pic = first.items.front();
    QCOMPARE(pic.kind, PageItem::Picture);
    const QColor painted = sheet.pixelColor(QPointF(pic.x + pic.w / 2, pic.y + pic.h / 2).toPoint());
    QVERIFY2(qAbs(painted.red() - 255) < 8 && painted.green() < 8 && painted.blue() < 8, qPrintable(painted.name()));
}

// Each row gives a template, the most pages it may produce, and a fragment that the joined
// warnings must contain; an empty fragment skips the warning check rather than requiring no
// warnings.
void TestReportLimits::pageCostIsBounded_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<QString>("warning"); // a warning that must say what was changed

    const QString memo = QStringLiteral("<TfrxMemoView Width=\"60\" Height=\"12\" Text=\"[Line#]\"/>");
    const QString fiveMemos = memo.repeated(5);
    // A million rows at zero height must stop at a per-page cap, with a warning, and produce no
    // more than 60 pages.
    QTest::newRow("huge RowCount, zero-height band")
        << page(QStringLiteral("<TfrxMasterData Height=\"0\" RowCount=\"1000000\">%1</TfrxMasterData>").arg(fiveMemos))
        << 60 << QStringLiteral("一页最多打印");
    QTest::newRow("zero sizes") << page(QStringLiteral("<TfrxMasterData Height=\"0\" RowCount=\"10000\">"
                                                       "<TfrxMemoView Width=\"0\" Height=\"0\" Text=\"甲乙丙\"/>"
                                                       "<TfrxLineView Width=\"0\" Height=\"0\"/>"
                                                       "<TfrxShapeView Width=\"0\" Height=\"0\"/></TfrxMasterData>"))
                                << 40 << QStringLiteral("一页最多打印");
    // Zero paper with zero margins must still give one page whose size lies within the 10 to 5080
    // mm range checked below.
    QTest::newRow("zero paper and band") << page(
        QStringLiteral("<TfrxMasterData Height=\"0\" RowCount=\"100\">%1</TfrxMasterData>").arg(memo),
        QStringLiteral("PaperWidth=\"0\" PaperHeight=\"0\" LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" "
                       "BottomMargin=\"0\""))
                                         << 1 << QString();
    // A million columns of zero width must be cut down, with a warning naming Columns, to at most
    // three pages.
    QTest::newRow("huge Columns") << page(
        QStringLiteral("<TfrxMasterData Height=\"20\" RowCount=\"100\" Columns=\"1000000\" ColumnWidth=\"0\">%1"
                       "</TfrxMasterData>")
            .arg(memo)) << 3 << QStringLiteral("Columns");
    // Text repeated 100 times in a memo one unit wide, with a tiny font and actual-height
    // stretching, may spread over pages but over no more than 200.
    QTest::newRow("tiny font, long text in a narrow cell")
        << page(QStringLiteral("<TfrxMasterData Height=\"20\" RowCount=\"3\" Stretched=\"True\">"
                               "<TfrxMemoView Width=\"1\" Height=\"20\" Font.Height=\"-1\" "
                               "StretchMode=\"smActualHeight\" Text=\"%1\"/></TfrxMasterData>")
                    .arg(QStringLiteral("北京市朝阳区幸福里小区").repeated(100)))
        << 200 << QString();
    // A Font.Height of -100000000 must end up within 1..1000, with a warning naming the attribute.
    QTest::newRow("huge font") << page(
        QStringLiteral("<TfrxMasterData Height=\"20\" RowCount=\"3\"><TfrxMemoView Width=\"100\" Height=\"20\" "
                       "Font.Height=\"-100000000\" Text=\"大\"/></TfrxMasterData>"))
                               << 3 << QStringLiteral("Font.Height");
    // Sizes of 1e30 and offsets of ±1e300 must still leave only finite item coordinates.
    QTest::newRow("huge geometry") << page(
        QStringLiteral("<TfrxMasterData Height=\"1e30\" RowCount=\"3\"><TfrxMemoView Left=\"1e300\" Top=\"-1e300\" "
                       "Width=\"1e30\" Height=\"1e30\" Text=\"远\"/></TfrxMasterData>"))
                                   << 10 << QStringLiteral("Height");
    // Negative band and memo sizes must give non-negative item sizes on a single page.
    QTest::newRow("negative sizes") << page(
        QStringLiteral("<TfrxMasterData Height=\"-50\" RowCount=\"10\"><TfrxMemoView Width=\"-100\" Height=\"-20\" "
                       "Text=\"负\"/></TfrxMasterData>"))
                                    << 1 << QString();
    // Paper of 1e9 on each side must shrink into the 5080 mm page limit; only the two paper
    // attributes are given here.
    QTest::newRow("huge paper") << page(QStringLiteral("<TfrxMasterData Height=\"20\" RowCount=\"3\">%1"
                                                       "</TfrxMasterData>")
                                            .arg(memo),
        QStringLiteral("PaperWidth=\"1e9\" PaperHeight=\"1e9\""))
                                << 1 << QStringLiteral("PaperWidth");
    // Left and right margins of 200 on a sheet 210 wide, and a top margin of 500 on one 297 high,
    // leave no printable area; the run must still end within three pages and warn about TopMargin.
    QTest::newRow("margins past the paper")
        << page(QStringLiteral("<TfrxMasterData Height=\"20\" RowCount=\"100\">%1</TfrxMasterData>").arg(memo),
               QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"200\" RightMargin=\"200\" "
                              "TopMargin=\"500\" BottomMargin=\"1\""))
        << 3 << QStringLiteral("TopMargin");
    // A Frame.Width of 1e9 must be brought into the range 0..100 checked below.
    QTest::newRow("huge frame width") << page(
        QStringLiteral("<TfrxMasterData Height=\"20\" RowCount=\"3\"><TfrxMemoView Width=\"100\" Height=\"20\" "
                       "Frame.Typ=\"15\" Frame.Width=\"1e9\" Text=\"框\"/></TfrxMasterData>"))
                                      << 1 << QStringLiteral("Frame.Width");
    // A header 2000 high, reprinted on each new page, is taller than the sheet; with 50 rows the
    // run must still end, within 51 pages.
    QTest::newRow("header taller than the sheet, repeated") << page(
        QStringLiteral("<TfrxHeader Height=\"2000\" ReprintOnNewPage=\"True\">%1</TfrxHeader>"
                       "<TfrxMasterData Height=\"20\" RowCount=\"50\">%1</TfrxMasterData>")
            .arg(memo)) << 51 << QString();
}

// Besides the page count and the warning, every page is checked: both sides within 10..5080 mm, at
// most Layout::kMaxItemsPerPage items, finite and non-negative item boxes, and each item's object
// with font height 1..1000 and frame width 0..100.
void TestReportLimits::pageCostIsBounded()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, maxPages);
    QFETCH(QString, warning);
    Report r;
    r.setTemplate(Template::fromXml(xml));
    QVERIFY(r.templateError().isEmpty());
    auto out = prepare(r);
    QVERIFY(out);
    QVERIFY(out->pageCount() >= 1);
    QVERIFY2(out->pageCount() <= maxPages, qPrintable(QString::number(out->pageCount())));
    if (!warning.isEmpty())
        QVERIFY2(out->warnings.join(QLatin1Char('|')).contains(warning), qPrintable(out->warnings.join('|')));
    for (int p = 0; p < out->pageCount(); ++p) {
        const QSizeF mm = out->pageSizeMm(p);
        QVERIFY(mm.width() >= 10 && mm.width() <= 5080 && mm.height() >= 10 && mm.height() <= 5080);
        const PreparedPage pg = out->page(p);
        QVERIFY2(pg.items.size() <= size_t(Layout::kMaxItemsPerPage), qPrintable(QString::number(pg.items.size())));
        for (const PageItem &it : pg.items) {
            QVERIFY(std::isfinite(it.x) && std::isfinite(it.y) && std::isfinite(it.w) && std::isfinite(it.h));
            QVERIFY(it.w >= 0 && it.h >= 0);
            const ReportObject &o = *out->objects.at(it.object);
            QVERIFY(o.fontHeight >= 1 && o.fontHeight <= 1000);
            QVERIFY(o.frameWidth >= 0 && o.frameWidth <= 100);
        }
    }
    // every page paints, scaled onto a small picture
    QImage image(120, 170, QImage::Format_RGB32);
    for (int p = 0; p < std::min(out->pageCount(), 3); ++p) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // The scale factors are the image size divided by the page size in pixels, so each page,
        // however large, lands on the 120 by 170 image; only the first three pages are painted.
        painter.scale(image.width() / out->pageSizePx(p).width(), image.height() / out->pageSizePx(p).height());
        out->paintPage(painter, p);
    }
}

QTEST_MAIN(TestReportLimits)
#include "tst_reportlimits.moc"
