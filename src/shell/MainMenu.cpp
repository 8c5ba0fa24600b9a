// The procedure list's context menu of the main window (right button, the Menu key and
// Shift+F10): restore, verify and schedule the selected procedure in a window of their
// own, which returns to the list when it closes.
#include "shell/Main.h"

#include "base/RunState.h"
#include "base/Texts.h"
#include "dialogs/RestoreWin.h"
#include "dialogs/Schedule.h"
#include "dialogs/StartStop.h"
#include "dialogs/Verifier.h"
#include "engine/FailText.h"
#include "engine/RestoreChoice.h"
#include "platform/DosPath.h"
#include "platform/MsgBox.h"
#include "store/ParFile.h"
#include "store/Procedure.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>

void TfrmMain::BuildProcedureMenu() {
    mnuProcedure = new QMenu(this);
    mnuProcedure->setObjectName("mnuProcedure");
    mnuRestore = mnuProcedure->addAction(LangText("&Restaurer…", "&Restore…"));
    mnuRestore->setObjectName("mnuRestore");
    mnuVerify = mnuProcedure->addAction(LangText("&Vérifier", "&Verify"));
    mnuVerify->setObjectName("mnuVerify");
    mnuSchedule = mnuProcedure->addAction(LangText("&Planifier…", "S&chedule…"));
    mnuSchedule->setObjectName("mnuSchedule");
    connect(mnuRestore, &QAction::triggered, this, &TfrmMain::mnuRestoreClick);
    connect(mnuVerify, &QAction::triggered, this, &TfrmMain::mnuVerifyClick);
    connect(mnuSchedule, &QAction::triggered, this, &TfrmMain::mnuScheduleClick);

    // The right button and the Menu key ask for the menu; Shift+F10 too, as on every desktop.
    lstProcedure->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstProcedure, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopUpProcedureMenu(at); });
    auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), lstProcedure);
    shiftF10->setContext(Qt::WidgetShortcut);
    connect(shiftF10, &QShortcut::activated, this, [this] {
        const QListWidgetItem* item = lstProcedure->currentItem();
        PopUpProcedureMenu(item != nullptr ? lstProcedure->visualItemRect(item).center() : QPoint(8, 8));
    });
}

void TfrmMain::PopUpProcedureMenu(const QPoint& at) {
    // The entries work on the selected procedure: none without one.
    const bool selected = SelectedIndex() >= 0;
    mnuRestore->setEnabled(selected);
    mnuVerify->setEnabled(selected);
    mnuSchedule->setEnabled(selected);
    mnuProcedure->popup(lstProcedure->viewport()->mapToGlobal(at));
}

void TfrmMain::mnuVerifyClick() {
    const qsizetype line = SelectedIndex() < 0 ? -1 : FindProcLineExact(lstParms, RunState.CurProcName);
    if (line < 0)
        return;
    frmVerifier->SetProcedure(ProcedureAt(lstParms, line));
    frmVerifier->exec();
}

void TfrmMain::mnuScheduleClick() {
    if (SelectedIndex() < 0)
        return;
    frmSchedule->SetProcedure(RunState.CurProcName, ExeDir);
    frmSchedule->exec();
}

void TfrmMain::mnuRestoreClick() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    const qsizetype line = FindProcLineExact(lstParms, lstProcedure->item(index)->text());
    if (line < 0) {
        ShowMessage(MsgKind::Error, LangText("Erreur accès paramètres.", "Parameter access error."),
                    MsgButtons::Ok);
        return;
    }
    const TProcedure procedure = ProcedureAt(lstParms, line);
    // A drive mapped since the program started is found, as a run's start finds it.
    DosReadDrivesAgain();
    // Copies that cannot be read are said before the window opens.
    const TStartCheck check = CheckRestoreStart(procedure);
    if (check.Fault != TStartFault::None) {
        ShowStartStop(check.Fault == TStartFault::NotReady
                          ? LangText("Les copies ne peuvent pas être lues: ", "The copies cannot be read: ") +
                                check.Dir
                          : InvalidDirectoryText(check.Dir),
                      check);
        return;
    }
    frmRestore->SetProcedure(procedure);
    frmRestore->exec();
    lstProcedure->setFocus();
}
