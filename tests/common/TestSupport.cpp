#include "TestSupport.h"

#include "platform/DosPath.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>

bool SetImmutable(const QString& folder, bool on) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

namespace {

// Runs a tool; its standard output, or the reason it failed in `reason`.
bool RunTool(const QString& program, const QStringList& args, QByteArray& out, QString& reason) {
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        reason = program + " " + args.join(' ') + " failed: " +
                 (tool.error() == QProcess::FailedToStart
                      ? QStringLiteral("not installed")
                      : QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
        return false;
    }
    out = tool.readAllStandardOutput();
    return true;
}

} // namespace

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
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(64) << 20)) {
        Reason = "cannot make the image " + image;
        return;
    }
    file.close();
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
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(64) << 20)) {
        Reason = "cannot make the image " + image;
        return;
    }
    file.close();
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

TempDrives::TempDrives() {
    QDir(Root.path()).mkpath("exe/dosdevices");
    DosInitDrives(ExeDir());
}

QString TempDrives::ExeDir() const {
    return Root.path() + "/exe/";
}

QString TempDrives::Map(char letter) {
    QString folder = Root.path() + "/drive_" + QChar(letter).toLower();
    QDir().mkpath(folder);
    MapTo(letter, folder);
    return folder;
}

void TempDrives::MapTo(char letter, const QString& hostFolder) {
    QString link = ExeDir() + "dosdevices/" + QChar(letter).toLower() + ":";
    QFile::remove(link);
    QFile::link(hostFolder, link);
    DosInitDrives(ExeDir());
}

QString TempDrives::Host(char letter, const QString& relative) const {
    QString link = ExeDir() + "dosdevices/" + QChar(letter).toLower() + ":";
    QString base = QFileInfo(link).symLinkTarget();
    return relative.isEmpty() ? base : base + "/" + relative;
}

bool MakeHostSocket(const QString& hostPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(hostPath);
    if (fd < 0 || path.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return bound;
}

void WriteHostFile(const QString& hostPath, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile f(hostPath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray ReadHostFile(const QString& hostPath) {
    QFile f(hostPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
AtEveryProcessEvents::AtEveryProcessEvents(std::function<void()> action) : Action(std::move(action)) {
    Post();
}

void AtEveryProcessEvents::Post() {
    // Posted again from inside its delivery: it waits for the next call, never loops.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Action();
            Post();
        },
        Qt::QueuedConnection);
}
