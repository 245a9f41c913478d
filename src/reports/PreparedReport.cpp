/*
 * Lays out and paints the prepared pages of a report with Qt, and keeps those pages and their
 * pictures within a memory budget by moving the oldest to one temporary file. For text, fitText
 * chooses a pixel size and wrap mode. layoutText turns that choice into whole lines and positioned
 * pieces, and drawText paints them. textHeight and textFits measure with the same choice, so
 * measured and painted text agree. Each page is added with addPage, filled, then closed with
 * finishPage, which may spool earlier pages. pageRef reads spooled pages back into a single cached
 * page. Pictures follow the same pattern through addImage, spoolImages and image.
 */
#include "reports/PreparedReport.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryFile>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <type_traits>

namespace Rpt {

namespace {

// Padding between a cell's edge and its text: 2 px on the left and right, 1 px on the top and
// bottom. Callers subtract each value twice.
constexpr qreal kGapX = 2.0;
constexpr qreal kGapY = 1.0;

// Templates name the fonts of Chinese Windows; map them onto what is installed.
QString installedFamily(const QString &name)
{
    // Results are cached per requested name, including names that map to themselves, so the font
    // database is asked only once per name.
    static QHash<QString, QString> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    QString family = name;
    if (!QFontDatabase::hasFamily(name)) {
        static const QStringList serif = { QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("simsun"),
            QStringLiteral("nsimsun"), QStringLiteral("仿宋"), QStringLiteral("仿宋_gb2312"),
            QStringLiteral("fangsong"), QStringLiteral("楷体"), QStringLiteral("楷体_gb2312"), QStringLiteral("kaiti"),
            QStringLiteral("隶书") };
        static const QStringList sans = { QStringLiteral("黑体"), QStringLiteral("simhei"), QStringLiteral("微软雅黑"),
            QStringLiteral("microsoft yahei"), QStringLiteral("幼圆") };
        // Names are matched after lowercasing; the Chinese names in the lists are unaffected by
        // toLower.
        const QString lower = name.toLower();
        QStringList candidates;
        // Serif-style names try the serif CJK family first and sans-style names the sans one. A
        // missing name that is in neither list, or whose candidates are also missing, keeps its
        // own name.
        if (serif.contains(lower))
            candidates = { QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC") };
        else if (sans.contains(lower))
            candidates = { QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC") };
        for (const QString &c : candidates)
            if (QFontDatabase::hasFamily(c)) {
                family = c;
                break;
            }
    }
    cache.insert(name, family);
    return family;
}

// Double falls through to a solid pen; drawFrame draws it as two solid frames.
Qt::PenStyle penStyleOf(FrameStyle s)
{
    switch (s) {
    case FrameStyle::Dash:
        return Qt::DashLine;
    case FrameStyle::Dot:
        return Qt::DotLine;
    case FrameStyle::DashDot:
        return Qt::DashDotLine;
    case FrameStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case FrameStyle::Solid:
    case FrameStyle::Double:
        break;
    }
    return Qt::SolidLine;
}

// frameTyp is a bit mask of sides: 1 left, 2 right, 4 top, 8 bottom. Zero draws nothing.
void drawFrame(QPainter &p, const QRectF &r, const ReportObject &o)
{
    if (!o.frameTyp)
        return;
    if (o.frameStyle == FrameStyle::Double) {
        // two thin lines, the inner one a line's width further in
        ReportObject single = o;
        single.frameStyle = FrameStyle::Solid;
        single.frameWidth = qMax(0.5, o.frameWidth / 2);
        drawFrame(p, r, single);
        const qreal in = single.frameWidth * 2;
        // The recursion ends after one level because the copy is Solid.
        drawFrame(p,
            r.adjusted(
                o.frameTyp & 1 ? in : 0, o.frameTyp & 4 ? in : 0, o.frameTyp & 2 ? -in : 0, o.frameTyp & 8 ? -in : 0),
            single);
        return;
    }
    // Square caps extend each line by half its width, so lines that meet at a corner join without
    // a notch.
    p.setPen(QPen(o.frameColor, o.frameWidth, penStyleOf(o.frameStyle), Qt::SquareCap));
    // one operation instead of four: table cells are framed all round
    if ((o.frameTyp & 15) == 15) {
        // Without a brush, drawRect outlines the cell and does not fill it.
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (o.frameTyp & 1)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frameTyp & 2)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.frameTyp & 4)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.frameTyp & 8)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Scripts set without spaces between words: justified lines spread between characters.
bool isWide(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        // Outside those scripts, CJK symbols and punctuation (U+3000–U+303F) and halfwidth and
        // fullwidth forms (U+FF00–U+FFEF) also count as wide.
        return (c >= 0x3000 && c < 0x3040) || (c >= 0xFF00 && c < 0xFFF0);
    }
}

// Carriage returns are dropped and line feeds become QChar::LineSeparator. QTextLayout then breaks
// the line there but keeps one paragraph, and CRLF yields a single break.
QString layoutString(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

QTextOption::WrapMode wrapOf(const ReportObject &o)
{
    // With word wrap, a word too long for the line may still break anywhere. Without it, each
    // paragraph stays on one line.
    return o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
}

// Every line gets the same width and is stacked from y = 0. The return value is the summed height
// of all lines.
qreal layOutLines(QTextLayout &layout, QTextOption::WrapMode wrap, qreal width)
{
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QFont sizedFont(const ReportObject &o, int pixelHeight)
{
    // fontOf already sets fontHeight; this overrides it with the fitted size.
    QFont f = PreparedReport::fontOf(o);
    f.setPixelSize(pixelHeight);
    return f;
}

// The size and wrapping a memo's text is drawn with.
struct TextFit
{
    int pixelHeight = 13;
    QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

struct Measure
{
    qreal height = -1; // of all lines; -1 when not measured
    qreal widest = 0;
    qreal firstLine = 0; // height of the first line
};

// widest is the largest natural width of any line, which tells whether text exceeds the width even
// when wrapped. firstLine lets textFits accept a cell lower than one line.
Measure measure(const ReportObject &o, const QString &s, const TextFit &fit, qreal width)
{
    QTextLayout layout(s, sizedFont(o, fit.pixelHeight));
    Measure m;
    m.height = layOutLines(layout, fit.wrap, width);
    for (int i = 0; i < layout.lineCount(); ++i)
        m.widest = std::max(m.widest, layout.lineAt(i).naturalTextWidth());
    if (layout.lineCount() > 0)
        m.firstLine = layout.lineAt(0).height();
    return m;
}

// A memo that shrinks keeps its text whole: at its own size when the text fits,
// broken only where a person would (between Chinese characters and words, never
// inside a number, an identity number or an e-mail address); else on one line at
// the largest size that holds it, else wrapped that way at the largest size; a
// memo that grows with its text does so rather than shrink below three quarters
// of its size; at the smallest size anything left wraps anywhere.
TextFit fitText(const ReportObject &o, const QString &s, const QSizeF &inner, bool mayGrow, Measure *measured = nullptr)
{
    const TextFit own { o.fontHeight, wrapOf(o) };
    // Shrinking is off, there is nothing to measure, or the minimum is not below the own size: the
    // memo keeps its own size and wrap.
    if (!o.autoShrink || s.isEmpty() || o.shrinkMinHeight >= o.fontHeight)
        return own;
    const qreal width = std::max<qreal>(1, inner.width());
    Measure last;
    // fits keeps its measurement in last so found can hand it to the caller. The tolerance is 0.5
    // px in width and 0.01 px in height.
    const auto fits = [&](const TextFit &f, bool anyHeight) {
        last = measure(o, s, f, width);
        return last.widest <= width + 0.5 && (anyHeight || last.height <= inner.height() + 0.01);
    };
    const auto found = [&](const TextFit &f) {
        if (measured)
            *measured = last;
        return f;
    };
    // WordWrap breaks only at break opportunities. An unbreakable run such as a long number stays
    // whole and overflows, and the widest check then rejects that size.
    const QTextOption::WrapMode person = o.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap;
    if (fits({ o.fontHeight, person }, false))
        return found({ o.fontHeight, person });
    // Example: fontHeight 12 with mayGrow gives (36+3)/4 = 9, so a shrinkMinHeight of 7 is raised
    // to 9. Without mayGrow the floor stays at 7.
    const int floor = mayGrow ? std::max(o.shrinkMinHeight, (o.fontHeight * 3 + 3) / 4) : o.shrinkMinHeight;
    // one line: its width shrinks with the size, so start where that says
    const qreal oneLine = measure(o, s, { o.fontHeight, QTextOption::NoWrap }, width).widest;
    // Example: fontHeight 12, width 100 and a one-line width of 150 give int(12·100/150)+1 = 9,
    // then min(11, 9) = 9. The +1 allows for widths not scaling exactly with size.
    const int start
        = oneLine > 0 ? std::min(o.fontHeight - 1, int(o.fontHeight * width / oneLine) + 1) : o.fontHeight - 1;
    for (int px = start; px >= floor; --px)
        if (fits({ px, QTextOption::NoWrap }, false))
            return found({ px, QTextOption::NoWrap });
    if (o.wordWrap)
        for (int px = o.fontHeight - 1; px >= floor; --px)
            if (fits({ px, person }, false))
                return found({ px, person });
    if (mayGrow)
        for (int px = o.fontHeight; px >= o.shrinkMinHeight; --px)
            if (fits({ px, person }, true))
                return found({ px, person });
    // Last resort: the smallest size with the memo's own wrap mode, which breaks anywhere.
    // measured is left unset, so callers measure again.
    return { o.shrinkMinHeight, wrapOf(o) };
}

} // namespace

// fontOf puts these after the template's family, so characters the primary font lacks can be drawn
// from them.
QStringList PreparedReport::fallbackFamilies()
{
    // Hanazono Mincho: A holds the basic block and Extension A, B the planes beyond
    return { QStringLiteral("HanaMinA"), QStringLiteral("HanaMinB") };
}

qreal PreparedReport::textHeight(const ReportObject &o, qreal width, const QString &text)
{
    // fitText runs with mayGrow, so the three-quarter floor applies. Its measurement is reused
    // when it found a fit; otherwise the chosen fit is measured at width w.
    const QString s = layoutString(text);
    const qreal w = std::max<qreal>(1, width);
    Measure m;
    const TextFit fit = fitText(o, s, QSizeF(w, o.geometry.height() - 2 * kGapY), true, &m);
    return m.height >= 0 ? m.height : measure(o, s, fit, w).height;
}

bool PreparedReport::textFits(const ReportObject &o, const QSizeF &cell, const QString &text)
{
    if (text.isEmpty())
        return true;
    // The inner width is at least 1, as in layoutText. The height is left as is and may be
    // negative.
    const QSizeF inner(std::max<qreal>(1, cell.width() - 2 * kGapX), cell.height() - 2 * kGapY);
    // most cells hold a short line: no layout needed to know it shows whole
    const bool oneLine = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    // The shortcut assumes no character is wider than fontHeight and a line is at most 1.5 times
    // as high. Example: 10 UTF-16 units at 12 px need 120 px of width and 18 px of height.
    if (oneLine && qreal(text.size()) * o.fontHeight <= inner.width() && o.fontHeight * 1.5 <= inner.height())
        return true;
    const QString s = layoutString(text);
    Measure m;
    const TextFit fit = fitText(o, s, inner, false, &m);
    if (m.height < 0)
        m = measure(o, s, fit, inner.width());
    // a memo lower than one line still shows that line
    const bool heightOk = m.height <= std::max(inner.height(), m.firstLine) + 0.01;
    // Under NoWrap a line wider than the cell fails. Under a wrapping mode only the height counts.
    return heightOk && (fit.wrap != QTextOption::NoWrap || m.widest <= inner.width() + 0.5);
}

QList<char32_t> PreparedReport::missingGlyphs(const ReportObject &o, const QString &text)
{
    // The result lists each character once, in order of first appearance, that neither the font
    // nor a fallback face draws. Text that is all ASCII returns empty without any font lookup.
    QList<char32_t> out;
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return out;
    // each character is asked of the fonts once per family; a list asks millions of times
    enum : quint8 { Unknown, Drawn, Missing };
    // One table of 0x110000 entries per first family and per thread. Each entry stays Unknown
    // until asked, then Drawn or Missing for the rest of that thread's life.
    thread_local QHash<QString, std::vector<quint8>> known;
    const QFont font = fontOf(o);
    std::vector<quint8> &state = known[font.families().value(0)];
    if (state.empty())
        state.assign(0x110000, Unknown);
    std::optional<QRawFont> primary;
    for (char32_t c : text.toUcs4()) {
        // ASCII, out-of-range values, the total mark, whitespace, control and format characters
        // are never checked or reported.
        if (c < 0x80 || c >= 0x110000 || c == kTotalMark || QChar::isSpace(c)
            || QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Format)
            continue;
        if (state[c] == Unknown) {
            // The raw font is built only when a character not yet known needs asking.
            if (!primary)
                primary = QRawFont::fromFont(font);
            bool drawn = primary->isValid() && primary->supportsCharacter(c);
            if (!drawn) {
                // what a fallback face draws it with, as painting chooses
                QTextLayout layout(QString::fromUcs4(&c, 1), font);
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                const QList<QGlyphRun> runs = layout.glyphRuns();
                drawn = !runs.isEmpty();
                for (const QGlyphRun &run : runs)
                    for (quint32 g : run.glyphIndexes())
                        drawn = drawn && g != 0 && run.rawFont().isValid();
            }
            state[c] = drawn ? Drawn : Missing;
        }
        if (state[c] == Missing && !out.contains(c))
            out << c;
    }
    return out;
}

LaidOutText PreparedReport::layoutText(const ReportObject &o, const QRectF &cell, const QString &text)
{
    LaidOutText out;
    const QRectF inner = cell.adjusted(kGapX, kGapY, -kGapX, -kGapY);
    const QString s = layoutString(text);
    // mayGrow is false because the cell's size is fixed here.
    const TextFit fit = fitText(o, s, QSizeF(std::max<qreal>(1, inner.width()), inner.height()), false);
    out.font = sizedFont(o, fit.pixelHeight);
    QTextLayout layout(s, out.font);
    layOutLines(layout, fit.wrap, std::max<qreal>(1, inner.width()));
    out.lineCount = layout.lineCount();
    if (out.lineCount == 0)
        return out;

    // as many whole lines as the cell holds; a line cut through its glyphs reads as a different word
    int shown = 0;
    while (shown < out.lineCount) {
        const QTextLine l = layout.lineAt(shown);
        // A line counts as shown only when its bottom lies within the inner height, with 0.01 px
        // tolerance.
        if (l.y() + l.height() > inner.height() + 0.01)
            break;
        ++shown;
    }
    const bool allFit = shown == out.lineCount;
    shown = std::max(shown, 1); // a cell lower than one line still shows it
    const QTextLine lastShown = layout.lineAt(shown - 1);
    const qreal used = lastShown.y() + lastShown.height();
    qreal top = 0;
    if (allFit || used > inner.height()) {
        if (o.vAlign == VAlign::Center)
            top = (inner.height() - used) / 2;
        else if (o.vAlign == VAlign::Bottom)
            top = inner.height() - used;
    }

    for (int i = 0; i < shown; ++i) {
        const QTextLine l = layout.lineAt(i);
        const int start = l.textStart();
        int end = start + l.textLength();
        // Lines that end a paragraph are never justified.
        const bool endsParagraph = i == out.lineCount - 1 || s.at(end - 1) == QChar::LineSeparator;
        // Trailing spaces and the separator are cut from the text drawn; the rectangle still uses
        // the line's natural width.
        while (end > start && (s.at(end - 1) == QChar::LineSeparator || s.at(end - 1).isSpace()))
            --end;
        const qreal natural = l.naturalTextWidth();
        const qreal spare = inner.width() - natural;
        // Any shown line wider than the inner width by over 0.5 px makes drawText clip to the
        // cell.
        out.overflowsWidth = out.overflowsWidth || spare < -0.5;
        const qreal y = inner.top() + top + l.y();
        qreal x = 0;
        if (o.hAlign == HAlign::Center)
            x = spare / 2;
        else if (o.hAlign == HAlign::Right)
            x = spare;
        out.lines.push_back(QRectF(inner.left() + x, y, natural, l.height()));
        const qreal baseline = y + l.ascent();
        // A blank line keeps its rectangle in lines but adds no piece.
        if (end == start)
            continue;

        std::vector<int> breaks; // where a piece starts after stretchable room
        // Under Block alignment a break goes before character k when the previous character is a
        // space, or either neighbour is wide. Spaces and low surrogates are skipped so a surrogate
        // pair is never split.
        if (o.hAlign == HAlign::Block && !endsParagraph && spare > 0) {
            for (int k = start + 1; k < end; ++k) {
                if (s.at(k).isLowSurrogate() || s.at(k).isSpace())
                    continue;
                const QChar before = s.at(k - 1);
                char32_t prev = before.unicode();
                // prev is rebuilt from its surrogate pair only when the high half lies within this
                // line.
                if (before.isLowSurrogate() && k - 2 >= start)
                    prev = QChar::surrogateToUcs4(s.at(k - 2), before);
                const char32_t cur = s.at(k).isHighSurrogate() && k + 1 < end
                    ? QChar::surrogateToUcs4(s.at(k), s.at(k + 1))
                    : s.at(k).unicode();
                if (before.isSpace() || isWide(prev) || isWide(cur))
                    breaks.push_back(k);
            }
        }
        if (breaks.empty()) {
            out.pieces.push_back({ QPointF(inner.left() + x, baseline), s.mid(start, end - start) });
            continue;
        }
        // The spare width is shared evenly: 6 px over 3 breaks shifts pieces 0, 2, 4 and 6 px. x
        // is 0 here, since Block is neither Center nor Right.
        const qreal extra = spare / qreal(breaks.size());
        breaks.insert(breaks.begin(), start);
        breaks.push_back(end);
        for (size_t j = 0; j + 1 < breaks.size(); ++j) {
            int from = breaks[j];
            int to = breaks[j + 1];
            // Each piece drops its trailing spaces, and cursorToX places it where the layout put
            // its first character.
            while (to > from && s.at(to - 1).isSpace())
                --to;
            out.pieces.push_back(
                { QPointF(inner.left() + l.cursorToX(from) + extra * qreal(j), baseline), s.mid(from, to - from) });
        }
    }
    return out;
}

void PreparedReport::drawText(QPainter &p, const QRectF &cell, const ReportObject &o, const QString &text)
{
    const LaidOutText laid = layoutText(o, cell, text);
    // paintPage has already set the full-size font, so only a shrunk size needs a font change.
    const bool shrunk = laid.font.pixelSize() != o.fontHeight;
    if (laid.overflowsWidth || shrunk) {
        // Painter state is saved only when a clip or font change must be undone, and restored
        // under the same condition.
        p.save();
        if (laid.overflowsWidth)
            p.setClipRect(cell, Qt::IntersectClip);
        if (shrunk)
            p.setFont(laid.font);
    }
    for (const TextPiece &piece : laid.pieces)
        p.drawText(piece.baseline, piece.text);
    if (laid.overflowsWidth || shrunk)
        p.restore();
}

QFont PreparedReport::fontOf(const ReportObject &o)
{
    QFont f;
    // The fallback faces follow the installed family, so a character the first family lacks is
    // sought there.
    f.setFamilies(QStringList { installedFamily(o.fontName) } + fallbackFamilies());
    f.setPixelSize(o.fontHeight);
    f.setBold(o.fontStyle & 1);
    f.setItalic(o.fontStyle & 2);
    f.setUnderline(o.fontStyle & 4);
    // PreferNoHinting asks for unhinted outlines.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Shaping swaps digits after Latin letters for glyphs outside the font's
    // character map, which a PDF text layer cannot name: digits vanished on copy.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

PreparedReport::PreparedReport() = default;
PreparedReport::~PreparedReport() = default;

// A spooled page is its item count and text length, then the items and the
// text as they lie in memory: written and read back by the same process.
static_assert(std::is_trivially_copyable_v<PageItem>);

// The reference points into a vector and is invalidated by the next addPage that reallocates.
PreparedPage &PreparedReport::addPage(int templatePage)
{
    m_pages.emplace_back();
    m_pages.back().templatePage = templatePage;
    return m_pages.back();
}

void PreparedReport::finishPage()
{
    if (m_pages.empty())
        return;
    PreparedPage &last = m_pages.back();
    // bytesOf counts capacity, so trimming first makes the count match what the page holds.
    last.items.shrink_to_fit();
    last.text.squeeze();
    m_heldBytes += bytesOf(last);
    // Pages spool strictly oldest first, so index < m_spooled means on disk, and m_offsets[i] is
    // page i's offset. The newest page always stays in memory.
    while (m_heldBytes > m_holdLimit && m_spooled + 1 < pageCount() && !m_spoolFailed) {
        PreparedPage &oldest = m_pages[size_t(m_spooled)];
        qint64 offset = 0;
        if (!spool(oldest, &offset)) {
            // After any failure neither pages nor images are spooled again, and everything stays
            // in memory.
            m_spoolFailed = true; // a full disk costs memory, never pages
            break;
        }
        m_heldBytes -= bytesOf(oldest);
        // assigning {} would keep the capacity
        oldest.items = std::vector<PageItem>();
        oldest.text = QString();
        m_offsets.push_back(offset);
        ++m_spooled;
    }
}

bool PreparedReport::openSpoolEnd(qint64 *offset)
{
    if (!m_spool) {
        // The file is created on first use in the temp directory and shared by page and image
        // records.
        m_spool = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("zuzav-pages-XXXXXX")));
        if (!m_spool->open())
            return false;
    }
    *offset = m_spool->size();
    return m_spool->seek(*offset);
}

qint32 PreparedReport::addImage(QImage image)
{
    m_heldImageBytes += image.sizeInBytes();
    m_images.push_back(std::move(image));
    // An offset of −1 marks an image still held in memory; the returned index is its position.
    m_imageOffsets.push_back(-1);
    spoolImages();
    return qint32(m_images.size() - 1);
}

void PreparedReport::spoolImages()
{
    // Images have their own byte count but the same limit as pages. m_firstHeldImage separates
    // spooled images from held ones.
    while (m_heldImageBytes > m_holdLimit && m_firstHeldImage < m_images.size() && !m_spoolFailed) {
        QImage &oldest = m_images[m_firstHeldImage];
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // photos as JPEG at a quality no print tells apart; drawings keep every pixel
        const bool photo = !oldest.hasAlphaChannel() && oldest.colorCount() == 0;
        qint64 offset = 0;
        const bool saved = oldest.save(&buffer, photo ? "JPG" : "PNG", photo ? 95 : -1);
        // Image record: a quint32 length in native byte order, then the encoded bytes.
        const quint32 length = quint32(bytes.size());
        if (!saved || !openSpoolEnd(&offset)
            || m_spool->write(reinterpret_cast<const char *>(&length), sizeof length) != qint64(sizeof length)
            || m_spool->write(bytes) != bytes.size()) {
            m_spoolFailed = true; // a full disk costs memory, never pictures
            break;
        }
        m_heldImageBytes -= oldest.sizeInBytes();
        oldest = QImage();
        m_imageOffsets[m_firstHeldImage] = offset;
        ++m_firstHeldImage;
    }
}

// Spooled images are read and decoded again on each call; a failed read returns a null image.
QImage PreparedReport::image(int index) const
{
    if (index < 0 || index >= imageCount())
        return {};
    const qint64 offset = m_imageOffsets[size_t(index)];
    if (offset < 0)
        return m_images[size_t(index)];
    quint32 length = 0;
    if (!m_spool->seek(offset) || m_spool->read(reinterpret_cast<char *>(&length), sizeof length) != 4)
        return {};
    return QImage::fromData(m_spool->read(length));
}

bool PreparedReport::spool(PreparedPage &page, qint64 *offset)
{
    if (!openSpoolEnd(offset))
        return false;
    // Page record: item count and UTF-16 length as two quint32, then the items' bytes, then the
    // text at 2 bytes per unit.
    const quint32 head[2] = { quint32(page.items.size()), quint32(page.text.size()) };
    const qint64 itemBytes = qint64(page.items.size() * sizeof(PageItem));
    const qint64 textBytes = qint64(page.text.size()) * 2;
    return m_spool->write(reinterpret_cast<const char *>(head), sizeof head) == qint64(sizeof head)
        && m_spool->write(reinterpret_cast<const char *>(page.items.data()), itemBytes) == itemBytes
        && m_spool->write(reinterpret_cast<const char *>(page.text.constData()), textBytes) == textBytes;
}

const PreparedPage &PreparedReport::pageRef(int index) const
{
    // Held pages come from m_pages; spooled ones are read into m_cached, which the next read of
    // another spooled page replaces.
    if (index >= m_spooled)
        return m_pages.at(size_t(index));
    if (index == m_cachedIndex)
        return m_cached;
    m_cached = PreparedPage();
    m_cached.templatePage = m_pages.at(size_t(index)).templatePage;
    // The index is cached before reading, so a failed read leaves an empty page with only its
    // template. Asking again for that index returns it without retrying.
    m_cachedIndex = index;
    quint32 head[2] = { 0, 0 };
    if (!m_spool->seek(m_offsets.at(size_t(index)))
        || m_spool->read(reinterpret_cast<char *>(head), sizeof head) != qint64(sizeof head))
        return m_cached;
    std::vector<PageItem> items(head[0]);
    QString text(qsizetype(head[1]), Qt::Uninitialized);
    const qint64 itemBytes = qint64(items.size() * sizeof(PageItem));
    const qint64 textBytes = qint64(text.size()) * 2;
    if (m_spool->read(reinterpret_cast<char *>(items.data()), itemBytes) != itemBytes
        || m_spool->read(reinterpret_cast<char *>(text.data()), textBytes) != textBytes)
        return m_cached;
    m_cached.items = std::move(items);
    m_cached.text = std::move(text);
    return m_cached;
}

PreparedPage PreparedReport::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return {};
    // This returns a copy, so it stays valid after later reads; pageRef itself does no bounds
    // check.
    return pageRef(index);
}

qint64 PreparedReport::bytesOf(const PreparedPage &page)
{
    return qint64(page.items.capacity() * sizeof(PageItem)) + qint64(page.text.capacity()) * 2;
}

const Page &PreparedReport::pageTemplate(int page) const
{
    // A default page stands in when there is no source, or the page or template index is out of
    // range.
    static const Page fallback;
    if (!source || page < 0 || page >= pageCount())
        return fallback;
    const int t = m_pages.at(size_t(page)).templatePage;
    return t >= 0 && t < int(source->pages.size()) ? source->pages.at(t) : fallback;
}

QSizeF PreparedReport::pageSizeMm(int page) const
{
    const Page &p = pageTemplate(page);
    return QSizeF(p.paperWidth, p.paperHeight);
}

QSizeF PreparedReport::pageSizePx(int page) const
{
    const Page &p = pageTemplate(page);
    return QSizeF(p.widthPx(), p.heightPx());
}

QString PreparedReport::itemText(int page, const PageItem &item) const
{
    QString t = pageRef(page).text.mid(item.textPos, item.textLength);
    // The total mark is replaced at read time, so the page count is the final one, not the count
    // when the item was added.
    if (item.flags & PageItem::NeedsTotal)
        t.replace(QChar(kTotalMark), QString::number(pageCount()));
    return t;
}

QStringList PreparedReport::pageTexts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pageCount())
        return out;
    for (const PageItem &item : pageRef(page).items)
        if (item.kind == PageItem::Text && item.textLength > 0)
            out << itemText(page, item);
    return out;
}

void PreparedReport::paintPage(QPainter &p, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    const PreparedPage &pg = pageRef(page);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The font is set only when the object changes between text items; drawText restores any
    // shrunk font it sets.
    const ReportObject *lastFontObject = nullptr;
    for (const PageItem &item : pg.items) {
        const ReportObject &o = *objects.at(item.object);
        const QRectF r(item.x, item.y, item.w, item.h);
        switch (item.kind) {
        case PageItem::Text: {
            if (o.fillColor.isValid())
                p.fillRect(r, o.fillColor);
            if (item.textLength > 0) {
                if (lastFontObject != &o) {
                    p.setFont(fontOf(o));
                    lastFontObject = &o;
                }
                p.setPen(o.fontColor);
                drawText(p, r, o, itemText(page, item));
            }
            drawFrame(p, r, o);
            break;
        }
        case PageItem::Line:
            p.setPen(QPen(o.frameColor, o.frameWidth, penStyleOf(o.frameStyle)));
            // The line runs from (x, y) to (x+w, y+h), so w or h can be zero or negative to set
            // its direction.
            p.drawLine(QPointF(item.x, item.y), QPointF(item.x + item.w, item.y + item.h));
            break;
        case PageItem::Shape:
            // A frame width of 0 or less draws the shape without an outline.
            p.setPen(o.frameWidth > 0 ? QPen(o.frameColor, o.frameWidth, penStyleOf(o.frameStyle)) : QPen(Qt::NoPen));
            p.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
            if (o.ellipse)
                p.drawEllipse(r);
            else
                p.drawRect(r);
            p.setBrush(Qt::NoBrush);
            break;
        case PageItem::Picture:
            // An invalid image index gives a null image and falls back to the template's picture.
            // The picture is scaled to fit with its aspect kept and centred in the cell.
            if (QImage img = image(item.image); !img.isNull() || !o.picture.isNull()) {
                // a field's picture, else the one kept in the template
                if (img.isNull())
                    img = o.picture;
                const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
                p.drawImage(target, img);
            }
            drawFrame(p, r, o);
            break;
        case PageItem::Check: {
            // the box keeps its designed size in a row that grows, and stands
            // clear of the cell's frame
            const qreal side
                = std::min({ o.geometry.width() * 0.6, o.geometry.height() * 0.6, r.width() - 4, r.height() - 4 });
            const QRectF box(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            p.setPen(QPen(Qt::black, 1.0));
            p.drawRect(box);
            if (item.flags & PageItem::Checked) {
                QPainterPath tick;
                // The tick's three points are fractions of the side, so it scales with the box.
                tick.moveTo(box.left() + side * 0.2, box.top() + side * 0.5);
                tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.75);
                tick.lineTo(box.left() + side * 0.8, box.top() + side * 0.25);
                p.setPen(QPen(Qt::black, qMax<qreal>(1.0, side / 8)));
                p.drawPath(tick);
            }
            drawFrame(p, r, o);
            break;
        }
        }
    }
    p.restore();
}

qint64 PreparedReport::memoryBytes() const
{
    // This estimate is built from capacities: the page and offset vectors, held pages, the cached
    // page and held images. Spooled data on disk is not counted.
    qint64 bytes = qint64(m_pages.capacity() * sizeof(PreparedPage)) + qint64(m_offsets.capacity() * sizeof(qint64));
    for (const PreparedPage &page : m_pages)
        bytes += bytesOf(page);
    bytes += bytesOf(m_cached);
    bytes += m_heldImageBytes + qint64(m_images.capacity() * sizeof(QImage))
        + qint64(m_imageOffsets.capacity() * sizeof(qint64));
    return bytes;
}

} // namespace Rpt
