// The share of a range of items that pool threads take beside the calling thread.
#include "platform/SharedWork.h"

#include "platform/HostThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// How long the calling thread waits for the others before it calls its tick again.
constexpr int TickIntervalMs = 2;

// One call's items, taken in ranges through `Next` by every thread that joins it.
struct Batch {
    size_t Count = 0;
    size_t Range = 1; // items a pool thread takes at once
    const std::function<void(size_t, size_t)>* Work = nullptr;
    std::atomic<size_t> Next{0};

    void TakeRanges() {
        for (;;) {
            const size_t begin = Next.fetch_add(Range);
            if (begin >= Count)
                return;
            (*Work)(begin, std::min(begin + Range, Count));
        }
    }
    // Leaves the items nobody took yet to nobody.
    void Stop() { Next.store(Count); }
};

// The helpers of one call: their works are taken back, or waited for, before the batch they
// reach is gone, however the calling thread leaves its share (an exception from its work
// or its tick too).
class Helpers {
public:
    explicit Helpers(Batch& batch) : TheBatch(batch) {}
    ~Helpers() {
        if (!Tasks.empty())
            TheBatch.Stop();
        Tasks.clear();
        if (Held)
            Busy.store(false);
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    // Hands the batch to up to `helpers` pool threads; false when another call has the
    // helpers or no thread can help.
    bool Offer(int helpers) {
        if (Busy.exchange(true))
            return false;
        Held = true;
        HostPoolAtLeast(HostPool::Listings, helpers);
        for (int i = 0; i < helpers; ++i) {
            auto task = std::make_unique<HostTask>();
            if (!task->Start(HostPool::Listings, [this] { TheBatch.TakeRanges(); }))
                break;
            Tasks.push_back(std::move(task));
        }
        return !Tasks.empty();
    }

    // Waits until every helper that took part of the batch has left it, calling tick at
    // every interval of the wait; the ones no thread has begun are taken back.
    void Wait(const std::function<void()>& tick) {
        for (const auto& task : Tasks) {
            if (task->TakeBack())
                continue;
            while (!task->WaitFor(TickIntervalMs))
                if (tick)
                    tick();
        }
        Tasks.clear();
    }

private:
    // Whether a call has the helpers: one nested in another's tick, or made on another
    // thread meanwhile, does its items alone.
    static inline std::atomic<bool> Busy{false};
    Batch& TheBatch;
    bool Held = false;
    std::vector<std::unique_ptr<HostTask>> Tasks;
};

int MaxHelpers() {
    // The calling thread counts as one of the hardware's threads. Asked once: the answer is
    // read from a file of the kernel's every time.
    static const int helpers = std::max(0, int(std::thread::hardware_concurrency()) - 1);
    return helpers;
}

void OneByOne(size_t begin, size_t end, const std::function<void(size_t, size_t)>& work,
              const std::function<void()>& tick) {
    for (size_t i = begin; i < end; ++i) {
        work(i, i + 1);
        if (tick)
            tick();
    }
}

} // namespace

void ShareOut(size_t count, int helpers, const std::function<void(size_t, size_t)>& work,
              const std::function<void()>& tick) {
    if (count == 0)
        return;
    Batch batch;
    batch.Count = count;
    batch.Work = &work;
    // Ranges small enough that the last ones end close together, large enough that the
    // threads seldom meet on the counter.
    batch.Range = std::clamp<size_t>(count / (8 * size_t(helpers + 1)), 1, 64);
    Helpers pool(batch);
    if (helpers <= 0 || !pool.Offer(std::min(helpers, MaxHelpers()))) {
        OneByOne(0, count, work, tick);
        return;
    }
    // Once while the helpers work, however fast they take every item: a caller that keeps a
    // window alive through `tick` always gets a turn during the shared part.
    if (tick)
        tick();
    for (;;) {
        const size_t i = batch.Next.fetch_add(1);
        if (i >= count)
            break;
        OneByOne(i, i + 1, work, tick);
    }
    pool.Wait(tick);
}
