// Procedure list maintenance shared by Add, Modify and Delete of the main window.
#include "store/ProcList.h"

#include "base/Texts.h"
#include "store/ParFile.h"

QStringList BuildProcedureLines(const QString& name, const QString& dest, const QList<CommandRow>& rows) {
    QStringList lines;
    lines.reserve(rows.size() + 1);
    lines << BuildProcedureLine(name, dest);
    for (const CommandRow& row : rows)
        lines << BuildCommandLine(row.Source, YesNoToFlag(row.SubDir), YesNoToFlag(row.ArcOnly));
    return lines;
}

QStringList ProcCommandLines(const TextList& lstParms, qsizetype procLine) {
    QStringList lines;
    for (qsizetype j = procLine + 1; j < lstParms.Count() && lstParms[j].startsWith(u'&'); ++j)
        lines << lstParms[j];
    return lines;
}

qsizetype ProcedureLineCount(const TextList& lstParms, const QString& name) {
    const qsizetype found = FindProcLineExact(lstParms, name);
    if (found < 0)
        return 0;
    return 1 + ProcCommandLines(lstParms, found).size();
}

bool RemoveProcedureLines(TextList& lstParms, const QString& name) {
    const qsizetype found = FindProcLineExact(lstParms, name);
    if (found < 0)
        return false;
    lstParms.Delete(found);
    while (found < lstParms.Count() && lstParms[found].startsWith(u'&'))
        lstParms.Delete(found);
    return true;
}
