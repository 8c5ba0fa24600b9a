#pragma once
// The backup run of the procedure selected in the main window.

#include <QString>

// Returns only when the user cancels the run options; every other way ends the program.
void RunProcedure();

// The run page's options text: the save-all line, the simulation line, both (CR LF
// between them), or the no-option text.
QString RunOptionsText(bool saveAll, bool simulate);
