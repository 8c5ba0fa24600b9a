#pragma once
// One command of a running procedure: the breadth-first walk of its source tree.

#include "engine/Backup.h"

#include <QString>

// Shows the command on the run page, empties the work queue, resets the counters and
// hands every selected file of the source tree to BackupFile. Failures join the discard
// lists, which gather those of every command of the run. Does not return when the source
// directory itself cannot be listed (the program ends).
void RunCommand(TRunContext& ctx, const QString& commandLine);

// The source directory of a command line, with "." and ".." applied (never above its
// drive's root), ending with a backslash.
QString CommandSourceDir(const QString& commandLine);

// Starts a run: empty discard lists and run totals.
void StartRun(TRunContext& ctx);

// Tries a discarded entry again as its command would, leaving archive attributes set: a
// file is copied again, a folder (a path ending with a backslash) walked again, and what
// fails there joins the context's discard lists. True when the entry itself is done.
bool RetryEntry(TRunContext& ctx, const QString& source, const QString& destination,
                const TDiscardOrigin& origin);

// Whether a directory entry is handed to BackupFile (false for directories and volume
// labels, and for unmodified files when only modified ones are saved).
bool IsFileSelected(int attr, bool modifiedOnly, bool saveAll);
