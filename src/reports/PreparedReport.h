#pragma once

#include "reports/ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QTemporaryFile;

namespace Rpt {

// One thing to draw on a laid-out page. Text lives in the page's text buffer;
// the look (font, alignment, frame) is the template object's, by index.
struct PageItem
{
    enum Kind : quint8 { Text, Line, Shape, Picture, Check };
    enum Flag : quint8 { NeedsTotal = 1, Checked = 2 };
    float x = 0, y = 0, w = 0, h = 0;
    quint32 textPos = 0;
    quint32 textLength = 0;
    quint32 object = 0; // index into PreparedReport::objects
    qint32 image = -1; // PreparedReport::image(index)
    Kind kind = Text;
    quint8 flags = 0;
};

struct PreparedPage
{
    int templatePage = 0; // which page template gave the paper and margins
    std::vector<PageItem> items;
    QString text;
};

// A memo's text as painted: whole lines only, each piece drawn at its baseline.
struct TextPiece
{
    QPointF baseline;
    QString text;
};

struct LaidOutText
{
    QFont font; // as drawn: smaller than the object's when its text was shrunk to fit
    std::vector<QRectF> lines; // the lines shown, as placed in the cell
    std::vector<TextPiece> pieces;
    int lineCount = 0; // lines the whole text needs
    bool overflowsWidth = false;
};

// Laid-out pages as compact display lists. The most recent pages stay in
// memory; older ones go to a temporary file, so that a list of any length
// holds a few megabytes of pages and is read back one page at a time.
class PreparedReport
{
public:
    PreparedReport();
    ~PreparedReport();
    PreparedReport(const PreparedReport &) = delete;
    PreparedReport &operator=(const PreparedReport &) = delete;

    // The private-use character that stands for the page total until painting.
    static constexpr char16_t kTotalMark = 0xE000;

    std::shared_ptr<const Template> source;
    std::vector<const ReportObject *> objects;
    QStringList warnings;

    int pageCount() const { return int(m_pages.size()); }
    // A copy of a page, read back from the spool when it went there.
    PreparedPage page(int index) const;
    // The layout fills the last page; finishing it lets it go to the spool.
    PreparedPage &addPage(int templatePage);
    PreparedPage &lastPage() { return m_pages.back(); }
    void finishPage();
    // Pictures, spooled like pages when many: a register of photos must fit.
    qint32 addImage(QImage image);
    QImage image(int index) const;
    int imageCount() const { return int(m_images.size()); }
    // Pages held in memory beyond this many bytes are spooled.
    void setHoldLimit(qint64 bytes) { m_holdLimit = bytes; }
    int spooledPages() const { return m_spooled; }
    const Page &pageTemplate(int page) const;
    QSizeF pageSizeMm(int page) const;
    QSizeF pageSizePx(int page) const;

    // Draws a page with the painter's coordinates in pixels at 96 per inch.
    void paintPage(QPainter &painter, int page) const;
    // The texts of a page as painted (page totals filled in), in order.
    QStringList pageTexts(int page) const;
    QString itemText(int page, const PageItem &item) const;

    // Bytes held in memory by the laid-out pages: items, texts and pictures.
    qint64 memoryBytes() const;

    static QFont fontOf(const ReportObject &o);
    // The families text falls back to for characters the chosen font lacks:
    // the CJK extensions (rare name characters such as 𡒄) are in none of the usual ones.
    static QStringList fallbackFamilies();
    // Height the text of o needs at the given width (gaps not included), as a
    // stretching memo grows: shrinking text first tries its designed height.
    static qreal textHeight(const ReportObject &o, qreal width, const QString &text);
    // Whether the whole text shows in the cell (gaps included), as painted.
    static bool textFits(const ReportObject &o, const QSizeF &cell, const QString &text);
    // The characters of text that no installed font can draw: they print as boxes.
    static QList<char32_t> missingGlyphs(const ReportObject &o, const QString &text);
    static LaidOutText layoutText(const ReportObject &o, const QRectF &cell, const QString &text);
    static void drawText(QPainter &painter, const QRectF &cell, const ReportObject &o, const QString &text);

private:
    const PreparedPage &pageRef(int index) const;
    static qint64 bytesOf(const PreparedPage &page);
    bool spool(PreparedPage &page, qint64 *offset);
    bool openSpoolEnd(qint64 *offset);

    void spoolImages();

    std::vector<PreparedPage> m_pages; // a spooled page keeps only its templatePage here
    std::vector<qint64> m_offsets; // of spooled pages in the spool file
    int m_spooled = 0; // pages 0 .. m_spooled-1 are in the spool file
    qint64 m_heldBytes = 0; // of finished pages still in memory
    qint64 m_holdLimit = 16 << 20;
    std::unique_ptr<QTemporaryFile> m_spool;
    bool m_spoolFailed = false; // then everything stays in memory
    std::vector<QImage> m_images; // null once spooled
    std::vector<qint64> m_imageOffsets; // -1 while held
    size_t m_firstHeldImage = 0;
    qint64 m_heldImageBytes = 0;
    mutable PreparedPage m_cached;
    mutable int m_cachedIndex = -1;
};

} // namespace Rpt
