#pragma once

#include <QDialog>

class QChartView;
class QLabel;
class QPieSeries;
class SqlRowModel;

namespace Ui {
class StatsChartDialog;
}

// "户口信息图表分析统计" (TfrmZuZavStatCX): the stored statistics of cfg_stat,
// each shown as a pie chart and as a count table with its total.
class StatsChartDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StatsChartDialog(QWidget *parent = nullptr);
    ~StatsChartDialog() override;

    SqlRowModel *rows() const { return m_rows; }
    QPieSeries *series() const { return m_series; }
    QString chartTitle() const;

    // Runs the selected statistic; nothing when none is selected.
    void runSelected();
    void printPage(); // 打印 under the pages
    void printTemplate(); // 打印 beside the list

private:
    void run(const QString &name);
    void showSlices();

    Ui::StatsChartDialog *ui;
    SqlRowModel *m_rows;
    QPieSeries *m_series;
    QChartView *m_chartView;
    QLabel *m_noData;
    QList<QLabel *> m_panels;
};

// Opens the chart from the main window's statistics menu, modal.
void showStatsChart(QWidget *parent);
