#pragma once
// The run of a procedure as an object of its own: the start check, every command with its
// walk, copies, flushes and archive clears, and the retry pass over what was not saved. The
// work is done on a thread of the Runs pool (RunWork.h); what the run does reaches the
// display, and its end the owner, on the thread that made the object. Cancelled, it stops
// at its next step for good (the program's end follows). Qt Core only: the windows and the
// unattended run drive the same object.

#include "base/RunState.h"
#include "engine/Backup.h"
#include "engine/RunWork.h"
#include "store/Procedure.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

struct TRunResult {
    // What stopped the run when it could not go on: the message the program ends with.
    std::optional<QString> Fatal;
    // Every file the run saved (or counted), its retries included, and their bytes.
    qint64 FileCount = 0;
    qint64 TotalBytes = 0;
    // What was not saved, in the order it was recorded (a retry keeps each entry's place).
    QList<TDiscarded> Discarded;
    // Set when the run stopped because the destination's disk failed or went away: why.
    std::optional<TFailReason> DestinationLost;
};

class TBackupRun : public TRunWork {
    Q_OBJECT
public:
    // A run of `procedure` with the options of `options` (OptSaveAll, OptSimulate); its
    // destination is the procedure's, or that of `options` for a procedure without one.
    TBackupRun(const TProcedure& procedure, const TRunState& options, QObject* parent = nullptr);
    // Waits for the work under way.
    ~TBackupRun() override;
    TBackupRun(const TBackupRun&) = delete;
    TBackupRun& operator=(const TBackupRun&) = delete;

    // Starts the run of every command (the caller has checked the procedure with
    // CheckRunStart); returns at once. Ended follows once the last command is over or the
    // run stopped.
    void Start();

    // Replaces the entries not saved, for a retry pass of entries found elsewhere.
    void SetDiscarded(const QList<TDiscarded>& entries);
    // One retry pass over the entries not saved, each tried once as its command would,
    // archive attributes left set: EntryTried for each, then Ended. What fails inside a
    // folder walked again joins the end of the entries. Returns at once.
    void StartRetry();
    // Ends the retry pass after the entry being tried.
    void StopRetry();

    // The outcome so far, complete once Ended is emitted (owner's thread).
    const TRunResult& Result() const { return Shown; }

signals:
    // A retry tried entry `index` of the entries as they stand (those done before it in
    // this pass are gone): done, and then gone from the entries, or failed again for `why`.
    // Result() holds the counts up to it meanwhile.
    void EntryTried(int index, bool done, const TFailReason& why);

private:
    // Starts `work`; Ended follows with its result.
    void LaunchRun(Work work);
    void Execute();
    void Retry();
    // The outcome of the work, made on the thread that did it.
    TRunResult MakeResult() const;

    TProcedure Procedure;
    // Worked on by the worker alone while it runs, by the owner's thread otherwise.
    TRunState State;
    TextList Dir;
    TRunContext Ctx;
    TRunResult Shown;
    std::atomic<bool> StopAsked{false};
};
