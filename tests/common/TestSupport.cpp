/*
 * Supports tests with real host files. Drive letters are symbolic links in exe/dosdevices under a
 * temporary root, and the drive table is loaded again after each mapping. The links are the only
 * record kept here of where a letter leads, so Host reads them back.
 */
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
    // The current flags are read first so that only the immutable bit changes. Setting it needs a
    // privilege (CAP_LINUX_IMMUTABLE); without it the second ioctl fails and the result is false.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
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
    // QFile::link does not replace an existing name, so mapping a letter again needs the old link
    // gone.
    QFile::remove(link);
    QFile::link(hostFolder, link);
    DosInitDrives(ExeDir());
}

QString TempDrives::Host(char letter, const QString& relative) const {
    // The letter must be mapped already: without a link the base is empty.
    QString link = ExeDir() + "dosdevices/" + QChar(letter).toLower() + ":";
    QString base = QFileInfo(link).symLinkTarget();
    return relative.isEmpty() ? base : base + "/" + relative;
}

bool MakeHostSocket(const QString& hostPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(hostPath);
    // The terminating zero must fit too: with Linux's 108-byte sun_path, 107 bytes is the longest
    // path.
    if (fd < 0 || path.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    // Closing the descriptor leaves the socket's name on disk.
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
            // The action must not destroy this object, which Post still uses afterwards.
            Action();
            Post();
        },
        Qt::QueuedConnection);
}
