#pragma once
// The unattended run: one procedure of the program's PELKANO.PAR run without any window,
// through the program's own engine (the same walk, copies, archive handling and flushes),
// for cron and systemd timers.

#include "engine/RunStart.h"

#include <QStringList>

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

// Runs the command line (without the program's name) and returns the exit code (see
// RunnerTexts.h). Needs the application object. SIGINT, SIGTERM and SIGHUP end the
// process from inside the run with 128 + the signal's number, the copy in progress
// abandoned; a condition the run cannot go on from ends it with code 2.
int RunnerMain(const QStringList& args, const TRunnerOutput& output);

// The line that says why the destination of a start check cannot be reached: where it is,
// its drive, the drive's folder on the host, and why.
QString NotReadyText(const TStartCheck& check);
