#pragma once
// What the run objects (the backup run, the check of a backup, the restore) share: their
// work done on a thread of the Runs pool, what it tells a display and the owner carried to
// the owner's thread (the one that made the object) by events of Qt's queue, in the order
// it was told, and the end, the cancel and the wait. Qt Core only.

#include "base/RunStep.h"
#include "engine/RunDisplay.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class HostTask;
class QEventLoop;

// A copy that shares no text with its original. What a work hands to the owner's thread is
// made of such copies, so that no text stays counted by both threads: Qt counts a text's
// users inside its own library, where ThreadSanitizer cannot follow it, and a text let go
// on one thread and freed on the other would read as a race.
QString Unshared(const QString& text);
TCommand Unshared(const TCommand& command);

// The reports a display may take merged into their latest value: the folder being listed,
// the current counts and how far the command is, each with the number of the snapshot that
// last set it, so that the owner tells the display only what changed since it last told it.
struct TRunSnapshot {
    quint64 Number = 0; // counted over the object's life
    quint64 FolderNumber = 0;
    QString Folder;
    quint64 ProgressNumber = 0;
    qint64 Count = 0;
    qint64 Size = 0;
    quint64 WorkNumber = 0;
    qint64 Done = 0;
    qint64 Found = 0;
};

class TRunWork : public QObject {
    Q_OBJECT
public:
    // A cancelled work stops at its next step as `cancelAt` says.
    explicit TRunWork(TCancelAt cancelAt, QObject* parent = nullptr);
    // Waits for the work under way (a derived object waits first, in its own destructor:
    // the work uses its members).
    ~TRunWork() override;
    TRunWork(const TRunWork&) = delete;
    TRunWork& operator=(const TRunWork&) = delete;

    // Told, on the owner's thread, what the work does (may be null).
    void SetDisplay(TRunDisplay* display);

    bool IsBusy() const { return Busy; }
    // Handles the owner's events until the work under way has ended, or (a work that stops
    // for good) is cancelled.
    void WaitForEnd();

    // Cancels the work under way: it stops at its next step (RunStep). A work that unwinds
    // abandons the step in progress as its destructors undo it (a copy's temporary removed,
    // the file it would have replaced left as it was), and Ended follows; the owner's thread
    // or any other may ask. A work that stops for good leaves the copy in flight as it
    // stands and WaitForEnd returns at once (owner's thread only): what follows is the
    // program's end, which removes that copy's temporary, and an object cancelled while busy
    // is never destroyed (its thread still refers to it).
    void Cancel();
    // Whether the work started last was cancelled.
    bool IsCancelled() const { return CancelAsked.load(); }

signals:
    // The work started last is over; the derived object's result tells how it went.
    void Ended();

protected:
    using Work = std::function<void()>;
    // Starts `work` on a thread of the Runs pool and returns at once. Once it is over, done
    // or cancelled, `outcome` runs on that same thread and gives the step that hands the
    // result to the owner's thread, where Ended follows it.
    void Launch(Work work, std::function<Work()> outcome);
    // From the work: `onOwner` runs on the owner's thread, after the display was told
    // everything reported before it.
    void Post(Work onOwner);
    // The display the work tells, on its own thread.
    TRunDisplay* Reports() const;
    // Waits for the work under way; the derived objects' destructors call it first.
    void Join();

    bool event(QEvent* event) override;

private:
    class Reporter;
    // From the work: `step` runs on the owner's thread, after every step sent before it.
    void Send(Work step);
    // From the work: `latest` is the newest snapshot; an event carries it to the owner
    // unless one is on its way already.
    void Offer(const TRunSnapshot& latest);
    // From the work, for an ordered step: the snapshot as it stands, which the step shows;
    // the snapshot event on its way before the step is passed over.
    TRunSnapshot Seal();
    // On the owner's thread: the snapshot event of `generation` has come.
    void TakeSnapshot(quint64 generation);
    void Show(const TRunSnapshot& snapshot);

    std::unique_ptr<Reporter> Reporting; // used by the work's thread alone
    // The newest snapshot of the work (its folder a text of its own), whether an event is
    // on its way to the owner with it, and the count of the ordered steps that took it.
    std::mutex SnapshotLock;
    TRunSnapshot Pending;
    bool SnapshotPosted = false;
    quint64 Generation = 0;
    TRunDisplay* Display = nullptr;
    // What the display was last told of each value (the numbers of their snapshots), and
    // the newest snapshot shown (owner's thread).
    quint64 ShownNumber = 0;
    quint64 ToldFolder = 0;
    quint64 ToldProgress = 0;
    quint64 ToldWork = 0;
    bool Busy = false;
    const TCancelAt CancelAt;
    std::atomic<bool> CancelAsked{false}; // read at every step of the work's thread
    QEventLoop* Waiting = nullptr;        // the loop of WaitForEnd, while it runs
    Work Body;                            // the work handed to Worker, done here if it never begins
    std::unique_ptr<HostTask> Worker;
};
