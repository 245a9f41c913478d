#include "app/ReportRunner.h"

#include "app/CommandLine.h"
#include "app/DamageWatch.h"
#include "app/Startup.h"
#include "data/Database.h"
#include "printing/Reports.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportOutput.h"
#include "widgets/Messages.h"

#include <QDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace ReportRunner {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

// Ctrl+C or a TERM signal ends a batch run at the next row or page, so that
// temporary files are removed and the last good output stays in place.
struct StopSignals
{
    using Handler = void (*)(int);
    Handler previousInt, previousTerm;
    StopSignals()
    {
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

void errorLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Start-up's check of the whole register file, run beside the printing: a
// damaged index can leave the rows a report reads whole and still lose others.
class WholeFileCheck
{
public:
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

bool isReportCommand(const QStringList &args)
{
    return args.contains(QStringLiteral("--report"));
}

int run(const QStringList &args)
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

    const StopSignals stop;
    WholeFileCheck check;
    auto going = [](qint64, qint64) { return g_stopSignal == 0; };
    auto stopped = [] {
        errorLine(QStringLiteral("打印已中断，没有写入文件。"));
        return 128 + int(g_stopSignal);
    };

    ReportCatalogue::bindCommon(*report);
    Reports::bindDefaultData(*report, name);
    errorLine(QStringLiteral("正在生成报表：%1").arg(name));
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
    if (!pdf.isEmpty()
        && !Rpt::ReportOutput::writePdf(*pages, pdf, &error, [&](int done, int total) { return going(done, total); })) {
        if (g_stopSignal)
            return stopped();
        errorLine(QStringLiteral("无法写入 PDF：%1 %2").arg(QDir::toNativeSeparators(pdf), error));
        rc = 6;
    }
    if (!xlsx.isEmpty())
        errorLine(QStringLiteral("正在写入 Excel：%1").arg(QDir::toNativeSeparators(xlsx)));
    if (!xlsx.isEmpty() && !Rpt::ReportOutput::writeXlsx(*report, xlsx, &error, going, pages.get())) {
        if (g_stopSignal)
            return stopped();
        errorLine(QStringLiteral("无法写入 Excel：%1 %2").arg(QDir::toNativeSeparators(xlsx), error));
        rc = 6;
    }
    // what could be read was printed, but the template itself is damaged
    if (rc == 0 && report->templ().incomplete)
        rc = 7;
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

} // namespace ReportRunner
