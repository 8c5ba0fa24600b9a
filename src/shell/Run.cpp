// The backup run: the procedure's line, the run options, the run page, the session that
// runs the commands, the review of the files not saved and the summary, or the stop's box.
#include "shell/Run.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/StartStop.h"
#include "dialogs/Strtsave.h"
#include "engine/RunSession.h"
#include "engine/RunStart.h"
#include "platform/DosPath.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

namespace {

// The box a stop is shown with before the program ends.
void ShowStop(const QString& text) {
    ShowMessage(MsgKind::Error, text, MsgButtons::Ok);
}

// The box of the stop, as ShowStop shows it; for a destination that cannot be reached, with
// the line pelkano-run prints (the drive, its host folder, why) and a help topic of its own.
void ShowStop(const TRunStop& stop) {
    if (stop.Kind != TStopKind::NotReady) {
        ShowStop(stop.Text);
        return;
    }
    ShowStartStop(stop.Text, {TStartFault::NotReady, stop.Dir, stop.Reason});
}

// The session for the window's quit, for as long as the run's review lasts.
class SessionUnderWay {
public:
    SessionUnderWay(TRunWindow& window, TRunSession& session) : Window(window) {
        Window.SetSessionUnderWay(&session);
    }
    ~SessionUnderWay() { Window.SetSessionUnderWay(nullptr); }
    SessionUnderWay(const SessionUnderWay&) = delete;
    SessionUnderWay& operator=(const SessionUnderWay&) = delete;

private:
    TRunWindow& Window;
};

} // namespace

TRunEnd RunProcedure(const TRunLists& lists, TRunWindow& window) {
    // A drive mapped since the program started (the backup disk plugged in meanwhile) is
    // one the run can reach.
    DosReadDrivesAgain();
    const qsizetype line = FindProcLineExact(lists.lstParms, RunState.CurProcName);
    if (line < 0) {
        ShowStop(LangText("Erreur accès paramètres.", "Parameter access error."));
        return TRunEnd::ProgramEnds;
    }
    const TProcedure procedure = ProcedureAt(lists.lstParms, line);
    RunState.CurProcLine = int(procedure.Line);
    RunState.CurDestDir = DirForPaths(procedure.DestDir);

    frmStartSave->SetProcedure(RunState.CurProcName, RunState.CurDestDir);
    if (frmStartSave->exec() != QDialog::Accepted)
        return TRunEnd::BackToList;
    const TRunOptions options = frmStartSave->Options();
    RunState.OptSaveAll = options.SaveAll;
    RunState.OptSimulate = options.Simulate;
    window.ShowRunPage(RunState);

    // The window answers while the run works: its events are handled meanwhile.
    TRunSession session({procedure, options, TRetryPolicy::OnRequest});
    session.SetDisplay(&window);
    // Quitting cancels it until its end, its retry passes included.
    const SessionUnderWay underWay(window, session);
    const TRunOutcome outcome = session.Run();
    if (outcome.Stop.Kind == TStopKind::Cancelled)
        return TRunEnd::ProgramEnds;
    if (outcome.Stop.Kind != TStopKind::None) {
        ShowStop(outcome.Stop);
        return TRunEnd::ProgramEnds;
    }

    // The run's totals, as the run state holds them for the program.
    RunState.RunFileCount = outcome.FileCount;
    RunState.RunTotalBytes = outcome.TotalBytes;
    lists.lstDiscardIn.Clear();
    lists.lstDiscardOut.Clear();
    for (const TDiscarded& entry : outcome.Discarded) {
        lists.lstDiscardIn.Add(entry.Source);
        lists.lstDiscardOut.Add(entry.Destination);
    }
    if (!outcome.Discarded.isEmpty()) {
        frmDiscard->LoadSession(session);
        frmDiscard->exec();
        // Abort, or quitting meanwhile, leaves at once, without the summary.
        const TStopKind stop = session.Outcome().Stop.Kind;
        if (frmDiscard->AbortPressed() || stop == TStopKind::Cancelled)
            return TRunEnd::ProgramEnds;
        if (stop != TStopKind::None) {
            ShowStop(session.Outcome().Stop);
            return TRunEnd::ProgramEnds;
        }
    }
    RunState.RunFileCount = session.Outcome().FileCount;
    RunState.RunTotalBytes = session.Outcome().TotalBytes;
    frmOkSave->SetTotals(RunState.RunFileCount, RunState.RunTotalBytes);
    // What the review left unsaved, its window closed with entries still listed.
    frmOkSave->SetNotSaved(session.Outcome().Discarded.size());
    frmOkSave->exec();
    return TRunEnd::ProgramEnds;
}
