// The report engine under templates that ask for too much: long lists whose
// pages must not all stay in memory.
#include "reports/PreparedReport.h"
#include "reports/Report.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace Rpt;

namespace {

// A template of one A4 page; pageAttributes replace the paper and margins.
QByteArray page(const QString &bands, const QString &pageAttributes = {})
{
    const QString paper = pageAttributes.isEmpty() ? QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" "
                                                                    "LeftMargin=\"10\" RightMargin=\"10\" "
                                                                    "TopMargin=\"10\" BottomMargin=\"10\"")
                                                   : pageAttributes;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage %1>%2"
                          "</TfrxReportPage></TfrxReport>")
        .arg(paper, bands)
        .toUtf8();
}

std::shared_ptr<RowsDataSet> rows(int n)
{
    QList<QVariantList> list;
    for (int i = 1; i <= n; ++i)
        list << QVariantList { i, QStringLiteral("居民%1").arg(i) };
    return std::make_shared<RowsDataSet>(QStringList { QStringLiteral("N"), QStringLiteral("T") }, list,
        QList<ReportDataSet::Kind> { ReportDataSet::Kind::Integer, ReportDataSet::Kind::Text });
}

std::unique_ptr<PreparedReport> prepare(Report &r)
{
    r.setPrintTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    return r.prepare();
}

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
};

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
    QVERIFY(spooled->pageTexts(0).contains(QStringLiteral("第 1 页，共 %1 页").arg(all->pageCount())));
    // a spooled page paints as a held one
    QImage first(all->pageSizePx(0).toSize(), QImage::Format_RGB32), second(first.size(), QImage::Format_RGB32);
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
    QVERIFY(out->pageTexts(0).contains(QStringLiteral("居民1")));
    QVERIFY(out->pageTexts(out->pageCount() - 1).contains(QStringLiteral("居民6000")));
}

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
    const PreparedPage first = out->page(0);
    QVERIFY(!first.items.empty());
    const PageItem &pic = first.items.front();
    QCOMPARE(pic.kind, PageItem::Picture);
    const QColor painted = sheet.pixelColor(QPointF(pic.x + pic.w / 2, pic.y + pic.h / 2).toPoint());
    QVERIFY2(qAbs(painted.red() - 255) < 8 && painted.green() < 8 && painted.blue() < 8, qPrintable(painted.name()));
}

QTEST_MAIN(TestReportLimits)
#include "tst_reportlimits.moc"
