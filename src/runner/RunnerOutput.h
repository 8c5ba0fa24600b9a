#pragma once
// Where the unattended run and the check of a backup print, and what their end tells.

#include <QtGlobal>

#include <cstdio>

// What the end of a run or of a check tells the notification sent after it.
struct TRunnerOutcome {
    qint64 Left = 0; // the files not saved, or the differences found
};

struct TRunnerOutput {
    std::FILE* Out = stdout; // what the run says
    std::FILE* Err = stderr; // why it cannot go on
    bool Terminal = false;   // Out is a terminal: a progress line is drawn there
    int Columns = 80;
    TRunnerOutcome* Outcome = nullptr; // filled in when given
};
