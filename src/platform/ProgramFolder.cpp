// The ownership and write bits of the program folder's entries.
#include "platform/ProgramFolder.h"

#include "platform/HostFd.h"

#include <QFile>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Walks the program folder's entries in a fixed order and keeps the first one that belongs to
// neither the effective user nor root, or that everyone may write. A false from Check stops the
// walk in CheckProgramFolder, which then returns the Fault the checker recorded; a walk that meets
// no fault leaves its Path empty. The helpers after the class name the user and the machine.
class FolderChecker {
public:
    ProgramFolderFault Fault;

    // Checks one entry; false once a fault has been found. With `follow`, a link is also
    // checked where it leads.
    bool Check(const QByteArray& path, bool follow) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return true; // nothing there: nothing is read through it
        // Ownership is tested before the mode, so an entry with both faults is reported as another
        // user's.
        if (!Owned(st))
            return Fail(path, true);
        if (!S_ISLNK(st.st_mode))
            return (st.st_mode & S_IWOTH) == 0 || Fail(path, false);
        // A link's own bits mean nothing.
        if (!follow || ::stat(path.constData(), &st) != 0)
            return true;
        // stat has overwritten st with the link's target, so the tests below judge the target, and
        // a fault names the resolved path.
        const QByteArray target = Resolved(path);
        if (!Owned(st))
            return Fail(target, true);
        return (st.st_mode & S_IWOTH) == 0 || Fail(target, false);
    }

    // The entries of a folder (none when it cannot be read).
    static QList<QByteArray> Entries(const QByteArray& folder) {
        QList<QByteArray> names;
        HostDir dir(folder);
        while (const dirent* e = dir.Next()) {
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names.append(QByteArray(e->d_name));
        }
        return names;
    }

private:
    const uid_t User = ::geteuid();

    bool Owned(const struct stat& st) const { return st.st_uid == User || st.st_uid == 0; }

    bool Fail(const QByteArray& path, bool otherOwner) {
        Fault = {QFile::decodeName(path), otherOwner};
        return false;
    }

    // Falls back to the link's own path, since an empty Fault.Path would read as no fault.
    static QByteArray Resolved(const QByteArray& path) {
        char resolved[PATH_MAX];
        return ::realpath(path.constData(), resolved) != nullptr ? QByteArray(resolved) : path;
    }
};

bool IsFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString HostUserName() {
    const uid_t user = ::geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user also gives 0, with found left null. The strings of entry lie in buffer,
    // which must outlive the conversion.
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

QString HostMachineName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

ProgramFolderFault CheckProgramFolder(const QString& programFolder) {
    QByteArray folder = QFile::encodeName(programFolder);
    // With a trailing slash lstat would follow a link and miss the link's own owner: "/srv/p/"
    // becomes "/srv/p", while "/" stays.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    // Empty for the root, so that the paths below start with one slash, as in "/dosdevices".
    const QByteArray base = folder == "/" ? QByteArray() : folder;
    const QByteArray devices = base + "/dosdevices";
    FolderChecker checker;
    const auto checkAll = [&] {
        if (!checker.Check(folder, true) || !checker.Check(base + "/PELKANO.PAR", true) ||
            !checker.Check(devices, true))
            return;
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            if (!checker.Check(devices + '/' + letter + ':', false))
                return;
        }
        const QByteArray unc = devices + "/unc";
        // Check also passes a missing entry, so IsFolder decides whether there is anything to
        // list.
        if (!checker.Check(unc, true) || !IsFolder(unc))
            return;
        for (const QByteArray& server : FolderChecker::Entries(unc)) {
            const QByteArray serverPath = unc + '/' + server;
            if (!checker.Check(serverPath, true))
                return;
            if (!IsFolder(serverPath))
                continue;
            for (const QByteArray& share : FolderChecker::Entries(serverPath)) {
                if (!checker.Check(serverPath + '/' + share, false))
                    return;
            }
        }
    };
    checkAll();
    return checker.Fault;
}
