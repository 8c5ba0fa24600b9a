// Add, Modify and Delete of the main window: procedure list maintenance.
#include "shell/Main.h"

void TfrmMain::btnAddClick() {}
void TfrmMain::btnModClick() {}
void TfrmMain::btnDelClick() {}
