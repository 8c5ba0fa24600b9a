#pragma once
// A procedure as its lines in lstParms hold it: read once into these values, which the
// walk, the run, the editors and pelkano-run take, and written back as the same lines.

#include "base/TextList.h"

#include <QList>
#include <QString>
#include <QStringList>

// One command: the CommandLine's fields. Read from a line, the source is columns 2 to 81
// without surrounding blanks and a flag is true exactly when its column is "1" (a blank, a
// missing column or any other character is false). Handed to the writer, the source is
// written as it stands, cut to its 80 columns.
struct TCommand {
    QString SourceDir;
    bool SubDirs = false;
    bool ModifiedOnly = false;

    bool operator==(const TCommand&) const = default;
};

// One procedure: the ProcedureLine's name and destination (read without surrounding
// blanks, written as they stand, cut to 40 and 80 columns) and the commands of its group.
struct TProcedure {
    QString Name;
    QString DestDir;
    QList<TCommand> Commands;
    qsizetype Line = -1; // the index of its ProcedureLine in lstParms; -1 when not read from it

    bool operator==(const TProcedure&) const = default;
};

// The index just past the group of the ProcedureLine lstParms[procLine]: the CommandLines
// that directly follow it, up to the first line of another kind or the end of the list.
qsizetype CommandGroupEnd(const TextList& lstParms, qsizetype procLine);

// The command a CommandLine holds.
TCommand CommandOfLine(const QString& line);
// The CommandLine of a command: 83 characters, the flags "1" or "0".
QString CommandLineOf(const TCommand& command);

// The procedure whose ProcedureLine is lstParms[procLine], with the commands of its group.
TProcedure ProcedureAt(const TextList& lstParms, qsizetype procLine);
// Every procedure of lstParms, in the order of their ProcedureLines. CommandLines outside
// every group belong to none.
QList<TProcedure> ProceduresOf(const TextList& lstParms);

// The lines a procedure is written as: its ProcedureLine, then one CommandLine per command,
// in order.
QStringList ProcedureLines(const TProcedure& procedure);
