/*
 * Turns the argument list into one mode and its values in a single left-to-right pass, then checks
 * which options may go together. Any problem resets the result to Wrong with a message, and usage
 * gives the text printed beside that message.
 */
#include "app/CommandLine.h"

namespace {

bool isOption(const QString &a)
{
    return a.startsWith(QLatin1String("--"));
}

} // namespace

CommandLine CommandLine::parse(const QStringList &args)
{
    CommandLine c;
    // No arguments at all means the program with its windows.
    if (args.isEmpty())
        return c;
    // Clears the values already read, so a Wrong result carries only its error.
    const auto wrong = [&c](const QString &why) {
        c = CommandLine();
        c.mode = Mode::Wrong;
        c.error = why;
        return c;
    };
    bool copy = false;
    QStringList seen;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // --help and -h are accepted only as the sole argument.
            if (args.size() != 1)
                return wrong(QStringLiteral("%1 不能与其他参数同用").arg(a));
            c.mode = Mode::Help;
            return c;
        }
        if (!isOption(a))
            return wrong(QStringLiteral("多余的参数：%1").arg(a));
        QString *target = nullptr;
        if (a == QLatin1String("--report"))
            target = &c.report;
        else if (a == QLatin1String("--pdf"))
            target = &c.pdf;
        else if (a == QLatin1String("--xlsx"))
            target = &c.xlsx;
        else if (a != QLatin1String("--copy-register"))
            return wrong(QStringLiteral("未知的选项：%1").arg(a));
        if (seen.contains(a))
            return wrong(QStringLiteral("选项 %1 重复").arg(a));
        seen << a;
        // Path options take one value and --copy-register takes two. A value may not be missing,
        // empty or begin with '--'.
        const int values = target ? 1 : 2;
        for (int v = 1; v <= values; ++v)
            if (i + v >= args.size() || isOption(args.at(i + v)) || args.at(i + v).isEmpty())
                return wrong(QStringLiteral("选项 %1 缺少参数").arg(a));
        if (target) {
            *target = args.at(i + 1);
        } else {
            copy = true;
            c.from = args.at(i + 1);
            c.to = args.at(i + 2);
        }
        // Skips the values just read so they are not parsed as options.
        i += values;
    }
    const bool printing = !c.report.isEmpty() || !c.pdf.isEmpty() || !c.xlsx.isEmpty();
    if (copy && printing)
        return wrong(QStringLiteral("--copy-register 不能与 --report、--pdf、--xlsx 同用"));
    if (copy) {
        c.mode = Mode::CopyRegister;
        return c;
    }
    // At this point at least one of pdf or xlsx is set. The message names --pdf when it was given,
    // else --xlsx; for example, '--xlsx out.xlsx' alone asks for --report.
    if (c.report.isEmpty())
        return wrong(QStringLiteral("%1 需要同时给出 --report <模板名>").arg(c.pdf.isEmpty() ? "--xlsx" : "--pdf"));
    if (c.pdf.isEmpty() && c.xlsx.isEmpty())
        return wrong(QStringLiteral("--report 需要 --pdf <输出.pdf> 或 --xlsx <输出.xlsx>"));
    c.mode = Mode::Report;
    return c;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "用法：\n"
        "  zuzav                                         启动程序\n"
        "  zuzav --report <模板名> --pdf <输出.pdf> [--xlsx <输出.xlsx>]\n"
        "  zuzav --report <模板名> --xlsx <输出.xlsx>        按 Qr/ 中的模板打印，不开窗口\n"
        "  zuzav --copy-register <来源> <目标>             在户口数据库文件与数据库服务器之间复制户口资料\n"
        "        来源、目标：ZuZav.db 文件（或其所在文件夹），或 \"host=… dbname=… user=…\"\n"
        "  zuzav --help                                  显示本说明");
}
