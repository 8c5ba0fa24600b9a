// Attributes, identities and the file operations of the DOS file layer.
#include "platform/DosFs.h"

#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/HostThread.h"
#include "platform/ProgramEnd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<qint64> DiskFullAfter = -1;

// The status of the entry a DOS path names, links followed.
bool StatusOf(const QString& path, DosParsedPath& parsed, QByteArray& host, struct stat& st) {
    bool exists = false;
    if (!DosParse(path, parsed) || !DosResolveStatus(parsed, host, exists, st) || !exists)
        return false;
    return !S_ISLNK(st.st_mode) || stat(host.constData(), &st) == 0;
}

bool StatusOf(const QString& path, QByteArray& host, struct stat& st) {
    DosParsedPath parsed;
    return StatusOf(path, parsed, host, st);
}

bool ReadOnly(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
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

// The status of the entry `name` itself (a link not followed); false when it does not
// exist (ENOENT) or cannot be one entry's name.
bool EntryIn(const DosFolder& folder, const QString& name, QByteArray& actual, struct stat& st,
             DosMatch match = DosMatch::Folded) {
    bool exists = false;
    if (!DosNameIn(folder, name, actual, exists, st, match))
        return false;
    if (!exists)
        errno = ENOENT;
    return exists;
}

// The path through which an entry of a held folder is reached whatever the folder's depth.
QByteArray ThroughFd(int dirFd, const QByteArray& name) {
    return "/proc/self/fd/" + QByteArray::number(dirFd) + "/" + name;
}

// Removes the copy temporaries (.pelkano-<pid>-<n>.tmp) that processes no longer alive
// left in a folder; a live process's file, or one of a process that cannot be asked, stays.
void SweepDeadTemps(const DosFolder& folder) {
    HostDir dir{HostFd(openat(folder.Fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    if (!dir.IsOpen())
        return;
    const QByteArray own = QByteArray::number(getpid());
    std::vector<QByteArray> dead;
    while (const dirent* e = dir.Next()) {
        const QByteArray name(e->d_name);
        if (!name.startsWith(".pelkano-") || !name.endsWith(".tmp"))
            continue;
        const QByteArray middle = name.mid(9, name.size() - 13);
        const qsizetype dash = middle.indexOf('-');
        bool pidOk = false, serialOk = false;
        const long pid = middle.left(dash).toLong(&pidOk);
        middle.mid(dash + 1).toULong(&serialOk);
        if (dash <= 0 || !pidOk || !serialOk || pid <= 0 || middle.left(dash) == own)
            continue;
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            dead.push_back(name);
    }
    for (const QByteArray& name : dead)
        DosChangeFolder(folder.HostPath, folder.Fd.Get(), {}, name,
                        [&] { return unlinkat(folder.Fd.Get(), name.constData(), 0) == 0; });
}

} // namespace

// ---- Entries of held folders

DosFileId DosIdOf(const struct stat& st) {
    return DosFileId{quint64(st.st_dev), quint64(st.st_ino)};
}

QByteArray DosHostChild(const QByteArray& folder, const QByteArray& name) {
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

bool DosValidName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0));
}

bool DosNameIn(const DosFolder& folder, const QString& name, QByteArray& actual, bool& exists,
               struct stat& st, DosMatch match) {
    exists = false;
    if (!folder.IsOpen() || !DosValidName(name))
        return false;
    actual = DosNameToHost(name);
    if (fstatat(folder.Fd.Get(), actual.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        return true;
    }
    if (errno != ENOENT || match == DosMatch::Exact)
        return true;
    const QByteArray found = DosFindFoldedIn(folder.HostPath, actual, folder.Fd.Get());
    if (!found.isEmpty()) {
        actual = found;
        exists = fstatat(folder.Fd.Get(), actual.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return true;
}

QByteArray DosNextTempName() {
    static const QByteArray pid = QByteArray::number(getpid());
    static std::atomic<unsigned> serial = 0;
    return ".pelkano-" + pid + "-" + QByteArray::number(++serial) + ".tmp";
}

void DosSweepDeadTempsOnce(const DosFolder& folder) {
    if (!folder.TempsSwept.exchange(true))
        SweepDeadTemps(folder);
}

// ---- Attributes and identities

int DosGetAttr(const QString& path) {
    DosParsedPath parsed;
    QByteArray host;
    struct stat st;
    if (!StatusOf(path, parsed, host, st))
        return -1;
    if (parsed.Names.isEmpty())
        return faDirectory; // a drive's root
    return DosAttrOf(st, DosHostName(host).constData(), host, DosVolumeOf(st, host));
}

bool DosGetFileId(const QString& path, DosFileId& id) {
    QByteArray host;
    struct stat st;
    if (!StatusOf(path, host, st))
        return false;
    id = DosFileId{quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

bool DosGetStamp(const QString& path, DosFileStamp& stamp) {
    QByteArray host;
    struct stat st;
    if (!StatusOf(path, host, st))
        return false;
    stamp = DosStampOf(st);
    return true;
}

void DosClearArchive(const QString& path, const DosFileStamp& copied) {
    QByteArray host;
    struct stat st;
    // Only a regular file carries the attribute; nothing is written through a link.
    if (!StatusOf(path, host, st) || !S_ISREG(st.st_mode) || lstat(host.constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    // A file written since its copy keeps its attribute: it has not been saved as it is.
    if (!(DosStampOf(st) == copied))
        return;
    DosWriteArchiveStamp(host, copied, DosVolumeOf(st, host));
}

// ---- Open files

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
    Permissions = 0;
    Group = 0;
    ManyNames = false;
    BornKnown = false;
}

bool DosFile::OpenSource(const QString& path) {
    Reset();
    DosFolder folder;
    QString name;
    return folder.OpenParentOf(path, name) && OpenSourceIn(folder, name);
}

bool DosFile::OpenSourceIn(const DosFolder& folder, const QString& name, DosMatch match, bool listedRegular) {
    Reset();
    QByteArray actual;
    struct stat st;
    if (listedRegular && match == DosMatch::Exact && DosValidName(name)) {
        actual = DosNameToHost(name);
    } else {
        // Links, FIFOs, sockets and devices are refused before anything opens them.
        if (!EntryIn(folder, name, actual, st, match))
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
    if (fstat(fd.Get(), &st) != 0 || !ClearNonBlocking(fd.Get()))
        failure = errno;
    else if (!S_ISREG(st.st_mode))
        failure = ENXIO;
    else if (HeldOpenForWriting(fd.Get()))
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
    ManyNames = st.st_nlink > 1;
    return true;
}

bool DosGetStampIn(const DosFolder& folder, const QString& name, DosFileStamp& stamp, DosMatch match) {
    QByteArray actual;
    struct stat st;
    if (!EntryIn(folder, name, actual, st, match))
        return false;
    stamp = DosStampOf(st);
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

bool DosFile::Create(const QString& path) {
    Reset();
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty() || !DosResolve(parsed, host))
        return false;
    struct stat st;
    if (lstat(host.constData(), &st) == 0 && (!S_ISREG(st.st_mode) || ReadOnly(st)))
        return false; // a folder, a link, a device or a read-only file
    HostFd fd;
    const bool created = DosChangeFolder(DosHostParent(host), -1, DosHostName(host), {}, [&] {
        fd.Reset(open(host.constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
        return fd.IsOpen();
    });
    if (!created || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !ClearNonBlocking(fd.Get()))
        return false;
    Fd = std::move(fd);
    Path = host;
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

qint64 DosFile::Write(const char* buffer, qint64 count) {
    if (!IsOpen() || count < 0)
        return -1;
    qint64 allowed = count;
    // Copies on several threads share the simulated disk's room.
    qint64 room = DiskFullAfter.load();
    while (room >= 0 && !DiskFullAfter.compare_exchange_weak(room, room - qMin(count, room))) {
    }
    if (room >= 0)
        allowed = qMin(count, room);
    qint64 done = 0;
    while (done < allowed) {
        const ssize_t n = write(Fd.Get(), buffer + done, size_t(allowed - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (allowed < count && done == allowed)
        errno = ENOSPC; // the simulated full disk

    return done == 0 && count > 0 ? -1 : done;
}

qint64 DosFile::SkipHole(qint64& dataAhead) {
    constexpr qint64 AllData = std::numeric_limits<qint64>::max();
    dataAhead = -1;
    if (!IsOpen())
        return -1;
    const qint64 at = ReadBytes;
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
    const off_t at = lseek(Fd.Get(), 0, SEEK_CUR);
    if (at < 0)
        return false;
    // The file grows over the hole at once, so that a hole at its end needs nothing more.
    const off_t end = at + off_t(length);
    return ftruncate(Fd.Get(), end) == 0 && lseek(Fd.Get(), end, SEEK_SET) == end;
}

qint64 DosFaultDiskFullAfter(qint64 bytes) {
    return DiskFullAfter.exchange(bytes);
}

// ---- Temporary files of copies

bool DosFile::CreateTemp(const QString& targetPath) {
    Reset();
    DosFolder folder;
    QString name;
    return folder.OpenParentOf(targetPath, name) && CreateTempIn(folder);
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

bool DosFile::Commit(const QString& targetPath, int permissions) {
    if (!Temp)
        return false;
    DosFolder folder;
    QString name;
    if (!folder.OpenParentOf(targetPath, name)) {
        Abandon();
        return false;
    }
    return CommitIn(folder, name, permissions);
}

bool DosFile::CommitIn(const DosFolder& folder, const QString& name, int permissions, DosMatch match,
                       int group, const std::function<bool(const DosFileId&)>& refuseExisting) {
    if (!Temp)
        return false;
    QByteArray target;
    struct stat st;
    bool exists = false;
    bool ok = DosNameIn(folder, name, target, exists, st, match);
    if (!ok)
        errno = EINVAL;
    // The entry's one look-up also tells the caller what the copy would replace.
    if (ok && exists && refuseExisting && refuseExisting(DosIdOf(st))) {
        ok = false;
        errno = EEXIST;
    }
    // The read-only attribute protects the file at the target path, as it does on DOS. The
    // entry itself is looked at: a link standing there is replaced as an entry, never
    // followed (its source became a file since it was saved).
    if (ok && exists && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnly(st)))) {
        ok = false;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    }
    // The owner keeps the write permission, so that the next run can replace the copy.
    mode_t mode = mode_t(permissions & 0777) | S_IWUSR;
    // A copy never opens to more people than its source: the group bits go with the
    // source's group, or not at all. A file born in that group needs no change.
    const bool inGroup = BornKnown && Group == quint32(group);
    if (ok && group >= 0 && IsOpen() && !inGroup && fchown(Fd.Get(), uid_t(-1), gid_t(group)) != 0)
        mode &= ~mode_t(S_IRWXG);
    // A file born with its bits keeps them as they are.
    const bool bornWithMode = BornKnown && Permissions == int(mode);
    if (ok && !bornWithMode)
        ok = IsOpen() ? fchmod(Fd.Get(), mode) == 0 : chmod(Path.constData(), mode) == 0;
    if (IsOpen()) {
        // Some file systems report a failed write only when the file is closed.
        const int failure = errno;
        const bool closed = Fd.Close();
        if (!ok)
            errno = failure;
        ok = closed && ok;
    }
    if (ok) {
        const QByteArray tempName = DosHostName(Path);
        const bool sameFolder = DosHostParent(Path) == folder.HostPath;
        ok = DosChangeFolder(
            folder.HostPath, folder.Fd.Get(), target, sameFolder ? tempName : QByteArray(), [&] {
                if (sameFolder)
                    return renameat(folder.Fd.Get(), tempName.constData(), folder.Fd.Get(),
                                    target.constData()) == 0;
                return renameat(AT_FDCWD, Path.constData(), folder.Fd.Get(), target.constData()) == 0;
            });
    }
    if (!ok) {
        const int failure = errno;
        Abandon();
        errno = failure;
        return false;
    }
    Temp = false;
    Path = DosHostChild(folder.HostPath, target);
    ProgramEndRemovePendingTemp(std::exchange(PendingSlot, -1));
    return true;
}

void DosClearArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id,
                       const DosFileStamp& copied) {
    const QByteArray host = DosNameToHost(name);
    struct stat st;
    if (!folder.IsOpen() || fstatat(folder.Fd.Get(), host.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return;
    // Only the very file that was copied, and only while it is as it was copied.
    if (!(DosIdOf(st) == id) || !(DosStampOf(st) == copied))
        return;
    const QByteArray path = ThroughFd(folder.Fd.Get(), host);
    DosWriteArchiveStamp(path, copied, DosVolumeOf(st, path), folder.Fd.Get(), host.constData());
}

void DosSetArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id) {
    const QByteArray host = DosNameToHost(name);
    struct stat st;
    if (!folder.IsOpen() || fstatat(folder.Fd.Get(), host.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || !(DosIdOf(st) == id))
        return;
    const QByteArray path = ThroughFd(folder.Fd.Get(), host);
    DosRemoveArchiveStamp(path, DosVolumeOf(st, path));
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

// ---- Held folders

DosFolder::~DosFolder() {
    Close();
}

DosFolder::DosFolder(DosFolder&& other) noexcept {
    *this = std::move(other);
}

DosFolder& DosFolder::operator=(DosFolder&& other) noexcept {
    if (this != &other) {
        Close();
        Fd = std::move(other.Fd);
        HostPath = std::move(other.HostPath);
        DosPath = std::move(other.DosPath);
        Permissions = other.Permissions;
        Group = other.Group;
        Id = other.Id;
        TempsSwept = other.TempsSwept.load();
        other.Close();
    }
    return *this;
}

void DosFolder::Close() {
    Fd.Reset();
    HostPath.clear();
    DosPath.clear();
    Permissions = 0;
    Group = 0;
    Id = {};
    TempsSwept = false;
}

namespace {

// Takes over an open folder descriptor, with the folder's own status.
bool HoldFolder(DosFolder& folder, HostFd fd, const QByteArray& host, const QString& dosPath) {
    struct stat st;
    if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    folder.Close();
    folder.Fd = std::move(fd);
    folder.HostPath = host;
    folder.DosPath = dosPath;
    folder.Permissions = int(st.st_mode & (S_ISVTX | 0777));
    folder.Group = quint32(st.st_gid);
    folder.Id = DosIdOf(st);
    return true;
}

} // namespace

bool DosOpenFolder(const QString& dosDir, DosFolder& folder) {
    folder.Close();
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(dosDir, parsed) || !DosResolve(parsed, host))
        return false;
    parsed.Trailing = true;
    return HoldFolder(folder, HostFd(open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), host,
                      DosJoin(parsed));
}

bool DosOpenSubFolder(const DosFolder& parent, const QString& name, DosMatch match, DosFolder& child,
                      const DosNewFolder* make) {
    QByteArray actual;
    struct stat st;
    bool exists = false;
    if (!DosNameIn(parent, name, actual, exists, st, match))
        return false;
    const QByteArray host = DosHostChild(parent.HostPath, actual);
    const QString dosPath = parent.DosPath + DosNameFromHost(actual) + '\\';
    // A link standing where a folder for copies must be (its source was a link when it was
    // saved) is removed as an entry, never followed, and the folder made in its place.
    if (exists && make != nullptr && S_ISLNK(st.st_mode)) {
        if (make->RefuseLink && make->RefuseLink(DosIdOf(st))) {
            errno = EEXIST;
            return false;
        }
        if (!DosChangeFolder(parent.HostPath, parent.Fd.Get(), {}, actual,
                             [&] { return unlinkat(parent.Fd.Get(), actual.constData(), 0) == 0; }))
            return false;
        exists = false;
    }
    if (!exists && make != nullptr) {
        // Private until its bits are set, so that nobody slips in meanwhile.
        const bool made = DosChangeFolder(parent.HostPath, parent.Fd.Get(), actual, {}, [&] {
            return mkdirat(parent.Fd.Get(), actual.constData(), 0700) == 0 || errno == EEXIST;
        });
        if (!made)
            return false;
        HostFd fd(
            openat(parent.Fd.Get(), actual.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.IsOpen())
            return false;
        mode_t mode = mode_t(make->Permissions & (S_ISVTX | 0777)) | S_IWUSR | S_IXUSR;
        if (!make->HasGroup || fchown(fd.Get(), uid_t(-1), gid_t(make->Group)) != 0)
            mode &= ~mode_t(S_IRWXG);
        fchmod(fd.Get(), mode);
        return HoldFolder(child, std::move(fd), host, dosPath);
    }
    // O_NOFOLLOW: a folder replaced by a link since it was listed is never entered.
    return HoldFolder(
        child,
        HostFd(openat(parent.Fd.Get(), actual.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
        host, dosPath);
}

bool DosTightenFolder(DosFolder& folder, const DosNewFolder& source) {
    struct stat st;
    if (!folder.IsOpen() || fstat(folder.Fd.Get(), &st) != 0)
        return false;
    const int fd = folder.Fd.Get();
    const mode_t allowed = mode_t(source.Permissions & 0777) | S_IWUSR | S_IXUSR;
    const mode_t mode = st.st_mode & 07777;
    mode_t wanted = (mode & ~mode_t(0777)) | (mode & allowed) | mode_t(source.Permissions & S_ISVTX);
    // Group bits are for the source folder's group alone, as a new folder's are.
    gid_t group = st.st_gid;
    if ((wanted & S_IRWXG) != 0 && (!source.HasGroup || group != gid_t(source.Group))) {
        if (source.HasGroup && fchown(fd, uid_t(-1), gid_t(source.Group)) == 0)
            group = gid_t(source.Group);
        else
            wanted &= ~mode_t(S_IRWXG);
    }
    if (wanted != mode && fchmod(fd, wanted) != 0)
        return false;
    folder.Permissions = int(wanted & (S_ISVTX | 0777));
    folder.Group = quint32(group);
    return true;
}

bool DosSourceFolderBits(const QString& dosDir, DosNewFolder& bits) {
    QByteArray host;
    struct stat st;
    if (!StatusOf(dosDir, host, st))
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    bits.Permissions = int(st.st_mode & (S_ISVTX | 0777));
    bits.Group = quint32(st.st_gid);
    bits.HasGroup = true;
    return true;
}

bool DosEntryIdIn(const DosFolder& folder, const QString& name, DosFileId& id) {
    struct stat st;
    if (!folder.IsOpen() ||
        fstatat(folder.Fd.Get(), DosNameToHost(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    id = DosIdOf(st);
    return true;
}

bool DosFolder::OpenParentOf(const QString& path, QString& name) {
    DosParsedPath parsed;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty()) {
        Close();
        return false;
    }
    name = parsed.Names.takeLast();
    parsed.Trailing = true;
    const QString dosPath = DosJoin(parsed);
    if (IsOpen() && dosPath == DosPath)
        return true;
    Close();
    QByteArray host;
    if (!DosResolve(parsed, host))
        return false;
    return HoldFolder(*this, HostFd(open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), host,
                      dosPath);
}

// ---- Entries

bool DosDeleteFile(const QString& path) {
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty() || !DosResolve(parsed, host))
        return false;
    struct stat st;
    if (lstat(host.constData(), &st) != 0 || S_ISDIR(st.st_mode) || ReadOnly(st))
        return false;
    return DosChangeFolder(DosHostParent(host), -1, {}, DosHostName(host),
                           [&] { return unlink(host.constData()) == 0; });
}

bool DosMakeDir(const QString& path) {
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty() || !DosResolve(parsed, host))
        return false;
    return DosChangeFolder(DosHostParent(host), -1, DosHostName(host), {},
                           [&] { return mkdir(host.constData(), 0777) == 0; });
}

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

// The test switch that holds background flushes before they reach the disk.
std::mutex HoldLock;
std::condition_variable HoldReleased;
bool HoldFlushes = false;

void WaitWhileHeld() {
    std::unique_lock<std::mutex> lock(HoldLock);
    HoldReleased.wait(lock, [] { return !HoldFlushes; });
}

} // namespace

bool DosFlushVolume(const QString& path) {
    const HostFd fd = OpenVolumeFolder(path);
    return fd.IsOpen() && syncfs(fd.Get()) == 0;
}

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
            WaitWhileHeld();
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

bool DosFaultHoldFlushes(bool on) {
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(HoldLock);
        was = std::exchange(HoldFlushes, on);
    }
    HoldReleased.notify_all();
    return was;
}
