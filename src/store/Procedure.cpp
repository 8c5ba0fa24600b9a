// Procedures read from and written as their parameter-file lines.
#include "store/Procedure.h"

#include "store/ParFile.h"

namespace {

QString FlagOf(bool yes) {
    return yes ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

qsizetype CommandGroupEnd(const TextList& lstParms, qsizetype procLine) {
    // The line at procLine is not tested, only those after it. On the last line of the list the
    // loop does not run and the result is Count(). A foreign line closes the group even when more
    // command lines follow it.
    qsizetype end = procLine + 1;
    while (end < lstParms.Count() && IsCommandLine(lstParms[end]))
        ++end;
    return end;
}

TCommand CommandOfLine(const QString& line) {
    return {CmdLineSource(line), CmdLineSubDirFlag(line) == u"1", CmdLineArcOnlyFlag(line) == u"1"};
}

QString CommandLineOf(const TCommand& command) {
    return BuildCommandLine(command.SourceDir, FlagOf(command.SubDirs), FlagOf(command.ModifiedOnly));
}

TProcedure ProcedureAt(const TextList& lstParms, qsizetype procLine) {
    const QString& line = lstParms[procLine];
    TProcedure procedure{ProcLineName(line), ProcLineDest(line), {}, procLine};
    const qsizetype end = CommandGroupEnd(lstParms, procLine);
    // The end is exclusive and the procedure's own line is no command: procLine 4 and end 7 leave
    // room for two.
    procedure.Commands.reserve(end - procLine - 1);
    for (qsizetype i = procLine + 1; i < end; ++i)
        procedure.Commands.append(CommandOfLine(lstParms[i]));
    return procedure;
}

QList<TProcedure> ProceduresOf(const TextList& lstParms) {
    QList<TProcedure> procedures;
    // Steps through single lines, not groups: the command lines ProcedureAt has already read start
    // with "&" and are passed over here.
    for (qsizetype i = 0; i < lstParms.Count(); ++i) {
        if (IsProcedureLine(lstParms[i]))
            procedures.append(ProcedureAt(lstParms, i));
    }
    return procedures;
}

// Does not use procedure.Line, so a procedure built in memory with Line at -1 gives the same lines
// as one read from the list.
QStringList ProcedureLines(const TProcedure& procedure) {
    QStringList lines;
    lines.reserve(procedure.Commands.size() + 1);
    lines << BuildProcedureLine(procedure.Name, procedure.DestDir);
    for (const TCommand& command : procedure.Commands)
        lines << CommandLineOf(command);
    return lines;
}
