/*
 * Parses the command line, then prints help or a usage error without needing a display; otherwise
 * it starts Qt and runs a register copy, a batch report or the windowed program.
 */
#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/ReportRunner.h"
#include "data/RegisterCopy.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // a wrong command line is told before anything needs a display
    const CommandLine command = CommandLine::parse(args);
    if (command.mode == CommandLine::Mode::Wrong || command.mode == CommandLine::Mode::Help) {
        const bool help = command.mode == CommandLine::Mode::Help;
        const QString text
            = help ? CommandLine::usage() : QStringLiteral("zuzav：%1\n%2").arg(command.error, CommandLine::usage());
        std::fprintf(help ? stdout : stderr, "%s\n", text.toLocal8Bit().constData());
        // Help exits with 0, a wrong command line with 2.
        return help ? 0 : 2;
    }
    // batch printing and copying a register need no screen
    if (command.isBatch() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication sees only the program name, since the options were already parsed from argv
    // into args.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Program::initApplication(app);
    if (command.mode == CommandLine::Mode::CopyRegister)
        return RegisterCopy::run(command.from, command.to);
    if (command.mode == CommandLine::Mode::Report)
        return ReportRunner::run(args);
    return Program::run(app);
}
