#pragma once
// The program's shared state that tests set, put back in one place for the tear-downs, so
// that nothing one test leaves (a window pointer, a queued answer, a fault switch) reaches
// the next one.

#include "base/RunState.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "engine/CopyPool.h"
#include "platform/DosFaults.h"
#include "platform/Help.h"
#include "platform/HostThread.h"
#include "platform/MsgBox.h"
#include "shell/Main.h"
#include "shell/MessageWindows.h"

// Clears the global window pointers (before the windows themselves go), the program
// folder and parameter file, the run state, the message boxes' queued answers and log,
// the help's recording and file, the box window and help viewer (installed again), the file
// layer's fault switches and the run's copy threads.
inline void ResetProgramState() {
    frmMain = nullptr;
    frmGestionProcedure = nullptr;
    frmGestionCommande = nullptr;
    frmGetPath = nullptr;
    frmStartSave = nullptr;
    frmDiscard = nullptr;
    frmOkSave = nullptr;
    frmAbout = nullptr;
    ExeDir.clear();
    ParFileName.clear();
    RunState = TRunState();
    // An answer a test queued but no box took must not answer the next test's box.
    MsgClearAnswers();
    MsgClearLog();
    HelpStopRecording();
    SetHelpFile({});
    InstallMessageWindows();
    DosFaultDiskFullAfter(-1);
    DosFaultNoXattr(false);
    DosFaultListFailAfter(-1);
    DosFaultListOnOneThread(false);
    DosFaultCoarseClock(false);
    DosFaultHoldFlushes(false);
    DosFaultNoThreads(false);
    SetRunCopyThreads(CopyThreads);
}
