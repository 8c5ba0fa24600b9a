// The run object: its commands and its retry pass as works of the run pool, and the result
// the owner reads once the work is over.
#include "engine/BackupRun.h"

#include "engine/Walk.h"
#include "store/ParFile.h"

// Runs a procedure's commands, or a retry pass over what they left unsaved, as work off the
// owner's thread. The constructor fills State before StartRun is given Ctx, which is built on it.
// While work runs, State and Ctx belong to the worker; the owner reads Shown, which closures on
// its own thread update.
TBackupRun::TBackupRun(const TProcedure& procedure, const TRunState& options, QObject* parent)
    : TRunWork(TCancelAt::StopForGood, parent), Procedure(procedure), Ctx(State, Dir) {
    State.CurProcName = options.CurProcName;
    State.CurProcLine = int(procedure.Line);
    // Entries found elsewhere are retried toward the destination of the options.
    State.CurDestDir = procedure.DestDir.isEmpty() ? options.CurDestDir : DirForPaths(procedure.DestDir);
    State.OptSaveAll = options.OptSaveAll;
    State.OptSimulate = options.OptSimulate;
    Ctx.Display = Reports();
    StartRun(Ctx);
}

TBackupRun::~TBackupRun() {
    Join(); // the work uses the run's members
}

void TBackupRun::LaunchRun(Work work) {
    // A stop asked of an earlier pass must not end this one.
    StopAsked = false;
    Launch(std::move(work), [this]() -> Work { return [this, result = MakeResult()] { Shown = result; }; });
}

void TBackupRun::Start() {
    LaunchRun([this] { Execute(); });
}

void TBackupRun::Execute() {
    for (const TCommand& command : Procedure.Commands)
        if (!RunCommand(Ctx, command))
            return;
}

void TBackupRun::SetDiscarded(const QList<TDiscarded>& entries) {
    // Ctx is written here without a lock, so no work may be under way.
    Ctx.Discarded = entries;
    Shown = MakeResult();
}

void TBackupRun::StartRetry() {
    LaunchRun([this] { Retry(); });
}

void TBackupRun::StopRetry() {
    StopAsked = true;
}

void TBackupRun::Retry() {
    TRetryObserver observer;
    observer.Tried = [this](qsizetype index, bool done, const TFailReason& why) {
        // The counts are captured on the worker, as State may have moved on when the closure runs.
        Post([this, index, done, why, count = State.RunFileCount, bytes = State.RunTotalBytes] {
            // Shown.Discarded keeps its old list until the pass ends: with A, B and C, once A is
            // done B is tried at index 0, where Shown still has A.
            Shown.FileCount = count;
            Shown.TotalBytes = bytes;
            emit EntryTried(int(index), done, why);
        });
    };
    observer.Stop = [this] { return StopAsked.load(); };
    RetryDiscarded(Ctx, observer);
}

TRunResult TBackupRun::MakeResult() const {
    TRunResult result;
    if (Ctx.Fatal)
        result.Fatal = Unshared(*Ctx.Fatal);
    result.DestinationLost = Ctx.DestinationLost;
    result.FileCount = State.RunFileCount;
    result.TotalBytes = State.RunTotalBytes;
    // Ctx keeps its own entries, which a later StartRetry works through.
    result.Discarded.reserve(Ctx.Discarded.size());
    for (const TDiscarded& entry : Ctx.Discarded)
        result.Discarded.append(
            {Unshared(entry.Source), Unshared(entry.Destination), Unshared(entry.Origin), entry.Reason});
    return result;
}
