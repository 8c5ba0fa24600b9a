#pragma once
// Real disks for tests, mounted from images for the object's life: xfs on a loop device,
// NTFS through ntfs-3g (a driver through FUSE), exFAT, ext4 folding case and FAT through FUSE. Where that
// cannot be done here (not root, no loop device or FUSE, the tools missing), Mounted() is false and Reason
// says why, for a skip message.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ImageDisk {
public:
    enum class Kind { Xfs, Ntfs };
    ImageDisk(Kind kind, const QString& folder);
    ~ImageDisk();
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;
    bool Mounted() const { return IsMounted; }
    QString Reason;

    // Shuts the xfs file system down as a failing disk does: from then on every call on it
    // answers EIO, and what was not yet in its log is lost.
    bool ShutDown();
    // The same once its log is on the disk: what the file system did so far (a rename
    // among them) survives, the data not yet written does not.
    bool ShutDownAfterLog();
    // Unmounts the disk lazily (umount -l): its folder is the empty mount point again while
    // the files held open keep the file system alive.
    bool DetachLazily();
    // Unmounts the disk and mounts it again: what is on it is what reached the disk.
    bool Remount();
    // The process of the disk's driver (ntfs-3g), or 0.
    qint64 DriverPid() const { return Driver.processId(); }

private:
    bool Mount();
    Kind What;
    QTemporaryDir ImageDir;
    QString Image;
    QString Folder;
    QProcess Driver; // ntfs-3g, kept in the foreground
    bool IsMounted = false;
};

// An exFAT disk mounted on a folder for the object's life: a small image on a loop device,
// through exfat-fuse (this kernel may have no exFAT driver of its own). Where that cannot
// be done here (not root, no loop device, no FUSE, exfatprogs or exfat-fuse missing),
// Mounted() is false and Reason says why, for a skip message.
class ExfatDisk {
public:
    explicit ExfatDisk(const QString& folder);
    ~ExfatDisk();
    ExfatDisk(const ExfatDisk&) = delete;
    ExfatDisk& operator=(const ExfatDisk&) = delete;
    bool Mounted() const { return IsMounted; }
    QString Reason;

private:
    QTemporaryDir ImageDir;
    QString Folder;
    QString Loop;
    bool IsMounted = false;
};

// An ext4 disk (a small image mounted on a loop device at mountPoint) whose folder
// mountPoint/folder folds case (made with the casefold feature, the folder flagged with
// chattr +F), for the object's life. Where that cannot be done here (a kernel whose ext4
// cannot fold case, not root, no loop device), Mounted() is false and Reason says why.
class CasefoldDisk {
public:
    CasefoldDisk(const QString& mountPoint, const QString& folder);
    ~CasefoldDisk();
    CasefoldDisk(const CasefoldDisk&) = delete;
    CasefoldDisk& operator=(const CasefoldDisk&) = delete;
    bool Mounted() const { return IsMounted; }
    QString Reason;

private:
    QTemporaryDir ImageDir;
    QString MountPoint;
    bool IsMounted = false;
};

// A FAT disk mounted through fusefat in a folder of its own (Mount) for the object's life.
// Where that cannot be done here (fusefat, mkfs.vfat or /dev/fuse missing), Why says why,
// for a skip message; it is empty once the disk is mounted.
class FuseFatDisk {
public:
    FuseFatDisk();
    ~FuseFatDisk();
    FuseFatDisk(const FuseFatDisk&) = delete;
    FuseFatDisk& operator=(const FuseFatDisk&) = delete;
    QString Why;
    QString Mount;

private:
    QTemporaryDir Dir;
    bool Mounted = false;
};
