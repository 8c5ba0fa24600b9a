// The user's base directories, and making and removing the program's entries in them.
#include "platform/UserFolders.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Derives the user's configuration and state folders from the environment, and makes or removes
// entries by host path. A folder it returns ends in a slash, or is empty when neither the variable
// nor HOME is absolute, so test for empty before appending a name.
QString BaseFolder(const char* variable, const QString& belowHome) {
    QString folder = qEnvironmentVariable(variable);
    if (!folder.startsWith('/')) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith('/'))
            return {};
        folder = home + '/' + belowHome;
    }
    return folder.endsWith('/') ? folder : folder + '/';
}

} // namespace

QString UserConfigFolder() {
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

QString UserStateFolder() {
    return BaseFolder("XDG_STATE_HOME", ".local/state");
}

bool HostMakeUserFolders(const QString& hostPath) {
    const QByteArray path = QFile::encodeName(hostPath);
    // Makes each level in turn: "/a/b/" gives "/a", then "/a/b/" with the last slash ending the
    // loop. Only new folders get mode 0700.
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? path : path.left(end);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end < 0 || end == path.size() - 1)
            break;
    }
    // EEXIST also comes from a plain file, so the end result is checked.
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HostRemoveFile(const QString& hostPath) {
    return ::unlink(QFile::encodeName(hostPath).constData()) == 0 || errno == ENOENT;
}

bool HostRemoveEmptyFolder(const QString& hostPath) {
    return ::rmdir(QFile::encodeName(hostPath).constData()) == 0 || errno == ENOENT || errno == ENOTEMPTY ||
           errno == EEXIST;
}
