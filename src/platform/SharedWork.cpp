// The pool of threads that takes a share of a range of items beside the calling thread.
#include "platform/SharedWork.h"

#include "platform/HostThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// How long the calling thread waits for the others before it calls its tick again.
constexpr std::chrono::milliseconds TickInterval(2);

// One call's items, taken in ranges through `Next` by every thread that joins it.
struct Batch {
    size_t Count = 0;
    size_t Range = 1; // items a pooled thread takes at once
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

// The pooled threads: started on first use and never ended, so that the program's end
// has nothing to join (the pool is never destroyed; its threads sleep on `Wake`).
class Pool {
public:
    static Pool& Get() {
        static Pool* const pool = new Pool;
        return *pool;
    }

    // Hands the batch to up to `helpers` threads; false when the pool serves another
    // batch or no thread can help.
    bool Offer(Batch& batch, int helpers) {
        const std::lock_guard lock(Mutex);
        if (Current != nullptr || Joined > 0)
            return false;
        const int wanted = std::min(helpers, MaxHelpers());
        StartThreads(wanted);
        if (Started == 0)
            return false;
        Current = &batch;
        Wanted = std::min(wanted, Started);
        Wake.notify_all();
        return true;
    }

    // Takes the batch back, so that no thread joins it any more, and waits until every
    // thread that joined it has left it, calling tick at every interval of the wait.
    void Withdraw(const std::function<void()>& tick) {
        std::unique_lock lock(Mutex);
        Current = nullptr;
        Wanted = 0;
        while (!Left.wait_for(lock, TickInterval, [this] { return Joined == 0; })) {
            if (tick) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
    }

private:
    Pool() = default;

    static int MaxHelpers() {
        // The calling thread counts as one of the hardware's threads. Asked once: the
        // answer is read from a file of the kernel's every time.
        static const int helpers = std::max(0, int(std::thread::hardware_concurrency()) - 1);
        return helpers;
    }

    // Starts threads until `wanted` run (Mutex held); a thread that cannot be started
    // leaves the work to those that run.
    void StartThreads(int wanted) {
        if (Started >= wanted)
            return;
        // Signals sent to the process reach the threads that handle them, never these.
        sigset_t all, saved;
        sigfillset(&all);
        for (const int synchronous : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
            sigdelset(&all, synchronous);
        pthread_sigmask(SIG_BLOCK, &all, &saved);
        while (Started < wanted) {
            std::thread thread;
            if (!HostStartThread(thread, [this] { Serve(); }))
                break;
            thread.detach();
            ++Started;
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }

    void Serve() {
        pthread_setname_np(pthread_self(), "pelkano-work");
        std::unique_lock lock(Mutex);
        for (;;) {
            Wake.wait(lock, [this] { return Current != nullptr && Wanted > 0; });
            Batch* batch = Current;
            --Wanted;
            ++Joined;
            lock.unlock();
            batch->TakeRanges();
            lock.lock();
            if (--Joined == 0)
                Left.notify_all();
        }
    }

    std::mutex Mutex;
    std::condition_variable Wake; // a batch was offered
    std::condition_variable Left; // a thread left its batch
    Batch* Current = nullptr;     // the batch offered, until it is taken back
    int Wanted = 0;               // threads that may still join it
    int Joined = 0;               // threads working on a batch
    int Started = 0;
};

// Gives the batch's untaken items to nobody and waits for the pooled threads, however the
// calling thread leaves its share (an exception from its work or its tick too).
class Withdrawal {
public:
    Withdrawal(Pool& pool, Batch& batch) : ThePool(pool), TheBatch(batch) {}
    ~Withdrawal() {
        if (Pending) {
            TheBatch.Stop();
            ThePool.Withdraw({});
        }
    }
    Withdrawal(const Withdrawal&) = delete;
    Withdrawal& operator=(const Withdrawal&) = delete;
    void Wait(const std::function<void()>& tick) {
        Pending = false;
        ThePool.Withdraw(tick);
    }

private:
    Pool& ThePool;
    Batch& TheBatch;
    bool Pending = true;
};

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
    Pool* pool = helpers > 0 ? &Pool::Get() : nullptr;
    if (pool == nullptr || !pool->Offer(batch, helpers)) {
        OneByOne(0, count, work, tick);
        return;
    }
    Withdrawal withdrawal(*pool, batch);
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
    withdrawal.Wait(tick);
}
