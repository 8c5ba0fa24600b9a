// Procedure list maintenance shared by Modify and Delete of the main window.
#include "store/ProcList.h"

#include "store/ParFile.h"
#include "store/Procedure.h"

qsizetype ProcedureLineCount(const TextList& lstParms, const QString& name) {
    const qsizetype found = FindProcLineExact(lstParms, name);
    if (found < 0)
        return 0;
    // The end is exclusive, so the procedure's own line counts: 1 for a procedure without
    // commands.
    return CommandGroupEnd(lstParms, found) - found;
}

bool RemoveProcedureLines(TextList& lstParms, const QString& name) {
    const qsizetype found = FindProcLineExact(lstParms, name);
    if (found < 0)
        return false;
    // The count is fixed before the first deletion, and each deletion brings the next line up to
    // found. With the procedure at 4 and two commands, the end is 7 and index 4 is deleted three
    // times.
    for (qsizetype lines = CommandGroupEnd(lstParms, found) - found; lines > 0; --lines)
        lstParms.Delete(found);
    return true;
}
