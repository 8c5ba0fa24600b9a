#pragma once
// The backup run of the procedure selected in the main window.

#include "engine/RunDisplay.h"

class TextList;
class TRunSession;
struct TRunState;

// The window a run shows itself on: the display of what it does, the run page shown once
// the run options are taken, and the session under way, which the window's quit cancels.
class TRunWindow : public TRunDisplay {
public:
    virtual void ShowRunPage(const TRunState& state) = 0;
    // The session of the run under way, review included; null once it is over.
    virtual void SetSessionUnderWay(TRunSession* /*session*/) {}
};

// The lists a run works on: the parameter lines it reads its procedure from and the lists
// of the files not saved.
struct TRunLists {
    const TextList& lstParms;
    TextList& lstDiscardIn;
    TextList& lstDiscardOut;
};

// What became of a press on Save now.
enum class TRunEnd {
    BackToList,  // the run options were cancelled: nothing ran
    ProgramEnds, // the run is over (its stop shown first, if any) or the user quit: the program ends
};

// Runs the procedure RunState.CurProcName of lists.lstParms, shown on window: the run
// options, the session, the review of the files not saved and the summary, or the box of
// the stop. The program's end is left to the caller.
TRunEnd RunProcedure(const TRunLists& lists, TRunWindow& window);
