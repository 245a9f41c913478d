// Printing one page of a large register: the certificate of the current
// resident (frHKreport1), the reminder list (frAwokeFx) and the statistics
// table (frStatFx), three ways:
// - BM_CommandLine: `zuzav --report X --pdf` in a child process, start to end
//   (wall time and the child's processor time, opening the register included);
// - BM_Batch: what the command line does once the register is open (data sets
//   bound, laid out, rows checked, PDF written), in this process;
// - BM_Preview: what 预览 costs on the screen that prints it, the screen's rows
//   already open (the main window's list, the reminder list, the statistic).
//   bench_printing --db=<folder holding ZuZav.db> [benchmark options]
#include "data/DataModule.h"
#include "data/Database.h"
#include "grid/SqlRowModel.h"
#include "printing/Reports.h"
#include "reports/PreparedReport.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "support/AppPaths.h"
#include "widgets/FaultMessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The templates the three benchmarks run. DenseRange(0, 2) makes state.range(0) index this array,
// so 0 is the certificate, 1 the reminder list and 2 the statistics table. BM_Preview branches on
// the same three indices.
const char *const kTemplates[] = { "frHKreport1", "frAwokeFx", "frStatFx" };

// The register folder from --db=, made absolute and ending in a slash. main runs no benchmark
// while it is empty.
QString g_folder;
// Points at main's temporary program folder for the whole run. The benchmarks write their PDFs
// into it, so main sets it before RunSpecifiedBenchmarks.
QTemporaryDir *g_home = nullptr;

double cpuSeconds(const rusage &u)
{
    // Adds user and system time, seconds and microseconds apart. For example, 1 s 400000 µs user
    // and 0 s 700000 µs system give 1 + 1.1 = 2.1 s; a microsecond sum above 1e6 is still right
    // after the division.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of the whole process so far, every thread included. The benchmarks take the
// difference of two readings.
double selfCpu()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

void BM_CommandLine(benchmark::State &state)
{
    const QByteArray name = kTemplates[state.range(0)];
    state.SetLabel(name.constData());
    const QByteArray program = QFile::encodeName(QStringLiteral(ZUZAV_PROGRAM));
    const QByteArray pdf = QFile::encodeName(g_home->path() + QStringLiteral("/cli.pdf"));
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            // Sends the child's error output to /dev/null, so its messages do not mix with the
            // benchmark table.
            std::freopen("/dev/null", "w", stderr);
            execl(program.constData(), program.constData(), "--report", name.constData(), "--pdf", pdf.constData(),
                static_cast<char *>(nullptr));
            // Reached only when execl fails. _exit skips the handlers and stdio buffers copied
            // from the parent, and the status 127 makes the parent skip with an error.
            _exit(127);
        }
        int status = 0;
        rusage usage {};
        // wait4 fills usage with the resources of this child alone, so the processor time is the
        // program's, not this process's.
        wait4(child, &status, 0, &usage);
        // The wall time runs from before the fork to the child's end, so it includes creating the
        // process and opening the register.
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = cpuSeconds(usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the program failed");
    }
    // The counters hold the last iteration's values; with Iterations(1) that is the only one.
    state.counters["wall_s"] = wall;
    state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_CommandLine)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Batch(benchmark::State &state)
{
    const QString name = QString::fromLatin1(kTemplates[state.range(0)]);
    state.SetLabel(name.toStdString());
    const QString pdf = g_home->path() + QStringLiteral("/batch.pdf");
    double cpu = 0;
    int pages = 0;
    for (auto _ : state) {
        const double start = selfCpu();
        Rpt::Report report;
        report.loadTemplate(name);
        ReportCatalogue::bindCommon(report);
        Reports::bindDefaultData(report, name);
        const auto laidOut = report.prepare();
        // Each data set is checked after layout and before the PDF is written, in the order the
        // command line follows.
        for (const auto &ds : report.dataSets())
            ds->checkRead(nullptr);
        Rpt::ReportOutput::writePdf(*laidOut, pdf);
        pages = laidOut->pageCount();
        cpu = selfCpu() - start;
    }
    state.counters["pages"] = pages;
    state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_Batch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Preview(benchmark::State &state)
{
    const QString name = QString::fromLatin1(kTemplates[state.range(0)]);
    state.SetLabel(name.toStdString());
    // the screen's rows, open before 预览 is pressed
    SqlRowModel rows;
    QString stat;
    if (state.range(0) == 0) {
        // The main window's resident list, ordered by F_code, so the certificate prints from the
        // first row.
        rows.setQuery(ReportCatalogue::residentListSql(false) + QStringLiteral("order by F_code"));
    } else if (state.range(0) == 1) {
        rows.setQuery(ReportCatalogue::find(name)->listSql);
    } else {
        // Takes a statistic name from cfg_stat by a query ordered by F_ID. The SQL text stored
        // under that name becomes the rows' query. stat stays empty for the reminder list.
        stat = reported(DataModule::QueryText(QStringLiteral("select F_name from cfg_stat order by F_ID")));
        rows.setQuery(reported(DataModule::QueryText(
            QStringLiteral("select F_SQLtext from cfg_stat where F_name = ?"), QVariantList { stat })));
    }
    int pages = 0;
    // Replaces showing the preview with recording its page count, so the preview returns without a
    // window. The lambda captures locals by reference.
    ReportPreview::setPresenter(
        [&](auto, std::shared_ptr<Rpt::PreparedReport> laidOut, QWidget *) { pages = laidOut->pageCount(); });
    double cpu = 0;
    for (auto _ : state) {
        const double start = selfCpu();
        if (state.range(0) == 0)
            Reports::previewMainTemplate(name, { &rows, 0, ReportCatalogue::residentListSql(false), {} }, nullptr);
        else
            Reports::previewListTemplate(name, &rows, nullptr,
                { { QStringLiteral("Memo1"), stat + QStringLiteral("/户口数分析图") },
                    { QStringLiteral("Memo2"), stat } });
        cpu = selfCpu() - start;
    }
    // The presenter captured pages by reference, so it is cleared before this function returns.
    ReportPreview::setPresenter({});
    state.counters["rows"] = rows.rowCount();
    state.counters["pages"] = pages;
    state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_Preview)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char *> rest;
    // Removes --db= before Qt and the benchmark library see the arguments; argument 0 stays.
    for (int i = 0; i < argc; ++i) {
        if (qstrncmp(argv[i], "--db=", 5) == 0)
            g_folder = QDir(QString::fromLocal8Bit(argv[i] + 5)).absolutePath() + QLatin1Char('/');
        else
            rest.push_back(argv[i]);
    }
    // restCount goes by reference to QApplication, which may remove its own options from rest.
    // benchmark::Initialize then reads the same array with the updated count.
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    if (g_folder.isEmpty()) {
        std::fprintf(stderr, "usage: bench_printing --db=<folder holding ZuZav.db> [benchmark options]\n");
        return 2;
    }
    // a program folder with the delivered templates, set to the register
    QTemporaryDir home;
    g_home = &home;
    AppPaths::setProgramFolder(home.path());
    // The child started by BM_CommandLine inherits this variable, so it finds the same program
    // folder.
    qputenv("ZUZAV_HOME", QFile::encodeName(home.path()));
    // Copies the delivered .fr3 templates into Qr of the temporary program folder.
    QDir().mkpath(home.path() + QStringLiteral("/Qr"));
    const QDir qr(QStringLiteral(ZUZAV_QR_DIR));
    for (const QString &f : qr.entryList({ QStringLiteral("*.fr3") }, QDir::Files))
        QFile::copy(qr.filePath(f), home.path() + QStringLiteral("/Qr/") + f);
    QFile ini(home.path() + QStringLiteral("/Config.ini"));
    // Config.ini names the register with CRLF line ends. A failed open or write ends the run with
    // status 1.
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[config]\r\nds=" + g_folder.toUtf8() + "\r\n") < 0)
        return 1;
    ini.close();
    QString error;
    // Opens the register in this process for BM_Batch and BM_Preview; BM_CommandLine's child opens
    // its own.
    if (Database::open(g_folder, false, &error) != Database::OpenResult::Opened) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the register only after every benchmark has run.
    Database::close();
    return 0;
}
