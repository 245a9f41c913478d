#pragma once

#include <QStringList>

namespace ReportRunner {

// Command line: "--report <name> --pdf <file.pdf>" (or "--xlsx <file.xlsx>")
// renders a template over the program's database without a window. The data
// sets are those the printing screen gives at its start: the resident list of
// start-up for the main window's templates, the screen's first list for the
// others. Returns the process exit code; problems go to stderr: 0 done, 2
// usage, 3 no template, 4 not a template, 5 no database, 6 cannot write, 7 the
// template breaks off (what it held was printed), 8 the database failed a read
// (nothing written), 9 the register file is damaged (what it held was printed),
// 128 + signal when SIGINT/SIGTERM ended it (nothing written). The register is
// the one the program opens (Startup::openConfigured), never a new empty one.
bool isReportCommand(const QStringList &args);
int run(const QStringList &args);

} // namespace ReportRunner
