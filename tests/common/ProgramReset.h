#pragma once
// The program's shared state that tests set, put back in one place for the tear-downs, so
// that nothing one test leaves (a window pointer, a queued answer, a fault switch) reaches
// the next one.

#include "CoreReset.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/Oksave.h"
#include "dialogs/Strtsave.h"
#include "shell/Main.h"
#include "shell/MessageWindows.h"

// Clears the global window pointers (before the windows themselves go), then the state
// below the windows (ResetCoreState), and installs the box window and help viewer again.
inline void ResetProgramState() {
    frmMain = nullptr;
    frmGestionProcedure = nullptr;
    frmGestionCommande = nullptr;
    frmGetPath = nullptr;
    frmStartSave = nullptr;
    frmDiscard = nullptr;
    frmOkSave = nullptr;
    frmAbout = nullptr;
    ResetCoreState();
    InstallMessageWindows();
}
