#pragma once
// Real disks for tests, mounted from images for the object's life: xfs on a loop device,
// and NTFS through ntfs-3g (a driver through FUSE). Where that cannot be done here (not
// root, no loop device or FUSE, the tools missing), Mounted() is false and Reason says why,
// for a skip message.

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
