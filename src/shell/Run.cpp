// The backup run: the procedure's line, the run options, the run page, every command, the
// review of the files not saved, the summary, and the end of the program.
#include "shell/Run.h"

#include "base/Format.h"
#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/Discard.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "engine/Walk.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"
#include "shell/Main.h"
#include "store/ParFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

constexpr int RunPageOuterHeight = 355;

void ShowRunPage(TfrmMain& w) {
    w.lblStatus->clear();
    w.lblProc->setText(RunState.CurProcName);
    w.lblDest->setText(RunState.CurDestDir);
    w.lblSourcePath->clear();
    w.lblIncludeSubDir->clear();
    w.lblArcFilesOnly->clear();
    w.lblOptions->setText(RunOptionsText(RunState.OptSaveAll, RunState.OptSimulate));
    w.Notebook->setCurrentIndex(1);
    w.SetOuterHeight(RunPageOuterHeight);
    for (QWidget* control : std::initializer_list<QWidget*>{w.btnQuitterMain, w.btnGO, w.btnAbout,
                                                            w.lstProcedure, w.btnMod, w.btnAdd, w.btnDel})
        control->setEnabled(false);
    ProcessEvents();
}

} // namespace

void RunProcedure() {
    TfrmMain& w = *frmMain;
    const qsizetype line = FindProcLineExact(w.lstParms, RunState.CurProcName);
    if (line < 0) {
        ShowMessage(MsgKind::Error, LangText("Erreur accès paramètres.", "Parameter access error."),
                    MsgButtons::Ok);
        ProgramEnd();
    }
    RunState.CurProcLine = int(line);
    RunState.CurDestDir = DirForPaths(ProcLineDest(w.lstParms[line]));

    if (frmStartSave->exec() != QDialog::Accepted)
        return;
    RunState.OptSaveAll = frmStartSave->chkSaveAll->isChecked();
    RunState.OptSimulate = frmStartSave->chkSimule->isChecked();
    ShowRunPage(w);

    TRunContext ctx{RunState,        w.lstDir,           w.lstDiscardIn,   w.lstDiscardOut,
                    w.lblSourcePath, w.lblIncludeSubDir, w.lblArcFilesOnly};
    StartRun(ctx);
    for (qsizetype j = line + 1; j < w.lstParms.Count() && w.lstParms[j].startsWith('&'); ++j)
        RunCommand(ctx, w.lstParms[j]);

    if (!w.lstDiscardIn.IsEmpty()) {
        frmDiscard->LoadLists(w.lstDiscardIn, w.lstDiscardOut, ctx.DiscardOrigins, ctx.Copies);
        frmDiscard->exec();
    }
    frmOkSave->exec();
    ProgramEnd();
}
