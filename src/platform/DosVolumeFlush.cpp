// Background flushes of the destination's file system.
#include "platform/DosVolumeFlush.h"

#include "platform/DosFaultHook.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/HostThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The nearest folder of the path that exists stands for its volume; none when none opens.
HostFd OpenVolumeFolder(const QString& path) {
    QByteArray host;
    if (!DosToHost(path, host))
        return HostFd();
    for (;;) {
        HostFd fd(open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.IsOpen() || host == "/")
            return fd;
        host = DosHostParent(host);
    }
}

} // namespace

// What the background thread shares with the caller: the folder it flushes through and
// its answer, published by Done once written.
struct DosVolumeFlush::State {
    HostFd Fd;
    bool Ok = false;
    std::atomic<bool> Done{false};
    // Told once Done is set, for a caller that waits a while at a time.
    std::mutex Lock;
    std::condition_variable Finished;
    std::thread Thread;
};

DosVolumeFlush::DosVolumeFlush() = default;

DosVolumeFlush::~DosVolumeFlush() {
    Wait();
}

bool DosVolumeFlush::Start(const QString& path) {
    Wait();
    d.reset();
    HostFd fd = OpenVolumeFolder(path);
    if (!fd.IsOpen())
        return false;
    auto state = std::make_unique<State>();
    state->Fd = std::move(fd);
    State* shared = state.get();
    const auto flush = [shared] {
        shared->Ok = syncfs(shared->Fd.Get()) == 0;
        {
            std::lock_guard<std::mutex> lock(shared->Lock);
            shared->Done.store(true, std::memory_order_release);
        }
        shared->Finished.notify_all();
    };
    // Without a thread of its own the flush is made here, at once (and never held).
    if (!HostStartThread(state->Thread, [flush] {
            if (const DosFaultSettings* faults = DosFaultHook; faults != nullptr && faults->BeforeFlush)
                faults->BeforeFlush();
            flush();
        }))
        flush();
    d = std::move(state);
    return true;
}

bool DosVolumeFlush::IsDone() const {
    return !d || d->Done.load(std::memory_order_acquire);
}

bool DosVolumeFlush::WaitFor(int ms) {
    if (!d)
        return true;
    std::unique_lock<std::mutex> lock(d->Lock);
    return d->Finished.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return d->Done.load(std::memory_order_acquire); });
}

bool DosVolumeFlush::Wait() {
    if (!d)
        return false;
    if (d->Thread.joinable()) {
        d->Thread.join();
        d->Fd.Reset();
    }
    return d->Ok;
}
