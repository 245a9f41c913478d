/*
 * Turns a prepared report into a PDF file, printed pages or an xlsx workbook. writePdf and
 * writeXlsx both build into a temporary file and copy it through QSaveFile, so the target changes
 * only on a full commit. Pages are drawn by PreparedReport::paintPage in 96-per-inch units, scaled
 * to the device resolution, and each sheet gets its own page layout before newPage. writeXlsx uses
 * either the plain table from Report::tabulate or writeLayout, which maps every page's texts onto
 * a grid of cells. ProgressShower turns a modal progress dialog into the row and page callbacks,
 * and a callback returning false cancels the run.
 */
#include "reports/ReportOutput.h"

#include "reports/PdfTextLayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTemporaryFile>
#include <map>
#include <xlsxwriter.h>

namespace Rpt {

namespace {

// Builds a zero-margin layout for one prepared page. QPageSize always gets the portrait form and
// the orientation carries the swap, so 297×210 mm becomes a 210×297 size marked Landscape.
QPageLayout layoutOf(const PreparedReport &report, int page)
{
    const QSizeF mm = report.pageSizeMm(page);
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Pages are drawn in 96-per-inch units, so painting at this resolution scales by 300/96 = 3.125.
constexpr int kPdfResolution = 300;

} // namespace

bool ReportOutput::writePdf(
    const PreparedReport &report, const QString &path, QString *error, const PageProgress &progress)
{
    // Pages are painted into a scratch file, their text layer mended, and the
    // result replaces the target only when complete (QSaveFile): a cancelled or
    // killed run leaves the last good file as it was.
    QTemporaryFile pages(QDir::temp().filePath(QStringLiteral("zuzav-XXXXXX.pdf")));
    if (!pages.open()) {
        if (error)
            *error = QStringLiteral("无法写入临时文件：%1").arg(pages.errorString());
        return false;
    }
    PdfTextLayer layer;
    {
        QPdfWriter writer(&pages);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("岚舟户口管理软件"));
        // The first page's layout must be set before painter.begin, because begin opens the first
        // page. An empty report falls back to a default layout and paints no pages.
        writer.setPageLayout(report.pageCount() > 0 ? layoutOf(report, 0) : QPageLayout());
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("无法写入文件 %1").arg(path);
            return false;
        }
        const qreal scale = kPdfResolution / 96.0;
        for (int i = 0; i < report.pageCount(); ++i) {
            // The callback is asked before each page with the pages done so far. On a refusal
            // error is cleared, so callers can tell a cancel from a failure, and the scratch file
            // is removed by its destructor.
            if (progress && !progress(i, report.pageCount())) {
                if (error)
                    error->clear();
                return false;
            }
            // Each later page sets its own layout before newPage, so sizes and orientations may
            // differ from page to page.
            if (i > 0) {
                writer.setPageLayout(layoutOf(report, i));
                writer.newPage();
            }
            // save and restore keep the scale from compounding from one page to the next.
            painter.save();
            painter.scale(scale, scale);
            report.paintPage(painter, i);
            painter.restore();
            // After a page is painted, each of its nonempty text items goes to the text layer with
            // its object's font, so repair has the texts of all pages.
            for (const PageItem &item : report.page(i).items)
                if (item.kind == PageItem::Text && item.textLength > 0)
                    layer.addText(PreparedReport::fontOf(*report.objects.at(item.object)), report.itemText(i, item));
        }
        painter.end();
    }
    // Flushes buffered bytes so that repair, which opens the file by name, sees the whole painted
    // document.
    pages.flush();
    if (!layer.repair(pages.fileName(), error))
        return false;

    QFile painted(pages.fileName());
    QSaveFile file(path);
    if (!painted.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    QByteArray chunk;
    // Copies in 1 MiB chunks. A short write cancels the save, so the target keeps its old
    // contents.
    while (!(chunk = painted.read(1 << 20)).isEmpty()) {
        if (file.write(chunk) != chunk.size()) {
            if (error)
                *error = QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString());
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool ReportOutput::print(
    const PreparedReport &report, QPrinter &printer, int from, int to, const PageProgress &progress)
{
    if (report.pageCount() == 0)
        return false;
    // from and to are 1-based, and 0 means open-ended. On a 5-page report, from 2 and to 10 give
    // first 1 and last 4. From 7 gives first 6, which is past last 4, so nothing prints.
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? qMin(to, report.pageCount()) - 1 : report.pageCount() - 1;
    if (first > last)
        return false;
    // Full-page mode puts the origin at the paper edge, which matches the zero margins from
    // layoutOf.
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(report, first));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        // Progress counts pages within the range, so printing pages 3 to 5 reports 0, 1 and 2 of
        // 3.
        if (progress && !progress(i - first, last - first + 1)) {
            // abort drops the job, so a cancelled run does not send a partial document.
            printer.abort();
            return false;
        }
        if (i > first) {
            printer.setPageLayout(layoutOf(report, i));
            printer.newPage();
        }
        // The scale comes from the printer's own resolution, so a high-resolution printer draws
        // the same 96-per-inch page at full device size.
        const qreal scale = printer.resolution() / 96.0;
        painter.save();
        painter.scale(scale, scale);
        report.paintPage(painter, i);
        painter.restore();
    }
    return painter.end();
}

bool ReportOutput::printWithDialog(const PreparedReport &report, QWidget *parent)
{
    if (report.pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog so that it opens with the first page's paper and orientation.
    printer.setPageLayout(layoutOf(report, 0));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, report.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // 0 and 0 print every page. A current-page choice maps to page 1.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = 1;
    }
    // The shower lives until print returns, and the callback from pageProgress captures it.
    ProgressShower shower(parent, QStringLiteral("正在打印…"));
    return print(report, printer, from, to, shower.pageProgress());
}

namespace {

QString cellText(QString text)
{
    // An xlsx cell holds at most 32767 characters. Control characters other than the line break
    // become spaces.
    text.truncate(32767);
    for (QChar &ch : text)
        if (ch.unicode() < 0x20 && ch != QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return text;
}

// Writes one worksheet: an optional merged title row, a bold caption row, then one bordered row
// per table row. Each cell's type is chosen from its variant's type.
void writeTable(lxw_workbook *wb, const Report::Table &table)
{
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *titleFormat = workbook_add_format(wb);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 14);
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    lxw_format *captionFormat = workbook_add_format(wb);
    format_set_bold(captionFormat);
    format_set_border(captionFormat, LXW_BORDER_THIN);
    format_set_align(captionFormat, LXW_ALIGN_CENTER);
    lxw_format *cellFormat = workbook_add_format(wb);
    format_set_border(cellFormat, LXW_BORDER_THIN);
    // one format per number format, each with the cells' border
    std::map<QByteArray, lxw_format *> numberFormats;
    // Caches formats by number-format string, so each distinct format is added to the workbook
    // only once.
    auto formatFor = [&](const QString &numberFormat) {
        const QByteArray key = numberFormat.toUtf8();
        auto it = numberFormats.find(key);
        if (it == numberFormats.end()) {
            lxw_format *f = workbook_add_format(wb);
            format_set_border(f, LXW_BORDER_THIN);
            format_set_num_format(f, key.constData());
            it = numberFormats.emplace(key, f).first;
        }
        return it->second;
    };

    const int columns = int(table.captions.size());
    lxw_row_t row = 0;
    // The title spans all caption columns. With no columns, neither title nor captions nor cells
    // are written.
    if (!table.title.isEmpty() && columns > 0) {
        const QByteArray t = table.title.toUtf8();
        if (columns > 1)
            worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(columns - 1), t.constData(), titleFormat);
        else
            worksheet_write_string(ws, 0, 0, t.constData(), titleFormat);
        row = 1;
    }
    for (int c = 0; c < columns; ++c) {
        const QByteArray t = table.captions.at(c).toUtf8();
        worksheet_write_string(ws, row, lxw_col_t(c), t.constData(), captionFormat);
        // The width is 2.5 per caption character plus 4, clamped to 8..40. A 4-character caption
        // gives 14, and a 20-character one gives 54, which is clamped to 40.
        worksheet_set_column(
            ws, lxw_col_t(c), lxw_col_t(c), qBound(8.0, table.captions.at(c).size() * 2.5 + 4, 40.0), nullptr);
    }
    ++row;
    for (const QVariantList &r : table.rows) {
        for (int c = 0; c < columns; ++c) {
            // A row shorter than the captions yields an invalid variant here, which isNull
            // reports, so the missing cells come out blank but bordered.
            const QVariant v = r.value(c);
            const QString own = table.cellFormats.value(c);
            const int type = v.typeId();
            if (v.isNull()) {
                worksheet_write_blank(ws, row, lxw_col_t(c), cellFormat);
            } else if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) {
                worksheet_write_number(
                    ws, row, lxw_col_t(c), v.toDouble(), own.isEmpty() ? cellFormat : formatFor(own));
            } else if (type == QMetaType::QDateTime && v.toDateTime().isValid()) {
                const QDateTime dt = v.toDateTime();
                lxw_datetime when { dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                    dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0 };
                // With no column format, a value at exactly 00:00 shows only its date.
                // Milliseconds are folded into fractional seconds.
                const QString shown = !own.isEmpty() ? own
                    : dt.time() == QTime(0, 0)       ? QStringLiteral("yyyy-mm-dd")
                                                     : QStringLiteral("yyyy-mm-dd hh:mm:ss");
                worksheet_write_datetime(ws, row, lxw_col_t(c), &when, formatFor(shown));
            } else {
                const QByteArray t = cellText(v.toString()).toUtf8();
                worksheet_write_string(ws, row, lxw_col_t(c), t.constData(), cellFormat);
            }
        }
        ++row;
    }
}

// Edges of cells: positions closer than a couple of pixels are one edge.
std::vector<double> edgesOf(std::vector<double> v)
{
    // After sorting, a position starts a new edge only when it is more than 2 past the last kept
    // edge. So 10, 11.5, 13, 40 give 10, 13, 40: 11.5 merges into 10, and 13 is 3 past 10.
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    for (double x : v)
        if (out.empty() || x - out.back() > 2.0)
            out.push_back(x);
    return out;
}

int nearestEdge(const std::vector<double> &edges, double x)
{
    // lower_bound finds the first edge at or above x, then the closer of it and the edge before is
    // chosen, with ties going to the lower one. With edges 10 and 20, x = 15 gives 0 and x = 16
    // gives 1. Past either end, x clamps to the end edge.
    const auto it = std::lower_bound(edges.begin(), edges.end(), x);
    if (it == edges.end())
        return int(edges.size()) - 1;
    if (it == edges.begin())
        return 0;
    return (*it - x) < (x - *(it - 1)) ? int(it - edges.begin()) : int(it - edges.begin()) - 1;
}

// Every printed text of the pages at its place: the cells' columns come from
// the left and right edges of the texts over all pages, the rows from their
// top and bottom edges on each page; pages follow each other down the sheet.
bool writeLayout(lxw_workbook *wb, const PreparedReport &report, const ReportOutput::PageProgress &progress)
{
    // An item counts when it prints text or has a frame, so framed empty boxes still show as
    // bordered cells.
    auto wanted = [&](const PreparedReport &r, int p, const PageItem &it) {
        return it.kind == PageItem::Text
            && (!r.itemText(p, it).trimmed().isEmpty() || r.objects.at(it.object)->frameTyp != 0);
    };
    std::vector<double> xs;
    for (int p = 0; p < report.pageCount(); ++p)
        for (const PageItem &it : report.page(p).items)
            if (wanted(report, p, it)) {
                xs.push_back(it.x);
                xs.push_back(double(it.x) + it.w);
            }
    // Column edges are pooled over all pages, so every page lines up on the same columns.
    const std::vector<double> cols = edgesOf(xs);

    std::map<quint32, lxw_format *> formats;
    auto formatOf = [&](const ReportObject &o, bool multiLine) {
        // The key packs every setting the format depends on: bold, frame, wrap, the two
        // alignments, and the font height clamped to 1..255 from bit 8. Objects with equal keys
        // share one workbook format.
        const quint32 key = quint32(o.fontStyle & 1) | (o.frameTyp ? 2u : 0u) | (multiLine ? 4u : 0u)
            | (quint32(o.hAlign) << 3) | (quint32(o.vAlign) << 5) | (quint32(qBound(1, o.fontHeight, 255)) << 8);
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(wb);
        if (o.fontStyle & 1)
            format_set_bold(f);
        // Font height is scaled by 0.75 and rounded to half points. For example, 13 gives 9.75,
        // doubled to 19.5, rounded to 20, which is size 10.
        format_set_font_size(f, qRound(o.fontHeight * 0.75 * 2) / 2.0);
        if (o.frameTyp)
            format_set_border(f, LXW_BORDER_THIN);
        if (multiLine)
            format_set_text_wrap(f);
        format_set_align(f,
            o.hAlign == HAlign::Center      ? LXW_ALIGN_CENTER
                : o.hAlign == HAlign::Right ? LXW_ALIGN_RIGHT
                                            : LXW_ALIGN_LEFT);
        format_set_align(f,
            o.vAlign == VAlign::Center       ? LXW_ALIGN_VERTICAL_CENTER
                : o.vAlign == VAlign::Bottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                             : LXW_ALIGN_VERTICAL_TOP);
        formats.emplace(key, f);
        return f;
    };

    // The row limit of an xlsx worksheet. A page that would run past it starts on a new sheet.
    constexpr lxw_row_t kMaxRows = 1048576;
    lxw_worksheet *ws = nullptr;
    lxw_row_t base = 0;
    auto newSheet = [&] {
        ws = workbook_add_worksheet(wb, nullptr);
        for (size_t c = 0; c + 1 < cols.size(); ++c)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), (cols[c + 1] - cols[c]) / 7.0, nullptr);
        base = 0;
    };
    newSheet();
    // n edges bound n−1 columns. At least one column is kept so grid indexing stays in range.
    const int nCols = qMax(1, int(cols.size()) - 1);
    for (int p = 0; p < report.pageCount(); ++p) {
        if (progress && !progress(p, report.pageCount()))
            return false;
        struct Cell
        {
            QString text;
            const ReportObject *o;
            int row, col, rows, cols;
        };
        std::vector<const PageItem *> items;
        std::vector<double> ys;
        // The items list points into this local page, which stays alive for the whole iteration.
        const PreparedPage page = report.page(p);
        for (const PageItem &it : page.items)
            if (wanted(report, p, it)) {
                items.push_back(&it);
                ys.push_back(it.y);
                ys.push_back(double(it.y) + it.h);
            }
        if (items.empty())
            continue;
        // texts first, so that an empty frame never takes a text's cell
        std::stable_sort(items.begin(), items.end(), [&](const PageItem *a, const PageItem *b) {
            return !report.itemText(p, *a).trimmed().isEmpty() && report.itemText(p, *b).trimmed().isEmpty();
        });
        const std::vector<double> rowEdges = edgesOf(ys);
        const int nRows = qMax(1, int(rowEdges.size()) - 1);
        // A page's rows are never split between sheets. newSheet also resets base to 0.
        if (base + lxw_row_t(nRows) > kMaxRows)
            newSheet();
        // Each grid cell holds the index in cells of the item that covers it, or −1 when free.
        std::vector<int> owner(size_t(nRows) * size_t(nCols), -1);
        std::vector<Cell> cells;
        for (const PageItem *it : items) {
            // Start row and column are clamped so an item on the last edge still lands in the
            // grid. A span is the distance in edges and is at least 1, so an item from row edge 2
            // to edge 5 spans 3 rows.
            const int r0 = qMin(nearestEdge(rowEdges, it->y), nRows - 1);
            const int c0 = qMin(nearestEdge(cols, it->x), nCols - 1);
            int rs = qMax(1, nearestEdge(rowEdges, double(it->y) + it->h) - r0);
            int cs = qMax(1, nearestEdge(cols, double(it->x) + it->w) - c0);
            const QString text = cellText(report.itemText(p, *it));
            // Only the start cell is checked here. A later item that starts in an owned cell
            // appends its text there on a new line.
            const int at = owner[size_t(r0) * nCols + c0];
            if (at >= 0) {
                // overlapping texts share the cell rather than hiding each other
                if (!text.trimmed().isEmpty())
                    cells[at].text += (cells[at].text.isEmpty() ? QString() : QStringLiteral("\n")) + text;
                continue;
            }
            // If any cell of the span is taken or outside the grid, the item shrinks to its start
            // cell alone, which is known to be free.
            bool free = true;
            for (int r = r0; r < r0 + rs && free; ++r)
                for (int c = c0; c < c0 + cs && free; ++c)
                    free = r < nRows && c < nCols && owner[size_t(r) * nCols + c] < 0;
            if (!free)
                rs = cs = 1;
            for (int r = r0; r < r0 + rs; ++r)
                for (int c = c0; c < c0 + cs; ++c)
                    owner[size_t(r) * nCols + c] = int(cells.size());
            cells.push_back({ text, report.objects.at(it->object), r0, c0, rs, cs });
        }
        // Row height is the edge gap times 0.75, so edges 100 and 130 give 22.5. A page with a
        // single row edge gets height 0.
        for (int r = 0; r < nRows; ++r)
            worksheet_set_row(ws, base + lxw_row_t(r),
                (rowEdges[r + 1 < int(rowEdges.size()) ? r + 1 : r] - rowEdges[r]) * 0.75, nullptr);
        for (const Cell &c : cells) {
            // Wrapping is on when the cell holds several lines or the object itself wraps words.
            lxw_format *f = formatOf(*c.o, c.text.contains(QLatin1Char('\n')) || c.o->wordWrap);
            const QByteArray t = c.text.toUtf8();
            const lxw_row_t row = base + lxw_row_t(c.row);
            if (c.rows > 1 || c.cols > 1)
                worksheet_merge_range(ws, row, lxw_col_t(c.col), row + lxw_row_t(c.rows - 1),
                    lxw_col_t(c.col + c.cols - 1), t.constData(), f);
            else
                worksheet_write_string(ws, row, lxw_col_t(c.col), t.constData(), f);
        }
        base += lxw_row_t(nRows + 1); // an empty row between pages
    }
    return true;
}

} // namespace

bool ReportOutput::writeXlsx(
    Report &report, const QString &path, QString *error, const Report::Progress &progress, const PreparedReport *pages)
{
    // Cleared first, so a false return with an empty error means the run was cancelled.
    if (error)
        error->clear();
    Report::Table table;
    // tabulate sets table.form. In form mode the workbook follows the printed pages: the pages
    // passed in, or ones prepared here and held by own until return.
    if (!report.tabulate(table, progress))
        return false; // cancelled
    std::unique_ptr<PreparedReport> own;
    if (table.form && !pages) {
        own = report.prepare(progress);
        if (!own)
            return false;
        pages = own.get();
    }
    // the workbook is built in the temporary folder and then copied into place
    // as a whole, so the target never holds half a workbook
    QTemporaryFile built(QDir::temp().filePath(QStringLiteral("zuzav-XXXXXX.xlsx")));
    if (!built.open()) {
        if (error)
            *error = built.errorString();
        return false;
    }
    // Closed so that libxlsxwriter can write the file by name, while QTemporaryFile still owns it
    // and removes it later.
    built.close();
    const QByteArray builtName = QFile::encodeName(built.fileName());
    lxw_workbook *wb = workbook_new(builtName.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("无法建立临时文件 %1").arg(built.fileName());
        return false;
    }
    bool ok = true;
    if (table.form)
        ok = writeLayout(wb, *pages,
            progress ? PageProgress([&](int done, int total) { return progress(done, total); }) : PageProgress());
    else
        writeTable(wb, table);
    // workbook_close writes the file and frees the workbook, so it runs even when writeLayout was
    // cancelled.
    const lxw_error rc = workbook_close(wb);
    if (!ok)
        return false;
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    QFile in(built.fileName());
    QSaveFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(path, out.errorString());
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty read before the end counts as a failure, which keeps the loop from spinning.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            if (error)
                *error = QStringLiteral("无法写入文件 %1：%2").arg(path, out.errorString());
            out.cancelWriting();
            return false;
        }
    }
    // The last chance to cancel, with the work reported as 1 of 1, before the target is replaced.
    if (progress && !progress(1, 1)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(path, out.errorString());
        return false;
    }
    return true;
}

struct ProgressShower::Impl
{
    std::unique_ptr<QProgressDialog> dialog;
};

ProgressShower::ProgressShower(QWidget *parent, const QString &label)
    : d(std::make_unique<Impl>())
{
    // Without a QApplication no dialog is made, and update then always returns true.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    d->dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, parent);
    d->dialog->setWindowTitle(QStringLiteral("报表"));
    d->dialog->setWindowModality(Qt::WindowModal);
    // The dialog appears only when a run lasts over 800 ms. Auto close and reset are off, so it
    // stays up even when the value reaches a maximum that later grows.
    d->dialog->setMinimumDuration(800);
    d->dialog->setAutoClose(false);
    d->dialog->setAutoReset(false);
    d->dialog->setValue(0);
}

ProgressShower::~ProgressShower() = default;

bool ProgressShower::update(qint64 done, qint64 total)
{
    if (!d->dialog)
        return true;
    // qint64 counts are clamped to int for the dialog. processEvents lets a Cancel click arrive
    // before wasCanceled is read.
    d->dialog->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    d->dialog->setValue(int(qMin<qint64>(done, INT_MAX)));
    QCoreApplication::processEvents();
    return !d->dialog->wasCanceled();
}

Report::Progress ProgressShower::rowProgress()
{
    // The returned callbacks capture this and must not outlive the shower.
    return [this](qint64 done, qint64 total) { return update(done, total); };
}

ReportOutput::PageProgress ProgressShower::pageProgress()
{
    return [this](int done, int total) { return update(done, total); };
}

} // namespace Rpt
