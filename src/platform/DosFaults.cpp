// The tests' fault switches: they install the layer's fault hook before main.
#include "platform/DosFaults.h"

#include "platform/DosFaultHook.h"
#include "platform/HostFd.h"

#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The one set of switches that the layer reads through DosFaultHook. The setters below swap its
// atomic members while other threads may be reading them; BeforeFlush and OnDisk are plain
// pointers, written only once as static objects are made.
DosFaultSettings Settings;

std::mutex HoldLock;
std::condition_variable HoldReleased;
bool HoldFlushes = false;

// The condition is tested again under HoldLock after each wake-up, so a flush goes on only once
// HoldFlushes is off, and at once if it never was on.
void WaitWhileHeld() {
    std::unique_lock<std::mutex> lock(HoldLock);
    HoldReleased.wait(lock, [] { return !HoldFlushes; });
}

std::mutex NameDiskLock;
DosFaultNameDisk NameDisk;

QByteArray FoldedAZ(const QByteArray& name) {
    return name.toLower();
}

// Whether the open folder dirFd lies in the folder acting as a name-changing disk.
bool InNameDisk(int dirFd, const QByteArray& folder) {
    char path[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(dirFd);
    const ssize_t n = readlink(link.constData(), path, sizeof path);
    if (n <= 0)
        return false;
    const QByteArray held(path, qsizetype(n));
    // The slash keeps out siblings that merely share the prefix: with /a/b as the folder, /a/b/c
    // lies in it but /a/bc does not.
    return held == folder || held.startsWith(folder + '/');
}

// As a disk that folds case does: a rename onto an entry of another case keeps that
// entry's name, but an entry renamed to another case of its own name takes it.
QByteArray OnNameDisk(int dirFd, const QByteArray& name, const QByteArray& renamed) {
    DosFaultNameDisk disk;
    {
        // The setting is copied out, so that the look-ups and the listing below run without
        // holding the lock.
        std::lock_guard<std::mutex> lock(NameDiskLock);
        disk = NameDisk;
    }
    if (disk.Folder.isEmpty() || name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
        !InNameDisk(dirFd, disk.Folder))
        return name;
    QByteArray kept = name;
    if (disk.AltersNames)
        while (kept.size() > 1 && (kept.endsWith('.') || kept.endsWith(' ')))
            kept.chop(1);
    if (kept == ".")
        return name;
    struct stat st;
    // An entry of exactly this name wins over one of another case, so the folder is listed only
    // when the direct look-up fails.
    if (!disk.FoldsCase || fstatat(dirFd, kept.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return kept;
    // Opening "." anew gives the listing a read position of its own; a duplicate of dirFd would
    // share and move the caller's.
    HostDir dir{HostFd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    while (const dirent* entry = dir.IsOpen() ? dir.Next() : nullptr) {
        const QByteArray other(entry->d_name);
        // With Case.txt there, a call about case.txt reaches Case.txt. When Case.txt is itself the
        // entry being renamed, case.txt is returned and the rename changes its case.
        if (FoldedAZ(other) == FoldedAZ(kept))
            return other == renamed ? kept : other;
    }
    return kept;
}

// Installed while static objects are made, before any thread of the program can look.
[[maybe_unused]] const bool Installed = [] {
    Settings.BeforeFlush = WaitWhileHeld;
    Settings.OnDisk = OnNameDisk;
    // Published last, when both function pointers are in place.
    DosFaultHook = &Settings;
    return true;
}();

} // namespace

qint64 DosFaultDiskFullAfter(qint64 bytes) {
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

bool DosFaultNoMoveAside(bool on) {
    return Settings.NoMoveAside.exchange(on);
}

bool DosFaultNoLinks(bool on) {
    return Settings.NoLinks.exchange(on);
}

int DosFaultNoModes(int error) {
    return Settings.ModesError.exchange(error);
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

int DosFaultSlowCopy(int ms) {
    return Settings.SlowPieceMs.exchange(ms);
}

bool DosFaultNoKernelCopy(bool on) {
    return Settings.NoKernelCopy.exchange(on);
}

int DosFaultFlushError(int error) {
    return Settings.FlushError.exchange(error);
}

bool DosFaultVolumeMoved(bool on) {
    return Settings.VolumeMoved.exchange(on);
}

QByteArray DosFaultBrokenUnder(QByteArray hostFolder) {
    // Each setting stays for the program's life: a thread may still be reading the last one.
    static std::mutex lock;
    static std::vector<std::unique_ptr<QByteArray>> kept;
    const std::lock_guard<std::mutex> hold(lock);
    const char* was = Settings.BrokenUnder.load();
    QByteArray previous = was != nullptr ? QByteArray(was) : QByteArray();
    if (hostFolder.isEmpty()) {
        Settings.BrokenUnder = nullptr;
    } else {
        kept.push_back(std::make_unique<QByteArray>(std::move(hostFolder)));
        // The pointer outlives growth of the vector, which moves only the unique_ptrs and not the
        // strings they own.
        Settings.BrokenUnder = kept.back()->constData();
    }
    return previous;
}

qint64 DosFaultRefusedPast(qint64 offset) {
    return Settings.RefusedPast.exchange(offset);
}

bool DosFaultHoldFlushes(bool on) {
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(HoldLock);
        // Changed under HoldLock, so a flush between testing the condition and going to sleep
        // cannot miss the release.
        was = std::exchange(HoldFlushes, on);
    }
    HoldReleased.notify_all();
    return was;
}

DosFaultNameDisk DosFaultActAsNameDisk(DosFaultNameDisk disk) {
    std::lock_guard<std::mutex> lock(NameDiskLock);
    // Swapped as a whole under the lock, so OnNameDisk never pairs one setting's folder with
    // another's flags.
    return std::exchange(NameDisk, std::move(disk));
}
