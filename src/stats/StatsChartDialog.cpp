/*
 * Shows each stored statistic as a pie chart and as a grid table. Picking an entry in ListBox1
 * runs its statement into one SqlRowModel, which feeds the grid directly. showSlices rebuilds the
 * pie series from the model's F_name and F_num values each time. Printing either renders the chart
 * view or prints the grid, depending on the current tab. The template print sends the model rows
 * together with the chart title and the statistic name.
 */
#include "stats/StatsChartDialog.h"

#include "ui_StatsChartDialog.h"

#include "grid/DataGrid.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "stats/StatsStore.h"
#include "widgets/EnterMovesFocus.h"
#include "widgets/FaultMessage.h"
#include "widgets/FormPos.h"

#include <QChart>
#include <QChartView>
#include <QFont>
#include <QLabel>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace {
const QString kFirstTitle = QStringLiteral("户口信息对比分析图表");
const QString kOthers = QStringLiteral("其他");

// More slices than this cannot be told apart; the smallest go into one "其他".
constexpr int kMaxSlices = 12;

// Distinct colours that all stand out on white paper and screen; grey is kept for "其他".
const QColor kSliceColours[]
    = { QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
          QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0x9c, 0xab),
          QColor(0x9a, 0x9b, 0x1c), QColor(0x39, 0x3b, 0x79), QColor(0xad, 0x49, 0x4a), QColor(0x7b, 0x41, 0x73) };
const QColor kOthersColour(0x80, 0x80, 0x80);

// One pie slice before colouring: its label and its count.
struct Category
{
    QString name;
    double count;
};

// The categories in the statement's order, the smallest grouped into "其他"
// (with any row the statement itself calls so) once there are too many.
QList<Category> grouped(const QList<Category> &all)
{
    // Up to 12 categories are returned unchanged. Beyond that, indexes other than "其他" are sorted
    // by count, descending; the stable sort keeps ties in statement order. The 11 largest stay in
    // their original order, and everything else, including a "其他" row of the statement, is summed
    // into one "其他" at the end. For example, 15 categories give 11 kept slices plus 1 "其他".
    if (all.size() <= kMaxSlices)
        return all;
    QList<int> bySize;
    for (int i = 0; i < all.size(); ++i)
        if (all[i].name != kOthers)
            bySize << i;
    std::stable_sort(bySize.begin(), bySize.end(), [&all](int a, int b) { return all[a].count > all[b].count; });
    QList<bool> kept(all.size(), false);
    for (int i = 0; i < kMaxSlices - 1 && i < bySize.size(); ++i)
        kept[bySize[i]] = true;
    QList<Category> out;
    Category others { kOthers, 0 };
    for (int i = 0; i < all.size(); ++i) {
        if (kept[i])
            out << all[i];
        else
            others.count += all[i].count;
    }
    out << others;
    return out;
}

// Formats with two decimals and then strips trailing zeros and the dot. For example, 0.25 gives
// "25.00", then "25.0", then "25.", then "25%", while 0.1234 gives "12.34%". The dot test stops
// "100" from losing its zeros.
QString percentText(double fraction)
{
    QString n = QString::number(fraction * 100.0, 'f', 2);
    while (n.contains(QLatin1Char('.')) && (n.endsWith(QLatin1Char('0')) || n.endsWith(QLatin1Char('.'))))
        n.chop(1);
    return n + QLatin1Char('%');
}
} // namespace

StatsChartDialog::StatsChartDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::StatsChartDialog)
    , m_rows(new SqlRowModel(this))
    , m_series(new QPieSeries(this))
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::ClickPushButtons | EnterMovesFocus::AnyModifier);

    // Four status panels; only the last stretches, and panel 2 receives the statistic's total.
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(i == 3 ? 0 : 120);
        ui->StatusBar->addWidget(l, i == 3 ? 1 : 0);
        m_panels << l;
    }

    auto *chart = new QChart;
    chart->setTitle(kFirstTitle);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    // Labels beside the slices pile up when many are thin; the legend lists
    // them one under another and never overlaps.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    chart->legend()->setShowToolTips(true);
    chart->setBackgroundRoundness(0);
    m_series->setObjectName(QStringLiteral("Series1"));
    m_series->setPieSize(0.6);
    chart->addSeries(m_series);
    m_chartView = new QChartView(chart, ui->TabSheet1);
    m_chartView->setObjectName(QStringLiteral("DBChart1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setRubberBand(QChartView::NoRubberBand);
    ui->chartLayout->addWidget(m_chartView);
    // The label sits in a layout over the chart view and is shown only when the statistic gives no
    // rows.
    m_noData = new QLabel(QStringLiteral("该统计没有数据，图中没有可显示的扇区。"), m_chartView);
    m_noData->setObjectName(QStringLiteral("lblNoData"));
    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setStyleSheet(QStringLiteral("color: #a00000; font-size: 12pt;"));
    auto *overlay = new QVBoxLayout(m_chartView);
    overlay->addWidget(m_noData);
    m_noData->hide();

    ui->DBGridEh1->setRowModel(m_rows);
    // The first column's caption is set to the statistic's name on each run; the second column's
    // footer sums the counts.
    GridColumn name;
    name.fieldName = QStringLiteral("f_name");
    name.width = 220;
    name.footerType = GridColumn::Footer::Text;
    name.footerValue = QStringLiteral("合    计");
    GridColumn num;
    num.fieldName = QStringLiteral("f_num");
    num.caption = QStringLiteral("数量");
    num.width = 120;
    num.alignment = Qt::AlignRight;
    num.footerType = GridColumn::Footer::Sum;
    ui->DBGridEh1->setColumns({ name, num });

    // Both clicking and activating an item run it; runSelected then ignores an item that is
    // current but not selected.
    connect(ui->ListBox1, &QListWidget::itemClicked, this, &StatsChartDialog::runSelected);
    connect(ui->ListBox1, &QListWidget::itemActivated, this, &StatsChartDialog::runSelected);
    connect(ui->btnCX, &QPushButton::clicked, this, &StatsChartDialog::runSelected);
    connect(ui->btnDY, &QPushButton::clicked, this, &StatsChartDialog::printPage);
    connect(ui->Button1, &QPushButton::clicked, this, &StatsChartDialog::printTemplate);

    ui->ListBox1->addItems(reported(StatsStore::statisticNames()));
}

StatsChartDialog::~StatsChartDialog()
{
    delete ui;
}

QString StatsChartDialog::chartTitle() const
{
    return m_chartView->chart()->title();
}

void StatsChartDialog::runSelected()
{
    const QListWidgetItem *item = ui->ListBox1->currentItem();
    if (!item || !item->isSelected())
        return;
    run(item->text());
}

void StatsChartDialog::run(const QString &name)
{
    const QString sql = reported(StatsStore::statisticSql(name));
    GridColumn first = ui->DBGridEh1->column(0);
    first.caption = name;
    ui->DBGridEh1->setColumn(0, first);
    // Stored statistics are the program's own statements, run as kept.
    if (!m_rows->setQuery(sql))
        m_rows->close();
    showSlices();
    // The title changes only when there are rows, so an empty result keeps the previous title.
    if (m_rows->rowCount() > 0)
        m_chartView->chart()->setTitle(StatsStore::chartTitle(name));
    m_panels.at(2)->setText(StatsStore::totalText(m_rows->rowCount()));
}

void StatsChartDialog::showSlices()
{
    m_series->clear();
    // A closed model counts as zero rows.
    const int n = m_rows->isOpen() ? m_rows->rowCount() : 0;
    QList<Category> all;
    for (int r = 0; r < n; ++r)
        all.append({ m_rows->value(r, QStringLiteral("F_name")).toString(),
            m_rows->value(r, QStringLiteral("F_num")).toDouble() });
    int colour = 0;
    for (const Category &c : grouped(all)) {
        QPieSlice *slice = m_series->append(c.name, c.count);
        // Grey marks "其他" only when grouping took place; a statement's own "其他" among 12 or fewer
        // categories gets a normal colour. The colour index advances only for coloured slices and
        // cycles through the 12 colours.
        const bool others = c.name == kOthers && all.size() > kMaxSlices;
        slice->setBrush(others ? kOthersColour : kSliceColours[colour++ % std::size(kSliceColours)]);
        slice->setBorderColor(Qt::white);
    }
    // A second pass is needed because a slice's percentage depends on the series total, which is
    // only complete after every slice is appended. The percentage is added to the label, and the
    // labels stay hidden so the legend shows them instead.
    for (QPieSlice *slice : m_series->slices()) {
        slice->setLabel(slice->label() + QLatin1Char(' ') + percentText(slice->percentage()));
        slice->setLabelVisible(false);
    }
    m_noData->setVisible(n == 0);
}

void StatsChartDialog::printPage()
{
    // On the chart tab, the chart view is rendered into the preview, scaled to the page with its
    // aspect ratio kept. On any other tab, the grid is printed.
    if (ui->PageControl1->currentWidget() == ui->TabSheet1) {
        QPrintPreviewDialog preview(this);
        preview.setWindowTitle(chartTitle());
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
            QPainter painter(printer);
            const QRect page = painter.viewport();
            QSize size = m_chartView->size();
            size.scale(page.size(), Qt::KeepAspectRatio);
            m_chartView->render(&painter, QRectF(QPointF(page.x(), page.y()), size));
        });
        preview.exec();
        return;
    }
    Reports::PrintGrid(ui->DBGridEh1, QStringLiteral("户口信息档案统计分析图表"), QString(), QStringLiteral("date"), 1);
}

// With no open rows nothing happens. Memo1 gets the chart title and Memo2 gets the selected
// statistic's name, or empty when none is current.
void StatsChartDialog::printTemplate()
{
    if (!m_rows->isOpen() || m_rows->rowCount() == 0)
        return;
    const QListWidgetItem *item = ui->ListBox1->currentItem();
    Reports::previewListTemplate(QStringLiteral("frStatFx"), m_rows, this,
        { { QStringLiteral("Memo1"), chartTitle() }, { QStringLiteral("Memo2"), item ? item->text() : QString() } });
}

void showStatsChart(QWidget *parent)
{
    StatsChartDialog dialog(parent);
    DispFormPos(&dialog, 2);
    dialog.exec();
}
