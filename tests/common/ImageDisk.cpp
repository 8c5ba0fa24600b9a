// Real disks for tests: xfs on a loop device and NTFS through ntfs-3g, from images.
#include "ImageDisk.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {

bool Tool(const QString& program, const QStringList& args, QString& reason) {
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        reason = program + " " + args.join(' ') + " failed: " +
                 (tool.error() == QProcess::FailedToStart
                      ? QStringLiteral("not installed")
                      : QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Whether a folder is a mount point (its device differs from its parent's).
bool IsMountPoint(const QString& folder) {
    return QProcess::execute("mountpoint", {"-q", folder}) == 0;
}

} // namespace

ImageDisk::ImageDisk(Kind kind, const QString& folder) : What(kind), Folder(folder) {
    if (::geteuid() != 0) {
        Reason = "mounting a disk image needs root";
        return;
    }
    if (kind == Kind::Ntfs && ::access("/dev/fuse", R_OK | W_OK) != 0) {
        Reason = "no /dev/fuse here";
        return;
    }
    Image = ImageDir.path() + "/disk.img";
    QFile file(Image);
    // xfs takes no smaller file system; the image is sparse.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.resize(kind == Kind::Xfs ? qint64(320) << 20 : qint64(64) << 20)) {
        Reason = "cannot make the image " + Image;
        return;
    }
    file.close();
    const bool made = kind == Kind::Xfs ? Tool("mkfs.xfs", {"-q", "-f", Image}, Reason)
                                        : Tool("mkntfs", {"-q", "-F", "-f", Image}, Reason);
    if (!made)
        return;
    QDir().mkpath(folder);
    IsMounted = Mount();
}

bool ImageDisk::Mount() {
    if (What == Kind::Xfs)
        return Tool("mount", {"-t", "xfs", "-o", "loop", Image, Folder}, Reason);
    Driver.start("ntfs-3g", {"-o", "no_detach", Image, Folder});
    if (!Driver.waitForStarted(10000)) {
        Reason = "ntfs-3g is not installed";
        return false;
    }
    for (int i = 0; i < 500 && !IsMountPoint(Folder); ++i) {
        if (Driver.state() == QProcess::NotRunning) {
            Reason = "ntfs-3g failed: " + QString::fromLocal8Bit(Driver.readAllStandardError()).trimmed();
            return false;
        }
        QThread::msleep(10);
    }
    if (!IsMountPoint(Folder)) {
        Reason = "ntfs-3g did not mount the image";
        return false;
    }
    return true;
}

bool ImageDisk::ShutDown() {
    return IsMounted && Tool("xfs_io", {"-x", "-c", "shutdown", Folder}, Reason);
}

bool ImageDisk::ShutDownAfterLog() {
    return IsMounted && Tool("xfs_io", {"-x", "-c", "shutdown -f", Folder}, Reason);
}

bool ImageDisk::DetachLazily() {
    if (!IsMounted || !Tool("umount", {"-l", Folder}, Reason))
        return false;
    IsMounted = false;
    return true;
}

bool ImageDisk::Remount() {
    if (IsMounted && !Tool("umount", {Folder}, Reason))
        return false;
    if (What == Kind::Ntfs)
        Driver.waitForFinished(10000);
    IsMounted = Mount();
    return IsMounted;
}

ImageDisk::~ImageDisk() {
    // A run that still holds the disk keeps it busy: it is then detached at once and goes
    // when its files close, so that no mount or driver outlives the test.
    if (IsMounted && QProcess::execute("umount", {Folder}) != 0)
        QProcess::execute("umount", {"-l", Folder});
    if (Driver.state() != QProcess::NotRunning && !Driver.waitForFinished(10000))
        Driver.kill();
}
