/*
 * Builds reports from named templates, binds the data sets they read, lays them out and shows
 * them. It also builds a report from a data grid's visible columns and runs an unattended print
 * that writes PDF and Excel. Every path binds frxSysInfo through bindCommon before the data sets
 * of its own. Interactive previews lay out the report under a progress window and pass the pages
 * to a replaceable presenter, or else to a modal dialog. The command-line run sends messages to
 * stderr and stops on Ctrl+C or TERM. It checks the database file for damage on a side thread and
 * returns an exit code that tells which step failed.
 */
#include "reports/Reports.h"

#include <QSqlQuery>

#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "support/AppPaths.h"
#include "app/CommandLine.h"
#include "app/DamageWatch.h"
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/Database.h"
#include "reports/designer/ReportDesigner.h"
#include "grid/DataGrid.h"
#include "widgets/Messages.h"
#include "widgets/FaultMessage.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace Reports {

namespace {

// Function-local static, built on first use; while it tests false, showPreview opens the built-in
// dialog instead.
PreviewPresenter &presenter()
{
    static PreviewPresenter p;
    return p;
}

FileOpener &designOpener()
{
    static FileOpener o;
    return o;
}

// The installed presenter takes both the report and its laid-out pages; without one a modal
// ReportPreview runs, and this returns only when it closes.
void showPreview(std::shared_ptr<Rpt::Report> report, std::shared_ptr<Rpt::PreparedReport> pages, QWidget *parent)
{
    if (presenter()) {
        presenter()(std::move(report), std::move(pages), parent);
        return;
    }
    ReportPreview preview(std::move(report), std::move(pages), parent);
    preview.exec();
}

// Fit mode remembered between grid prints: gridReport stores a passed 0 or 1, and any other value
// reuses the last one; 0 lets rows stretch to wrapped text.
int g_lastFitMode = 1;

// Written only by the signal handler, hence volatile sig_atomic_t; 0 means no stop was asked,
// otherwise it holds the signal number that the exit code is built from.
volatile std::sig_atomic_t g_stopSignal = 0;

// Only records the signal; the batch run sees it at its next progress callback or stop check.
extern "C" void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

// Ctrl+C or a TERM signal ends a batch run at the next row or page, so that
// temporary files are removed and the last good output stays in place.
struct StopSignals
{
    using Handler = void (*)(int);
    // Handlers that were in place before, put back by the destructor so the stop handling lasts
    // only as long as this object.
    Handler previousInt, previousTerm;
    StopSignals()
    {
        // Cleared first so a signal from an earlier run does not stop this one.
        g_stopSignal = 0;
        previousInt = std::signal(SIGINT, onStopSignal);
        previousTerm = std::signal(SIGTERM, onStopSignal);
    }
    ~StopSignals()
    {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    }
};

// Flushed at once so progress and error lines appear in order even when stderr goes to a pipe or
// file.
void errorLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

// Returns the previous presenter so a caller can put it back; installing one that tests false
// brings back the dialog.
PreviewPresenter setPreviewPresenter(PreviewPresenter p)
{
    PreviewPresenter old = presenter();
    presenter() = std::move(p);
    return old;
}

// While an opener is installed, designTemplate hands it the template's file URL instead of opening
// the built-in designer.
FileOpener setDesignOpener(FileOpener o)
{
    FileOpener old = designOpener();
    designOpener() = std::move(o);
    return old;
}

// The name comes without extension and is appended as is to the template folder, e.g. "frMain"
// gives the folder followed by "frMain.fr3".
QString templatePath(const QString &name)
{
    return AppPaths::templateFolder() + name + QStringLiteral(".fr3");
}

// System information rows, ordered by F_ID, under the name frxSysInfo.
void bindCommon(Rpt::Report &report)
{
    report.bind(
        QStringLiteral("frxSysInfo"), ModelDataSet::fromSql(QStringLiteral("select * from SysInfo order by F_ID")));
}

namespace {

// The resident list never holds photo bytes; a template that shows the photo
// reads it for the row it prints.
class ResidentListDataSet : public ModelDataSet
{
public:
    // The model is not owned here; a negative current row is clamped to 0, so -1 (no current row)
    // prints the first row.
    ResidentListDataSet(SqlRowModel *model, int currentRow)
    {
        m_model = model;
        m_current = qMax(0, currentRow);
    }
    // Rows of a statement of the resident list (with F_ID, without the photo).
    static std::shared_ptr<ResidentListDataSet> fromSql(const QString &sql)
    {
        // Made without a model, then given one of its own through ownModel; m_own keeps it alive
        // and m_model points at it, so the query runs on the owned model.
        auto ds = std::make_shared<ResidentListDataSet>(nullptr, 0);
        ds->m_own = ds->ownModel();
        ds->m_model = ds->m_own.get();
        ds->m_own->setQuery(sql);
        ds->m_sql = sql;
        return ds;
    }
    // F_EmpImage is not a column of the list, so it gets a virtual index one past the last real
    // column, e.g. 12 for 12 columns; any other unknown name still gets the base result.
    int fieldIndex(const QString &name) const override
    {
        const int i = ModelDataSet::fieldIndex(name);
        if (i >= 0 || name.compare(QLatin1String("F_EmpImage"), Qt::CaseInsensitive) != 0 || !m_model)
            return i;
        return m_model->fieldNames().size();
    }
    // Real columns come from the model; the virtual photo column runs one query against ZuZav by
    // that row's F_ID at each read, and a failed query or a missing row gives an empty variant.
    QVariant value(int row, int field) const override
    {
        if (!m_model || field < m_model->fieldNames().size())
            return ModelDataSet::value(row, field);
        QSqlQuery q;
        if (Database::exec(q, QStringLiteral("select F_EmpImage from ZuZav where F_ID = ?"),
                QVariantList { m_model->value(row, QStringLiteral("F_ID")) })
            && q.next())
            return q.value(0);
        return {};
    }
    // The virtual column is reported as a blob so it is read as image bytes rather than text.
    Kind fieldKind(int field) const override
    {
        return m_model && field >= m_model->fieldNames().size() ? Kind::Blob : ModelDataSet::fieldKind(field);
    }
};

} // namespace

// frxDetail1 and frxDetail3 fill their :F_mainID parameter from frxMain's F_mainID field, while
// frxDetail2 runs its statement with no link to the main list; with default sources the resident
// set has no model.
void bindMainWindow(Rpt::Report &report, const MainSources &sources)
{
    report.bind(
        QStringLiteral("frxMain"), std::make_shared<ResidentListDataSet>(sources.residents, sources.currentRow));
    report.bind(QStringLiteral("frxDetail1"),
        std::make_shared<DetailDataSet>(ReportCatalogue::changeRecordsSql(), QStringLiteral(":F_mainID"),
            QStringLiteral("frxMain"), QStringLiteral("F_mainID")));
    report.bind(QStringLiteral("frxDetail2"), ModelDataSet::fromSql(ReportCatalogue::cancellationRecordsSql()));
    report.bind(QStringLiteral("frxDetail3"),
        std::make_shared<DetailDataSet>(ReportCatalogue::remindersSql(), QStringLiteral(":F_mainID"),
            QStringLiteral("frxMain"), QStringLiteral("F_mainID")));
}

// A template refused for its limits is named by path, or by title when it has none, with its
// error; a null layout (cancelled or failed) returns false without a preview.
bool previewReport(std::shared_ptr<Rpt::Report> report, QWidget *parent)
{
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
        // Kept in its own block so the progress window is gone before the preview opens.
        Rpt::ProgressShower shower(parent, QStringLiteral("正在生成报表…"));
        pages = report->prepare(shower.rowProgress());
    }
    if (!pages)
        return false;
    showPreview(std::move(report), std::shared_ptr<Rpt::PreparedReport>(std::move(pages)), parent);
    return true;
}

// A missing, closed or empty resident list prints nothing and returns false without a message.
bool previewMainTemplate(const QString &name, const MainSources &sources, QWidget *parent)
{
    if (!sources.residents || !sources.residents->isOpen() || sources.residents->rowCount() == 0)
        return false;
    auto report = std::make_shared<Rpt::Report>();
    report->loadTemplate(name);
    bindCommon(*report);
    bindMainWindow(*report, sources);
    // frHkFenLei also reads frxDM: the same list statement and parameters, ordered by type and
    // then code.
    if (name.compare(QStringLiteral("frHkFenLei"), Qt::CaseInsensitive) == 0)
        report->bind(QStringLiteral("frxDM"),
            ModelDataSet::fromSql(sources.listSql + QStringLiteral(" order by F_HKtype, F_code"), sources.listParams));
    return previewReport(report, parent);
}

// Returns false without a message when the rows are missing, closed or empty; the rows are bound
// as frxDM from row 0.
bool previewListTemplate(
    const QString &name, SqlRowModel *rows, QWidget *parent, const QHash<QString, QString> &memoTexts)
{
    if (!rows || !rows->isOpen() || rows->rowCount() == 0)
        return false;
    auto report = std::make_shared<Rpt::Report>();
    report->loadTemplate(name);
    // a template without these objects still prints
    for (auto it = memoTexts.cbegin(); it != memoTexts.cend(); ++it)
        report->setMemoText(it.key(), it.value());
    bindCommon(*report);
    report->bind(QStringLiteral("frxDM"), ModelDataSet::fromModel(rows, 0));
    return previewReport(report, parent);
}

// The caller's data sets are bound under their hash keys after frxSysInfo; the result is that of
// previewReport.
bool previewTemplate(
    const QString &name, const QHash<QString, std::shared_ptr<ReportDataSet>> &dataSets, QWidget *parent)
{
    auto report = std::make_shared<Rpt::Report>();
    report->loadTemplate(name);
    bindCommon(*report);
    for (auto it = dataSets.cbegin(); it != dataSets.cend(); ++it)
        report->bind(it.key(), it.value());
    return previewReport(report, parent);
}

DesignData listData(SqlRowModel *rows)
{
    // A guarded pointer, so a binder run after the model was deleted sees null and leaves frxDM
    // unbound.
    QPointer<SqlRowModel> model(rows);
    return [model](Rpt::Report &report) {
        if (model)
            report.bind(QStringLiteral("frxDM"), ModelDataSet::fromModel(model, 0));
    };
}

DesignData mainWindowData(const QString &name, const MainSources &sources)
{
    // The sources are captured by value; without a resident model the default data of
    // bindDefaultData is bound, which reads the database on its own.
    return [name, sources](Rpt::Report &report) {
        if (!sources.residents) {
            bindDefaultData(report, name);
            return;
        }
        bindMainWindow(report, sources);
        if (name.compare(QStringLiteral("frHkFenLei"), Qt::CaseInsensitive) == 0)
            report.bind(QStringLiteral("frxDM"),
                ModelDataSet::fromSql(
                    sources.listSql + QStringLiteral(" order by F_HKtype, F_code"), sources.listParams));
    };
}

// An installed opener gets the file and its answer is returned, with a warning when it fails;
// otherwise the designer binds the caller's data, or the default data for this name.
bool designTemplate(const QString &name, QWidget *parent, const DesignData &data)
{
    const QString path = templatePath(name);
    if (designOpener()) {
        const bool opened = designOpener()(QUrl::fromLocalFile(path));
        if (!opened)
            ShowMess(QStringLiteral("报表模板没有打开：\r%1").arg(QDir::toNativeSeparators(path)), MessWarning);
        return opened;
    }
    const DesignData bind = data ? data : [name](Rpt::Report &report) { bindDefaultData(report, name); };
    return ReportDesigner::design(path, bind, parent);
}

// ---------------------------------------------------------------------------
// Grid printing

std::shared_ptr<Rpt::Report> gridReport(
    DataGrid *grid, const QString &title, const QString &pageHeader, const QString &footer, int fitMode)
{
    using namespace Rpt;
    // Values other than 0 and 1 keep the mode of the last grid print.
    if (fitMode == 0 || fitMode == 1)
        g_lastFitMode = fitMode;
    const bool stretchRows = g_lastFitMode == 0;
    auto data = std::make_shared<GridDataSet>(grid);
    const QList<int> columns = data->columns();

    Page page;
    page.name = QStringLiteral("Page1");
    page.titleBeforeHeader = false;
    double total = 0;
    QList<double> widths;
    // The grid's current width when positive, else the column's set width, never under 20 pixels.
    for (int logical : columns) {
        const double w
            = qMax(20, grid->columnWidth(logical) > 0 ? grid->columnWidth(logical) : grid->column(logical).width);
        widths << w;
        total += w;
    }
    // a wide grid turns the paper rather than shrinking its text to nothing
    if (total > page.printableRect().width() * 1.25) {
        std::swap(page.paperWidth, page.paperHeight);
        page.landscape = true;
    }
    const QRectF area = page.printableRect();
    // All columns shrink by one factor when they overflow, e.g. 1200 pixels on a 277 mm (about
    // 1047 pixel) landscape area gives about 0.87; narrower grids keep their widths.
    const double scale = total > area.width() ? area.width() / total : 1.0;

    // Plain text memo: expressions off and one literal segment, so a caption or footer holding
    // brackets prints as written.
    auto memo = [](double x, double y, double w, double h, const QString &text) {
        ReportObject o;
        o.type = ObjectType::Memo;
        o.geometry = QRectF(x, y, w, h);
        o.text = text;
        o.fontHeight = 12; // 9 pt
        o.vAlign = VAlign::Center;
        o.allowExpressions = false;
        o.segments = { { Segment::Kind::Literal, text, {}, {}, {} } };
        return o;
    };
    // Center is tested before right; anything else, justify included, prints left.
    auto hAlignOf = [](Qt::Alignment a) {
        if (a & Qt::AlignHCenter)
            return HAlign::Center;
        if (a & Qt::AlignRight)
            return HAlign::Right;
        return HAlign::Left;
    };

    Band titleBand;
    titleBand.type = BandType::ReportTitle;
    titleBand.name = QStringLiteral("ReportTitle1");
    // The band tops (0, 70, 100, 130, 160, 200) set the order of the bands in the design, not the
    // printed spacing.
    titleBand.geometry = QRectF(0, 0, area.width(), 64);
    ReportObject t = memo(0, 18, area.width(), 28, title);
    t.fontHeight = 19;
    t.fontStyle = 1;
    t.hAlign = HAlign::Center;
    titleBand.objects.push_back(t);
    page.bands.push_back(titleBand);

    // The page header band exists only for non-blank text.
    if (!pageHeader.trimmed().isEmpty()) {
        Band b;
        b.type = BandType::PageHeader;
        b.name = QStringLiteral("PageHeader1");
        b.geometry = QRectF(0, 70, area.width(), 22);
        b.objects.push_back(memo(0, 0, area.width(), 20, pageHeader.trimmed()));
        page.bands.push_back(b);
    }

    Band captions, rows, sums;
    captions.type = BandType::ColumnHeader;
    captions.name = QStringLiteral("ColumnHeader1");
    captions.geometry = QRectF(0, 100, area.width(), 24);
    rows.type = BandType::MasterData;
    rows.name = QStringLiteral("MasterData1");
    rows.dataSet = QStringLiteral("grid");
    rows.geometry = QRectF(0, 130, area.width(), 20);
    rows.stretched = stretchRows;
    sums.type = BandType::Footer;
    sums.name = QStringLiteral("Footer1");
    sums.geometry = QRectF(0, 160, area.width(), 20);
    double x = 0;
    bool anyFooter = false;
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn c = grid->column(columns.at(i));
        const double w = widths.at(i) * scale;
        ReportObject cap = memo(x, 0, w, 24, c.caption.isEmpty() ? c.fieldName : c.caption);
        cap.fontStyle = 1;
        cap.hAlign = HAlign::Center;
        // Frame bits 1+2+4+8: all four sides.
        cap.frameTyp = 15;
        cap.fillColor = QColor(235, 235, 235);
        cap.wordWrap = false;
        captions.objects.push_back(cap);

        // Each cell reads field C<i> of the grid data set, by position i among the printed columns
        // and not by field name; expressions are on, so the text is parsed.
        ReportObject cell = memo(x, 0, w, 20, QStringLiteral("[grid.\"C%1\"]").arg(i));
        cell.allowExpressions = true;
        cell.segments = parseText(cell.text);
        cell.hAlign = hAlignOf(c.alignment);
        cell.frameTyp = 15;
        // Text wraps only when rows stretch; otherwise it is cut at the fixed 20 pixel row.
        cell.wordWrap = stretchRows;
        // cells of a row share its height, so the frames meet
        cell.stretch = stretchRows ? StretchMode::MaxHeight : StretchMode::DontStretch;
        rows.objects.push_back(cell);

        const QString foot = grid->footerText(columns.at(i));
        // The sums band is added only if some column has a footer type and the grid shows its
        // footer.
        anyFooter = anyFooter || c.footerType != GridColumn::Footer::None;
        ReportObject f = memo(x, 0, w, 20, foot);
        f.hAlign = hAlignOf(c.alignment);
        f.frameTyp = 15;
        f.wordWrap = false;
        sums.objects.push_back(f);
        x += w;
    }
    page.bands.push_back(captions);
    page.bands.push_back(rows);
    if (anyFooter && grid->footerShown())
        page.bands.push_back(sums);

    Band pf;
    pf.type = BandType::PageFooter;
    pf.name = QStringLiteral("PageFooter1");
    pf.geometry = QRectF(0, 200, area.width(), 24);
    // Page number in the middle third, with expressions on for the page count.
    ReportObject pageNo
        = memo(area.width() / 3, 4, area.width() / 3, 20, QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"));
    pageNo.allowExpressions = true;
    pageNo.segments = parseText(pageNo.text);
    pageNo.hAlign = HAlign::Center;
    pf.objects.push_back(pageNo);
    QString right = footer.trimmed();
    // The footer "date" becomes a print-date line; any other text prints in the right third as
    // given.
    if (right == QLatin1String("date"))
        right = QStringLiteral("打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日"));
    if (!right.isEmpty()) {
        ReportObject r = memo(area.width() / 3 * 2, 4, area.width() / 3, 20, right);
        r.hAlign = HAlign::Right;
        pf.objects.push_back(r);
    }
    page.bands.push_back(pf);

    // A template built in code is not read from a file, so no limit, warning or incomplete flag is
    // set; "grid" matches the data band's data set.
    Template tpl;
    tpl.pages.push_back(page);
    auto report = std::make_shared<Report>();
    report->setTemplate(std::move(tpl));
    report->setTitle(title);
    report->bind(QStringLiteral("grid"), data);
    return report;
}

// A null grid does nothing; the preview's parent is the grid's window.
void PrintGrid(DataGrid *grid, const QString &title, const QString &pageHeader, const QString &footer, int fitMode)
{
    if (!grid)
        return;
    previewReport(gridReport(grid, title, pageHeader, footer, fitMode), grid->window());
}

// ---------------------------------------------------------------------------
// Batch printing

void bindDefaultData(Rpt::Report &report, const QString &name)
{
    // A list report binds frxDM to its catalogue statement, except frStatFx, which reads the first
    // statistic name by F_ID and its stored statement and fills Memo1 and Memo2; with no statement
    // frxDM stays unbound.
    const ReportCatalogue::Entry *entry = ReportCatalogue::find(name);
    if (entry && entry->source == ReportCatalogue::Source::List) {
        if (entry->name == QLatin1String("frStatFx")) {
            const QString stat
                = reported(DataModule::QueryText(QStringLiteral("select F_name from cfg_stat order by F_ID")));
            const QString sql = reported(DataModule::QueryText(
                QStringLiteral("select F_SQLtext from cfg_stat where F_name = ?"), QVariantList { stat }));
            report.setMemoText(QStringLiteral("Memo1"), stat + QStringLiteral("/户口数分析图"));
            report.setMemoText(QStringLiteral("Memo2"), stat);
            if (!sql.isEmpty())
                report.bind(QStringLiteral("frxDM"), ModelDataSet::fromSql(sql, {}, ModelDataSet::Rows::Few));
            return;
        }
        report.bind(QStringLiteral("frxDM"), ModelDataSet::fromSql(entry->listSql));
        return;
    }
    // the photo is read by F_ID for the row that prints it: a blob column of a
    // long list is read by its position, which costs more the further down it is
    const QString list = ReportCatalogue::residentListSql(false);
    // Resident reports read the whole list ordered by code through the photo-on-demand set.
    auto main = ResidentListDataSet::fromSql(list + QStringLiteral("order by F_code"));
    MainSources sources;
    // Default sources have no resident model; the detail sets linked to frxMain are bound here,
    // and frxMain is bound to the full list next.
    bindMainWindow(report, sources);
    report.bind(QStringLiteral("frxMain"), main);
    // a template of our own making may read either name
    if (!entry || entry->source == ReportCatalogue::Source::Classified)
        report.bind(QStringLiteral("frxDM"),
            entry ? ModelDataSet::fromSql(list + QStringLiteral("order by F_HKtype, F_code")) : main);
}

namespace {

// Start-up's check of the whole register file, run beside the printing: a
// damaged index can leave the rows a report reads whole and still lose others.
class WholeFileCheck
{
public:
    // Skipped when the engine cannot check files, the whole file was already checked, damage is
    // already known, or the file is recorded as sound; the thread stops early when m_stop is set
    // or a signal arrives.
    WholeFileCheck()
    {
        // a large file is read whole once: a later run finds it unchanged since
        if (!Database::engineTraits().canCheckFileDamage() || Database::damageCheckedWhole()
            || !Database::damage().isEmpty() || DamageWatch::knownSound(Database::filePath()))
            return;
        m_file = Database::filePath();
        m_thread = std::thread([this] {
            m_found = Database::checkWhole(
                m_file, [this] { return !m_stop.load() && g_stopSignal == 0; }, &m_whole);
        });
    }
    // Stops the check and joins, so the thread never outlives the members it uses.
    ~WholeFileCheck()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    WholeFileCheck(const WholeFileCheck &) = delete;
    WholeFileCheck &operator=(const WholeFileCheck &) = delete;

    // What the check at opening or this one found; waits for this one.
    QString damage()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_whole && m_found.isEmpty())
            DamageWatch::markSound(m_file);
        return Database::damage().isEmpty() ? m_found : Database::damage();
    }

private:
    QString m_file;
    bool m_whole = false;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    QString m_found;
};

} // namespace

bool isCommandLine(const QStringList &args)
{
    return args.contains(QStringLiteral("--report"));
}

// Exit codes: 2 bad arguments, 3 template missing, 4 template unusable, 5 database not opened, 6 a
// file not written, 7 template incomplete, 8 read error, 9 damaged database, 128 plus the signal
// when stopped.
int runCommandLine(const QStringList &args)
{
    const CommandLine command = CommandLine::parse(args);
    if (command.mode != CommandLine::Mode::Report) {
        errorLine(QStringLiteral("zuzav：%1\n%2")
                      .arg(command.error.isEmpty() ? QStringLiteral("不是打印报表的参数") : command.error,
                          CommandLine::usage()));
        return 2;
    }
    const QString &name = command.report;
    const QString &pdf = command.pdf;
    const QString &xlsx = command.xlsx;
    auto report = std::make_shared<Rpt::Report>();
    // The load result and templateExists together tell a missing template (3) from an unreadable
    // one (4).
    const bool readable = report->loadTemplate(name);
    if (!report->templateExists()) {
        errorLine(QStringLiteral("报表模板不存在：%1").arg(QDir::toNativeSeparators(report->templatePath())));
        return 3;
    }
    if (!readable) {
        errorLine(QStringLiteral("报表模板无法使用：%1：%2")
                      .arg(QDir::toNativeSeparators(report->templatePath()), report->templateError()));
        return 4;
    }
    // Opened only when not already open; upgrade steps print counted from 1, e.g. step 0 of 3
    // prints as step 1 of 3, and the progress hook is cleared after.
    if (!Database::isOpen()) {
        // the register the program itself would open, never a new empty one in its place
        Database::setUpgradeProgress([](int step, int steps, const QString &stepName) {
            errorLine(step < steps
                    ? QStringLiteral("正在升级数据库：%1（第 %2 步，共 %3 步）").arg(stepName).arg(step + 1).arg(steps)
                    : QStringLiteral("数据库升级完成"));
        });
        QString error;
        QString notice;
        const Database::OpenResult opened = Startup::openConfigured(Startup::Asking::Nobody, &error, &notice);
        Database::setUpgradeProgress({});
        if (!notice.isEmpty())
            errorLine(QString(notice).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        if (opened != Database::OpenResult::Opened) {
            errorLine(QStringLiteral("无法打开户口数据库：%1")
                          .arg(QString(error).replace(QLatin1Char('\r'), QLatin1Char(' '))));
            return 5;
        }
    }
    // no message box may wait for a click in a batch run
    const MessResponder previous = setMessResponder([](const QString &text, int) {
        errorLine(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')));
        return int(MessOk);
    });
    // Puts back the earlier responder on every return, or resets when there was none.
    struct Restore
    {
        MessResponder r;
        ~Restore()
        {
            if (r)
                setMessResponder(r);
            else
                resetMessResponder();
        }
    } restore { previous };

    // Handlers are installed before the check thread starts so its stop test sees signals; reverse
    // destruction joins the check before the handlers are restored.
    const StopSignals stop;
    WholeFileCheck check;
    auto going = [](qint64, qint64) { return g_stopSignal == 0; };
    auto stopped = [] {
        errorLine(QStringLiteral("打印已中断，没有写入文件。"));
        // E.g. SIGINT (2) gives 130 and SIGTERM (15) gives 143.
        return 128 + int(g_stopSignal);
    };

    bindCommon(*report);
    bindDefaultData(*report, name);
    errorLine(QStringLiteral("正在生成报表：%1").arg(name));
    // A null layout is reported as an interruption.
    auto pages = report->prepare(going);
    if (!pages)
        return stopped();
    for (const QString &w : pages->warnings)
        errorLine(QStringLiteral("提示：") + w);
    // a damaged file ends a read early; rows it did not give must not pass for a whole report
    for (const auto &ds : report->dataSets()) {
        QString error;
        if (!ds->checkRead(&error)) {
            errorLine(QStringLiteral("读取数据库出错，报表不完整，没有写入文件：%1").arg(error));
            return 8;
        }
    }
    int rc = 0;
    QString error;
    if (!pdf.isEmpty())
        errorLine(QStringLiteral("正在写入 PDF：%1").arg(QDir::toNativeSeparators(pdf)));
    // PDF comes before Excel; a failed write sets 6 and the next format is still tried, but a stop
    // during either returns at once.
    if (!pdf.isEmpty()
        && !Rpt::ReportOutput::writePdf(*pages, pdf, &error, [&](int done, int total) { return going(done, total); })) {
        if (g_stopSignal)
            return stopped();
        errorLine(QStringLiteral("无法写入 PDF：%1 %2").arg(QDir::toNativeSeparators(pdf), error));
        rc = 6;
    }
    if (!xlsx.isEmpty())
        errorLine(QStringLiteral("正在写入 Excel：%1").arg(QDir::toNativeSeparators(xlsx)));
    // Excel gets both the report and the pages already laid out.
    if (!xlsx.isEmpty() && !Rpt::ReportOutput::writeXlsx(*report, xlsx, &error, going, pages.get())) {
        if (g_stopSignal)
            return stopped();
        errorLine(QStringLiteral("无法写入 Excel：%1 %2").arg(QDir::toNativeSeparators(xlsx), error));
        rc = 6;
    }
    // what could be read was printed, but the template itself is damaged
    if (rc == 0 && report->templ().incomplete)
        rc = 7;
    // Waits for the check here; damage turns 0 or 7 into 9 but leaves 6 as it is.
    if (const QString damage = check.damage(); !damage.isEmpty()) {
        if (g_stopSignal)
            return stopped();
        errorLine(QStringLiteral("户口数据库 %1 已损坏（%2），打印的内容可能不完整。请尽快从最近的备份恢复。")
                      .arg(QDir::toNativeSeparators(Database::filePath()),
                          QString(damage).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        if (rc == 0 || rc == 7)
            rc = 9;
    }
    return rc;
}

} // namespace Reports
