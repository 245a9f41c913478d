#pragma once

#include "printing/Reports.h"

#include <QDialog>
#include <memory>

namespace Ui {
class ReportChooser;
}

// The report chooser: the main window's documents, to preview or design.
// Window object name: TFrmReportGl.
class ReportChooser : public QDialog
{
    Q_OBJECT
public:
    explicit ReportChooser(const Reports::MainSources &sources, QWidget *parent = nullptr);
    ~ReportChooser() override;

    // Template of a list item; empty for the blank last item.
    static QString templateOf(int index);

    void design(); // Button3
    void preview(); // Button4

private:
    QString selectedTemplate() const;

    std::unique_ptr<Ui::ReportChooser> ui;
    Reports::MainSources m_sources;
};
