/*
 * Looks at and prepares the host side of the DOS layer tests. The listing helper works through the
 * HostDir under test, while modes come straight from lstat. Mounting runs the system's own tools:
 * a FAT image is made and formatted first, then handed to the general mount helper, and each step
 * that fails puts its reason in the caller's string.
 */
#include "DosTestSupport.h"

#include "platform/DosPath.h"
#include "platform/HostFd.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <dirent.h>
#include <sys/stat.h>

QStringList HostEntries(const QString& folder) {
    QStringList names;
    HostDir dir(folder.toUtf8());
    while (const dirent* e = dir.Next()) {
        const QString name = QString::fromUtf8(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    return names;
}

QString HostOf(const QString& dosPath) {
    QByteArray host;
    return DosToHost(dosPath, host) ? QString::fromUtf8(host) : QString();
}

unsigned HostMode(const QString& hostPath) {
    // A link reports its own type here, not that of its target.
    struct stat st;
    return lstat(hostPath.toUtf8().constData(), &st) == 0 ? st.st_mode : 0;
}

bool MountScratch(const QString& type, const QString& source, const QString& options, const QString& folder,
                  QString& reason) {
    QDir().mkpath(folder);
    QProcess mount;
    QStringList args{"-t", type};
    if (!options.isEmpty())
        args << "-o" << options;
    args << source << folder;
    mount.start("mount", args);
    // A program that never started also makes waitForFinished return false.
    if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        reason = "cannot mount " + type +
                 " here: " + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

bool MountFatImage(const QString& image, const QString& folder, QString& reason) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(4 * 1024 * 1024)) {
        reason = "cannot make the image " + image;
        return false;
    }
    // Closed first, so that mkfs.vfat finds the file at its full size.
    file.close();
    if (QProcess::execute("mkfs.vfat", {image}) != 0) {
        reason = "mkfs.vfat (dosfstools) is not available";
        return false;
    }
    return MountScratch("vfat", image, "loop", folder, reason);
}

void Unmount(const QString& folder) {
    QProcess::execute("umount", {folder});
}
