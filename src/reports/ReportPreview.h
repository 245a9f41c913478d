#pragma once

#include "reports/PreparedReport.h"
#include "reports/Report.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class ReportPreview;
}

class ReportPageView;

// The preview window: one page at a time, page navigation, zoom, print,
// export to PDF and to a spreadsheet. Warnings about the template show in
// the status line at the bottom.
// Window object name: TfrmReportPreview.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // The report stays with its data sets for the spreadsheet export.
    ReportPreview(
        std::shared_ptr<Rpt::Report> report, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const; // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom); // 1.0 = real size
    const Rpt::PreparedReport &pages() const { return *m_pages; }

    // Lays the report out under a progress dialog and shows its pages. Missing
    // template: an empty preview without a message. False when nothing was shown
    // (the template cannot be used, or cancelled while laying out).
    static bool prepareAndShow(std::shared_ptr<Rpt::Report> report, QWidget *parent);
    // Seam for tests: how prepared pages are shown instead of this window.
    using Presenter
        = std::function<void(std::shared_ptr<Rpt::Report>, std::shared_ptr<Rpt::PreparedReport>, QWidget *)>;
    static Presenter setPresenter(Presenter presenter);

    bool exportPdf(const QString &path = {}); // asks for the file when empty
    bool exportXlsx(const QString &path = {});

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyZoomChoice(int index);
    void updatePage();
    QString proposedFile(const QString &suffix) const; // in the documents folder, named by the title

    std::unique_ptr<Ui::ReportPreview> ui;
    std::shared_ptr<Rpt::Report> m_report;
    std::shared_ptr<Rpt::PreparedReport> m_pages;
    ReportPageView *m_view = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
};
