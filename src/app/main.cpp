#include "app/Program.h"
#include "data/RegisterCopy.h"
#include "reports/Reports.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // batch printing needs no screen
    // so does moving a register between a file and a server: zuzav --copy-register FROM TO
    const bool copy = args.size() == 3 && args.first() == QLatin1String("--copy-register");
    const bool batch = copy || Reports::isCommandLine(args);
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Program::initApplication(app);
    if (copy)
        return RegisterCopy::run(args.at(1), args.at(2));
    if (batch)
        return Reports::runCommandLine(args);
    return Program::run(app);
}
