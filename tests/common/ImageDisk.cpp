// Real disks for tests, from images: xfs, exFAT, ext4 folding case, NTFS and FAT through FUSE.
#include "ImageDisk.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// Runs a tool; its standard output, or the reason it failed in `reason`.
bool RunTool(const QString& program, const QStringList& args, QByteArray& out, QString& reason) {
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        reason = program + " " + args.join(' ') + " failed: " +
                 (tool.error() == QProcess::FailedToStart
                      ? QStringLiteral("not installed")
                      : QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
        return false;
    }
    out = tool.readAllStandardOutput();
    return true;
}

bool Tool(const QString& program, const QStringList& args, QString& reason) {
    QByteArray out;
    return RunTool(program, args, out, reason);
}

// A sparse image file of `size` bytes for a file system to be made on.
bool MakeImage(const QString& image, qint64 size, QString& reason) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
        reason = "cannot make the image " + image;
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
    // xfs takes no smaller file system; the image is sparse.
    if (!MakeImage(Image, kind == Kind::Xfs ? qint64(320) << 20 : qint64(64) << 20, Reason))
        return;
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

ExfatDisk::ExfatDisk(const QString& folder) : Folder(folder) {
    if (::geteuid() != 0) {
        Reason = "mounting an exFAT image needs root";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        Reason = "no /dev/fuse here";
        return;
    }
    const QString image = ImageDir.path() + "/exfat.img";
    if (!MakeImage(image, qint64(64) << 20, Reason))
        return;
    QByteArray out;
    if (!RunTool("mkfs.exfat", {image}, out, Reason) ||
        !RunTool("losetup", {"--find", "--show", image}, out, Reason))
        return;
    Loop = QString::fromLocal8Bit(out).trimmed();
    QDir().mkpath(folder);
    IsMounted = RunTool("mount.exfat-fuse", {Loop, folder}, out, Reason);
}

ExfatDisk::~ExfatDisk() {
    QByteArray out;
    QString reason;
    // A test's run may still hold folders of the disk open (its context outlives the disk):
    // the disk is then detached at once and goes when they close.
    if (IsMounted && !RunTool("umount", {Folder}, out, reason))
        RunTool("umount", {"--lazy", Folder}, out, reason);
    if (!Loop.isEmpty())
        RunTool("losetup", {"--detach", Loop}, out, reason);
}

CasefoldDisk::CasefoldDisk(const QString& mountPoint, const QString& folder) : MountPoint(mountPoint) {
    if (!QFile::exists("/sys/fs/ext4/features/casefold")) {
        Reason = "this kernel's ext4 cannot fold case (no /sys/fs/ext4/features/casefold)";
        return;
    }
    if (::geteuid() != 0) {
        Reason = "mounting an ext4 image needs root";
        return;
    }
    const QString image = ImageDir.path() + "/casefold.img";
    if (!MakeImage(image, qint64(64) << 20, Reason))
        return;
    QByteArray out;
    QDir().mkpath(mountPoint);
    if (!RunTool("mkfs.ext4", {"-q", "-O", "casefold", image}, out, Reason) ||
        !RunTool("mount", {"-o", "loop", image, mountPoint}, out, Reason))
        return;
    IsMounted = true;
    const QString folded = mountPoint + "/" + folder;
    if (!QDir().mkpath(folded) || !RunTool("chattr", {"+F", folded}, out, Reason)) {
        QString ignored;
        RunTool("umount", {mountPoint}, out, ignored);
        IsMounted = false;
    }
}

CasefoldDisk::~CasefoldDisk() {
    QByteArray out;
    QString reason;
    if (IsMounted && !RunTool("umount", {MountPoint}, out, reason))
        RunTool("umount", {"--lazy", MountPoint}, out, reason);
}

FuseFatDisk::FuseFatDisk() {
    const QString fusefat = QStandardPaths::findExecutable("fusefat");
    QString mkfs = QStandardPaths::findExecutable("mkfs.vfat");
    if (mkfs.isEmpty())
        mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"});
    if (fusefat.isEmpty() || mkfs.isEmpty()) {
        Why = "fusefat or mkfs.vfat is not installed (tools/install-deps.sh installs them)";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        Why = "there is no /dev/fuse";
        return;
    }
    const QString image = Dir.path() + "/fat.img";
    Mount = Dir.path() + "/mnt";
    QDir().mkpath(Mount);
    if (!MakeImage(image, qint64(32) << 20, Why) || !Tool(mkfs, {image}, Why) ||
        !Tool(fusefat, {"-o", "rw+", image, Mount}, Why))
        return;
    Mounted = true;
}

FuseFatDisk::~FuseFatDisk() {
    // A copy still held open keeps the disk busy: it is then detached at once and goes when
    // the last file closes, so that no driver outlives the test.
    QString reason;
    if (Mounted && !Tool("fusermount", {"-u", Mount}, reason))
        Tool("fusermount", {"-u", "-z", Mount}, reason);
}
