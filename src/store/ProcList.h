#pragma once
// Procedure list maintenance: the removal of a procedure's lines by name. The callers
// change the shown procedure list with it and rewrite the parameter file afterwards; the
// lines a procedure is written as come from ProcedureLines (store/Procedure.h).

#include "base/TextList.h"

#include <QString>

// The number of lines RemoveProcedureLines would remove for name (0 when none has it).
qsizetype ProcedureLineCount(const TextList& lstParms, const QString& name);

// Removes the first ProcedureLine whose name equals name exactly and the CommandLines
// that directly follow it. False, and nothing removed, when no line has that name.
bool RemoveProcedureLines(TextList& lstParms, const QString& name);
