// What a host entry's status tells: identities, stamps, attribute bytes and the archive attribute.
#include "platform/DosAttr.h"

#include "platform/DosFaultHook.h"
#include "platform/HostFd.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* ArchiveXattr = "user.pelkano.archive";
// The stamp: modification time in nanoseconds, size, and the latest change time that the
// writing of the stamp itself can leave, three 64-bit little-endian numbers. Writing an
// extended attribute moves the change time, so the stamp cannot hold the final one; any
// later change of the file moves it past that bound.
constexpr int StampBytes = 24;
// How late the change time that the stamp's own writing leaves may be, after the clock
// was read: the time the call itself takes, tried first at a local disk's pace and widened
// for a slow one. The change time the call leaves is at most the clock when it returns, so
// a bound passed before the call returned is checked on the file itself; a rewrite after
// the stamp goes unseen only within the bound (or within a tick of a coarse clock).
constexpr qint64 StampWriteSlackNs[] = {50'000, 1'000'000, 10'000'000};

qint64 NowNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 Nanoseconds(const timespec& ts) {
    return qint64(ts.tv_sec) * 1000000000 + (DosFaultIsOn(&DosFaultSettings::CoarseClock) ? 0 : ts.tv_nsec);
}

void PutLittleEndian(char* out, qint64 value) {
    quint64 v = quint64(value);
    for (int i = 0; i < 8; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
}

qint64 GetLittleEndian(const char* in) {
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(in[i]);
    return qint64(v);
}

// The magic number of file systems whose driver is a process (FUSE).
constexpr __fsword_t FuseSuperMagic = 0x65735546;

DosVolumeKind KindOf(const struct statfs& fs) {
    switch (fs.f_type) {
    case MSDOS_SUPER_MAGIC:
        return DosVolumeKind::Fat;
    case FuseSuperMagic:
        return DosVolumeKind::Fuse;
    // ext4 and btrfs write a file's data before a rename that replaces another file with it
    // reaches the disk; tmpfs keeps nothing over a crash anyway.
    case EXT4_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return DosVolumeKind::Plain;
    default:
        return DosVolumeKind::Unordered;
    }
}

// The FAT attribute byte of a file on a FAT volume, or -1; the file stays open in fd for
// the attributes to be written back. Never through a link.
int FatAttributes(const QByteArray& hostPath, HostFd& fd) {
    fd.Reset(open(hostPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    __u32 attr = 0;
    if (!fd.IsOpen() || ioctl(fd.Get(), FAT_IOCTL_GET_ATTRIBUTES, &attr) != 0)
        return -1;
    return int(attr);
}

#ifdef __x86_64__
constexpr long SetxattratCall = 463;
constexpr long GetxattratCall = 464;

// getxattrat or setxattrat on the archive stamp of `name` in the held folder dirFd, never
// through a link; the kernel takes the value, its size and the set flags in one block.
long ArchiveXattrAt(long call, int dirFd, const char* name, const void* value, size_t size) {
    struct {
        quint64 Value;
        quint32 Size;
        quint32 Flags;
    } args{quint64(quintptr(value)), quint32(size), 0};
    return syscall(call, dirFd, name, AT_SYMLINK_NOFOLLOW, ArchiveXattr, &args, sizeof args);
}
#endif

// Reads the archive stamp of an entry. Where the kernel can read it relative to a held
// folder, the entry's path is not walked again for every file of a listing.
ssize_t ReadArchiveXattr(int dirFd, const char* name, const QByteArray& hostPath, char* value, size_t size) {
#ifdef __x86_64__
    static std::atomic<bool> relativeWorks{true}; // listings read stamps on several threads
    if (dirFd != AT_FDCWD && relativeWorks) {
        const long n = ArchiveXattrAt(GetxattratCall, dirFd, name, value, size);
        if (n >= 0 || errno == ENODATA || errno == ERANGE)
            return ssize_t(n);
        // Any other answer is asked again through the path; an older kernel is not asked
        // again.
        if (errno == ENOSYS)
            relativeWorks = false;
    }
#else
    (void)dirFd;
    (void)name;
#endif
    return lgetxattr(hostPath.constData(), ArchiveXattr, value, size);
}

bool ArchiveSet(const struct stat& st, int dirFd, const char* name, const QByteArray& hostPath,
                DosVolumeKind volume) {
    if (volume == DosVolumeKind::Fat) {
        HostFd fd;
        const int attr = FatAttributes(hostPath, fd);
        return attr < 0 || (attr & ATTR_ARCH) != 0;
    }
    if (DosFaultIsOn(&DosFaultSettings::NoXattr))
        return true;
    char value[StampBytes + 1];
    const ssize_t n = ReadArchiveXattr(dirFd, name, hostPath, value, sizeof value);
    if (n != StampBytes)
        return true; // never saved, unsupported, or not our stamp: counts as modified
    const DosFileStamp now = DosStampOf(st);
    return GetLittleEndian(value) != now.MTimeNs || GetLittleEndian(value + 8) != now.Size ||
           now.CTimeNs > GetLittleEndian(value + 16);
}

} // namespace

bool DosStampIsRacy(const DosFileStamp& stamp) {
    // The kernel stamps files from its coarse clock: a write within the same tick, or
    // within the same step of a whole-second clock, leaves the same time.
    constexpr qint64 second = 1000000000;
    qint64 now = NowNs(CLOCK_REALTIME_COARSE);
    if (stamp.MTimeNs % second == 0)
        now = now / (2 * second) * (2 * second);
    return now <= stamp.MTimeNs;
}

DosVolumeKind DosVolumeOfFd(int fd) {
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 ? KindOf(fs) : DosVolumeKind::Plain;
}

DosVolumeKind DosVolumeOfPath(const QByteArray& hostPath) {
    struct statfs fs;
    return statfs(hostPath.constData(), &fs) == 0 ? KindOf(fs) : DosVolumeKind::Plain;
}

namespace {

// The kind of the volume of device `dev`, remembered for the last few devices; `look` asks
// the file system when it is not known.
template <typename Look> DosVolumeKind KnownVolume(quint64 dev, Look look) {
    struct Known {
        quint64 Dev;
        DosVolumeKind Kind;
    };
    static Known known[8];
    static int count = 0;
    static int next = 0;
    // Any thread may ask; the volume is looked at outside the lock.
    static std::mutex guard;
    {
        const std::lock_guard lock(guard);
        for (int i = 0; i < count; ++i)
            if (known[i].Dev == dev)
                return known[i].Kind;
    }
    const DosVolumeKind kind = look();
    const std::lock_guard lock(guard);
    known[next] = Known{dev, kind};
    next = (next + 1) % 8;
    count = qMin(count + 1, 8);
    return kind;
}

} // namespace

DosVolumeKind DosVolumeOf(const struct stat& st, const QByteArray& hostPath) {
    return KnownVolume(quint64(st.st_dev), [&hostPath] { return DosVolumeOfPath(hostPath); });
}

DosVolumeKind DosVolumeOfDev(quint64 dev, int fd) {
    return KnownVolume(dev, [fd] { return DosVolumeOfFd(fd); });
}

DosFileId DosIdOf(const struct stat& st) {
    return DosFileId{quint64(st.st_dev), quint64(st.st_ino)};
}

DosFileStamp DosStampOf(const struct stat& st) {
    return DosFileStamp{Nanoseconds(st.st_mtim), qint64(st.st_size), Nanoseconds(st.st_ctim)};
}

bool DosIsReadOnly(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

int DosAttrOf(const struct stat& st, const char* name, const QByteArray& hostPath, DosVolumeKind volume,
              int dirFd, bool readArchive) {
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if (DosIsReadOnly(st))
        attr |= faReadOnly;
    if (name[0] == '.')
        attr |= faHidden;
    if (!S_ISDIR(st.st_mode)) {
        // Only regular files carry a stamp; anything else always counts as modified, and
        // its copy fails later.
        if (!S_ISREG(st.st_mode) || !readArchive || ArchiveSet(st, dirFd, name, hostPath, volume))
            attr |= faArchive;
    }
    return attr;
}

namespace {

// Writes the archive stamp of an entry; relative to a held folder where the kernel can,
// so that the entry's path is not walked again for every file.
int WriteArchiveXattr(int dirFd, const char* name, const QByteArray& hostPath, const char* value,
                      size_t size) {
#ifdef __x86_64__
    static std::atomic<bool> relativeWorks{true};
    if (dirFd != AT_FDCWD && relativeWorks) {
        const long n = ArchiveXattrAt(SetxattratCall, dirFd, name, value, size);
        if (n == 0 || errno != ENOSYS)
            return int(n);
        relativeWorks = false; // an older kernel is not asked again
    }
#else
    (void)dirFd;
    (void)name;
#endif
    return lsetxattr(hostPath.constData(), ArchiveXattr, value, size, 0);
}

} // namespace

void DosWriteArchiveStamp(const QByteArray& hostPath, const DosFileStamp& stamp, DosVolumeKind volume,
                          int dirFd, const char* name) {
    if (volume == DosVolumeKind::Fat) {
        HostFd fd;
        const int attr = FatAttributes(hostPath, fd);
        if (attr >= 0) {
            __u32 cleared = __u32(attr & ~ATTR_ARCH);
            ioctl(fd.Get(), FAT_IOCTL_SET_ATTRIBUTES, &cleared);
        }
        return;
    }
    if (DosFaultIsOn(&DosFaultSettings::NoXattr))
        return;
    char value[StampBytes];
    PutLittleEndian(value, stamp.MTimeNs);
    PutLittleEndian(value + 8, stamp.Size);
    // A call held up past the bound leaves the file marked as modified; it is tried again
    // with a wider bound. Failures (no extended attributes here, a read-only volume) leave it
    // set too.
    for (const qint64 slack : StampWriteSlackNs) {
        const qint64 bound = NowNs(CLOCK_REALTIME) + slack;
        PutLittleEndian(value + 16, bound);
        if (WriteArchiveXattr(dirFd, name, hostPath, value, StampBytes) != 0)
            return;
        // The file is looked at in any case: besides telling the change time the call left,
        // the look makes the file system stamp the next change from its fine clock (where
        // it has one), so that a rewrite just after the bound is told apart.
        const bool returnedInTime = NowNs(CLOCK_REALTIME) <= bound;
        struct stat st;
        const bool seen = dirFd != AT_FDCWD ? fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0
                                            : lstat(hostPath.constData(), &st) == 0;
        if (returnedInTime || !seen || DosStampOf(st).CTimeNs <= bound)
            return;
    }
}

void DosRemoveArchiveStamp(const QByteArray& hostPath, DosVolumeKind volume) {
    if (volume == DosVolumeKind::Fat) {
        HostFd fd;
        const int attr = FatAttributes(hostPath, fd);
        if (attr >= 0) {
            __u32 set = __u32(attr | ATTR_ARCH);
            ioctl(fd.Get(), FAT_IOCTL_SET_ATTRIBUTES, &set);
        }
        return;
    }
    // A file without the stamp counts as modified; one that never had it stays so.
    lremovexattr(hostPath.constData(), ArchiveXattr);
}
