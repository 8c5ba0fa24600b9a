// Background flushes of the destination's file system.
#include "platform/DosVolumeFlush.h"

#include "platform/DosFaultHook.h"
#include "platform/DosFolder.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/HostThread.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
    int Error = 0;
    HostTask Task;

    void Flush() {
        const DosFaultSettings* faults = DosFaultHook;
        const int fault = faults != nullptr ? faults->FlushError.load() : 0;
        Ok = syncfs(Fd.Get()) == 0 && fault == 0;
        Error = Ok ? 0 : fault != 0 ? fault : errno;
    }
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
    return Launch(OpenVolumeFolder(path));
}

bool DosVolumeFlush::Start(const DosFolder& folder) {
    if (!folder.IsOpen())
        return Launch(HostFd());
    return Launch(HostFd(fcntl(folder.Fd.Get(), F_DUPFD_CLOEXEC, 0)));
}

bool DosVolumeFlush::Launch(HostFd fd) {
    Wait();
    d.reset();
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
    errno = d->Error;
    return d->Ok;
}

bool DosHeldVolume::Open(const QString& dosDir) {
    Close();
    auto folder = std::make_shared<DosFolder>();
    if (!DosOpenFolder(dosDir, *folder))
        return false;
    Folder = std::move(folder);
    Dir = dosDir;
    Dev = Folder->Id.Dev;
    return true;
}

void DosHeldVolume::Close() {
    Folder.reset();
    Dir.clear();
    Dev = 0;
}

bool DosHeldVolume::IsOpen() const {
    return Folder != nullptr && Folder->IsOpen();
}

bool DosHeldVolume::StillThere() const {
    if (!IsOpen())
        return true;
    struct stat held;
    if (fstat(Folder->Fd.Get(), &held) != 0)
        return false;
    // The path looked up again: an unmounted disk leaves the folder below it on the disk
    // that held the mount point.
    DosFolder now;
    if (!DosOpenFolder(Dir, now)) {
        // The folder held is there, its path finds none: the disk was unmounted under it.
        if (errno == ENOENT)
            errno = ENODEV;
        return false;
    }
    if (now.Id.Dev != Dev || quint64(held.st_dev) != Dev || DosFaultIsOn(&DosFaultSettings::VolumeMoved)) {
        errno = ENODEV;
        return false;
    }
    return true;
}
