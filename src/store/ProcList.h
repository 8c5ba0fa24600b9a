#pragma once
// Procedure list maintenance: the lines a procedure is written as, and their removal by
// name. The callers change the shown procedure list with them and rewrite the parameter
// file afterwards.

#include "base/TextList.h"

#include <QList>
#include <QString>
#include <QStringList>

// One command as the procedure editor's grid shows it: the source directory and the two
// options as yes/no words.
struct CommandRow {
    QString Source;
    QString SubDir;
    QString ArcOnly;
};

// The ProcedureLine of name and dest as typed, then one CommandLine per row, in order.
QStringList BuildProcedureLines(const QString& name, const QString& dest, const QList<CommandRow>& rows);

// The lines of the procedure whose ProcedureLine is lstParms[procLine]: the lines that
// directly follow it and begin with "&", in order.
QStringList ProcCommandLines(const TextList& lstParms, qsizetype procLine);

// The number of lines RemoveProcedureLines would remove for name (0 when none has it).
qsizetype ProcedureLineCount(const TextList& lstParms, const QString& name);

// Removes the first ProcedureLine whose name equals name exactly and the CommandLines
// that directly follow it. False, and nothing removed, when no line has that name.
bool RemoveProcedureLines(TextList& lstParms, const QString& name);
