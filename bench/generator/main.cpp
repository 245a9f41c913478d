/*
 * Command-line tool that builds a synthetic register database. It reads and checks the options,
 * creates an empty database under a temporary name and has RegisterGenerator fill it. It then
 * moves the file over the requested path and prints each phase's timings and the row totals. Usage
 * errors exit with 2, runtime failures with 1.
 */
#include "RegisterGenerator.h"
#include "data/Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a new ZuZav.db with a synthetic community register."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("count"), QStringLiteral("Number of residents."), QStringLiteral("N") });
    parser.addOption({ QStringLiteral("seed"), QStringLiteral("Random seed (default 1)."), QStringLiteral("S"),
        QStringLiteral("1") });
    parser.addOption({ QStringLiteral("today"),
        QStringLiteral("Reference day yyyy-MM-dd for ages and reminders (default: today)."), QStringLiteral("date") });
    parser.addOption({ QStringLiteral("force"), QStringLiteral("Replace an existing file.") });
    parser.addPositionalArgument(QStringLiteral("path"), QStringLiteral("Database file to create, e.g. data/ZuZav.db"));
    parser.process(app);

    bool countOk = false, seedOk = false;
    RegisterGenerator::Options options;
    // --count has no default, so when it is absent the value is empty and countOk stays false,
    // which leads to the help text below.
    options.count = parser.value(QStringLiteral("count")).toLongLong(&countOk);
    options.seed = parser.value(QStringLiteral("seed")).toULongLong(&seedOk);
    if (parser.isSet(QStringLiteral("today")))
        options.today = QDate::fromString(parser.value(QStringLiteral("today")), QStringLiteral("yyyy-MM-dd"));
    const QStringList args = parser.positionalArguments();
    // Exit code 2 marks a usage error, kept apart from the runtime failures that return 1.
    if (!countOk || options.count < 0 || !seedOk || !options.today.isValid() || args.size() != 1) {
        err << parser.helpText();
        return 2;
    }
    const QString path = args.first();
    if (QFileInfo::exists(path) && !parser.isSet(QStringLiteral("force"))) {
        err << path << " exists; use --force to replace it\n";
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    QString error;
    // Built under the name the program gives its own half-made files and moved
    // into place at the end: a run killed midway never leaves a file that looks
    // like a register, and the program clears the leftover away.
    const QString tmp = path + QStringLiteral(".new-gen") + QString::number(QCoreApplication::applicationPid());
    // Clears anything left at this exact name before createFile runs, since the name depends only
    // on the path and the process id.
    QFile::remove(tmp);
    if (!Database::createFile(tmp, &error)) {
        err << "cannot create " << tmp << ": " << error << '\n';
        return 1;
    }
    RegisterGenerator generator(options);
    if (!generator.fill(tmp, &error)) {
        // Filled without a journal: a failed file is not worth keeping.
        QFile::remove(tmp);
        err << "generation failed: " << error << '\n';
        return 1;
    }
    // QFile::rename fails when the target exists, so the old file goes first; --force was already
    // checked above.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        err << "cannot move the new file to " << path << '\n';
        return 1;
    }
    // A field width of -12 left-aligns the name, padding "fill:" with trailing spaces to 12
    // characters so the columns line up.
    for (const RegisterGenerator::Phase &p : generator.phases())
        out << QStringLiteral("  %1 %2 s wall, %3 s CPU\n")
                   .arg(p.name + QLatin1Char(':'), -12)
                   .arg(p.wallSeconds, 6, 'f', 1)
                   .arg(p.cpuSeconds, 6, 'f', 1);
    const auto &t = generator.totals();
    // The size is integer-divided into MiB, so a file under 1 MiB prints as 0.
    out << t.persons << " residents in " << t.households << " households, " << t.families << " families, " << t.changes
        << " change records, " << t.reminders << " reminders\n"
        << path << ": " << QFileInfo(path).size() / (1024 * 1024) << " MiB in "
        << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n";
    return 0;
}
