#pragma once
// The texts of a check of a backup, as the window and pelkano-run both show them: the line
// that names one difference, and the line of the totals.

#include "engine/Verify.h"

#include <QString>

// The line that names one difference, its path escaped.
QString VerifyFindingText(const TVerifyFinding& finding);

// "Verified files: <count> - <size> - differences: <count>".
QString VerifyTotalsText(const TVerifyResult& result);
