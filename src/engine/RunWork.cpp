// The run objects' worker: the work on the Runs pool, its reports carried to the owner's
// thread by events of Qt's queue, the folder and counts merged, and the end, cancel and
// wait.
#include "engine/RunWork.h"

#include "base/RunStep.h"
#include "platform/HostThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// How long the owner waits before it looks at the newest snapshot again while the work
// keeps reporting: some twenty looks a second, well within the half second in which the
// status line must move.
constexpr int SnapshotPaceMs = 40;

// The merged reports' event: the owner takes the newest snapshot when it comes, unless an
// ordered step sent since has taken that snapshot with it.
class SnapshotEvent : public QEvent {
public:
    explicit SnapshotEvent(quint64 generation) : QEvent(Kind()), Generation(generation) {}
    static QEvent::Type Kind() {
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }
    const quint64 Generation;
};

// A step of the work for the owner's thread. Each event is made on the work's thread,
// handed to Qt's queue and deleted by the owner's thread once run: its ownership passes
// once, which a queued signal's call does not (the work's thread may let go of the call
// last), so that the hand-over can be told to ThreadSanitizer, for which Qt's queue is not
// built.
class StepEvent : public QEvent {
public:
    explicit StepEvent(std::function<void()> step) : QEvent(Kind()), Step(std::move(step)) {}
    static QEvent::Type Kind() {
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }
    std::function<void()> Step;
};

void HandedOver([[maybe_unused]] void* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
}

void TakenOver([[maybe_unused]] void* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
}

} // namespace

QString Unshared(const QString& text) {
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

TCommand Unshared(const TCommand& command) {
    TCommand copy = command;
    copy.SourceDir = Unshared(command.SourceDir);
    return copy;
}

// The display the work tells on its own thread. A command's start, the end of its counts
// and a copy moved aside reach the display in their order, each as a step of its own; the
// folder, the counts and how far the command is are merged into one snapshot of their
// latest values, and one event at a time carries it, so that a run of small files wakes the
// owner's thread once per look it takes, not once per file.
class TRunWork::Reporter : public TRunDisplay {
public:
    explicit Reporter(TRunWork& work) : Work(work) {}

    void CommandStarted(const TCommand& command) override {
        Tell([command = Unshared(command)](TRunDisplay& d) { d.CommandStarted(command); });
    }
    void FolderStarted(const QString& dir) override {
        Latest.Folder = Unshared(dir);
        Latest.FolderNumber = Latest.Number + 1;
        Send();
    }
    void ShowProgress(qint64 count, qint64 size) override {
        Latest.Count = count;
        Latest.Size = size;
        Latest.ProgressNumber = Latest.Number + 1;
        Send();
    }
    void ShowWork(qint64 done, qint64 found) override {
        Latest.Done = done;
        Latest.Found = found;
        Latest.WorkNumber = Latest.Number + 1;
        Send();
    }
    void FlushProgress() override {
        Tell([](TRunDisplay& d) { d.FlushProgress(); });
    }
    void MovedAside(const QString& copy, const QString& movedTo) override {
        Tell([copy = Unshared(copy), movedTo = Unshared(movedTo)](TRunDisplay& d) {
            d.MovedAside(copy, movedTo);
        });
    }

private:
    void Tell(std::function<void(TRunDisplay&)> call) {
        Work.Post([this, call = std::move(call)] {
            if (Work.Display != nullptr)
                call(*Work.Display);
        });
    }
    void Send() {
        ++Latest.Number;
        Work.Offer(Latest);
    }

    TRunWork& Work;
    TRunSnapshot Latest;
};

TRunWork::TRunWork(TCancelAt cancelAt, QObject* parent)
    : QObject(parent), Reporting(std::make_unique<Reporter>(*this)), CancelAt(cancelAt) {}

TRunWork::~TRunWork() {
    Join();
}

void TRunWork::SetDisplay(TRunDisplay* display) {
    Display = display;
}

TRunDisplay* TRunWork::Reports() const {
    return Reporting.get();
}

void TRunWork::Launch(Work work, std::function<Work()> outcome) {
    Busy = true;
    CancelAsked = false;
    Worker.reset(); // the work before this one has ended
    // The pool's thread blocks the signals that end the program: they are taken by the
    // owner's thread and at the work's steps, never in the middle of one of its calls.
    Body = [this, work = std::move(work), outcome = std::move(outcome)] {
        {
            const RunStepCancelScope cancel(CancelAsked, CancelAt);
            try {
                work();
            } catch (const TRunCancelled&) {
                // Unwound from its step: what it had done stays, its result tells it.
            }
        }
        // The result is made where the work was done and handed over with the last step, so
        // that the owner reads nothing the worker may still be writing.
        Post([this, publish = outcome()] {
            publish();
            Busy = false;
            emit Ended();
        });
    };
    Worker = std::make_unique<HostTask>();
    if (!Worker->Start(HostPool::Runs, Body)) {
        // No thread could be started (a memory or process limit): the work is done here,
        // and the owner waits for it.
        Body();
    }
}

void TRunWork::Post(Work onOwner) {
    // The step carries the snapshot as it stands, shown before it: what was reported
    // before the step is seen before it, what is reported after it is not.
    Send([this, snapshot = Seal(), onOwner = std::move(onOwner)] {
        Show(snapshot);
        onOwner();
    });
}

void TRunWork::Offer(const TRunSnapshot& latest) {
    bool post = false;
    quint64 generation = 0;
    {
        const std::lock_guard<std::mutex> lock(SnapshotLock);
        if (latest.FolderNumber != Pending.FolderNumber)
            Pending.Folder = Unshared(latest.Folder);
        const QString folder = std::exchange(Pending.Folder, {});
        Pending = latest;
        Pending.Folder = folder;
        post = !std::exchange(SnapshotPosted, true);
        generation = Generation;
    }
    if (post) {
        auto* event = new SnapshotEvent(generation);
        HandedOver(event);
        QCoreApplication::postEvent(this, event);
    }
}

TRunSnapshot TRunWork::Seal() {
    const std::lock_guard<std::mutex> lock(SnapshotLock);
    ++Generation;
    SnapshotPosted = false;
    TRunSnapshot snapshot = Pending;
    snapshot.Folder = Unshared(Pending.Folder);
    return snapshot;
}

void TRunWork::TakeSnapshot(quint64 generation) {
    TRunSnapshot snapshot;
    {
        const std::lock_guard<std::mutex> lock(SnapshotLock);
        if (generation != Generation)
            return; // a step sent since carries it
        if (Pending.Number <= ShownNumber) {
            SnapshotPosted = false; // nothing new: the next report sends an event again
            return;
        }
        snapshot = Pending;
        snapshot.Folder = Unshared(Pending.Folder);
    }
    Show(snapshot);
    // While reports keep coming, the owner looks again after a while instead of being woken
    // by each of them.
    QTimer::singleShot(SnapshotPaceMs, this, [this, generation] { TakeSnapshot(generation); });
}

void TRunWork::Send(Work step) {
    // Queued even when the work is done on this thread: every step keeps its place.
    auto* event = new StepEvent(std::move(step));
    HandedOver(event);
    QCoreApplication::postEvent(this, event);
}

bool TRunWork::event(QEvent* event) {
    TakenOver(event); // before anything of it is read; of no effect on Qt's own events
    if (event->type() == SnapshotEvent::Kind()) {
        TakeSnapshot(static_cast<SnapshotEvent*>(event)->Generation);
        return true;
    }
    if (event->type() != StepEvent::Kind())
        return QObject::event(event);
    static_cast<StepEvent*>(event)->Step();
    return true;
}

void TRunWork::Show(const TRunSnapshot& snapshot) {
    // Each value is told once, and never one older than the display was told.
    ShownNumber = std::max(ShownNumber, snapshot.Number);
    const bool folder = snapshot.FolderNumber > ToldFolder;
    const bool progress = snapshot.ProgressNumber > ToldProgress;
    const bool work = snapshot.WorkNumber > ToldWork;
    ToldFolder = std::max(ToldFolder, snapshot.FolderNumber);
    ToldProgress = std::max(ToldProgress, snapshot.ProgressNumber);
    ToldWork = std::max(ToldWork, snapshot.WorkNumber);
    if (Display == nullptr)
        return;
    if (folder)
        Display->FolderStarted(snapshot.Folder);
    if (progress)
        Display->ShowProgress(snapshot.Count, snapshot.Size);
    if (work)
        Display->ShowWork(snapshot.Done, snapshot.Found);
}

void TRunWork::Cancel() {
    CancelAsked = true;
    if (CancelAt == TCancelAt::StopForGood && Waiting != nullptr)
        Waiting->quit();
}

void TRunWork::Join() {
    Worker.reset();
}

void TRunWork::WaitForEnd() {
    if (!Busy || (CancelAsked && CancelAt == TCancelAt::StopForGood))
        return;
    QEventLoop loop;
    Waiting = &loop;
    connect(this, &TRunWork::Ended, &loop, &QEventLoop::quit);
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
