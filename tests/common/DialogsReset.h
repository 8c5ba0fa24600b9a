#pragma once
// The dialogs' shared state that tests set, put back in one place for the tear-downs, so
// that nothing one test leaves (a window pointer, a queued answer, a fault switch) reaches
// the next one. ProgramReset.h adds the main window's.

#include "CoreReset.h"
#include "dialogs/About.h"
#include "dialogs/Discard.h"
#include "dialogs/Gestcom.h"
#include "dialogs/Gestproc.h"
#include "dialogs/GetPath.h"
#include "dialogs/MessageWindows.h"
#include "dialogs/Oksave.h"
#include "dialogs/RestoreWin.h"
#include "dialogs/Schedule.h"
#include "dialogs/Strtsave.h"
#include "dialogs/Verifier.h"

// Clears the dialogs' global window pointers (before the windows themselves go), then the
// state below the windows (ResetCoreState), and installs the box window and help viewer
// again.
inline void ResetDialogsState() {
    frmGestionProcedure = nullptr;
    frmGestionCommande = nullptr;
    frmGetPath = nullptr;
    frmStartSave = nullptr;
    frmDiscard = nullptr;
    frmOkSave = nullptr;
    frmAbout = nullptr;
    frmSchedule = nullptr;
    frmRestore = nullptr;
    frmVerifier = nullptr;
    ResetCoreState();
    InstallMessageWindows();
}
