#pragma once
// The program's shared state that tests set, put back in one place for the tear-downs, so
// that nothing one test leaves (a window pointer, a queued answer, a fault switch) reaches
// the next one.

#include "DialogsReset.h"
#include "shell/Main.h"

// Clears the main window's pointer, then the dialogs' and the state below the windows
// (ResetDialogsState), which installs the box window and help viewer again.
inline void ResetProgramState() {
    frmMain = nullptr;
    ResetDialogsState();
}
