#pragma once
// pelkano-run --restore: the copies of one procedure put back without any window, at their
// sources' places or below another folder, with a line for what is not restored and a
// summary, as a run ends.

#include "runner/RunnerArgs.h"
#include "runner/RunnerDisplay.h"
#include "store/Procedure.h"

// Restores the procedure's copies as the command line asks, once the program folder is held
// and the drives are read; returns the exit code (RunExit*: everything restored or already
// there, some entries not restored, an invalid command line or procedure, a destination
// that cannot be reached).
int RestoreProcedureUnattended(const TRunnerOutput& output, const TRunnerArgs& args,
                               const TProcedure& procedure);
