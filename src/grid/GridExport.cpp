/*
 * Exports a DataGrid's visible columns, in screen order, to an .xlsx workbook through
 * libxlsxwriter. ExportGridToExcel asks for a target, has writeWorkbook fill a hidden .part file
 * in the same folder, then replaces the target with it and opens or reports the result.
 * writeWorkbook writes a header row of captions, then one sheet row per model row. It uses the
 * grid's display text to decide which cells stay blank and the raw model values for numeric and
 * date cells. A progress dialog allows cancelling while rows are written, and the workbook is
 * closed on a worker thread. The file opener and the progress delay are process-wide settings that
 * tests can replace.
 */
#include "grid/GridExport.h"

#include "grid/DataGrid.h"
#include "support/DisplayFormat.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <xlsxwriter.h>

namespace {

GridExport::FileOpener &opener()
{
    // A function-local static, so the default opener exists on first use.
    static GridExport::FileOpener o = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return o;
}

// Excel keeps at most 32767 characters in a cell, and XML has no place for
// most control characters.
QByteArray cellText(const QString &text)
{
    QString t = text.left(32767);
    // Tab, line feed and carriage return are kept; other control characters become spaces.
    for (QChar &c : t)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return t.toUtf8();
}

struct ExportColumn
{
    int logical;
    // The column's index in the sheet, which counts only visible columns.
    int sheetColumn;
    // The model field, or -1 when there is no model or the statement lacks the field.
    int field;
    SqlRowModel::FieldKind kind;
    // Whether the display format is a date pattern; numeric values with such a format are written
    // as text.
    bool dateFormat;
    bool hasFormat;
    // The column's own number format when it has one, otherwise the shared text format.
    lxw_format *format;
};

// Milliseconds before the progress dialog appears, so short exports show none.
int g_progressDelay = 500;

} // namespace

void GridExport::setProgressDelay(int milliseconds)
{
    g_progressDelay = milliseconds;
}

GridExport::FileOpener GridExport::setFileOpener(FileOpener o)
{
    FileOpener old = opener();
    // An empty opener restores the default one. The previous opener is returned, so the caller can
    // put it back.
    opener() = o ? std::move(o) : FileOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    return old;
}

QString GridExport::sheetName(const QString &title)
{
    QString name = title;
    for (QChar &c : name)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    // Leading apostrophes are stripped before the cut to 31 characters, and trailing ones after
    // it, since the cut can expose one. "'Q1: sales'" becomes "Q1_ sales".
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    name = name.left(31);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

bool GridExport::writeWorkbook(
    DataGrid *grid, const QString &path, const QString &title, QString *error, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    SqlRowModel *model = grid->rowModel();
    const int rows = model && model->isOpen() ? model->rowCount() : 0;
    // One sheet row goes to the captions, hence rows + 1.
    if (rows + 1 > kMaxRows) {
        *error = QStringLiteral("共 %1 行，超过 Excel 工作表的上限 %2 行").arg(rows).arg(kMaxRows - 1);
        return false;
    }

    lxw_workbook_options options {};
    // In constant-memory mode libxlsxwriter needs rows written in ascending order, which the loop
    // below keeps.
    options.constant_memory = LXW_TRUE; // rows go to disk as written: a whole register fits
    options.use_zip64 = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb) {
        *error = QStringLiteral("无法创建文件");
        return false;
    }
    // A null sheet skips all writing, and the failure is reported after the workbook is closed.
    lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName(title).toUtf8().constData());
    lxw_format *textFormat = workbook_add_format(wb);
    // Format "@" makes Excel keep the cells as text, not reinterpret them.
    format_set_num_format(textFormat, "@");

    // hidden columns are left out: the sheet holds what the user sees, side by side
    QList<ExportColumn> columns;
    for (const int logical : grid->visualOrder()) {
        const GridColumn c = grid->column(logical);
        if (!c.visible)
            continue;
        const int j = static_cast<int>(columns.size());
        if (ws)
            worksheet_set_column(ws, j, j, qMax(2.0, c.width / 7.0), nullptr);
        ExportColumn e { logical, j, model ? model->fieldIndex(c.fieldName) : -1, SqlRowModel::FieldKind::Text,
            DisplayFormat::isDatePattern(c.displayFormat), !c.displayFormat.trimmed().isEmpty(), textFormat };
        if (e.field >= 0)
            e.kind = model->fieldKind(e.field);
        if (e.hasFormat) {
            e.format = workbook_add_format(wb);
            format_set_num_format(e.format, DisplayFormat::excelNumberFormat(c.displayFormat).toUtf8().constData());
        }
        columns << e;
        if (ws)
            worksheet_write_string(ws, 0, j, cellText(c.caption).constData(), nullptr);
    }

    QProgressDialog progress(QStringLiteral("正在导出到 Excel……"), QStringLiteral("取消"), 0, rows, grid->window());
    progress.setWindowTitle(QStringLiteral("导出"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(g_progressDelay);
    // Without this, setValue(rows) would reset the dialog before the saving phase reuses it.
    progress.setAutoReset(false);

    bool stopped = false;
    lxw_error failed = LXW_NO_ERROR;
    // by time as well as by rows: a slow row (a long statement, a share on the
    // network) must not leave the dialog unpainted for seconds
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    for (int r = 0; ws && r < rows && !stopped && failed == LXW_NO_ERROR; ++r) {
        // Refreshes every 256 rows or every 100 ms, whichever comes first, and checks for cancel
        // at the same time.
        if (r % 256 == 0 || sinceUpdate.elapsed() >= 100) {
            progress.setValue(r);
            stopped = progress.wasCanceled();
            sinceUpdate.restart();
        }
        for (const ExportColumn &e : std::as_const(columns)) {
            const QString text = grid->displayText(r, e.logical);
            // Cells the grid shows empty are left empty, so blanked dates, blobs and nulls stay
            // blank in the sheet.
            if (text.isEmpty() || text.trimmed() == QLatin1String("1900-08-14"))
                continue;
            // Numbers and dates are written from the raw value, so the sheet holds real numbers,
            // not formatted text.
            const QVariant v = model->value(r, e.field);
            const bool numeric = e.kind == SqlRowModel::FieldKind::Number || e.kind == SqlRowModel::FieldKind::Integer;
            bool isNum = false;
            const double d = numeric ? v.toDouble(&isNum) : 0.0;
            lxw_error rc;
            if (numeric && isNum && !e.dateFormat) {
                rc = worksheet_write_number(ws, r + 1, e.sheetColumn, d, e.hasFormat ? e.format : nullptr);
            } else if (e.kind == SqlRowModel::FieldKind::Date && e.hasFormat && e.dateFormat
                && DisplayFormat::toDateTime(v).isValid()) {
                const QDateTime dt = DisplayFormat::toDateTime(v);
                lxw_datetime x { dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                    dt.time().minute(), static_cast<double>(dt.time().second()) };
                rc = worksheet_write_datetime(ws, r + 1, e.sheetColumn, &x, e.format);
            } else {
                rc = worksheet_write_string(ws, r + 1, e.sheetColumn, cellText(text).constData(), e.format);
            }
            // The first write error stops both loops, and that error is reported.
            if (rc != LXW_NO_ERROR) {
                failed = rc;
                break;
            }
        }
    }
    progress.setValue(rows);

    // Writing the workbook out takes a good part of the time on a long list, in
    // one call: it runs beside the event loop, which keeps the dialog up (it
    // appears then if it has not yet) without taking the user's input.
    progress.setLabelText(QStringLiteral("正在保存文件……"));
    // Saving cannot be cancelled; a 0..0 range turns the bar into a busy indicator.
    progress.setCancelButton(nullptr);
    progress.setRange(0, 0);
    lxw_error closed = LXW_NO_ERROR;
    QEventLoop wait;
    // workbook_close also frees the workbook, so it runs on every path, including cancel and
    // failed writes.
    std::unique_ptr<QThread> saver(QThread::create([wb, &closed] { closed = workbook_close(wb); }));
    QObject::connect(saver.get(), &QThread::finished, &wait, &QEventLoop::quit);
    saver->start();
    // Returns when the thread finishes; paint events keep the dialog drawn, while user input is
    // held back.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // Joins the thread before the unique_ptr destroys it.
    saver->wait();
    if (stopped) {
        if (cancelled)
            *cancelled = true;
        // A cancelled export leaves no file behind.
        QFile::remove(path);
        return false;
    }
    if (!ws || failed != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        *error = QString::fromUtf8(lxw_strerror(!ws ? LXW_ERROR_INVALID_SHEETNAME_CHARACTER
                : failed != LXW_NO_ERROR            ? failed
                                                    : closed));
        QFile::remove(path);
        return false;
    }
    return true;
}

bool GridExport::ExportGridToExcel(DataGrid *grid, const QString &title, bool show)
{
    QString base = title.trimmed();
    // Characters that are not allowed in file names become underscores in the proposed name.
    for (QChar &c : base)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (base.isEmpty())
        base = QStringLiteral("导出");
    const QString proposed = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(base + QStringLiteral(".xlsx"));
    QString path
        = chooseSaveFile(grid, QStringLiteral("导出到 Excel"), proposed, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return false;
    // Adds the extension when the user typed a name without it.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");

    // written beside the target and moved into place, so a failure never leaves
    // a half-written workbook under the chosen name
    const QFileInfo target(path);
    // The part file sits in the target's folder under a hidden name with a random suffix, so the
    // rename stays on the same volume and parallel exports do not collide.
    const QString part = target.dir().filePath(
        QStringLiteral(".%1.%2.part")
            .arg(target.completeBaseName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    QString error;
    bool cancelled = false;
    bool ok = writeWorkbook(grid, part, title, &error, &cancelled);
    // A cancel ends quietly, with no message.
    if (cancelled)
        return false;
    if (ok) {
        // QFile::rename does not overwrite, so an existing target is removed first; a file held
        // open elsewhere fails here.
        if (QFile::exists(path) && !QFile::remove(path)) {
            ok = false;
            error = QStringLiteral("原文件正在使用，无法覆盖");
        } else if (!QFile::rename(part, path)) {
            ok = false;
            error = QStringLiteral("无法写入目标文件");
        }
        // On either failure, the part file is removed so it does not linger.
        if (!ok)
            QFile::remove(part);
    }
    if (!ok) {
        ShowMess(QStringLiteral("导出 Excel 文件失败：%1\n%2").arg(error, QDir::toNativeSeparators(path)), MessError);
        return false;
    }
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    // Without show, the path is reported. With show, the file is opened, and the path is reported
    // only when no program could open it.
    if (!show)
        ShowMess(QStringLiteral("数据已导出到文件：\n%1").arg(shown), MessInfo);
    else if (!opener()(QUrl::fromLocalFile(target.absoluteFilePath())))
        ShowMess(QStringLiteral("数据已导出到文件：\n%1\n系统中没有可以打开该文件的程序，请自行打开。").arg(shown),
            MessInfo);
    return true;
}
