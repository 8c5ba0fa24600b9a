// The tests' fault switches: they install the layer's fault hook before main.
#include "platform/DosFaults.h"

#include "platform/DosFaultHook.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// Holds the switches that the setters below swap and the layer reads through DosFaultHook; the
// hold on flushes is kept apart, under a lock, and acts through the waiting function installed in
// BeforeFlush.
DosFaultSettings Settings;

std::mutex HoldLock;
std::condition_variable HoldReleased;
bool HoldFlushes = false;

void WaitWhileHeld() {
    std::unique_lock<std::mutex> lock(HoldLock);
    HoldReleased.wait(lock, [] { return !HoldFlushes; });
}

// Installed while static objects are made, before any thread of the program can look.
[[maybe_unused]] const bool Installed = [] {
    // Set before the pointer is published, because BeforeFlush is a plain field, not an atomic
    // one.
    Settings.BeforeFlush = WaitWhileHeld;
    DosFaultHook = &Settings;
    return true;
}();

} // namespace

qint64 DosFaultDiskFullAfter(qint64 bytes) {
    // With 10000 set, DosFile::Write takes 4096 bytes, again 4096, then 1808 of the next 4096 and
    // sets ENOSPC.
    return Settings.DiskFullAfter.exchange(bytes);
}

bool DosFaultNoXattr(bool on) {
    return Settings.NoXattr.exchange(on);
}

DosFaultAction DosFaultBeforeRename(DosFaultAction action) {
    return Settings.BeforeRename.exchange(action);
}

int DosFaultListFailAfter(int entries) {
    return Settings.ListFailAfter.exchange(entries);
}

bool DosFaultListOnOneThread(bool on) {
    return Settings.ListOnOneThread.exchange(on);
}

bool DosFaultNoLinks(bool on) {
    return Settings.NoLinks.exchange(on);
}

bool DosFaultCoarseClock(bool on) {
    return Settings.CoarseClock.exchange(on);
}

bool DosFaultNoThreads(bool on) {
    return Settings.NoThreads.exchange(on);
}

bool DosFaultThreadsLost(bool on) {
    return Settings.ThreadsLost.exchange(on);
}

bool DosFaultHoldFlushes(bool on) {
    bool was = false;
    {
        // Changed under the lock, so a flush between testing the flag and falling asleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(HoldLock);
        was = std::exchange(HoldFlushes, on);
    }
    HoldReleased.notify_all();
    return was;
}
