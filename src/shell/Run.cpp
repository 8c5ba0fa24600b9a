// The backup run: the procedure's line, the run options, the run page, the run of every
// command on its own thread, the review of the files not saved, the summary, and the end
// of the program.
#include "shell/Run.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "engine/BackupRun.h"
#include "engine/FailText.h"
#include "engine/RunStart.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

void RunProcedure(const TRunLists& lists, TRunWindow& window) {
    const qsizetype line = FindProcLineExact(lists.lstParms, RunState.CurProcName);
    if (line < 0)
        FatalStop(LangText("Erreur accès paramètres.", "Parameter access error."));
    const TProcedure procedure = ProcedureAt(lists.lstParms, line);
    RunState.CurProcLine = int(procedure.Line);
    RunState.CurDestDir = DirForPaths(procedure.DestDir);

    frmStartSave->SetProcedure(RunState.CurProcName, RunState.CurDestDir);
    if (frmStartSave->exec() != QDialog::Accepted)
        return;
    const TRunOptions options = frmStartSave->Options();
    RunState.OptSaveAll = options.SaveAll;
    RunState.OptSimulate = options.Simulate;
    window.ShowRunPage(RunState);

    // A destination the run cannot work on stops it before any command.
    const TStartCheck check = CheckRunStart(procedure, RunState.OptSimulate);
    if (check.Fault == TStartFault::OtherOwner)
        FatalStop(InvalidDirectoryText(check.Dir) + "\r\n" + check.Owner);
    if (check.Fault != TStartFault::None)
        FatalStop(InvalidDirectoryText(check.Dir));

    // The window answers while the run works: its events are handled here meanwhile.
    TBackupRun run(procedure, RunState);
    run.SetDisplay(&window);
    run.Start();
    run.WaitForEnd();
    const TRunResult& result = run.Result();
    RunState.RunFileCount = result.FileCount;
    RunState.RunTotalBytes = result.TotalBytes;
    if (result.Fatal)
        FatalStop(*result.Fatal);

    lists.lstDiscardIn.Clear();
    lists.lstDiscardOut.Clear();
    for (const TDiscarded& entry : result.Discarded) {
        lists.lstDiscardIn.Add(entry.Source);
        lists.lstDiscardOut.Add(entry.Destination);
    }
    if (!result.Discarded.isEmpty()) {
        frmDiscard->LoadRun(run);
        frmDiscard->exec();
    }
    frmOkSave->exec();
    ProgramEnd();
}
