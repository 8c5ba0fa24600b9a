#pragma once
// The program's command line, read before any window is built: --help (-h) and --version
// print their text and end the program with 0; any other argument is refused with a
// message and exit code 2. With no argument the program starts.

#include <QString>
#include <QStringList>

struct TProgramArgs {
    bool Start = true; // no argument: the program starts
    int ExitCode = 0;  // otherwise the program ends with this code at once,
    QString Out;       // after printing this to standard output
    QString Err;       // and this to standard error
};

// Reads the arguments (without the program's name), in order: the first one that is not
// the program's own is refused, even after --help.
TProgramArgs ParseProgramArgs(const QStringList& args);

// The version line --version prints, from the project's version.
QString ProgramVersionText();
