#pragma once
// The unattended run: one procedure of the program's PELKANO.PAR run without any window,
// through the program's own engine (the same walk, copies, archive handling and flushes),
// for cron and systemd timers.

#include "runner/RunnerOutput.h"

#include <QStringList>

// Runs the command line (without the program's name) and returns the exit code (see
// RunnerTexts.h). Needs the application object. SIGINT, SIGTERM and SIGHUP end the
// process from inside the run with 128 + the signal's number, the copy in progress
// abandoned; a run that cannot go on returns code 2.
int RunnerMain(const QStringList& args, const TRunnerOutput& output);
