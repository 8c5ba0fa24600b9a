#pragma once
// The walk's copies, made on a few threads while the walk goes on reading folders: most of
// a small file's copy is the kernel's work on the destination, which runs side by side for
// several files. The walk hands each copy over with the folders it goes through and takes
// the outcomes back in the order it handed them over, on its own thread, which alone shows,
// counts and records them and clears archive attributes.

#include "engine/FileOps.h"
#include "platform/DosFolder.h"
#include "platform/HostThread.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// How many copies of a run are made at once (at most the machine's processors).
constexpr int CopyThreads = 4;
// The number a run takes when its first copy is handed over: CopyThreads unless set; 0
// makes every copy on the run's own thread before the walk goes on (for a test that acts
// inside a copy's steps, RunStep). Returns the setting it replaces.
int SetRunCopyThreads(int threads);
int RunCopyThreads();

// One file's copy, handed to the copy threads.
struct TCopyJob {
    // The folders it goes through, held open for it whatever the walk reaches meanwhile.
    std::shared_ptr<const DosFolder> From;
    std::shared_ptr<const DosFolder> To;
    QString SourceName;
    QString TargetName;
    DosMatch Match = DosMatch::Exact;
    std::shared_ptr<TRunCopies> Copies;
    TListedKind Listed = TListedKind::Unknown;
    // The walk's own record of the file: its DOS paths, the destination directory, its
    // command's source directory and its size as listed.
    QString Source;
    QString Destination;
    QString DestDir;
    QString SourceRoot;
    qint64 Size = 0;
    // The outcome, once the copy is done.
    TCopied Copied;
    bool Ok = false;
};

// Makes the job's copy, on whichever thread runs it, and notes its outcome in the job.
void MakeCopy(TCopyJob& job);

// The copies are made by `threads` workers on threads of the copy pool (HostThread.h),
// which keep to different destination folders where the copies handed over allow it.
class TCopyPool {
public:
    // Hands the workers to the pool; those the system has no thread for are done without,
    // and with none every copy is made on the caller's thread as it is handed over (or,
    // when the pool never takes them, from the wait that finds them stalled).
    explicit TCopyPool(int threads);
    // Copies not yet started are dropped; the ones under way end as they would (committed,
    // or their temporary files abandoned), then the workers end and leave their threads to
    // the pool.
    ~TCopyPool();
    TCopyPool(const TCopyPool&) = delete;
    TCopyPool& operator=(const TCopyPool&) = delete;

    void Submit(std::unique_ptr<TCopyJob> job);
    // Whether as many copies are handed over and not taken back as the pool takes.
    bool IsFull() const;
    bool IsEmpty() const;
    // The oldest copy handed over, once it is done; null while it is under way (or none is).
    std::unique_ptr<TCopyJob> TakeDone();
    // Waits at most `ms` milliseconds for the oldest copy to be done.
    void WaitFor(int ms);

private:
    // A copy's place in Order; it stays where it is until it is taken back (a deque keeps
    // its elements in place as it grows and shrinks at its ends).
    struct Slot {
        std::unique_ptr<TCopyJob> Job;
        bool Started = false;
        bool Done = false;
    };
    void Work();
    // Drops the workers that no thread has begun for a long while; with none left, makes
    // the copies waiting on the caller's thread.
    void TakeBackLostWorkers();
    // Whether a copy waits to be started (under Lock).
    bool AnyWaiting();
    // The next copy to start, once AnyWaiting (under Lock): the oldest one waiting whose
    // destination folder no other thread is writing to, else the oldest one waiting.
    Slot& NextCopy();

    mutable std::mutex Lock;
    std::condition_variable Started; // a copy was handed over, or the pool ends
    std::condition_variable Finished;
    // Every copy handed over and not taken back, oldest first; the first FirstWaiting of them
    // are under way or done.
    std::deque<Slot> Order;
    size_t FirstWaiting = 0;
    // The destination folders of the copies under way: creating and renaming entries of
    // one folder takes the kernel's lock on it, so the threads keep to different folders
    // when the copies handed over allow it.
    std::vector<const DosFolder*> Writing;
    size_t Limit;
    bool Stopping = false;
    // Last, so that they end before what they reach.
    std::vector<std::unique_ptr<HostTask>> Workers;
};
