// Symbolic links of held folders: read without following them, and saved as copies are,
// through a temporary entry renamed over the target; entries looked at and moved whole.
#include "platform/DosLinks.h"

#include "platform/DosEntry.h"
#include "platform/DosFaultHook.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/ProgramEnd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Refusal = std::function<bool(const DosFileId&)>;

// The names of the open folder dirFd, "." and ".." left out; false when it cannot be read.
bool NamesOf(int dirFd, std::vector<QByteArray>& names) {
    HostDir dir{HostFd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    if (!dir.IsOpen())
        return false;
    errno = 0;
    while (const dirent* e = dir.Next()) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.emplace_back(name);
    }
    return errno == 0;
}

// Calls `each` for every entry below the folder `name` of dirFd, deepest first, and then
// for nothing more: the folder itself is the caller's. Sub-folders are opened relative to
// their parent without following links. False as soon as `each` is, or a folder cannot be
// read.
bool EachEntryBelow(int dirFd, const QByteArray& name,
                    const std::function<bool(int dirFd, const QByteArray& name, const struct stat&)>& each) {
    const HostFd folder(openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<QByteArray> names;
    if (!folder.IsOpen() || !NamesOf(folder.Get(), names))
        return false;
    for (const QByteArray& entry : names) {
        struct stat st;
        if (fstatat(folder.Get(), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(st.st_mode) && !EachEntryBelow(folder.Get(), entry, each))
            return false;
        if (!each(folder.Get(), entry, st))
            return false;
    }
    return true;
}

// Whether the caller refuses any entry below the folder `name` of dirFd.
bool RefusesAnyBelow(int dirFd, const QByteArray& name, const Refusal& refuse) {
    bool refused = false;
    const bool read = EachEntryBelow(dirFd, name, [&](int, const QByteArray&, const struct stat& st) {
        refused = refuse(DosIdOf(st));
        return !refused;
    });
    // A folder that cannot be read holds what cannot be vouched for.
    return refused || !read;
}

// Removes the folder `name` of dirFd with everything in it, never through a link.
bool RemoveFolderAt(int dirFd, const QByteArray& name) {
    const bool emptied =
        EachEntryBelow(dirFd, name, [](int folder, const QByteArray& entry, const struct stat& st) {
            return unlinkat(folder, entry.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
                   errno == ENOENT;
        });
    return emptied && unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

bool DosReadLinkAt(int dirFd, const char* name, qint64 sizeHint, QByteArray& target) {
    // The size the status gave may be stale: a text that fills the buffer is read again
    // with a larger one.
    qint64 size = qMax<qint64>(sizeHint, 0) + 1;
    for (;;) {
        QByteArray buffer(size, Qt::Uninitialized);
        const ssize_t n = readlinkat(dirFd, name, buffer.data(), size_t(size));
        if (n < 0)
            return false;
        if (n < size) {
            buffer.truncate(n);
            target = std::move(buffer);
            return true;
        }
        size *= 2;
    }
}

bool DosReadLinkIn(const DosFolder& folder, const QString& name, QByteArray& target, DosMatch match,
                   DosFileId* id, DosOwner* owner) {
    QByteArray actual;
    struct stat st;
    bool exists = false;
    if (!DosNameIn(folder, name, actual, exists, st, match)) {
        errno = EINVAL;
        return false;
    }
    if (!exists) {
        errno = ENOENT;
        return false;
    }
    if (!S_ISLNK(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (!DosReadLinkAt(folder.Fd.Get(), actual.constData(), qint64(st.st_size), target))
        return false;
    if (id != nullptr)
        *id = DosIdOf(st);
    if (owner != nullptr)
        *owner = DosOwner{int(st.st_uid), int(st.st_gid)};
    return true;
}

bool DosSaveLinkIn(const DosFolder& folder, const QString& name, const QByteArray& target, DosFileId& made,
                   DosMatch match, const Refusal& refuseExisting, const DosOwner& owner) {
    QByteArray actual;
    struct stat st;
    bool exists = false;
    if (!DosNameIn(folder, name, actual, exists, st, match)) {
        errno = EINVAL;
        return false;
    }
    const int dirFd = folder.Fd.Get();
    // The read-only attribute protects a file at the target path, as it does for copies.
    if (exists && S_ISREG(st.st_mode) && DosIsReadOnly(st)) {
        errno = EACCES;
        return false;
    }
    const bool folderThere = exists && S_ISDIR(st.st_mode);
    if (exists && refuseExisting &&
        (refuseExisting(DosIdOf(st)) || (folderThere && RefusesAnyBelow(dirFd, actual, refuseExisting)))) {
        errno = EEXIST;
        return false;
    }
    DosSweepDeadTempsOnce(folder);
    QByteArray temp;
    int slot = -1;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 100) {
            errno = EEXIST;
            return false;
        }
        temp = DosNextTempName();
        // Registered as it is made: a program that ends meanwhile still removes it.
        if (!ProgramEndMakingTemp()) {
            errno = ECANCELED;
            return false;
        }
        const bool created = DosChangeFolder(folder.HostPath, dirFd, temp, {}, [&] {
            if (DosFaultIsOn(&DosFaultSettings::NoLinks)) {
                errno = EPERM;
                return false;
            }
            return symlinkat(target.constData(), dirFd, temp.constData()) == 0;
        });
        const int failure = errno;
        slot = ProgramEndTempMade(created ? DosHostChild(folder.HostPath, temp) : QByteArray());
        if (created)
            break;
        if (failure != EEXIST) {
            errno = failure; // EPERM, EOPNOTSUPP: the file system holds no links
            return false;
        }
    }
    // Its owner before it is seen under its name; a disk without owners keeps the process's.
    if (owner.Uid >= 0 && DosKeepsOwners())
        DosChangeOwnerAt(dirFd, temp.constData(), owner.Uid, owner.Gid);
    struct stat link;
    bool ok = fstatat(dirFd, temp.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0;
    // A folder in the way goes only once the link is ready to take its place.
    if (ok && folderThere)
        ok = DosChangeFolder(folder.HostPath, dirFd, {}, actual,
                             [&] { return RemoveFolderAt(dirFd, actual); });
    if (ok)
        ok = DosChangeFolder(folder.HostPath, dirFd, actual, temp, [&] {
            // An entry the caller would be asked about that appears only now is kept.
            return DosRenameAt(dirFd, temp, dirFd, actual, refuseExisting && !exists);
        });
    if (!ok) {
        const int failure = errno;
        DosChangeFolder(folder.HostPath, dirFd, {}, temp,
                        [&] { return unlinkat(dirFd, temp.constData(), 0) == 0; });
        ProgramEndRemovePendingTemp(slot);
        errno = failure;
        return false;
    }
    ProgramEndRemovePendingTemp(slot);
    made = DosIdOf(link);
    return true;
}

DosEntryKind DosKindIn(const DosFolder& folder, const QString& name, DosMatch match) {
    QByteArray actual;
    struct stat st;
    bool exists = false;
    if (!DosNameIn(folder, name, actual, exists, st, match) || !exists)
        return DosEntryKind::None;
    if (S_ISLNK(st.st_mode))
        return DosEntryKind::Link;
    if (S_ISDIR(st.st_mode))
        return DosEntryKind::Folder;
    return S_ISREG(st.st_mode) ? DosEntryKind::File : DosEntryKind::Other;
}

bool DosMoveEntryIn(const DosFolder& from, const QString& name, const DosFolder& to, const QString& toName,
                    const Refusal& refuse) {
    if (!from.IsOpen() || !to.IsOpen() || !DosValidName(name) || !DosValidName(toName)) {
        errno = EINVAL;
        return false;
    }
    if (DosFaultIsOn(&DosFaultSettings::NoMoveAside)) {
        errno = EXDEV;
        return false;
    }
    const QByteArray source = DosNameToHost(name);
    const QByteArray target = DosNameToHost(toName);
    struct stat st;
    if (fstatat(from.Fd.Get(), source.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (refuse &&
        (refuse(DosIdOf(st)) || (S_ISDIR(st.st_mode) && RefusesAnyBelow(from.Fd.Get(), source, refuse)))) {
        errno = EEXIST;
        return false;
    }
    return DosChangeFolder(from.HostPath, from.Fd.Get(), {}, source, [&] {
        return DosChangeFolder(to.HostPath, to.Fd.Get(), target, {},
                               [&] { return DosRenameAt(from.Fd.Get(), source, to.Fd.Get(), target, true); });
    });
}
