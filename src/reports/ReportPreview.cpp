/*
 * Shows laid-out report pages in a modal dialog with page navigation, zoom, printing and export to
 * PDF or a spreadsheet. prepareAndShow refuses a template marked over its limits, lays the report
 * out under a progress dialog, then hands the report and pages either to a presenter installed
 * through setPresenter or to a new ReportPreview run modally. The dialog owns shared pointers to
 * both; ReportPageView only borrows the pages pointer and paints one page scaled by the zoom.
 * Every page or zoom change ends in updatePage, which syncs the spin box and buttons and resizes
 * the view.
 */
#include "reports/ReportPreview.h"
#include "ui_ReportPreview.h"

#include "reports/ReportOutput.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FileDialogs.h"
#include "widgets/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>

namespace {

// A function-local static, so the presenter exists on first use whatever the initialisation order;
// it stays empty until setPresenter installs one.
ReportPreview::Presenter &presenter()
{
    static ReportPreview::Presenter p;
    return p;
}

void showPreview(std::shared_ptr<Rpt::Report> report, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *parent)
{
    // An installed presenter replaces the dialog entirely, so a test can take the prepared pages
    // without running a modal loop.
    if (presenter()) {
        presenter()(std::move(report), std::move(pages), parent);
        return;
    }
    ReportPreview preview(std::move(report), std::move(pages), parent);
    preview.exec();
}

} // namespace

// Returns the previous presenter so a caller can put it back afterwards; installing an empty
// function brings the dialog back.
ReportPreview::Presenter ReportPreview::setPresenter(Presenter p)
{
    Presenter old = presenter();
    presenter() = std::move(p);
    return old;
}

bool ReportPreview::prepareAndShow(std::shared_ptr<Rpt::Report> report, QWidget *parent)
{
    // Nothing is laid out: the message names the template path in native form, or the report title
    // when there is no path, followed by the template's error text.
    if (report->templ().overLimit) {
        ShowMess(QStringLiteral("报表模板无法使用：\r%1\r%2")
                     .arg(report->templatePath().isEmpty() ? report->title()
                                                           : QDir::toNativeSeparators(report->templatePath()),
                         report->templateError()),
            MessError);
        return false;
    }
    std::unique_ptr<Rpt::PreparedReport> pages;
    {
        // The shower lives in its own scope, so its progress dialog is gone before the preview
        // opens.
        Rpt::ProgressShower shower(parent, QStringLiteral("正在生成报表…"));
        pages = report->prepare(shower.rowProgress());
    }
    // A null result means layout produced no pages, for example when it was cancelled through the
    // row progress; no window is shown.
    if (!pages)
        return false;
    // The unique pointer becomes shared because both the preview and a presenter may keep the
    // pages.
    showPreview(std::move(report), std::shared_ptr<Rpt::PreparedReport>(std::move(pages)), parent);
    return true;
}

// Paints one prepared page on white paper inside a dark border of kBorder pixels. It holds a
// non-owning pointer to the pages, which the dialog keeps alive by owning them.
class ReportPageView : public QWidget
{
public:
    explicit ReportPageView(QWidget *parent)
        : QWidget(parent)
    {
        // paintEvent fills the whole rect itself, so Qt need not clear the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void show(const Rpt::PreparedReport *pages, int page, double zoom)
    {
        m_pages = pages;
        m_page = page;
        m_zoom = zoom;
        // With no pages or an index past the end, the widget takes a fixed fallback size so the
        // scroll area still shows something. Example: zoom 0.5 on a 794×1123 page gives 397×562,
        // plus 24 on each axis for the border, so 421×586.
        const QSizeF px = pages && page < pages->pageCount() ? pages->pageSizePx(page) : QSizeF(794, 1123);
        resize((px * zoom).toSize() + QSize(2 * kBorder, 2 * kBorder));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (!m_pages || m_page >= m_pages->pageCount())
            return;
        // Paper is the widget rect less the border; after translate and scale, the page paints in
        // its own pixels with its origin at the paper's corner.
        const QRect paper = rect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
        p.fillRect(paper, Qt::white);
        p.translate(paper.topLeft());
        p.scale(m_zoom, m_zoom);
        m_pages->paintPage(p, m_page);
    }

private:
    static constexpr int kBorder = 12;
    const Rpt::PreparedReport *m_pages = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
};

namespace {
// Zoom list: the first two fit the window, the rest are fixed.
const double kZooms[] = { -2, -1, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 };
}

// A null pages pointer becomes an empty PreparedReport, so every later m_pages dereference is
// valid. A null report is allowed; it only disables spreadsheet export and leaves the window title
// alone.
ReportPreview::ReportPreview(
    std::shared_ptr<Rpt::Report> report, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportPreview>())
    , m_report(std::move(report))
    , m_pages(pages ? std::move(pages) : std::make_shared<Rpt::PreparedReport>())
{
    ui->setupUi(this);
    // Enter moves on; it never closes the window
    EnterMovesFocus::install(this, EnterMovesFocus::AnyModifier);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_view = new ReportPageView(ui->scrollArea);
    ui->scrollArea->setWidget(m_view);
    ui->cbbZoom->addItems(
        { QStringLiteral("整页"), QStringLiteral("页宽"), QStringLiteral("50%"), QStringLiteral("75%"),
            QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("200%") });
    // Index 4 is the 100% entry, matching the initial m_zoom of 1.0. It is set before the signal
    // is connected, so applyZoomChoice does not run here.
    ui->cbbZoom->setCurrentIndex(4);
    connect(ui->cbbZoom, &QComboBox::currentIndexChanged, this, &ReportPreview::applyZoomChoice);
    connect(ui->btnFirst, &QPushButton::clicked, this, [this] { setCurrentPage(0); });
    connect(ui->btnPrior, &QPushButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(ui->btnLast, &QPushButton::clicked, this, [this] { setCurrentPage(m_pages->pageCount() - 1); });
    // The spin box counts from 1, pages from 0.
    connect(ui->spnPage, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    connect(ui->btnPrint, &QPushButton::clicked, this, [this] { Rpt::ReportOutput::printWithDialog(*m_pages, this); });
    connect(ui->btnPdf, &QPushButton::clicked, this, [this] { exportPdf(); });
    connect(ui->btnXlsx, &QPushButton::clicked, this, [this] { exportXlsx(); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);

    const int count = m_pages->pageCount();
    // A maximum of at least 1 keeps the spin box valid when there are no pages.
    ui->spnPage->setMaximum(qMax(1, count));
    ui->lblPageCount->setText(QStringLiteral("/ %1").arg(count));
    for (QWidget *w : { static_cast<QWidget *>(ui->btnPrint), static_cast<QWidget *>(ui->btnPdf),
             static_cast<QWidget *>(ui->btnXlsx), static_cast<QWidget *>(ui->spnPage) })
        w->setEnabled(count > 0);
    // Spreadsheet export needs the report with its data sets as well as pages, so it also needs
    // m_report.
    ui->btnXlsx->setEnabled(count > 0 && m_report);
    // Template warnings replace the page count in the status line and are shown in red.
    const QString warning = m_pages->warnings.isEmpty()
        ? QString()
        : QStringLiteral("报表模板有问题：") + m_pages->warnings.join(QStringLiteral("；"));
    ui->lblStatus->setText(warning.isEmpty() ? QStringLiteral("共 %1 页").arg(count) : warning);
    if (!warning.isEmpty())
        ui->lblStatus->setStyleSheet(QStringLiteral("color: #a00000;"));
    if (m_report)
        setWindowTitle(QStringLiteral("报表预览 - %1").arg(m_report->title()));
    // Shows the first page and sets the navigation buttons for it.
    updatePage();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::currentPage() const
{
    return m_page;
}

void ReportPreview::setCurrentPage(int page)
{
    const int count = m_pages->pageCount();
    // Clamps into range, so Prior on the first page or Next on the last does nothing harmful; with
    // no pages the index stays 0.
    page = count == 0 ? 0 : qBound(0, page, count - 1);
    // Returns without redrawing only when the page, the spin box and a visible view already agree.
    if (page == m_page && ui->spnPage->value() == page + 1 && m_view->isVisible())
        return;
    m_page = page;
    updatePage();
}

void ReportPreview::setZoom(double zoom)
{
    // Clamped to 10%–800% whatever the caller passes, including fit results from a tiny viewport.
    m_zoom = qBound(0.1, zoom, 8.0);
    updatePage();
}

void ReportPreview::applyZoomChoice(int index)
{
    // The combo items and kZooms must stay in the same order and count, since the index picks the
    // entry.
    if (index < 0 || index >= int(std::size(kZooms)))
        return;
    const double z = kZooms[index];
    if (z > 0) {
        setZoom(z);
        return;
    }
    // The fit modes measure the current page, or the fallback size when there are no pages,
    // against the viewport less a margin.
    const QSizeF px = m_pages->pageCount() ? m_pages->pageSizePx(m_page) : QSizeF(794, 1123);
    const QSize room = ui->scrollArea->viewport()->size() - QSize(28, 28);
    const double byWidth = room.width() / px.width();
    // -2 takes the smaller of the width and height ratios, -1 the width ratio alone. Example:
    // viewport 1000×700 leaves 972×672; for a 794×1123 page, width gives 1.224 and height 0.598,
    // so the first mode zooms to 0.598.
    setZoom(z < -1.5 ? qMin(byWidth, room.height() / px.height()) : byWidth);
}

void ReportPreview::updatePage()
{
    const int count = m_pages->pageCount();
    {
        // Blocked so that setting the value does not call setCurrentPage again through
        // valueChanged.
        const QSignalBlocker block(ui->spnPage);
        ui->spnPage->setValue(m_page + 1);
    }
    ui->btnFirst->setEnabled(m_page > 0);
    ui->btnPrior->setEnabled(m_page > 0);
    ui->btnNext->setEnabled(m_page + 1 < count);
    ui->btnLast->setEnabled(m_page + 1 < count);
    m_view->show(m_pages.get(), m_page, m_zoom);
    m_view->setVisible(true);
}

QString ReportPreview::proposedFile(const QString &suffix) const
{
    QString name = m_report ? m_report->title() : QStringLiteral("报表");
    // a title may hold characters no file name can
    static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])"));
    // Characters not allowed in file names, and control characters, become underscores: the title
    // "A/B" proposes "A_B.pdf" in the documents folder.
    name.replace(unsafe, QStringLiteral("_"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name + suffix);
}

bool ReportPreview::exportPdf(const QString &path)
{
    QString file = path;
    // An empty path asks the user for one; cancelling the file dialog returns false without a
    // message.
    if (file.isEmpty()) {
        const QString proposed = proposedFile(QStringLiteral(".pdf"));
        file = chooseSaveFile(this, QStringLiteral("导出PDF"), proposed, QStringLiteral("PDF 文件 (*.pdf)"));
        if (file.isEmpty())
            return false;
    }
    Rpt::ProgressShower shower(this, QStringLiteral("正在导出PDF…"));
    QString error;
    if (!Rpt::ReportOutput::writePdf(*m_pages, file, &error, shower.pageProgress())) {
        // Only a failure that brings an error text is shown; otherwise the return value alone
        // tells the caller.
        if (!error.isEmpty())
            ShowMess(QStringLiteral("导出PDF失败：") + error, MessError);
        return false;
    }
    return true;
}

bool ReportPreview::exportXlsx(const QString &path)
{
    if (!m_report)
        return false;
    QString file = path;
    if (file.isEmpty()) {
        const QString proposed = proposedFile(QStringLiteral(".xlsx"));
        file = chooseSaveFile(this, QStringLiteral("导出Excel"), proposed, QStringLiteral("Excel 工作簿 (*.xlsx)"));
        if (file.isEmpty())
            return false;
    }
    Rpt::ProgressShower shower(this, QStringLiteral("正在导出Excel…"));
    QString error;
    // The prepared pages are passed along, so a form report is not laid out a second time.
    if (!Rpt::ReportOutput::writeXlsx(*m_report, file, &error, shower.rowProgress(), m_pages.get())) {
        if (!error.isEmpty())
            ShowMess(QStringLiteral("导出Excel失败：") + error, MessError);
        return false;
    }
    return true;
}

// PageUp and PageDown always turn pages, and Ctrl+Home and Ctrl+End jump to the first and last
// page. Home and End without Ctrl, like every other key, go on to QDialog.
void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        setCurrentPage(m_page - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            setCurrentPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            // With no pages this passes -1, which setCurrentPage clamps to 0.
            setCurrentPage(m_pages->pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}
