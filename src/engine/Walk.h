#pragma once
// One command of a running procedure: the breadth-first walk of its source tree.

#include "engine/Backup.h"
#include "store/Procedure.h"

#include <QString>

#include <functional>

// Shows the command on the run page, empties the work queue, resets the counters and
// hands every selected file of the source tree to BackupFile. Failures join the discard
// lists, which gather those of every command of the run. False when the run cannot go on
// (the source directory itself cannot be listed, the discard lists are full): ctx.Fatal
// then holds the message the program ends with.
bool RunCommand(TRunContext& ctx, const TCommand& command);

// The source directory of a command, with "." and ".." applied (never above its drive's
// root), ending with a backslash.
QString CommandSourceDir(const TCommand& command);

// Starts a run: empty discard lists and run totals, and the destination volume held.
void StartRun(TRunContext& ctx);

// Tries a discarded entry again as its command would, leaving archive attributes set: a
// file is copied again, a folder (a path ending with a backslash) walked again, and what
// fails there joins the context's discard lists. True when the entry itself is done;
// otherwise why it failed again goes to `failure` when given. `failure` holds the entry's
// reason so far: an entry whose name no DOS path can hold is not tried again (its path names
// no file) and keeps it.
bool RetryEntry(TRunContext& ctx, const QString& source, const QString& destination, const TCommand& origin,
                TFailReason* failure = nullptr);

// What a retry pass tells as it goes.
struct TRetryObserver {
    // Entry `index` of the discard lists as they stand (those done before it in this pass
    // are gone) was tried: done, or failed again for `why`.
    std::function<void(qsizetype index, bool done, const TFailReason& why)> Tried;
    // Asked before each entry: true ends the pass there.
    std::function<bool()> Stop;
};

// The one retry pass over the run's discard lists, the review's Retry and the unattended
// run's second try: every entry is tried again once; those now saved leave the lists, the
// others keep their place with why they failed this time, and what fails inside a folder
// walked again joins the end.
void RetryDiscarded(TRunContext& run, const TRetryObserver& observer = {});

// Whether a directory entry is handed to BackupFile (false for directories and volume
// labels, and for unmodified files when only modified ones are saved).
bool IsFileSelected(int attr, bool modifiedOnly, bool saveAll);
