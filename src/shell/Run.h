#pragma once
// The backup run of the procedure selected in the main window.

// Returns only when the user cancels the run options; every other way ends the program.
void RunProcedure();
