// Held folders: opened once by their DOS path or below a held parent, the names resolved
// in them, folders made for copies and tightened to what their source folders allow.
#include "platform/DosFolder.h"

#include "platform/DosFaultHook.h"
#include "platform/DosNames.h"
#include "platform/DosOwners.h"
#include "platform/DosPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

DosFolder::~DosFolder() {
    Close();
}

// Starts from the members' defaults, so the assignment's Close() finds nothing held.
DosFolder::DosFolder(DosFolder&& other) noexcept {
    *this = std::move(other);
}

DosFolder& DosFolder::operator=(DosFolder&& other) noexcept {
    if (this != &other) {
        Close();
        Fd = std::move(other.Fd);
        HostPath = std::move(other.HostPath);
        DosPath = std::move(other.DosPath);
        Permissions = other.Permissions;
        Group = other.Group;
        Owner = other.Owner;
        Id = other.Id;
        TempsSwept = other.TempsSwept.load();
        CaseFolding = other.CaseFolding.load();
        MadeEmpty = other.MadeEmpty;
        other.Close();
    }
    return *this;
}

void DosFolder::Close() {
    Fd.Reset();
    HostPath.clear();
    DosPath.clear();
    Permissions = 0;
    Group = 0;
    Owner = 0;
    Id = {};
    TempsSwept = false;
    CaseFolding = -1;
    MadeEmpty = false;
}

namespace {

// Takes over an open folder descriptor, with the folder's own status.
bool HoldFolder(DosFolder& folder, HostFd fd, const QByteArray& host, const QString& dosPath) {
    if (DosFaultIsBroken(host.constData())) {
        errno = EIO;
        return false;
    }
    struct stat st;
    if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    folder.Close();
    folder.Fd = std::move(fd);
    folder.HostPath = host;
    folder.DosPath = dosPath;
    folder.Permissions = int(st.st_mode & (S_ISVTX | 0777));
    folder.Group = quint32(st.st_gid);
    folder.Owner = quint32(st.st_uid);
    folder.Id = DosIdOf(st);
    return true;
}

} // namespace

// Keeps a name to one entry of its folder: no separator of either kind, no step to the folder
// itself or its parent, and no NUL, which would cut the host name short.
bool DosValidName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0));
}

bool DosNameIn(const DosFolder& folder, const QString& name, QByteArray& actual, bool& exists,
               struct stat& st, DosMatch match) {
    exists = false;
    if (!folder.IsOpen() || !DosValidName(name))
        return false;
    actual = DosFaultOnDisk(folder.Fd.Get(), DosNameToHost(name));
    if (fstatat(folder.Fd.Get(), actual.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        return true;
    }
    if (errno != ENOENT || match == DosMatch::Exact)
        return true;
    const QByteArray found = DosFindFoldedIn(folder.HostPath, actual, folder.Fd.Get());
    if (!found.isEmpty()) {
        actual = found;
        exists = fstatat(folder.Fd.Get(), actual.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    return true;
}

bool DosExistingIn(const DosFolder& folder, const QString& name, QByteArray& actual, struct stat& st,
                   DosMatch match) {
    bool exists = false;
    if (!DosNameIn(folder, name, actual, exists, st, match))
        return false;
    // DosNameIn counts a missing entry as success, so the reason is set here, whatever errno its
    // search left behind.
    if (!exists)
        errno = ENOENT;
    return exists;
}

bool DosOpenFolder(const QString& dosDir, DosFolder& folder) {
    folder.Close();
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(dosDir, parsed) || !DosResolve(parsed, host))
        return false;
    // The DOS path has to end in a backslash, since DosOpenSubFolder appends a child's name to it
    // directly.
    parsed.Trailing = true;
    return HoldFolder(folder, HostFd(open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), host,
                      DosJoin(parsed));
}

bool DosOpenSubFolder(const DosFolder& parent, const QString& name, DosMatch match, DosFolder& child,
                      const DosNewFolder* make) {
    QByteArray actual;
    struct stat st;
    bool exists = false;
    if (!DosNameIn(parent, name, actual, exists, st, match))
        return false;
    const QByteArray host = DosHostChild(parent.HostPath, actual);
    const QString dosPath = parent.DosPath + DosNameFromHost(actual) + '\\';
    // A link standing where a folder for copies must be (its source was a link when it was
    // saved) is removed as an entry, never followed, and the folder made in its place.
    if (exists && make != nullptr && S_ISLNK(st.st_mode)) {
        if (make->RefuseLink && make->RefuseLink(DosIdOf(st))) {
            errno = EEXIST;
            return false;
        }
        if (!DosChangeFolder(parent.HostPath, parent.Fd.Get(), {}, actual,
                             [&] { return unlinkat(parent.Fd.Get(), actual.constData(), 0) == 0; }))
            return false;
        exists = false;
    }
    if (!exists && make != nullptr) {
        // Private until its bits are set, so that nobody slips in meanwhile.
        bool madeEmpty = false;
        const bool made = DosChangeFolder(parent.HostPath, parent.Fd.Get(), actual, {}, [&] {
            madeEmpty = mkdirat(parent.Fd.Get(), actual.constData(), 0700) == 0;
            return madeEmpty || errno == EEXIST;
        });
        if (!made)
            return false;
        HostFd fd(
            openat(parent.Fd.Get(), actual.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.IsOpen())
            return false;
        mode_t mode = mode_t(make->Permissions & (S_ISVTX | 0777)) | S_IWUSR | S_IXUSR;
        const int group = make->HasGroup ? int(make->Group) : -1;
        bool inGroup =
            make->Owner >= 0 && DosKeepsOwners() && DosChangeOwner(fd.Get(), make->Owner, group) == 0;
        inGroup = make->HasGroup && (inGroup || DosChangeOwner(fd.Get(), -1, group) == 0);
        if (!inGroup)
            mode &= ~mode_t(S_IRWXG);
        // A disk that holds no modes keeps the folder as it made it.
        DosChangeMode(fd.Get(), mode);
        if (!HoldFolder(child, std::move(fd), host, dosPath))
            return false;
        child.MadeEmpty = madeEmpty;
        return true;
    }
    // O_NOFOLLOW: a folder replaced by a link since it was listed is never entered, and
    // says so (ELOOP) rather than a file standing there.
    HostFd fd(openat(parent.Fd.Get(), actual.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen() && errno == ENOTDIR && exists && S_ISLNK(st.st_mode))
        errno = ELOOP;
    return HoldFolder(child, std::move(fd), host, dosPath);
}

bool DosTightenFolder(DosFolder& folder, const DosNewFolder& source) {
    struct stat st;
    if (!folder.IsOpen() || fstat(folder.Fd.Get(), &st) != 0)
        return false;
    const int fd = folder.Fd.Get();
    const mode_t allowed = mode_t(source.Permissions & 0777) | S_IWUSR | S_IXUSR;
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (mode & ~mode_t(0777)) | (mode & allowed) | mode_t(source.Permissions & S_ISVTX);
    // Group bits are for the source folder's group alone, as a new folder's are.
    gid_t group = st.st_gid;
    uid_t owner = st.st_uid;
    const bool otherGroup = source.HasGroup && group != gid_t(source.Group);
    // A process of root gives the folder its source folder's owner and group, once it is
    // tight: bits it may lose and group bits of another group go first.
    if (source.Owner >= 0 && DosKeepsOwners() && (st.st_uid != uid_t(source.Owner) || otherGroup)) {
        const mode_t tight = (mode & wanted) & ~mode_t(otherGroup ? S_IRWXG : 0);
        if (tight != mode && DosChangeMode(fd, tight) == 0)
            mode = tight;
        if (mode == tight || DosModesUnheld(errno, owner)) {
            if (DosChangeOwner(fd, source.Owner, source.HasGroup ? int(source.Group) : -1) == 0) {
                owner = uid_t(source.Owner);
                group = source.HasGroup ? gid_t(source.Group) : group;
            }
        }
    }
    if ((wanted & S_IRWXG) != 0 && (!source.HasGroup || group != gid_t(source.Group))) {
        if (source.HasGroup && DosChangeOwner(fd, -1, int(source.Group)) == 0)
            group = gid_t(source.Group);
        else
            wanted &= ~mode_t(S_IRWXG);
    }
    if (wanted != mode && DosChangeMode(fd, wanted) != 0 && !DosModesUnheld(errno, owner))
        return false;
    folder.Permissions = int(wanted & (S_ISVTX | 0777));
    folder.Group = quint32(group);
    folder.Owner = quint32(owner);
    return true;
}

bool DosSourceFolderBits(const QString& dosDir, DosNewFolder& bits) {
    QByteArray host;
    struct stat st;
    if (!DosStatusOf(dosDir, host, st))
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    bits.Permissions = int(st.st_mode & (S_ISVTX | 0777));
    bits.Group = quint32(st.st_gid);
    bits.HasGroup = true;
    bits.Owner = int(st.st_uid);
    return true;
}

// Unlike DosOpenSubFolder, fails when the entry already exists, and leaves the permissions to the
// umask. A root has no name to make and fails at once.
bool DosMakeDir(const QString& path) {
    DosParsedPath parsed;
    QByteArray host;
    if (!DosParse(path, parsed) || parsed.Names.isEmpty() || !DosResolve(parsed, host))
        return false;
    return DosChangeFolder(DosHostParent(host), -1, DosHostName(host), {},
                           [&] { return mkdir(host.constData(), 0777) == 0; });
}
