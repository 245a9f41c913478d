#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do. Read before any window system is touched,
// so that a wrong command line is told (with exit code 2) also without a display.
struct CommandLine
{
    enum class Mode {
        Window, // no arguments: the program with its windows
        Report, // --report <name> --pdf <file> and/or --xlsx <file>
        CopyRegister, // --copy-register <from> <to>
        Help, // --help
        Wrong, // anything else: error says what
    };

    Mode mode = Mode::Window;
    QString report;
    QString pdf;
    QString xlsx;
    QString from;
    QString to;
    QString error;

    static CommandLine parse(const QStringList &args);
    // Every form the command line takes, as printed with a wrong one.
    static QString usage();
    // True for every mode that runs without a window.
    bool isBatch() const { return mode == Mode::Report || mode == Mode::CopyRegister; }
};
