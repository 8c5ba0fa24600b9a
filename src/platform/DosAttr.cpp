// Attribute bytes of host entries, and the archive attribute.
#include "platform/DosAttr.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* ArchiveXattr = "user.pelkano.archive";
// The stamp: modification time in nanoseconds and size, two 64-bit little-endian numbers.
constexpr int StampBytes = 16;

bool NoXattrFault = false;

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

DosVolumeKind KindOf(const struct statfs& fs) {
    return fs.f_type == MSDOS_SUPER_MAGIC ? DosVolumeKind::Fat : DosVolumeKind::Plain;
}

// The FAT attribute byte of a file on a FAT volume, or -1.
int FatAttributes(const QByteArray& hostPath, int& fd) {
    fd = open(hostPath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    __u32 attr = 0;
    if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attr) != 0)
        return -1;
    return int(attr);
}

// Reads the archive stamp of an entry. Where the kernel can read it relative to a held
// folder, the entry's path is not walked again for every file of a listing.
ssize_t ReadArchiveXattr(int dirFd, const char* name, const QByteArray& hostPath, char* value, size_t size) {
#ifdef __x86_64__
    constexpr long getxattratCall = 464;
    static bool relativeWorks = true;
    if (dirFd != AT_FDCWD && relativeWorks) {
        struct {
            quint64 Value;
            quint32 Size;
            quint32 Flags;
        } args{quint64(quintptr(value)), quint32(size), 0};
        const long n = syscall(getxattratCall, dirFd, name, 0, ArchiveXattr, &args, sizeof args);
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
    return getxattr(hostPath.constData(), ArchiveXattr, value, size);
}

bool ArchiveSet(const struct stat& st, int dirFd, const char* name, const QByteArray& hostPath,
                DosVolumeKind volume) {
    if (volume == DosVolumeKind::Fat) {
        int fd = -1;
        const int attr = FatAttributes(hostPath, fd);
        if (fd >= 0)
            close(fd);
        return attr < 0 || (attr & ATTR_ARCH) != 0;
    }
    if (NoXattrFault)
        return true;
    char value[StampBytes + 1];
    const ssize_t n = ReadArchiveXattr(dirFd, name, hostPath, value, sizeof value);
    if (n != StampBytes)
        return true; // never saved, unsupported, or not our stamp: counts as modified
    const DosFileStamp saved{GetLittleEndian(value), GetLittleEndian(value + 8)};
    return !(saved == DosStampOf(st));
}

} // namespace

void DosFaultNoXattr(bool on) {
    NoXattrFault = on;
}

DosVolumeKind DosVolumeOfFd(int fd) {
    struct statfs fs;
    return fstatfs(fd, &fs) == 0 ? KindOf(fs) : DosVolumeKind::Plain;
}

DosVolumeKind DosVolumeOfPath(const QByteArray& hostPath) {
    struct statfs fs;
    return statfs(hostPath.constData(), &fs) == 0 ? KindOf(fs) : DosVolumeKind::Plain;
}

DosVolumeKind DosVolumeOf(const struct stat& st, const QByteArray& hostPath) {
    struct Known {
        dev_t Dev;
        DosVolumeKind Kind;
    };
    static Known known[8];
    static int count = 0;
    static int next = 0;
    for (int i = 0; i < count; ++i)
        if (known[i].Dev == st.st_dev)
            return known[i].Kind;
    const DosVolumeKind kind = DosVolumeOfPath(hostPath);
    known[next] = Known{st.st_dev, kind};
    next = (next + 1) % 8;
    count = qMin(count + 1, 8);
    return kind;
}

DosFileStamp DosStampOf(const struct stat& st) {
    return DosFileStamp{qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

int DosAttrOf(const struct stat& st, const char* name, const QByteArray& hostPath, DosVolumeKind volume,
              int dirFd) {
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (name[0] == '.')
        attr |= faHidden;
    if (!S_ISDIR(st.st_mode)) {
        // Only regular files carry a stamp; anything else always counts as modified, and
        // its copy fails later.
        if (!S_ISREG(st.st_mode) || ArchiveSet(st, dirFd, name, hostPath, volume))
            attr |= faArchive;
    }
    return attr;
}

void DosWriteArchiveStamp(const QByteArray& hostPath, const DosFileStamp& stamp, DosVolumeKind volume) {
    if (volume == DosVolumeKind::Fat) {
        int fd = -1;
        const int attr = FatAttributes(hostPath, fd);
        if (attr >= 0) {
            __u32 cleared = __u32(attr & ~ATTR_ARCH);
            ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &cleared);
        }
        if (fd >= 0)
            close(fd);
        return;
    }
    if (NoXattrFault)
        return;
    char value[StampBytes];
    PutLittleEndian(value, stamp.MTimeNs);
    PutLittleEndian(value + 8, stamp.Size);
    // Failures (no extended attributes here, a read-only volume) leave the attribute set.
    setxattr(hostPath.constData(), ArchiveXattr, value, StampBytes, 0);
}
