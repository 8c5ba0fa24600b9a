// The copy threads of a walk.
#include "engine/CopyPool.h"

#include "base/RunStep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> CopyThreadsSetting = CopyThreads;
constexpr size_t CopiesWaitingPerThread = 128;

} // namespace

int SetRunCopyThreads(int threads) {
    return CopyThreadsSetting.exchange(threads);
}

int RunCopyThreads() {
    return CopyThreadsSetting.load();
}

void MakeCopy(TCopyJob& job) {
    job.Ok = CopyInFolders(*job.From, job.SourceName, *job.To, job.TargetName, job.Match, job.Copies.get(),
                           job.Copied, job.Listed);
}

TCopyPool::TCopyPool(int threads) {
    const int count = std::max(1, std::min(threads, int(std::max(1u, std::thread::hardware_concurrency()))));
    // Copies wait their turn from several folders ahead (a few hundred files), so that
    // each thread finds a folder of its own.
    Limit = size_t(count) * CopiesWaitingPerThread;
    Workers.reserve(size_t(count));
    HostPoolAtLeast(HostPool::Copies, count);
    for (int i = 0; i < count; ++i) {
        // The threads that cannot be started leave their share to those that run; with
        // none, Submit makes each copy itself.
        auto worker = std::make_unique<HostTask>();
        if (!worker->Start(HostPool::Copies, [this] { Work(); }))
            break;
        Workers.push_back(std::move(worker));
    }
}

TCopyPool::~TCopyPool() {
    {
        const std::lock_guard lock(Lock);
        Stopping = true;
    }
    Started.notify_all();
    // Each worker is taken back, or waited for until its copy under way has ended.
    Workers.clear();
}

void TCopyPool::Submit(std::unique_ptr<TCopyJob> job) {
    if (Workers.empty()) {
        // No copy thread runs: the copy is made here, before the walk goes on.
        MakeCopy(*job);
        const std::lock_guard lock(Lock);
        Order.push_back(Slot{std::move(job), true, true});
        return;
    }
    {
        const std::lock_guard lock(Lock);
        Order.push_back(Slot{std::move(job)});
    }
    Started.notify_one();
}

bool TCopyPool::IsFull() const {
    const std::lock_guard lock(Lock);
    return Order.size() >= Limit;
}

bool TCopyPool::IsEmpty() const {
    const std::lock_guard lock(Lock);
    return Order.empty();
}

std::unique_ptr<TCopyJob> TCopyPool::TakeDone() {
    const std::lock_guard lock(Lock);
    if (Order.empty() || !Order.front().Done)
        return nullptr;
    std::unique_ptr<TCopyJob> job = std::move(Order.front().Job);
    Order.pop_front();
    if (FirstWaiting > 0)
        --FirstWaiting;
    return job;
}

void TCopyPool::WaitFor(int ms) {
    {
        std::unique_lock lock(Lock);
        if (Finished.wait_for(lock, std::chrono::milliseconds(ms),
                              [this] { return Order.empty() || Order.front().Done; }))
            return;
    }
    TakeBackLostWorkers();
}

void TCopyPool::TakeBackLostWorkers() {
    std::erase_if(Workers,
                  [](const std::unique_ptr<HostTask>& worker) { return worker->TakeBackIfStalled(); });
    if (!Workers.empty())
        return;
    // No worker is left to make the copies waiting: they are made here, oldest first.
    for (;;) {
        Slot* slot = nullptr;
        {
            const std::lock_guard lock(Lock);
            if (!AnyWaiting())
                return;
            slot = &Order[FirstWaiting];
            slot->Started = true;
        }
        MakeCopy(*slot->Job);
        const std::lock_guard lock(Lock);
        slot->Done = true;
    }
}

bool TCopyPool::AnyWaiting() {
    while (FirstWaiting < Order.size() && Order[FirstWaiting].Started)
        ++FirstWaiting;
    return FirstWaiting < Order.size();
}

TCopyPool::Slot& TCopyPool::NextCopy() {
    Slot* chosen = &Order[FirstWaiting];
    for (size_t i = FirstWaiting; i < Order.size(); ++i) {
        Slot& slot = Order[i];
        if (!slot.Started && std::find(Writing.begin(), Writing.end(), slot.Job->To.get()) == Writing.end()) {
            chosen = &slot;
            break;
        }
    }
    chosen->Started = true;
    Writing.push_back(chosen->Job->To.get());
    return *chosen;
}

void TCopyPool::Work() {
    // The copy takes the run's steps as it goes; only the walk's thread acts on them.
    MarkNoEventsThread();
    for (;;) {
        Slot* slot = nullptr;
        {
            std::unique_lock lock(Lock);
            Started.wait(lock, [this] { return Stopping || AnyWaiting(); });
            if (Stopping)
                return;
            slot = &NextCopy();
        }
        // The slot stays in place until it is done and taken back.
        TCopyJob& job = *slot->Job;
        MakeCopy(job);
        {
            const std::lock_guard lock(Lock);
            slot->Done = true;
            Writing.erase(std::find(Writing.begin(), Writing.end(), job.To.get()));
        }
        Finished.notify_all();
    }
}
