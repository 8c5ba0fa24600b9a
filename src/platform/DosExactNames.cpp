// The probe of what a volume does with names, exact listings, and the checks around a
// commit to a disk that does not keep every name as given.
#include "platform/DosExactNames.h"

#include "platform/DosEntry.h"
#include "platform/DosFaultHook.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "platform/HostFd.h"
#include "platform/ProgramEnd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lists the open folder dirFd, calling `seen` with each entry's name until it returns true.
template <typename Seen> bool ListNames(int dirFd, Seen seen) {
    HostDir dir{HostFd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    if (!dir.IsOpen())
        return false;
    errno = 0;
    while (const dirent* entry = dir.Next()) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (seen(name))
            return true;
        errno = 0;
    }
    return errno == 0;
}

bool ListsExactly(int dirFd, const QByteArray& name, bool& holds) {
    holds = false;
    return ListNames(dirFd, [&](const QByteArray& entry) { return holds = entry == name; });
}

// A name as a disk that folds case and drops trailing dots and spaces compares it.
QString Compared(const QByteArray& name, bool dropTrailing) {
    QString text = DosNameFromHost(name);
    if (dropTrailing)
        while (text.size() > 1 && (text.endsWith('.') || text.endsWith(' ')))
            text.chop(1);
    return text.toCaseFolded();
}

DosNameRules Probe(const DosFolder& folder) {
    // A volume where nothing can be tried is taken the careful way, which costs only time.
    const DosNameRules unknown{true, true};
    const int dirFd = folder.Fd.Get();
    const QByteArray name = DosNextTempName();
    if (!ProgramEndMakingTemp())
        return unknown;
    HostFd fd;
    const bool made = DosChangeFolder(folder.HostPath, dirFd, name, {}, [&] {
        fd.Reset(openat(dirFd, DosFaultOnDisk(dirFd, name).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return fd.IsOpen();
    });
    const int slot = ProgramEndTempMade(made ? DosHostChild(folder.HostPath, name) : QByteArray());
    if (!made)
        return unknown;
    fd.Reset();
    DosNameRules rules;
    // The probe's name has lower-case letters only: no other entry has its upper-case form.
    const QByteArray upper = name.toUpper();
    struct stat st;
    rules.FoldsCase = fstatat(dirFd, DosFaultOnDisk(dirFd, upper).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // A name with a trailing dot, kept as given or not (refused counts as not kept).
    const QByteArray dotted = name + '.';
    QByteArray current = name;
    bool kept = false;
    if (DosChangeFolder(folder.HostPath, dirFd, dotted, name,
                        [&] { return DosRenameAt(dirFd, name, dirFd, dotted, true); })) {
        current = dotted;
        bool holds = false;
        kept = ListsExactly(dirFd, dotted, holds) && holds;
    }
    rules.AltersNames = !kept;
    DosChangeFolder(folder.HostPath, dirFd, {}, current,
                    [&] { return unlinkat(dirFd, DosFaultOnDisk(dirFd, current).constData(), 0) == 0; });
    ProgramEndRemovePendingTemp(slot);
    return rules;
}

} // namespace

namespace {

// ext4 and f2fs fold case folder by folder (chattr +F, inherited by the folders made in
// one): the folders that do are probed apart from the others of their volume.
bool FlaggedCaseFolding(const DosFolder& folder) {
    const int known = folder.CaseFolding.load();
    if (known >= 0)
        return known == 1;
    int flags = 0;
    const bool folding =
        ioctl(folder.Fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    folder.CaseFolding = folding ? 1 : 0;
    return folding;
}

} // namespace

DosNameRules DosVolumeNames::RulesOf(const DosFolder& folder) {
    const QPair<quint64, bool> key{folder.Id.Dev, FlaggedCaseFolding(folder)};
    const std::lock_guard lock(Lock);
    const auto known = Known.constFind(key);
    if (known != Known.constEnd())
        return *known;
    const DosNameRules rules = Probe(folder);
    Known.insert(key, rules);
    return rules;
}

namespace {

// A name that a disk which drops trailing dots and spaces could keep otherwise.
bool EndsAlterably(const QByteArray& name) {
    return name.endsWith('.') || name.endsWith(' ');
}

// So many folders' names are kept at most: the walk fills folders one after another, and
// one dropped is only read again.
constexpr qsizetype KeptFolders = 64;

} // namespace

DosVolumeNames::FolderNames* DosVolumeNames::NamesOf(const DosFolder& folder) {
    const QPair<quint64, quint64> key{folder.Id.Dev, folder.Id.Ino};
    const auto kept = Folders.find(key);
    if (kept != Folders.end())
        return &*kept;
    FolderNames names;
    // Every name under the key the disk would compare it by, trailing dots and spaces
    // dropped: a name that differs from another in case or by those alone shares its key.
    if (!folder.IsOpen() || !ListNames(folder.Fd.Get(), [&](const QByteArray& entry) {
            names.ByCompared[Compared(entry, true)].append(entry);
            return false;
        }))
        return nullptr;
    if (Folders.size() >= KeptFolders)
        Folders.clear();
    return &*Folders.insert(key, names);
}

DosVolumeNames::Indexed DosVolumeNames::Look(const DosFolder& folder, const QByteArray& given,
                                             const DosNameRules& rules) {
    if (rules.AltersNames && EndsAlterably(given))
        return Indexed::Unknown;
    const FolderNames* names = NamesOf(folder);
    if (names == nullptr)
        return Indexed::Unknown;
    const QList<QByteArray> alike = names->ByCompared.value(Compared(given, true));
    if (alike.isEmpty())
        return Indexed::Absent;
    return alike.size() == 1 && alike[0] == given ? Indexed::Held : Indexed::Unknown;
}

bool DosVolumeNames::SameEntry(const DosFolder& folder, const QByteArray& given, quint64 ino) const {
    const auto kept = Folders.constFind({folder.Id.Dev, folder.Id.Ino});
    if (kept == Folders.constEnd())
        return false;
    const quint64 known = kept->Inodes.value(given, 0);
    return known == 0 || known == ino;
}

void DosVolumeNames::Landed(const DosFolder& folder, const QByteArray& given, quint64 ino) {
    FolderNames* names = NamesOf(folder);
    if (names == nullptr)
        return;
    QList<QByteArray>& alike = names->ByCompared[Compared(given, true)];
    if (!alike.contains(given))
        alike.append(given);
    names->Inodes.insert(given, ino);
}

void DosVolumeNames::Forget(const DosFolder& folder) {
    Folders.remove({folder.Id.Dev, folder.Id.Ino});
}

bool DosListsExactly(const DosFolder& folder, const QByteArray& name, bool& holds) {
    holds = false;
    return folder.IsOpen() && ListsExactly(folder.Fd.Get(), name, holds);
}

bool DosListNames(const DosFolder& folder, QSet<QString>& names) {
    names.clear();
    return folder.IsOpen() && ListNames(folder.Fd.Get(), [&](const QByteArray& entry) {
               names.insert(DosNameFromHost(entry));
               return false;
           });
}

QByteArray DosHeldUnderOtherName(int dirFd, const QByteArray& name) {
    // One that differs in case alone first: it is what a disk that keeps every dot finds.
    const QString folded = Compared(name, false);
    const QString dropped = Compared(name, true);
    QByteArray byCase, byDots;
    ListNames(dirFd, [&](const QByteArray& entry) {
        if (entry == name)
            return false;
        if (Compared(entry, false) == folded)
            byCase = entry;
        else if (byDots.isEmpty() && Compared(entry, true) == dropped)
            byDots = entry;
        return !byCase.isEmpty();
    });
    return byCase.isEmpty() ? byDots : byCase;
}

bool DosMayTakeName(const DosFolder& folder, const QByteArray& given, const DosExactCommit& exact) {
    bool holds = false;
    if (!DosListsExactly(folder, given, holds))
        return false;
    if (holds)
        return true; // the copy of the same name, replaced as on any disk
    const QByteArray other = DosHeldUnderOtherName(folder.Fd.Get(), given);
    // An entry that cannot be found under any name the disk could take for this one may be
    // another source's: it stays.
    const bool caseAlone = !other.isEmpty() && Compared(other, false) == Compared(given, false);
    if (other.isEmpty() || !exact.HeldForOther || exact.HeldForOther(other)) {
        errno = other.isEmpty() || caseAlone ? ENOTUNIQ : EILSEQ;
        return false;
    }
    // The older copy of this very source under a name it no longer has (renamed in case
    // alone, say): replaced.
    return true;
}

bool DosLandedExactly(const DosFolder& folder, const QByteArray& given) {
    const int dirFd = folder.Fd.Get();
    bool holds = false;
    if (!DosListsExactly(folder, given, holds))
        return false;
    if (holds)
        return true;
    // Landed on an older entry of another case, whose name it kept: renamed to its own.
    const QByteArray other = DosHeldUnderOtherName(dirFd, given);
    if (!other.isEmpty() && Compared(other, false) == Compared(given, false) &&
        DosChangeFolder(folder.HostPath, dirFd, given, other,
                        [&] { return DosRenameAt(dirFd, other, dirFd, given, false); }) &&
        DosListsExactly(folder, given, holds) && holds)
        return true;
    // Kept under a name the disk made of it: the copy is removed, reached by the name it was
    // given, which the disk takes for the entry the commit has just written.
    DosChangeFolder(folder.HostPath, dirFd, {}, given,
                    [&] { return unlinkat(dirFd, DosFaultOnDisk(dirFd, given).constData(), 0) == 0; });
    errno = EILSEQ;
    return false;
}

bool DosKeptNamesAgree(const DosFolder& folder, const QByteArray& given, const DosExactCommit& exact,
                       bool exists, quint64 ino) {
    const DosVolumeNames::Indexed indexed = exact.Volume->Look(folder, given, exact.Rules);
    const bool agree = indexed != DosVolumeNames::Indexed::Unknown &&
                       exists == (indexed == DosVolumeNames::Indexed::Held) &&
                       (!exists || exact.Volume->SameEntry(folder, given, ino));
    if (!agree)
        exact.Volume->Forget(folder);
    return agree;
}

bool DosLandedAsKept(const DosFolder& folder, const QByteArray& given, const DosExactCommit& exact,
                     bool agreed, const DosFileId& made) {
    const int dirFd = folder.Fd.Get();
    struct stat landed;
    if (agreed &&
        fstatat(dirFd, DosFaultOnDisk(dirFd, given).constData(), &landed, AT_SYMLINK_NOFOLLOW) == 0 &&
        DosIdOf(landed) == made) {
        exact.Volume->Landed(folder, given, quint64(landed.st_ino));
        return true;
    }
    exact.Volume->Forget(folder);
    return DosLandedExactly(folder, given);
}

bool DosFolderTakesName(const DosFolder& parent, const QByteArray& given, bool opened,
                        const DosExactCommit& exact) {
    if (!opened) {
        if (errno == ENOENT || errno == EINVAL)
            errno = EILSEQ; // a name the disk refuses: exfat-fuse answers ENOENT, FAT EINVAL
        return false;
    }
    const int dirFd = parent.Fd.Get();
    bool holds = false;
    if (!DosListsExactly(parent, given, holds))
        return false;
    if (holds)
        return true;
    const QByteArray other = DosHeldUnderOtherName(dirFd, given);
    const bool caseAlone = !other.isEmpty() && Compared(other, false) == Compared(given, false);
    const bool others = other.isEmpty() || !exact.HeldForOther || exact.HeldForOther(other);
    // The folder of this very source folder under a case it no longer has: renamed.
    if (!others && caseAlone &&
        DosChangeFolder(parent.HostPath, dirFd, given, other,
                        [&] { return DosRenameAt(dirFd, other, dirFd, given, false); }) &&
        DosListsExactly(parent, given, holds) && holds)
        return true;
    // One made under another name just now is empty: it goes (a folder that holds anything
    // stays as it is).
    if (!others)
        DosChangeFolder(parent.HostPath, dirFd, {}, other,
                        [&] { return unlinkat(dirFd, other.constData(), AT_REMOVEDIR) == 0; });
    errno = other.isEmpty() || caseAlone ? ENOTUNIQ : EILSEQ;
    return false;
}
