// Background flushes of the destination's file system.
#include "platform/DosVolumeFlush.h"

#include "platform/DosFaultHook.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/HostThread.h"

#include <fcntl.h>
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

// Flushes at once: one for each volume a run writes to; more wait their turn.
constexpr int FlushThreads = 4;

} // namespace

// What the flush shares with the pool thread that makes it: the folder it flushes through
// and its answer, read once the task is done.
struct DosVolumeFlush::State {
    HostFd Fd;
    bool Ok = false;
    HostTask Task;

    void Flush() { Ok = syncfs(Fd.Get()) == 0; }
    // A flush handed over that no thread has begun for a long while is made here.
    bool FlushHereIfStalled() {
        if (!Task.TakeBackIfStalled())
            return false;
        Flush();
        return true;
    }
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
    // Without a thread the flush is made here, at once (and never held).
    HostPoolAtLeast(HostPool::Flushes, FlushThreads);
    if (!state->Task.Start(HostPool::Flushes, [shared] {
            if (const DosFaultSettings* faults = DosFaultHook; faults != nullptr && faults->BeforeFlush)
                faults->BeforeFlush();
            shared->Flush();
        }))
        state->Flush();
    d = std::move(state);
    return true;
}

bool DosVolumeFlush::IsDone() const {
    return !d || d->Task.IsDone();
}

bool DosVolumeFlush::WaitFor(int ms) {
    if (!d)
        return true;
    return d->Task.WaitFor(ms) || d->FlushHereIfStalled();
}

bool DosVolumeFlush::Wait() {
    if (!d)
        return false;
    while (!d->Task.WaitFor(int(HostTaskStall.count())) && !d->FlushHereIfStalled()) {
    }
    d->Fd.Reset();
    return d->Ok;
}
