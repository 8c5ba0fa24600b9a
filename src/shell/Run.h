#pragma once
// The backup run of the procedure selected in the main window.

class TfrmMain;

// Runs the procedure RunState.CurProcName of the window's lstParms, on the window's run
// page. Returns only when the user cancels the run options; every other way ends the
// program.
void RunProcedure(TfrmMain& w);
