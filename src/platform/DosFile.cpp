// Open files of held folders: sources read without following links or blocking, and the
// temporary files of copies, committed over their targets once complete.
#include "platform/DosFile.h"

#include "platform/DosEntry.h"
#include "platform/DosFaultHook.h"
#include "platform/DosNames.h"
#include "platform/DosOwners.h"
#include "platform/DosPath.h"
#include "platform/ProgramEnd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The largest file FAT holds. A FAT driver through FUSE refuses a file past it with EPERM,
// which the copy tells as a file too large for the disk.
constexpr qint64 FatMostBytes = 0xFFFFFFFFLL;

int TooLargeOr(int error, qint64 end) {
    return error == EPERM && end > FatMostBytes ? EFBIG : error;
}

// The tests' disk that refuses files past a size, as that driver does.
bool RefusedPast(qint64 end) {
    const DosFaultSettings* faults = DosFaultHook;
    const qint64 limit = faults != nullptr ? faults->RefusedPast.load() : -1;
    if (limit < 0 || end <= limit)
        return false;
    errno = EPERM;
    return true;
}

// The layer opens files with no other status flag that F_SETFL could change (append,
// direct, no-atime, async), so clearing them all clears just O_NONBLOCK, in one call.
bool ClearNonBlocking(int fd) {
    return fcntl(fd, F_SETFL, 0) == 0;
}

// A read lease can be taken only while no process has the file open for writing. The
// lease is dropped at once, so a writer that comes later is never held up; the signal
// that would announce a lease break in between is ignored rather than left to end the
// program.
bool HeldOpenForWriting(int fd) {
    static const bool signalReady = [] {
        struct sigaction current;
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGIO, SIG_IGN);
        return true;
    }();
    (void)signalReady;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return false;
    }
    // EAGAIN: a writer has it open. Any other answer (no leases on this file system, a
    // file of another owner) leaves the question open; the copy's before-and-after
    // comparison of the file's state still catches a file that changes meanwhile.
    return errno == EAGAIN;
}

// Whether the temporary file of a commit whose rename failed is still where it was made.
bool TempStillThere(const QByteArray& path) {
    struct stat st;
    return lstat(path.constData(), &st) == 0;
}

} // namespace

DosFile::~DosFile() {
    Abandon();
}

void DosFile::Close() {
    Fd.Reset();
}

void DosFile::Reset() {
    Abandon();
    Fd.Reset();
    Path.clear();
    Identity = {};
    Stamp = {};
    ReadBytes = 0;
    DataEnd = -1;
    WritePos = 0;
    Permissions = 0;
    Group = 0;
    Owner = 0;
    ManyNames = false;
    BornKnown = false;
    Dense = false;
    KernelCopy = true;
}

bool DosFile::OpenSourceIn(const DosFolder& folder, const QString& name, DosMatch match, bool listedRegular) {
    return OpenForReadingIn(folder, name, match, listedRegular, true, true);
}

bool DosFile::OpenToCompareIn(const DosFolder& folder, const QString& name, DosMatch match,
                              bool listedRegular, bool refuseWriters) {
    return OpenForReadingIn(folder, name, match, listedRegular, refuseWriters, false);
}

bool DosFile::OpenForReadingIn(const DosFolder& folder, const QString& name, DosMatch match,
                               bool listedRegular, bool denyWriters, bool blocking) {
    Reset();
    QByteArray actual;
    struct stat st;
    if (listedRegular && match == DosMatch::Exact && DosValidName(name)) {
        actual = DosNameToHost(name);
    } else {
        // Links, FIFOs, sockets and devices are refused before anything opens them.
        if (!DosExistingIn(folder, name, actual, st, match))
            return false;
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP; // what opening a link without following it answers
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            errno = ENXIO; // what opening a socket answers
            return false;
        }
    }
    // Never through a link, never a terminal taken over, never a wait for a writer: a link,
    // FIFO or device swapped in since the look is refused before anything is read from it.
    HostFd fd(openat(folder.Fd.Get(), actual.constData(),
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    // The entry may have been replaced between the two looks at it.
    int failure = 0;
    if (fstat(fd.Get(), &st) != 0 || (blocking && !ClearNonBlocking(fd.Get())))
        failure = errno;
    else if (!S_ISREG(st.st_mode))
        failure = ENXIO;
    else if (denyWriters && HeldOpenForWriting(fd.Get()))
        failure = EBUSY;
    if (failure != 0) {
        fd.Reset();
        errno = failure;
        return false;
    }
    Fd = std::move(fd);
    Path = DosHostChild(folder.HostPath, actual);
    Identity = DosIdOf(st);
    Stamp = DosStampOf(st);
    Permissions = int(st.st_mode & 0777);
    Group = quint32(st.st_gid);
    Owner = quint32(st.st_uid);
    ManyNames = st.st_nlink > 1;
    Dense = qint64(st.st_blocks) * 512 >= qint64(st.st_size);
    return true;
}

bool DosFile::Info(DosFileStamp& stamp, int& permissions) const {
    struct stat st;
    if (!IsOpen() || fstat(Fd.Get(), &st) != 0)
        return false;
    stamp = DosStampOf(st);
    permissions = int(st.st_mode & 0777);
    return true;
}

qint64 DosFile::Read(char* buffer, qint64 count) {
    if (!IsOpen() || count < 0)
        return -1;
    // Fills the buffer unless the file ends: callers take a short read as the end. A source
    // that reached the size its opening found is taken as ended without asking once more;
    // one that grew meanwhile has another state, which the copy's change check sees.
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = read(Fd.Get(), buffer + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
        ReadBytes += n;
        if (Stamp.Size >= 0 && ReadBytes >= Stamp.Size && done < count)
            break;
    }
    return done;
}

namespace {

// Takes room on the tests' simulated disk for a write of `count` bytes: the bytes it may
// write (all of them without the fault switch). Copies on several threads share the room.
qint64 TakeRoom(qint64 count) {
    DosFaultSettings* faults = DosFaultHook;
    if (faults == nullptr)
        return count;
    qint64 room = faults->DiskFullAfter.load();
    while (room >= 0 && !faults->DiskFullAfter.compare_exchange_weak(room, room - qMin(count, room))) {
    }
    return room >= 0 ? qMin(count, room) : count;
}

// Gives back room taken for bytes that were not written after all.
void GiveBackRoom(qint64 bytes) {
    DosFaultSettings* faults = DosFaultHook;
    if (faults == nullptr || bytes <= 0)
        return;
    qint64 room = faults->DiskFullAfter.load();
    while (room >= 0 && !faults->DiskFullAfter.compare_exchange_weak(room, room + bytes)) {
    }
}

// The answers of a kernel copy that say it cannot be made between these two files (other
// file systems, a file system without it), not that the disk failed: the copy goes on
// through a buffer.
bool KernelCopyRefused(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EBADF ||
           error == ETXTBSY || error == EPERM;
}

// The pairs of devices (source, copy) between which the kernel has refused to copy: their
// next copies go through a buffer at once, without asking again for every file.
class KernelCopyRefusals {
public:
    bool Refused(quint64 from, quint64 to) {
        const std::lock_guard lock(Guard);
        return std::find(Pairs.begin(), Pairs.begin() + Count, std::pair{from, to}) != Pairs.begin() + Count;
    }
    void Note(quint64 from, quint64 to) {
        const std::lock_guard lock(Guard);
        if (std::find(Pairs.begin(), Pairs.begin() + Count, std::pair{from, to}) != Pairs.begin() + Count)
            return;
        Pairs[Next] = {from, to};
        Next = (Next + 1) % Pairs.size();
        Count = std::min(Count + 1, Pairs.size());
    }

private:
    std::mutex Guard;
    std::array<std::pair<quint64, quint64>, 8> Pairs{};
    size_t Count = 0;
    size_t Next = 0;
};

KernelCopyRefusals& Refusals() {
    static KernelCopyRefusals refusals;
    return refusals;
}

// Bytes a copy moves through a buffer at a time, on each thread's own buffer.
constexpr qint64 CopyBufferSize = qint64(256) * 1024;

} // namespace

qint64 DosFile::WriteAll(const char* buffer, qint64 count) {
    const qint64 at = WritePos;
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = RefusedPast(at + count) ? -1 : write(Fd.Get(), buffer + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            errno = TooLargeOr(errno, at + count);
        if (n <= 0)
            break;
        done += n;
        WritePos += n;
    }
    return done;
}

qint64 DosFile::Write(const char* buffer, qint64 count) {
    if (!IsOpen() || count < 0)
        return -1;
    const qint64 allowed = TakeRoom(count);
    const qint64 done = WriteAll(buffer, allowed);
    if (allowed < count && done == allowed)
        errno = ENOSPC; // the simulated full disk

    return done == 0 && count > 0 ? -1 : done;
}

qint64 DosFile::CopyThroughBuffer(DosFile& from, qint64 count) {
    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer)
        buffer = std::make_unique<char[]>(size_t(CopyBufferSize));
    qint64 done = 0;
    while (done < count) {
        const qint64 wanted = std::min(CopyBufferSize, count - done);
        const qint64 got = from.Read(buffer.get(), wanted);
        if (got < 0)
            return -1;
        errno = 0;
        if (WriteAll(buffer.get(), got) != got) {
            // A write that stops short without an error is a full disk.
            if (errno == 0)
                errno = ENOSPC;
            return -1;
        }
        done += got;
        if (got < wanted)
            break;
    }
    return done;
}

qint64 DosFile::CopyFrom(DosFile& from, qint64 count) {
    if (!IsOpen() || !from.IsOpen() || count < 0) {
        errno = EBADF;
        return -1;
    }
    // A source that reached the size its opening found is taken as ended without asking
    // once more; one that grew meanwhile has another state, which the copy's change check sees.
    if (from.Stamp.Size >= 0)
        count = std::min(count, std::max<qint64>(from.Stamp.Size - from.ReadBytes, 0));
    const qint64 allowed = TakeRoom(count);
    qint64 done = 0;
    DosFaultSlowPiece();
    if (DosFaultIsOn(&DosFaultSettings::NoKernelCopy) ||
        (KernelCopy && BornKnown && Refusals().Refused(from.Identity.Dev, Identity.Dev)))
        KernelCopy = false;
    while (done < allowed) {
        if (KernelCopy) {
            const ssize_t n =
                RefusedPast(WritePos + allowed - done)
                    ? -1
                    : copy_file_range(from.Fd.Get(), nullptr, Fd.Get(), nullptr, size_t(allowed - done), 0);
            if (n > 0) {
                done += n;
                from.ReadBytes += n;
                WritePos += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && !KernelCopyRefused(errno)) {
                GiveBackRoom(allowed - done);
                return -1;
            }
            // Refused, or nothing copied short of the source's size (some file systems
            // answer so): the buffer tells what the source really holds. Copies between two
            // file systems that the kernel cannot make go through the buffer from now on.
            if (n < 0 && BornKnown && (errno == EXDEV || errno == EOPNOTSUPP || errno == ENOSYS))
                Refusals().Note(from.Identity.Dev, Identity.Dev);
            KernelCopy = false;
        }
        const qint64 n = CopyThroughBuffer(from, allowed - done);
        if (n < 0) {
            GiveBackRoom(allowed - done);
            return -1;
        }
        done += n;
        break;
    }
    GiveBackRoom(allowed - done);
    if (allowed < count && done == allowed) {
        errno = ENOSPC; // the simulated full disk
        return -1;
    }
    return done;
}

qint64 DosFile::SkipHole(qint64& dataAhead) {
    constexpr qint64 AllData = std::numeric_limits<qint64>::max();
    dataAhead = -1;
    if (!IsOpen())
        return -1;
    const qint64 at = ReadBytes;
    if (DataEnd < 0 && Dense) {
        // Its blocks cover its size: no hole to look for, and the position stays.
        DataEnd = AllData;
        return 0;
    }
    if (DataEnd < 0 || (at >= DataEnd && DataEnd != AllData)) {
        const int fd = Fd.Get();
        off_t data = lseek(fd, off_t(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            // No data from here on: the rest of the file is a hole.
            const off_t end = lseek(fd, 0, SEEK_END);
            if (end < 0)
                return -1;
            data = std::max(end, off_t(at));
            DataEnd = data;
        } else if (data < 0) {
            // The file system does not tell its holes: the file is read as it is.
            DataEnd = AllData;
            return lseek(fd, off_t(at), SEEK_SET) < 0 ? -1 : 0;
        } else {
            const off_t hole = lseek(fd, data, SEEK_HOLE);
            DataEnd = hole < 0 ? AllData : qint64(hole);
        }
        if (lseek(fd, data, SEEK_SET) < 0)
            return -1;
        ReadBytes = data;
    }
    if (DataEnd != AllData)
        dataAhead = DataEnd - ReadBytes;
    return ReadBytes - at;
}

bool DosFile::WriteHole(qint64 length) {
    if (!IsOpen() || length < 0)
        return false;
    // The file grows over the hole at once, so that a hole at its end needs nothing more.
    const off_t end = off_t(WritePos + length);
    if (RefusedPast(end) || ftruncate(Fd.Get(), end) != 0) {
        errno = TooLargeOr(errno, end);
        return false;
    }
    if (lseek(Fd.Get(), end, SEEK_SET) != end)
        return false;
    WritePos = end;
    return true;
}

bool DosFile::CreateTempIn(const DosFolder& folder, int permissions, int group) {
    Reset();
    if (!folder.IsOpen())
        return false;
    DosSweepDeadTempsOnce(folder);
    // Group bits only for a file of the group they are meant for.
    mode_t born = mode_t(permissions & 0777);
    if (group < 0)
        born &= ~mode_t(S_IRWXG);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = DosNextTempName();
        // Registered as it is made: a program that ends meanwhile still removes it.
        if (!ProgramEndMakingTemp()) {
            errno = ECANCELED;
            return false;
        }
        HostFd fd;
        const bool created = DosChangeFolder(folder.HostPath, folder.Fd.Get(), name, {}, [&] {
            fd.Reset(openat(folder.Fd.Get(), name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, born));
            return fd.IsOpen();
        });
        const int failure = errno;
        const int slot = ProgramEndTempMade(created ? DosHostChild(folder.HostPath, name) : QByteArray());
        if (!created) {
            if (failure == EEXIST)
                continue;
            errno = failure;
            return false;
        }
        struct stat st;
        const bool seen = fstat(fd.Get(), &st) == 0;
        if ((born & S_IRWXG) != 0 && (!seen || st.st_gid != gid_t(group))) {
            // Born in another group than the copy's (the folder's own, say), it may already
            // be open to that group: it is removed before anything is written to it, and
            // the next one is born private to its owner.
            fd.Reset();
            DosChangeFolder(folder.HostPath, folder.Fd.Get(), {}, name,
                            [&] { return unlinkat(folder.Fd.Get(), name.constData(), 0) == 0; });
            ProgramEndRemovePendingTemp(slot);
            born &= ~mode_t(S_IRWXG);
            continue;
        }
        if (seen) {
            Identity = DosIdOf(st);
            Group = quint32(st.st_gid);
            Owner = quint32(st.st_uid);
            Permissions = int(st.st_mode & 0777);
            BornKnown = true;
        }
        Fd = std::move(fd);
        Path = DosHostChild(folder.HostPath, name);
        Temp = true;
        PendingSlot = slot;
        return true;
    }
    return false;
}

bool DosFile::CommitIn(const DosFolder& folder, const QString& name, int permissions, DosMatch match,
                       int group, const std::function<bool(const DosFileId&)>& refuseExisting,
                       const DosExactCommit* exact, int owner) {
    if (!Temp)
        return false;
    // On a disk that does not keep every name as given, commits run one at a time from their
    // look at the names to their check of the name the copy landed on.
    const bool careful = exact != nullptr && exact->Volume != nullptr && exact->Rules.Careful() &&
                         match == DosMatch::Exact && DosValidName(name);
    std::unique_lock<std::mutex> oneAtATime;
    if (careful)
        oneAtATime = std::unique_lock(exact->Volume->CommitLock());
    const QByteArray given = DosNameToHost(name);
    QByteArray target;
    struct stat st;
    bool exists = false;
    bool ok = DosNameIn(folder, name, target, exists, st, match);
    if (!ok)
        errno = EINVAL;
    // The folder's kept names stand for its listing while the disk's own look-up agrees with
    // them: exactly this name there and no other the disk takes for it, or none at all.
    bool quick = ok && careful && DosKeptNamesAgree(folder, given, *exact, exists, quint64(st.st_ino));
    if (ok && careful && exists && !quick)
        ok = DosMayTakeName(folder, given, *exact);
    // The entry's one look-up also tells the caller what the copy would replace.
    if (ok && exists && refuseExisting && refuseExisting(DosIdOf(st))) {
        ok = false;
        errno = EEXIST;
    }
    // The read-only attribute protects the file at the target path, as it does on DOS. The
    // entry itself is looked at: a link standing there is replaced as an entry, never
    // followed (its source became a file since it was saved).
    if (ok && exists && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && DosIsReadOnly(st)))) {
        ok = false;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    }
    // The owner keeps the write permission, so that the next run can replace the copy.
    mode_t mode = mode_t(permissions & 0777) | S_IWUSR;
    // A copy never opens to more people than its source: the group bits go with the
    // source's group, or not at all. A file born in that group needs no change. The file was
    // born with no more bits than it is committed with, so that giving it its owner opens
    // nothing to anybody before its bits are set.
    bool inGroup = group < 0 || (BornKnown && Group == quint32(group));
    if (ok && IsOpen() && owner >= 0 && DosKeepsOwners() &&
        !(BornKnown && Owner == quint32(owner) && inGroup) && DosChangeOwner(Fd.Get(), owner, group) == 0)
        inGroup = true;
    if (ok && IsOpen() && !inGroup && DosChangeOwner(Fd.Get(), -1, group) == 0)
        inGroup = true;
    if (!inGroup)
        mode &= ~mode_t(S_IRWXG);
    // A file born with its bits keeps them as they are; on a disk that holds no modes it
    // stays as it was born, with no bit it is not meant to have.
    const bool bornWithMode = BornKnown && Permissions == int(mode);
    if (ok && !bornWithMode) {
        ok = IsOpen() ? DosChangeMode(Fd.Get(), mode) == 0 : chmod(Path.constData(), mode) == 0;
        if (!ok && DosModesUnheld(errno, BornKnown ? uid_t(Owner) : geteuid()))
            ok = true;
    }
    // A flush of the whole volume never reaches a driver through FUSE: the copy is flushed
    // itself before it replaces its target. Where a replacing rename may reach the disk
    // before the copy's data, a copy that replaces an older file is flushed first too.
    if (ok && IsOpen()) {
        const DosVolumeKind volume = DosVolumeOfDev(folder.Id.Dev, folder.Fd.Get());
        const bool replaces = exists && S_ISREG(st.st_mode);
        if ((volume == DosVolumeKind::Fuse ||
             (replaces && (volume == DosVolumeKind::Unordered || volume == DosVolumeKind::Fat))) &&
            fsync(Fd.Get()) != 0)
            ok = false;
    }
    if (IsOpen()) {
        // Some file systems report a failed write only when the file is closed.
        const int failure = errno;
        const bool closed = Fd.Close();
        if (!ok)
            errno = failure;
        ok = closed && ok;
    }
    // An entry the caller would be asked about that appears only now is kept.
    const bool keepAppearing = refuseExisting && !exists;
    // A careful commit goes to the exact name, whatever entry the disk takes for it.
    const QByteArray renameTo = careful ? given : target;
    const QByteArray tempName = DosHostName(Path);
    const bool sameFolder = DosHostParent(Path) == folder.HostPath;
    const auto rename = [&](bool keep) {
        return DosChangeFolder(
            folder.HostPath, folder.Fd.Get(), renameTo, sameFolder ? tempName : QByteArray(), [&] {
                if (sameFolder)
                    return DosRenameAt(folder.Fd.Get(), tempName, folder.Fd.Get(), renameTo, keep);
                return DosRenameAt(AT_FDCWD, Path, folder.Fd.Get(), renameTo, keep);
            });
    };
    if (ok) {
        // Where the kept names found nothing, an entry that appears meanwhile would keep its
        // own name over the copy: it is not replaced unseen, but looked at as by a listing.
        ok = rename(keepAppearing || (quick && !exists));
        if (!ok && errno == EEXIST && quick && !keepAppearing) {
            quick = false;
            exact->Volume->Forget(folder);
            ok = DosMayTakeName(folder, given, *exact) && rename(false);
        }
        // A name the disk refuses: exfat-fuse answers ENOENT, FAT EINVAL.
        if (!ok && careful && (errno == ENOENT || errno == EINVAL) && TempStillThere(Path))
            errno = EILSEQ;
    }
    if (ok && careful)
        ok = DosLandedAsKept(folder, given, *exact, quick, Identity);
    if (!ok) {
        const int failure = errno;
        Abandon();
        errno = failure;
        return false;
    }
    Temp = false;
    Path = DosHostChild(folder.HostPath, renameTo);
    ProgramEndRemovePendingTemp(std::exchange(PendingSlot, -1));
    return true;
}

void DosFile::Abandon() {
    Fd.Reset();
    if (!Temp)
        return;
    const QByteArray host = Path;
    DosChangeFolder(DosHostParent(host), -1, {}, DosHostName(host),
                    [&] { return unlink(host.constData()) == 0; });
    Temp = false;
    ProgramEndRemovePendingTemp(std::exchange(PendingSlot, -1));
}
