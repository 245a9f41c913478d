// Launch to login window: the program started as a process of its own on a
// register whose folder Config.ini names, timed from the start of the process
// until its login window ("登录窗口", TfrmOperLogin) is shown; the process is
// then ended. The child is this executable running the program's own start-up
// (Program::run), so the time holds everything a clerk waits for: loading the
// libraries, fonts, the splash, opening and checking the register, the main
// window made behind the login.
//
//   bench_startup --db=<folder holding ZuZav.db> [benchmark options]
//
// The register is opened as the program opens it, so its folder must be
// writable (the lock beside it; an older file is upgraded): use a copy.
#include "app/Program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

QString g_folder;
QString g_self;

// In the child: the program, until its login window is up.
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    Program::initApplication(app);
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TfrmOperLogin") && w->isVisible()) {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                _exit(0);
            }
    });
    poll->start(2);
    Program::run(app);
    return 1; // the login window never came
}

struct Launch
{
    bool ok = false;
    double wallS = 0;
    double cpuS = 0;
};

Launch launch(const QString &home)
{
    Launch l;
    int out[2];
    if (pipe(out) != 0)
        return l;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray self = QFile::encodeName(g_self);
    const QByteArray homeEnv = "ZUZAV_HOME=" + QFile::encodeName(home);
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (qstrncmp(*e, "ZUZAV_HOME=", 11) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char *>(homeEnv.constData()));
    env.push_back(nullptr);
    char child[] = "--child";
    char *args[] = { const_cast<char *>(self.constData()), child, nullptr };
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, self.constData(), &actions, nullptr, args, env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buf[16] = {};
    const bool shown = spawned && read(out[0], buf, sizeof buf - 1) > 0 && qstrncmp(buf, "shown", 5) == 0;
    l.wallS = timer.nsecsElapsed() / 1e9;
    close(out[0]);
    int status = 0;
    rusage usage {};
    if (spawned)
        wait4(pid, &status, 0, &usage);
    l.cpuS = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    l.ok = shown;
    return l;
}

void BM_LaunchToLogin(benchmark::State &state)
{
    QTemporaryDir home;
    QFile config(home.filePath(QStringLiteral("Config.ini")));
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QStringLiteral("[config]\nds=%1\n").arg(g_folder).toUtf8()) <= 0) {
        state.SkipWithError("cannot write Config.ini");
        return;
    }
    config.close();
    double cpu = 0;
    for (auto _ : state) {
        const Launch l = launch(home.path());
        if (!l.ok) {
            state.SkipWithError("the login window did not come");
            return;
        }
        state.SetIterationTime(l.wallS);
        cpu += l.cpuS;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchToLogin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return runChild(childArgc, argv);
    }
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (qstrncmp(argv[i], "--db=", 5) == 0)
            g_folder = QDir(QString::fromLocal8Bit(argv[i] + 5)).absolutePath() + QLatin1Char('/');
        else
            rest.push_back(argv[i]);
    }
    if (g_folder.isEmpty()) {
        std::fprintf(stderr, "usage: bench_startup --db=<folder holding ZuZav.db> [benchmark options]\n");
        return 2;
    }
    g_self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
