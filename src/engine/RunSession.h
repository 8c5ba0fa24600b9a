#pragma once
// One run of a procedure from its request to its outcome: the start check, the run of
// every command, the retry passes its policy gives, and the stop, if any, with its text.
// The main window and pelkano-run only present the outcome: nothing here shows a box or
// ends the program. Qt Core only.

#include "base/RunState.h"
#include "engine/Backup.h"
#include "store/Procedure.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class TBackupRun;
class TRunDisplay;

// What is done with the entries not saved once the commands are over.
enum class TRetryPolicy {
    None,      // nothing
    Once,      // one pass over them at once, as pelkano-run does
    OnRequest, // the passes the caller asks for (Retry), as the review does
};

struct TRunRequest {
    TProcedure Procedure;
    TRunOptions Options;
    TRetryPolicy Retry = TRetryPolicy::None;
};

// Why a run stopped before its end.
enum class TStopKind {
    None,
    InvalidDir,      // before any command: a directory the run cannot work on
    NotReady,        // before any command: the destination cannot be reached or made
    OtherOwner,      // before any command: the destination holds another owner's backup
    CannotGoOn,      // a source directory that cannot be listed, discard lists that are full
    DestinationLost, // the destination's disk failed or went away during the commands
    Cancelled,       // the user quit during the run
};

struct TRunStop {
    TStopKind Kind = TStopKind::None;
    QString Text;       // the message the stop is shown with (empty when cancelled)
    QString Dir;        // the directory at fault; the destination for a disk lost
    TFailReason Reason; // NotReady, DestinationLost: why
    QString Owner;      // OtherOwner: whose backup the destination holds
};

// How a run ended, as pelkano-run tells it by its exit code.
enum class TRunExit {
    Saved,     // every file saved (or counted)
    NotSaved,  // some files not saved (a cancelled run included)
    CannotRun, // a directory the run cannot work on, or a run that could not go on
    NotReady,  // a destination not reachable, of another owner, or lost during the run
};

struct TRunOutcome {
    // Every file the run saved (or counted), its retries included, and their bytes.
    qint64 FileCount = 0;
    qint64 TotalBytes = 0;
    // What was not saved, with why, in the order it was recorded.
    QList<TDiscarded> Discarded;
    TRunStop Stop;
    TRunExit Exit() const;
};

class TRunSession : public QObject {
    Q_OBJECT
public:
    explicit TRunSession(TRunRequest request, QObject* parent = nullptr);
    // A session cancelled while its run works leaves that run to the program's end.
    ~TRunSession() override;
    TRunSession(const TRunSession&) = delete;
    TRunSession& operator=(const TRunSession&) = delete;

    // Told, on this thread, what the run does (may be null).
    void SetDisplay(TRunDisplay* display);

    // The start check, the commands and, for the Once policy, one retry pass; events are
    // handled meanwhile. Returns the outcome.
    const TRunOutcome& Run();
    // Takes the totals and the entries not saved of an earlier run, for the passes asked
    // for by Retry (the entries' destinations are their own).
    void Resume(const TRunOutcome& earlier);
    // One retry pass over the entries not saved (OnRequest): EntryTried for each; events
    // are handled meanwhile. What fails inside a folder walked again joins the end.
    const TRunOutcome& Retry();
    // Ends the retry pass under way after the entry being tried.
    void StopRetry();
    // Stops the run under way at its next step, for good (the user quits): Run returns at
    // once with the Cancelled stop, and the program is to end, which removes the temporary
    // of the copy left in flight.
    void Cancel();

    const TRunOutcome& Outcome() const { return Result; }

signals:
    // The start check passed: the first command begins.
    void Checked();
    // The Once policy's pass begins over `entries` entries.
    void RetryBegins(qsizetype entries);
    // A pass tried entry `index` of the entries as they stand (those done before it in this
    // pass are gone): done, and then gone from them, or failed again for `why`.
    void EntryTried(int index, bool done, const TFailReason& why);

private:
    // The run's totals and entries, and its stop, into the outcome.
    void TakeResult(bool retrying);
    void Wait();

    TRunRequest Request;
    std::unique_ptr<TBackupRun> Backup;
    TRunOutcome Result;
    qint64 EarlierFiles = 0, EarlierBytes = 0; // totals of a resumed run
};
