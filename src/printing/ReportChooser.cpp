/*
 * Fills a list with the report captions of kItems and, on the design or preview button, turns the
 * selected row into a template name and hands it with the main window's data sources to Reports.
 * Rows are added in table order, so a list row number is also an index into kItems.
 */
#include "printing/ReportChooser.h"
#include "ui_ReportChooser.h"

#include "grid/SqlRowModel.h"
#include "widgets/EnterMovesFocus.h"

namespace {

// One list entry: the caption shown and the template name passed to Reports.
struct Item
{
    const char *text;
    const char *name;
};

// The order is the one users know; the last item is deliberately blank.
constexpr Item kItems[] = {
    { "当前户口详单", "frHkXianqing" },
    { "当前户口详单及户口变更", "frHkBianGeng" },
    { "当前户口列表", "frHkList" },
    { "户口登记表打印", "frHkDengJiBiao" },
    { "户口簿分类打印", "frHkFenLei" },
    { "婚育状况证明表", "frHKreport1" },
    { "独生子女证明表", "frHKreport2" },
    { "申办户籍证明表", "frHKreport3" },
    { "人口死亡证明表", "frHKreport4" },
    { "贫困人口证明表", "frHKreport5" },
    { "低保人员证明表", "frHKreport6" },
    { "", "" },
};

} // namespace

ReportChooser::ReportChooser(const Reports::MainSources &sources, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportChooser>())
    , m_sources(sources)
{
    ui->setupUi(this);
    EnterMovesFocus::install(this, EnterMovesFocus::AnyModifier);
    // Adding in table order keeps row numbers and kItems indexes equal, which templateOf relies
    // on.
    for (const Item &i : kItems)
        ui->ListBox1->addItem(QString::fromUtf8(i.text));
    connect(ui->Button3, &QPushButton::clicked, this, &ReportChooser::design);
    connect(ui->Button4, &QPushButton::clicked, this, &ReportChooser::preview);
    connect(ui->Button5, &QPushButton::clicked, this, &QDialog::close);
}

ReportChooser::~ReportChooser() = default;

QString ReportChooser::templateOf(int index)
{
    // Out-of-range rows give an empty name; the blank last entry gives one too.
    if (index < 0 || index >= int(std::size(kItems)))
        return {};
    return QString::fromUtf8(kItems[index].name);
}

QString ReportChooser::selectedTemplate() const
{
    const QListWidgetItem *item = ui->ListBox1->currentItem();
    // A list can keep a current item that is no longer selected; that counts as no choice.
    if (!item || !item->isSelected())
        return {};
    return templateOf(ui->ListBox1->row(item));
}

void ReportChooser::design()
{
    const QString name = selectedTemplate();
    // An empty name means nothing was picked, or the blank entry was, so nothing opens.
    if (!name.isEmpty())
        Reports::designTemplate(name, this, Reports::mainWindowData(name, m_sources));
}

void ReportChooser::preview()
{
    const QString name = selectedTemplate();
    if (!name.isEmpty())
        Reports::previewMainTemplate(name, m_sources, this);
}
