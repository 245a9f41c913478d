/*
 * Times the upgrade that opening an older register runs, step by step. It checks that the one
 * argument is an existing file with the name the program expects, then hooks a progress callback
 * into Database and opens the file's folder, which upgrades the file in place. The callback prints
 * each finished step with its wall and CPU seconds, and a last line gives the totals for the whole
 * open. It exits with 2 for bad usage, 1 when the open fails and 0 otherwise.
 */
#include "data/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <ctime>

namespace {

// CPU time of the whole process, the upgrade's own thread included.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

// Opens a register as the program does and prints how long each step of its
// upgrade took, wall and CPU.
int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !QFileInfo(args.at(1)).isFile()) {
        QTextStream(stderr) << "usage: zuzav-upgrade path/to/ZuZav.db (upgraded in place)\n";
        return 2;
    }
    QElapsedTimer wall;
    wall.start();
    double cpu = cpuSeconds();
    QString current;
    qint64 stepStart = 0;
    double stepCpu = cpu;
    // Each call closes the step held in current and starts timing the next one. The number printed
    // is the one passed with the closing call, so calls (0,3,a), (1,3,b) print "1 a". Once step
    // reaches steps, current is cleared and later calls print nothing.
    Database::setUpgradeProgress([&](int step, int steps, const QString &name) {
        if (!current.isEmpty())
            out << QStringLiteral("%1 %2  %3 s wall  %4 s CPU\n")
                       .arg(step, 3)
                       .arg(current, -8)
                       .arg((wall.elapsed() - stepStart) / 1000.0, 7, 'f', 2)
                       .arg(cpuSeconds() - stepCpu, 7, 'f', 2);
        out.flush();
        current = step < steps ? name : QString();
        stepStart = wall.elapsed();
        stepCpu = cpuSeconds();
    });
    QString error;
    const QString folder = QFileInfo(args.at(1)).absolutePath() + QLatin1Char('/');
    // Open takes only the folder and finds the file by its fixed name, so another name would open
    // a different file.
    if (QFileInfo(args.at(1)).fileName() != QLatin1String(Database::kFileName)) {
        QTextStream(stderr) << "the file must be named " << Database::kFileName << '\n';
        return 2;
    }
    const Database::OpenResult r = Database::open(folder, false, &error);
    out << QStringLiteral("open with upgrade: %1 s wall, %2 s CPU\n")
               .arg(wall.elapsed() / 1000.0, 0, 'f', 1)
               .arg(cpuSeconds() - cpu, 0, 'f', 1);
    if (r != Database::OpenResult::Opened) {
        QTextStream(stderr) << "cannot open: " << error << '\n';
        return 1;
    }
    // Close is reached only after a successful open.
    Database::close();
    return 0;
}
