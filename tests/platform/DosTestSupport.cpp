#include "DosTestSupport.h"

#include <QDir>
#include <QProcess>

#include <dirent.h>
#include <sys/stat.h>

QStringList HostEntries(const QString& folder) {
    QStringList names;
    DIR* dir = opendir(folder.toUtf8().constData());
    if (dir == nullptr)
        return names;
    while (dirent* e = readdir(dir)) {
        const QString name = QString::fromUtf8(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    closedir(dir);
    return names;
}

QString HostOf(const QString& dosPath) {
    QByteArray host;
    return DosToHost(dosPath, host) ? QString::fromUtf8(host) : QString();
}

unsigned HostMode(const QString& hostPath) {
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
    if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        reason = "cannot mount " + type +
                 " here: " + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

void Unmount(const QString& folder) {
    QProcess::execute("umount", {folder});
}
