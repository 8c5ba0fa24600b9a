#pragma once
// The backup run of the procedure selected in the main window.

#include "engine/RunDisplay.h"

class TextList;
struct TRunState;

// The window a run shows itself on: the display of what it does, and the run page shown
// once the run options are taken.
class TRunWindow : public TRunDisplay {
public:
    virtual void ShowRunPage(const TRunState& state) = 0;
};

// The lists a run works on: the parameter lines it reads its procedure from, the folder
// list of the walk, and the lists of the files not saved.
struct TRunLists {
    const TextList& lstParms;
    TextList& lstDir;
    TextList& lstDiscardIn;
    TextList& lstDiscardOut;
};

// Runs the procedure RunState.CurProcName of lists.lstParms, shown on window. Returns only
// when the user cancels the run options; every other way ends the program.
void RunProcedure(const TRunLists& lists, TRunWindow& window);
