// The run object: its worker thread, the reports it queues for the owner's thread, and the
// result the owner reads once the work is over.
#include "engine/BackupRun.h"

#include "base/RunStep.h"
#include "engine/Walk.h"
#include "platform/HostThread.h"
#include "platform/HostWake.h"
#include "store/ParFile.h"

#include <QEventLoop>
#include <QTimer>

#include <deque>
#include <mutex>
#include <utility>

// The display the walk tells on the worker: every report is queued for the owner's thread,
// in order. Folder and progress reports in a row are merged, each into its latest value, so
// that a run of small files queues a few reports per look of the owner, not one per file.
class TBackupRun::Reports : public TRunDisplay {
public:
    explicit Reports(TBackupRun& run) : Run(run) {}

    void CommandStarted(const TCommand& command) override {
        Item item(Kind::Call);
        item.Call = [command](TRunDisplay& d) { d.CommandStarted(command); };
        Add(std::move(item));
    }
    void FolderStarted(const QString& dir) override {
        Item item(Kind::Folder);
        item.Folder = dir;
        Add(std::move(item));
    }
    void ShowProgress(qint64 count, qint64 size) override {
        Item item(Kind::Progress);
        item.Count = count;
        item.Size = size;
        Add(std::move(item));
    }
    void FlushProgress() override {
        Item item(Kind::Call);
        item.Call = [](TRunDisplay& d) { d.FlushProgress(); };
        Add(std::move(item));
    }
    void MovedAside(const QString& copy, const QString& movedTo) override {
        Item item(Kind::Call);
        item.Call = [copy, movedTo](TRunDisplay& d) { d.MovedAside(copy, movedTo); };
        Add(std::move(item));
    }
    // A step of the owner's own (a retry's report, the end of the work), after what the
    // display was told before it.
    void Then(std::function<void()> onOwner) {
        Item item(Kind::Owner);
        item.OnOwner = std::move(onOwner);
        Add(std::move(item));
    }

    // On the owner's thread: hands every queued report on, oldest first. A display that
    // handles events (the status line repaints) may come back here: the reports stay with
    // the first call, so that they keep their order.
    void Deliver() {
        if (Delivering)
            return;
        Delivering = true;
        for (;;) {
            Item item;
            {
                const std::lock_guard<std::mutex> lock(Lock);
                if (Queue.empty()) {
                    Posted = false;
                    break;
                }
                item = std::move(Queue.front());
                Queue.pop_front();
            }
            Run.Shown.FileCount = item.RunCount;
            Run.Shown.TotalBytes = item.RunBytes;
            if (item.What == Kind::Owner) {
                item.OnOwner();
                continue;
            }
            if (Run.Display == nullptr)
                continue;
            switch (item.What) {
            case Kind::Call:
                item.Call(*Run.Display);
                break;
            case Kind::Folder:
                Run.Display->FolderStarted(item.Folder);
                break;
            case Kind::Progress:
                Run.Display->ShowProgress(item.Count, item.Size);
                break;
            case Kind::Owner:
                break;
            }
        }
        Delivering = false;
    }

private:
    enum class Kind { Call, Folder, Progress, Owner };
    struct Item {
        explicit Item(Kind what = Kind::Call) : What(what) {}
        Kind What;
        std::function<void(TRunDisplay&)> Call;
        std::function<void()> OnOwner;
        QString Folder;
        qint64 Count = 0;
        qint64 Size = 0;
        // The run's totals when the report was made.
        qint64 RunCount = 0;
        qint64 RunBytes = 0;
    };

    void Add(Item item) {
        item.RunCount = Run.State.RunFileCount;
        item.RunBytes = Run.State.RunTotalBytes;
        bool post = false;
        {
            const std::lock_guard<std::mutex> lock(Lock);
            if (!Merge(item))
                Queue.push_back(std::move(item));
            post = !std::exchange(Posted, true);
        }
        if (post)
            Run.Wake->Notify();
    }
    // Merges a folder or progress report into one of its kind among the last reports, when
    // only folder and progress reports stand between them (under Lock).
    bool Merge(Item& item) {
        if (item.What != Kind::Folder && item.What != Kind::Progress)
            return false;
        for (auto it = Queue.rbegin(); it != Queue.rend(); ++it) {
            if (it->What != Kind::Folder && it->What != Kind::Progress)
                return false;
            if (it->What == item.What) {
                *it = std::move(item);
                return true;
            }
        }
        return false;
    }

    TBackupRun& Run;
    std::mutex Lock;
    std::deque<Item> Queue;
    bool Posted = false;
    bool Delivering = false; // owner's thread only
};

TBackupRun::TBackupRun(const TProcedure& procedure, const TRunState& options, QObject* parent)
    : QObject(parent), Procedure(procedure), Ctx(State, Dir), Reporter(std::make_unique<Reports>(*this)),
      Wake(new HostWake([this] { Deliver(); }, this)) {
    State.CurProcName = options.CurProcName;
    State.CurProcLine = int(procedure.Line);
    // Entries found elsewhere are retried toward the destination of the options.
    State.CurDestDir = procedure.DestDir.isEmpty() ? options.CurDestDir : DirForPaths(procedure.DestDir);
    State.OptSaveAll = options.OptSaveAll;
    State.OptSimulate = options.OptSimulate;
    Ctx.Display = Reporter.get();
    StartRun(Ctx);
}

TBackupRun::~TBackupRun() = default; // the task waits for the work under way

void TBackupRun::SetDisplay(TRunDisplay* display) {
    Display = display;
}

void TBackupRun::Launch(Work work) {
    Busy = true;
    StopAsked = false;
    Worker.reset(); // the work before this one has ended
    // The result is made where the work was done and handed over with the last report, so
    // that the owner reads nothing the worker may still be writing.
    auto body = [this, work = std::move(work)] {
        SetRunStepCancel(&CancelAsked);
        work();
        SetRunStepCancel(nullptr);
        Reporter->Then([this, result = MakeResult()] {
            Shown = result;
            Busy = false;
            emit Ended();
        });
    };
    // The pool's thread blocks the signals that end the program: they are taken by the
    // owner's thread and at the run's steps, never in the middle of one of its calls.
    Body = body;
    Worker = std::make_unique<HostTask>();
    if (!Worker->Start(HostPool::Runs, body)) {
        // No thread could be started (a memory or process limit): the work is done here,
        // and the window waits for it.
        body();
    }
}

void TBackupRun::Deliver() {
    Reporter->Deliver();
}

void TBackupRun::Start() {
    Launch([this] { Execute(); });
}

void TBackupRun::Execute() {
    for (const TCommand& command : Procedure.Commands)
        if (!RunCommand(Ctx, command))
            return;
}

void TBackupRun::SetDiscarded(const QList<TDiscarded>& entries) {
    Ctx.Discarded = entries;
    Shown = MakeResult();
}

void TBackupRun::StartRetry() {
    Launch([this] { Retry(); });
}

void TBackupRun::StopRetry() {
    StopAsked = true;
}

void TBackupRun::Retry() {
    TRetryObserver observer;
    observer.Tried = [this](qsizetype index, bool done, const TFailReason& why) {
        Reporter->Then(
            [this, index, done, why] { emit EntryTried(int(index), done, int(why.Cause), why.Error); });
    };
    observer.Stop = [this] { return StopAsked.load(); };
    RetryDiscarded(Ctx, observer);
}

void TBackupRun::Cancel() {
    CancelAsked = true;
    if (Waiting != nullptr)
        Waiting->quit();
}

void TBackupRun::WaitForEnd() {
    if (!Busy || CancelAsked)
        return;
    QEventLoop loop;
    Waiting = &loop;
    connect(this, &TBackupRun::Ended, &loop, &QEventLoop::quit);
    // A work that no thread of the pool ever begins is taken back and done here.
    QTimer stalled;
    connect(&stalled, &QTimer::timeout, this, [this] {
        if (Worker != nullptr && Worker->TakeBackIfStalled())
            Body();
    });
    stalled.start(int(HostTaskStall.count()) / 4);
    loop.exec();
    Waiting = nullptr;
}

TRunResult TBackupRun::MakeResult() const {
    TRunResult result;
    result.Fatal = Ctx.Fatal;
    result.DestinationLost = Ctx.DestinationLost;
    result.FileCount = State.RunFileCount;
    result.TotalBytes = State.RunTotalBytes;
    result.Discarded = Ctx.Discarded;
    return result;
}
