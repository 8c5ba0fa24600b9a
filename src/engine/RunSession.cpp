// The session of one run: its start check, its run object, its retry passes, and the
// outcome made of what they gave.
#include "engine/RunSession.h"

#include "engine/BackupRun.h"
#include "engine/FailText.h"
#include "engine/RunStart.h"
#include "store/ParFile.h"

#include <utility>

TRunExit TRunOutcome::Exit() const {
    switch (Stop.Kind) {
    case TStopKind::None:
        return Discarded.isEmpty() ? TRunExit::Saved : TRunExit::NotSaved;
    case TStopKind::InvalidDir:
    case TStopKind::CannotGoOn:
        return TRunExit::CannotRun;
    case TStopKind::NotReady:
    case TStopKind::OtherOwner:
    case TStopKind::DestinationLost:
        return TRunExit::NotReady;
    case TStopKind::Cancelled:
        return TRunExit::NotSaved;
    }
    return TRunExit::CannotRun;
}

namespace {

// The options a run object takes: the procedure's name and destination, this run's choices.
TRunState StateOf(const TRunRequest& request) {
    TRunState state;
    state.CurProcName = request.Procedure.Name;
    state.CurProcLine = int(request.Procedure.Line);
    if (!request.Procedure.DestDir.isEmpty())
        state.CurDestDir = DirForPaths(request.Procedure.DestDir);
    state.OptSaveAll = request.Options.SaveAll;
    state.OptSimulate = request.Options.Simulate;
    return state;
}

TRunStop StartStop(const TStartCheck& check) {
    TRunStop stop;
    stop.Dir = check.Dir;
    stop.Reason = check.Reason;
    stop.Owner = check.Owner;
    stop.Text = InvalidDirectoryText(check.Dir);
    switch (check.Fault) {
    case TStartFault::None:
        break;
    case TStartFault::InvalidDir:
        stop.Kind = TStopKind::InvalidDir;
        break;
    case TStartFault::NotReady:
        stop.Kind = TStopKind::NotReady;
        break;
    case TStartFault::OtherOwner:
        stop.Kind = TStopKind::OtherOwner;
        stop.Text += "\r\n" + check.Owner;
        break;
    }
    return stop;
}

} // namespace

TRunSession::TRunSession(TRunRequest request, QObject* parent)
    : QObject(parent), Request(std::move(request)),
      Backup(std::make_unique<TBackupRun>(Request.Procedure, StateOf(Request))) {
    connect(Backup.get(), &TBackupRun::EntryTried, this,
            [this](int index, bool done, const TFailReason& why) {
                TakeResult(true);
                emit EntryTried(index, done, why);
            });
}

TRunSession::~TRunSession() {
    // Its thread stopped at a step, or is about to, and still refers to the run object;
    // the program's end follows.
    if (Backup->IsCancelled() && Backup->IsBusy())
        (void)Backup.release();
}

void TRunSession::SetDisplay(TRunDisplay* display) {
    Backup->SetDisplay(display);
}

void TRunSession::Wait() {
    Backup->WaitForEnd();
    // A wait left while the run works was left by the application's end: the run stops.
    if (Backup->IsBusy())
        Backup->Cancel();
    if (Backup->IsCancelled()) {
        TakeResult(false);
        Result.Stop = TRunStop{};
        Result.Stop.Kind = TStopKind::Cancelled;
    }
}

void TRunSession::TakeResult(bool retrying) {
    const TRunResult& done = Backup->Result();
    Result.FileCount = EarlierFiles + done.FileCount;
    Result.TotalBytes = EarlierBytes + done.TotalBytes;
    Result.Discarded = done.Discarded;
    if (Backup->IsBusy() || !done.Fatal || Result.Stop.Kind != TStopKind::None)
        return;
    // A disk lost during a retry pass is a run that could not go on, as it always was.
    if (done.DestinationLost && !retrying) {
        Result.Stop.Kind = TStopKind::DestinationLost;
        Result.Stop.Dir = StateOf(Request).CurDestDir;
        Result.Stop.Reason = *done.DestinationLost;
    } else {
        Result.Stop.Kind = TStopKind::CannotGoOn;
    }
    Result.Stop.Text = *done.Fatal;
}

const TRunOutcome& TRunSession::Run() {
    // A destination the run cannot work on stops it before any command.
    const TStartCheck check = CheckRunStart(Request.Procedure, Request.Options.Simulate);
    if (check.Fault != TStartFault::None) {
        Result.Stop = StartStop(check);
        return Result;
    }
    emit Checked();
    if (!Backup->IsCancelled())
        Backup->Start();
    Wait();
    if (Result.Stop.Kind == TStopKind::Cancelled)
        return Result;
    TakeResult(false);
    if (Request.Retry == TRetryPolicy::Once && Result.Stop.Kind == TStopKind::None &&
        !Result.Discarded.isEmpty()) {
        emit RetryBegins(Result.Discarded.size());
        return Retry();
    }
    return Result;
}

void TRunSession::Resume(const TRunOutcome& earlier) {
    EarlierFiles = earlier.FileCount;
    EarlierBytes = earlier.TotalBytes;
    Backup->SetDiscarded(earlier.Discarded);
    Result = earlier;
    Result.Stop = TRunStop{};
}

const TRunOutcome& TRunSession::Retry() {
    Backup->StartRetry();
    Wait();
    if (Result.Stop.Kind != TStopKind::Cancelled)
        TakeResult(true);
    return Result;
}

void TRunSession::StopRetry() {
    Backup->StopRetry();
}

void TRunSession::Cancel() {
    Backup->Cancel();
}
