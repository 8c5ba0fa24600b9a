// Entries by DOS path and in held folders: attributes, identities, states and the
// temporaries of copies.
#include "platform/DosEntry.h"

#include "platform/DosFaultHook.h"
#include "platform/DosNames.h"
#include "platform/HostTemps.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Paths through held folders and the temporaries of copies

QByteArray DosThroughFd(int dirFd, const QByteArray& name) {
    // With dirFd 7 and the name "A.TXT" this gives /proc/self/fd/7/A.TXT, for calls that take only
    // a path. It holds only while dirFd stays open: the number means nothing once closed, and
    // another folder once reused.
    return "/proc/self/fd/" + QByteArray::number(dirFd) + "/" + name;
}

bool DosIsCopyTemp(const QString& name) {
    return DosIsCopyTempName(DosNameToHost(name));
}

bool DosIsCopyTempName(const QByteArray& hostName) {
    return HostIsTempName(hostName, ".pelkano-", '-');
}

bool DosRenameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& given,
                 bool keepAppearing) {
    if (const DosFaultSettings* faults = DosFaultHook)
        if (const auto action = faults->BeforeRename.load())
            action();
    const QByteArray to = DosFaultOnDisk(toDir, given, fromDir == toDir ? from : QByteArray());
    if (keepAppearing) {
        // The kernel checks for the target and renames in one step, so an entry created after the
        // caller's look is not overwritten; errno is then EEXIST.
        if (renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        // A file system that cannot rename without replacing has only the caller's look.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
    }
    // Replaces a file already at the target.
    return renameat(fromDir, from.constData(), toDir, to.constData()) == 0;
}

QByteArray DosNextTempName() {
    static const QByteArray pid = QByteArray::number(getpid());
    static std::atomic<unsigned> serial = 0;
    // The process id keeps running processes apart and the atomic counter keeps threads apart:
    // process 1234 gets .pelkano-1234-1.tmp, then .pelkano-1234-2.tmp.
    return ".pelkano-" + pid + "-" + QByteArray::number(++serial) + ".tmp";
}

void DosSweepDeadTempsOnce(const DosFolder& folder) {
    // The flag is set before the sweep starts, so of several threads holding this folder one
    // sweeps and the others go on without waiting. A removal that fails is not tried again through
    // the same held folder.
    if (folder.TempsSwept.exchange(true))
        return;
    for (const QByteArray& name : HostDeadTemps(folder.Fd.Get(), ".pelkano-", '-'))
        DosChangeFolder(folder.HostPath, folder.Fd.Get(), {}, name,
                        [&] { return unlinkat(folder.Fd.Get(), name.constData(), 0) == 0; });
}

// ---- Attributes and identities

int DosGetAttr(const QString& path) {
    DosParsedPath parsed;
    QByteArray host;
    struct stat st;
    if (!DosStatusOf(path, parsed, host, st))
        return -1;
    if (DosFaultIsBroken(host.constData())) {
        errno = EIO;
        return -1;
    }
    // A root has no entry name to take the hidden attribute from, and its host permissions are
    // left out: it is a plain directory.
    if (parsed.Names.isEmpty())
        return faDirectory; // a drive's root
    return DosAttrOf(st, DosHostName(host).constData(), host, DosVolumeOf(st, host));
}

bool DosGetFileId(const QString& path, DosFileId& id) {
    QByteArray host;
    struct stat st;
    if (!DosStatusOf(path, host, st))
        return false;
    id = DosIdOf(st);
    return true;
}

bool DosFolderAndAbove(const QString& dosDir, std::vector<DosFileId>& ids) {
    ids.clear();
    DosFolder folder;
    if (!DosOpenFolder(dosDir, folder))
        return false;
    // A second descriptor is opened for the climb, since the loop closes each one as it moves up
    // and the held folder must keep its own.
    HostFd fd(openat(folder.Fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    // Up through "..": the host's root is its own parent.
    while (fd.IsOpen() && fstat(fd.Get(), &st) == 0) {
        const DosFileId id = DosIdOf(st);
        // The same identity twice running means ".." led nowhere higher. For /a/b the list is b,
        // a, root, and the second look at the root ends the loop.
        if (!ids.empty() && ids.back() == id)
            break;
        ids.push_back(id);
        // The parent is opened before Reset lets go of the child, whose descriptor the call still
        // needs.
        fd.Reset(openat(fd.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return !ids.empty();
}

// ---- States and archive attributes of entries in held folders

bool DosGetStampIn(const DosFolder& folder, const QString& name, DosFileStamp& stamp, DosMatch match) {
    QByteArray actual;
    struct stat st;
    if (!DosExistingIn(folder, name, actual, st, match))
        return false;
    stamp = DosStampOf(st);
    return true;
}

void DosClearArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id,
                       const DosFileStamp& copied) {
    const QByteArray host = DosNameToHost(name);
    struct stat st;
    // The entry's own status is taken, so a link fails the regular file test and is left alone.
    if (!folder.IsOpen() || fstatat(folder.Fd.Get(), host.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    // Only the very file that was copied, and only while it is as it was copied.
    if (!(DosIdOf(st) == id) || !(DosStampOf(st) == copied))
        return;
    const QByteArray path = DosThroughFd(folder.Fd.Get(), host);
    // The stamp records the copied state, not one read afresh: off FAT volumes, a write that slips
    // in after the check above and changes size or modification time still leaves the file counted
    // as modified.
    DosWriteArchiveStamp(path, copied, DosVolumeOf(st, path), folder.Fd.Get(), host.constData());
}

void DosSetArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id) {
    const QByteArray host = DosNameToHost(name);
    struct stat st;
    // Only the identity is compared, not the state: a file written since should count as modified
    // anyway.
    if (!folder.IsOpen() || fstatat(folder.Fd.Get(), host.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || !(DosIdOf(st) == id))
        return;
    const QByteArray path = DosThroughFd(folder.Fd.Get(), host);
    DosRemoveArchiveStamp(path, DosVolumeOf(st, path));
}
