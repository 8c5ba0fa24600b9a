// The backup run: the procedure's line, the run options, the run page, every command, the
// review of the files not saved, the summary, and the end of the program.
#include "shell/Run.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "engine/RunStart.h"
#include "engine/Walk.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

#include <QCheckBox>

void RunProcedure(const TRunLists& lists, TRunWindow& window) {
    const qsizetype line = FindProcLineExact(lists.lstParms, RunState.CurProcName);
    if (line < 0)
        FatalStop(LangText("Erreur accès paramètres.", "Parameter access error."));
    const TProcedure procedure = ProcedureAt(lists.lstParms, line);
    RunState.CurProcLine = int(procedure.Line);
    RunState.CurDestDir = DirForPaths(procedure.DestDir);

    if (frmStartSave->exec() != QDialog::Accepted)
        return;
    RunState.OptSaveAll = frmStartSave->chkSaveAll->isChecked();
    RunState.OptSimulate = frmStartSave->chkSimule->isChecked();
    window.ShowRunPage(RunState);

    // A destination the run cannot work on stops it before any command.
    const TStartCheck check = CheckRunStart(procedure, RunState.OptSimulate);
    if (check.Fault != TStartFault::None)
        InvalidDirectory(check.Dir);

    TRunContext ctx{RunState, lists.lstDir, lists.lstDiscardIn, lists.lstDiscardOut, &window};
    StartRun(ctx);
    for (const TCommand& command : procedure.Commands)
        RunCommand(ctx, command);

    if (!lists.lstDiscardIn.IsEmpty()) {
        frmDiscard->LoadLists(lists.lstDiscardIn, lists.lstDiscardOut, ctx.DiscardOrigins, ctx.DiscardReasons,
                              ctx.Copies, &window);
        frmDiscard->exec();
    }
    frmOkSave->exec();
    ProgramEnd();
}
