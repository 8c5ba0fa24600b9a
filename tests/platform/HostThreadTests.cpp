// The pools of helper threads: a work runs on a pool thread, or on the calling thread when
// no thread can be started or none ever takes it (the shared-out items of a listing, the
// background flush), and no signal sent to the process reaches a pool thread.
#include "DosTestSupport.h"
#include "platform/DosFaults.h"
#include "platform/DosVolumeFlush.h"
#include "platform/HostThread.h"
#include "platform/SharedWork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const HostPool AllPools[] = {HostPool::Copies, HostPool::Listings, HostPool::Flushes, HostPool::Runs};

const char* NameOf(HostPool pool) {
    switch (pool) {
    case HostPool::Copies:
        return "copies";
    case HostPool::Listings:
        return "listings";
    case HostPool::Flushes:
        return "flushes";
    case HostPool::Runs:
        return "runs";
    }
    return "?";
}

// A gate that works wait at until the test opens it.
class Gate {
public:
    void Pass() {
        std::unique_lock lock(Lock);
        Opened.wait(lock, [this] { return Open; });
    }
    void Release() {
        {
            const std::lock_guard lock(Lock);
            Open = true;
        }
        Opened.notify_all();
    }

private:
    std::mutex Lock;
    std::condition_variable Opened;
    bool Open = false;
};

// The thread a signal was handled on, 0 before any.
std::atomic<pid_t> HandledOn{0};
void NoteHandler(int) {
    HandledOn.store(gettid());
}

QString ThreadName(pid_t tid) {
    QFile comm(QString("/proc/self/task/%1/comm").arg(tid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll().trimmed()) : QString("?");
}

} // namespace

TEST(HostThread, ATaskRunsOnAPoolThreadUnlessTheFaultSwitchSaysNone) {
    for (const HostPool pool : AllPools) {
        SCOPED_TRACE(NameOf(pool));
        std::atomic<bool> ran{false};
        std::thread::id ranOn;
        HostTask task;
        EXPECT_TRUE(task.IsDone()) << "nothing handed over yet";
        ASSERT_TRUE(task.Start(pool, [&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        }));
        EXPECT_TRUE(task.WaitFor(60000));
        EXPECT_TRUE(task.IsDone());
        EXPECT_TRUE(ran);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_FALSE(task.TakeBack()) << "it ran: nothing to take back";

        ran = false;
        const DosFaultScope noThreads(DosFaultNoThreads, true);
        HostTask refused;
        EXPECT_FALSE(refused.Start(pool, [&ran] { ran = true; }));
        EXPECT_TRUE(refused.IsDone());
        EXPECT_TRUE(refused.WaitFor(0));
        EXPECT_FALSE(ran);
    }
}

// A work no thread takes counts as lost only once it has waited HostTaskStall; taken back,
// it never runs, even once threads take works again.
TEST(HostThread, AWorkNoThreadTakesIsTakenBackOnceStalled) {
    std::atomic<int> ran{0};
    HostTask lost;
    {
        const DosFaultScope threadsLost(DosFaultThreadsLost, true);
        ASSERT_TRUE(lost.Start(HostPool::Flushes, [&ran] { ++ran; }));
    }
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(lost.WaitFor(20));
    EXPECT_FALSE(lost.IsDone());
    EXPECT_FALSE(lost.TakeBackIfStalled()) << "waited a moment only";
    while (!lost.TakeBackIfStalled())
        QThread::msleep(10);
    EXPECT_GE(clock.elapsed(), HostTaskStall.count() - 20);
    EXPECT_TRUE(lost.IsDone());

    // The pool's next work is taken by a thread; the one taken back stays undone.
    HostTask next;
    ASSERT_TRUE(next.Start(HostPool::Flushes, [&ran] { ran += 10; }));
    EXPECT_TRUE(next.WaitFor(60000));
    EXPECT_EQ(ran, 10);

    // A work under way is never taken back: the owner waits for its end.
    Gate gate;
    HostTask held;
    std::atomic<bool> begun{false};
    ASSERT_TRUE(held.Start(HostPool::Flushes, [&] {
        begun = true;
        gate.Pass();
    }));
    while (!begun)
        QThread::msleep(1);
    EXPECT_FALSE(held.TakeBack());
    EXPECT_FALSE(held.IsDone());
    gate.Release();
    EXPECT_TRUE(held.WaitFor(60000));
}

TEST(HostThread, SharedOutItemsAreAllDoneOnTheCallingThreadWithoutHelpers) {
    // No thread can be started, or none ever takes the helpers' works.
    for (const auto faultSwitch : {DosFaultNoThreads, DosFaultThreadsLost}) {
        const DosFaultScope noThreads(faultSwitch, true);
        constexpr size_t Count = 5000;
        std::vector<int> done(Count, 0);
        std::mutex lock;
        std::set<std::thread::id> threads;
        int ticks = 0;
        ShareOut(
            Count, 8,
            [&](size_t begin, size_t end) {
                {
                    const std::lock_guard guard(lock);
                    threads.insert(std::this_thread::get_id());
                }
                for (size_t i = begin; i < end; ++i)
                    ++done[i];
            },
            [&ticks] { ++ticks; });
        EXPECT_EQ(std::count(done.begin(), done.end(), 1), qsizetype(Count));
        EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
        if (faultSwitch == DosFaultNoThreads)
            EXPECT_EQ(ticks, int(Count)) << "one tick after each item of the calling thread";
        else
            EXPECT_EQ(ticks, int(Count) + 1)
                << "one tick after each item, and one once the helpers were asked";
    }
}

TEST_F(DosDriveC, AFlushWithoutAThreadIsMadeBeforeStartReturns) {
    WriteHostFile(HostC("Dir/A.txt"), "a");
    const DosFaultScope noThreads(DosFaultNoThreads, true);
    DosVolumeFlush flush;
    ASSERT_TRUE(flush.Start("C:\\DIR\\A.TXT"));
    EXPECT_TRUE(flush.IsDone());
    EXPECT_TRUE(flush.WaitFor(0));
    EXPECT_TRUE(flush.Wait());
    // Started again, the same.
    ASSERT_TRUE(flush.Start("C:\\DIR"));
    EXPECT_TRUE(flush.IsDone());
    EXPECT_TRUE(flush.Wait());
}

// A flush no thread takes is made by the wait that finds it stalled, never before.
TEST_F(DosDriveC, AFlushNoThreadTakesIsMadeByTheWaitThatFindsItStalled) {
    WriteHostFile(HostC("Dir/A.txt"), "a");
    const DosFaultScope threadsLost(DosFaultThreadsLost, true);
    DosVolumeFlush byWaitFor;
    ASSERT_TRUE(byWaitFor.Start("C:\\DIR\\A.TXT"));
    EXPECT_FALSE(byWaitFor.IsDone());
    EXPECT_FALSE(byWaitFor.WaitFor(10)) << "not stalled yet";
    QThread::msleep(HostTaskStall.count());
    EXPECT_TRUE(byWaitFor.WaitFor(10));
    EXPECT_TRUE(byWaitFor.IsDone());
    EXPECT_TRUE(byWaitFor.Wait());

    DosVolumeFlush byWait;
    ASSERT_TRUE(byWait.Start("C:\\DIR"));
    EXPECT_TRUE(byWait.Wait()) << "waits out the stall, then flushes here";
    EXPECT_TRUE(byWait.IsDone());
}

// Each of the signals the program ends on, sent to the process while every pool has
// threads: none takes it. With the test's thread blocking it too, it stays pending until
// that thread lets it in.
TEST(HostThread, ASignalSentToTheProcessNeverReachesAPoolThread) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        struct sigaction noting {
        }, saved{};
        noting.sa_handler = NoteHandler;
        sigemptyset(&noting.sa_mask);
        ASSERT_EQ(sigaction(number, &noting, &saved), 0);
        HandledOn = 0;

        // Several busy threads in every pool, and the idle ones of the tests before.
        constexpr int PerPool = 3;
        Gate gate;
        std::mutex lock;
        std::set<pid_t> poolThreads;
        std::vector<std::unique_ptr<HostTask>> tasks;
        // Opened before the tasks are waited for, however the test leaves.
        const std::unique_ptr<Gate, void (*)(Gate*)> opener(&gate, [](Gate* g) { g->Release(); });
        for (const HostPool pool : AllPools) {
            HostPoolAtLeast(pool, PerPool);
            for (int i = 0; i < PerPool; ++i) {
                tasks.push_back(std::make_unique<HostTask>());
                ASSERT_TRUE(tasks.back()->Start(pool, [&] {
                    {
                        const std::lock_guard guard(lock);
                        poolThreads.insert(gettid());
                    }
                    gate.Pass();
                }));
            }
        }
        QElapsedTimer clock;
        clock.start();
        const auto allBusy = [&] {
            const std::lock_guard guard(lock);
            return poolThreads.size() == std::size(AllPools) * PerPool;
        };
        while (!allBusy()) {
            ASSERT_LT(clock.elapsed(), 60000) << "the pools' threads never all began";
            QThread::msleep(1);
        }

        sigset_t one, before;
        sigemptyset(&one);
        sigaddset(&one, number);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &one, &before), 0);
        ASSERT_EQ(kill(getpid(), number), 0);
        QThread::msleep(50);
        const pid_t whileBlocked = HandledOn.load();
        EXPECT_EQ(whileBlocked, 0) << "handled on thread " << whileBlocked << " ("
                                   << ThreadName(whileBlocked).toStdString() << "), "
                                   << (poolThreads.count(whileBlocked) ? "a pool thread" : "no pool thread");
        sigset_t pending;
        sigpending(&pending);
        EXPECT_TRUE(sigismember(&pending, number)) << "the signal waits for a thread that takes it";

        gate.Release();
        tasks.clear();
        // Let in here, it is handled here.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        EXPECT_EQ(HandledOn.load(), gettid());
        sigaction(number, &saved, nullptr);
    }
}
