// Where no thread can be started, the layer's work is done on the calling thread: the
// shared-out items of a listing and the background flush.
#include "DosTestSupport.h"
#include "platform/DosFaults.h"
#include "platform/DosVolumeFlush.h"
#include "platform/HostThread.h"
#include "platform/SharedWork.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

TEST(HostThread, StartsAThreadUnlessTheFaultSwitchSaysNone) {
    std::atomic<bool> ran{false};
    std::thread thread;
    ASSERT_TRUE(HostStartThread(thread, [&ran] { ran = true; }));
    thread.join();
    EXPECT_TRUE(ran);

    ran = false;
    const DosFaultScope noThreads(DosFaultNoThreads, true);
    std::thread refused;
    EXPECT_FALSE(HostStartThread(refused, [&ran] { ran = true; }));
    EXPECT_FALSE(refused.joinable());
    EXPECT_FALSE(ran);
}

TEST(HostThread, SharedOutItemsAreAllDoneOnTheCallingThreadWithoutHelpers) {
    const DosFaultScope noThreads(DosFaultNoThreads, true);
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
    EXPECT_EQ(ticks, int(Count)) << "one tick after each item of the calling thread";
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
