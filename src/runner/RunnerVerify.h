#pragma once
// pelkano-run --verify: the backup of one procedure compared with its sources, without
// anything written, and each difference printed.

#include "engine/Verify.h"
#include "runner/RunnerArgs.h"
#include "runner/RunnerOutput.h"
#include "store/Procedure.h"

// Checks the procedure's copies (the program folder already held) and returns the exit
// code: 0 when the backup matches, 1 when differences were found, 2 when the procedure
// cannot be checked, 4 when its destination cannot be reached.
int VerifyProcedureUnattended(const TRunnerOutput& output, const TRunnerArgs& args,
                              const TProcedure& procedure);
