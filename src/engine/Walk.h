#pragma once
// One command of a running procedure: the breadth-first walk of its source tree.

#include "engine/Backup.h"

#include <QString>

// Shows the command on the run page, empties the discard lists and the work queue, resets
// the counters and hands every selected file of the source tree to BackupFile. Does not
// return when a directory cannot be listed (the program ends).
void RunCommand(TRunContext& ctx, const QString& commandLine);

// Whether a directory entry is handed to BackupFile (false for directories and volume
// labels, and for unmodified files when only modified ones are saved).
bool IsFileSelected(int attr, bool modifiedOnly, bool saveAll);
