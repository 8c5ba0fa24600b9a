// The file transfer primitives: sizes, directory creation and the copy in pieces that
// replaces its target only once the copy is complete.
#include "engine/FileOps.h"

#include "base/RunState.h"
#include "base/RunStep.h"
#include "base/Texts.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFile.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosLinks.h"
#include "platform/DosPath.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// A drive letter and its colon begin the path: the only colon of a DOS path that is no
// part of a name.
bool HasDrivePrefix(const QString& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

} // namespace

TFailReason SystemFailure() {
    return TFailReason{TFailCause::System, errno};
}

TFailReason NameFailure() {
    if (errno == ENOTUNIQ)
        return TFailReason{TFailCause::NameCase};
    if (errno == EILSEQ)
        return TFailReason{TFailCause::NameRefused};
    return SystemFailure();
}

qint64 FileSizeOf(const QString& path) {
    DosFind find;
    DosDirEntry entry;
    if (find.FindFirst(DosExpandPath(path), faAnyFile, entry) == DosFindStatus::Found)
        return entry.Size;
    return -1;
}

bool ForceDirs(const QString& path) {
    QString rest = path;
    if (rest.endsWith('\\'))
        rest.chop(1);
    const QString whole = rest.size() == 2 && HasDrivePrefix(rest) ? rest + '\\' : rest;
    const auto isFolder = [&whole] {
        const int attr = DosGetAttr(whole);
        return attr >= 0 && (attr & faDirectory);
    };
    // Nothing is missing when the whole path is already a folder: spares one creation
    // attempt per level for every file of a run.
    if (isFolder())
        return true;
    const int lookError = errno;
    // The levels below the root: a drive's, or a network share's (\\SERVER\SHARE).
    QString text;
    if (rest.startsWith(QLatin1String("\\\\"))) {
        const qsizetype server = rest.indexOf('\\', 2);
        const qsizetype share = server < 0 ? -1 : rest.indexOf('\\', server + 1);
        text = share < 0 ? rest : rest.left(share);
        rest = share < 0 ? QString() : rest.mid(share);
    } else if (HasDrivePrefix(rest)) {
        text = rest.left(2);
        rest.remove(0, 2);
    }
    if (rest.startsWith('\\'))
        rest.remove(0, 1);
    if (rest.isEmpty()) {
        errno = lookError; // a root that is not there: its drive is not ready
        return false;
    }
    int firstError = 0;
    for (const QString& name : rest.split('\\')) {
        text += '\\';
        text += name;
        // An existing level is passed; the first level that fails otherwise says why the
        // levels below it fail too.
        if (!DosMakeDir(text) && errno != EEXIST && firstError == 0)
            firstError = errno;
    }
    const int attr = DosGetAttr(whole);
    if (attr >= 0 && (attr & faDirectory))
        return true;
    // A path that cannot be looked at (a disk that failed: EIO) says so, whereas every level
    // answered that it exists; a path that is there but no folder has a file in the way.
    const int lastLook = attr < 0 ? errno : ENOTDIR;
    errno = firstError != 0 ? firstError : lastLook != ENOENT ? lastLook : ENOTDIR;
    return false;
}

QString FileNameOf(const QString& path) {
    const qsizetype backslash = path.lastIndexOf('\\');
    if (backslash >= 0)
        return path.mid(backslash + 1);
    return HasDrivePrefix(path) ? path.mid(2) : path;
}

QString DirPartOf(const QString& path) {
    return path.left(path.lastIndexOf('\\') + 1);
}

bool TRunCopies::MadeFromOther(const DosFileId& target, const DosFileId& source) const {
    const std::lock_guard lock(Lock);
    if (DevicesSet && target.Dev == TargetDev) {
        if (const std::optional<quint64> made = Made.Find(target.Ino))
            return source.Dev != SourceDev || *made != source.Ino;
    }
    const auto made = MadeElsewhere.constFind({target.Dev, target.Ino});
    return made != MadeElsewhere.constEnd() && *made != qMakePair(source.Dev, source.Ino);
}

bool TRunCopies::MadeByRun(const DosFileId& target) const {
    const std::lock_guard lock(Lock);
    return (DevicesSet && target.Dev == TargetDev && Made.Contains(target.Ino)) ||
           MadeElsewhere.contains({target.Dev, target.Ino});
}

void TRunCopies::Record(const DosFileId& target, const DosFileId& source) {
    const std::lock_guard lock(Lock);
    if (!DevicesSet) {
        DevicesSet = true;
        TargetDev = target.Dev;
        SourceDev = source.Dev;
    }
    // A target is kept in one place only: its last copy's.
    if (target.Dev == TargetDev && source.Dev == SourceDev) {
        Made.Insert(target.Ino, source.Ino);
        MadeElsewhere.remove({target.Dev, target.Ino});
        return;
    }
    if (target.Dev == TargetDev)
        Made.Remove(target.Ino);
    MadeElsewhere.insert({target.Dev, target.Ino}, {source.Dev, source.Ino});
}

namespace {

// The source is unchanged when its open file and its entry both still show the state
// taken before the copy (modification and change times, size), and the copy holds exactly
// that many bytes.
bool SourceUnchanged(const DosFile& file, const DosFolder& folder, const QString& name, DosMatch match,
                     const DosFileStamp& before, qint64 copiedBytes) {
    DosFileStamp now;
    int permissions = 0;
    if (copiedBytes != before.Size || !file.Info(now, permissions) || now != before)
        return false;
    return DosGetStampIn(folder, name, now, match) && now == before;
}

} // namespace

int CopyOwnerOf(quint32 sourceOwner, const DosFolder& sourceFolder, const DosFolder& targetFolder,
                TCopyOwner rule) {
    if (rule == TCopyOwner::Restored && sourceOwner == 0 && sourceFolder.Owner == 0)
        return int(targetFolder.Owner);
    return int(sourceOwner);
}

namespace {

// A copy's progress, told to its run as it goes.
void AddWritten(TRunCopies* copies, TCopied& copied, qint64 bytes) {
    copied.Written += bytes;
    if (copies != nullptr)
        copies->AddUnderWay(bytes);
}

// Saves the link sourceName as the link targetName with the same target text.
bool CopyLink(const DosFolder& sourceFolder, const QString& sourceName, const DosFolder& targetFolder,
              const QString& targetName, DosMatch match, TRunCopies* copies, TCopied& copied,
              const std::function<bool(const DosFileId&)>& refuseExisting, TCopyOwner ownerRule) {
    copied.Link = true;
    copied.ManyNames = false;
    QByteArray target;
    DosFileId source;
    DosOwner owner;
    if (!DosReadLinkIn(sourceFolder, sourceName, target, match, &source, &owner)) {
        // No longer a link since it was listed: its next save takes it as what it is now.
        copied.Failure = errno == EINVAL ? TFailReason{TFailCause::Changed} : SystemFailure();
        return false;
    }
    RunStep();
    // A copy of this run made from another source is never replaced, nor a folder that holds one.
    bool ownCopy = false;
    const auto madeFromOther = [&](const DosFileId& existing) {
        ownCopy = copies != nullptr && copies->MadeFromOther(existing, source);
        return ownCopy || (refuseExisting && refuseExisting(existing));
    };
    DosFileId made;
    owner.Uid = CopyOwnerOf(quint32(owner.Uid), sourceFolder, targetFolder, ownerRule);
    if (!DosSaveLinkIn(targetFolder, targetName, target, made, match, madeFromOther, owner)) {
        const int error = errno;
        if (ownCopy)
            copied.Failure = TFailReason{TFailCause::OwnCopy};
        else if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            copied.Failure = TFailReason{TFailCause::NoLinks, error};
        else
            copied.Failure = SystemFailure();
        return false;
    }
    if (copies != nullptr)
        copies->Record(made, source);
    copied.Stamp = DosFileStamp{0, target.size(), 0};
    copied.SourceId = source;
    copied.TargetId = made;
    return true;
}

} // namespace

bool CopyInFolders(const DosFolder& sourceFolder, const QString& sourceName, const DosFolder& targetFolder,
                   const QString& targetName, DosMatch match, TRunCopies* copies, TCopied& copied,
                   TListedKind listed, const std::function<bool(const DosFileId&)>& refuseExisting,
                   DosVolumeNames* names, TCopyOwner owner) {
    if (listed == TListedKind::Link)
        return CopyLink(sourceFolder, sourceName, targetFolder, targetName, match, copies, copied,
                        refuseExisting, owner);
    RunStep();
    DosFile in;
    if (!in.OpenSourceIn(sourceFolder, sourceName, match, listed == TListedKind::Regular)) {
        // A link found where no listing looked (the review's retry) is saved as a link; one
        // swapped in for a listed file is refused.
        if (errno == ELOOP && listed == TListedKind::Unknown)
            return CopyLink(sourceFolder, sourceName, targetFolder, targetName, match, copies, copied,
                            refuseExisting, owner);
        copied.Failure = SystemFailure();
        return false;
    }
    copied.SourceId = in.Id();
    copied.ManyNames = in.OpenedManyNames();
    // The state the opening found: the one the copy must still hold when it is complete.
    const DosFileStamp before = in.OpenedStamp();
    const int permissions = in.OpenedPermissions();
    RunStep();
    DosFile temp;
    // Born with the bits it is committed with, the copy needs no change of them later.
    if (!temp.CreateTempIn(targetFolder, permissions | 0200, int(in.OpenedGroup()))) {
        copied.Failure = SystemFailure();
        RunStep();
        return false;
    }
    qint64 copiedBytes = 0;
    for (;;) {
        // A hole of a sparse source stays a hole in the copy: it is skipped on both sides,
        // neither read nor written, and a piece takes no more than the data before the next.
        qint64 dataAhead = -1;
        const qint64 hole = in.SkipHole(dataAhead);
        if (hole < 0) {
            copied.Failure = SystemFailure();
            break;
        }
        if (hole > 0) {
            RunStep();
            if (!temp.WriteHole(hole)) {
                copied.Failure = SystemFailure();
                break;
            }
            copiedBytes += hole;
            AddWritten(copies, copied, hole);
        }
        // The data goes on in pieces, the run's steps taken between them.
        const qint64 wanted = dataAhead < 0 ? CopyPieceSize : std::min<qint64>(CopyPieceSize, dataAhead);
        const qint64 got = wanted > 0 ? temp.CopyFrom(in, wanted) : 0;
        if (got < 0) {
            copied.Failure = SystemFailure();
            break;
        }
        if (got > 0) {
            RunStep();
            copiedBytes += got;
            AddWritten(copies, copied, got);
        }
        // The end: a read short of what was asked, or no data left.
        if (got < wanted || wanted == 0) {
            if (!SourceUnchanged(in, sourceFolder, sourceName, match, before, copiedBytes)) {
                copied.Failure = TFailReason{TFailCause::Changed};
                break;
            }
            // Decided now, when the copy holds this state: a write from now on within the
            // same step of the file system's clock would leave the same times.
            const bool racy = DosStampIsRacy(before);
            RunStep();
            // A copy of this run made from another source is never replaced.
            bool ownCopy = false;
            const auto madeFromOther = [&](const DosFileId& existing) {
                ownCopy = copies != nullptr && copies->MadeFromOther(existing, in.Id());
                return ownCopy || (refuseExisting && refuseExisting(existing));
            };
            // The copy keeps the source's permission bits, always writable by its owner
            // so that the next run can replace it.
            const DosFileId made = temp.Id();
            // Below a source directory every name is exact: on a disk that does not keep
            // names as given, the copy lands on exactly its source's name, and never on an
            // entry whose name belongs to another entry of the source folder.
            DosExactCommit exact;
            if (names == nullptr && copies != nullptr)
                names = &copies->Names;
            if (names != nullptr && match == DosMatch::Exact) {
                exact.Volume = names;
                exact.Rules = names->RulesOf(targetFolder);
                exact.HeldForOther = [&sourceFolder](const QByteArray& held) {
                    bool holds = true;
                    return !DosListsExactly(sourceFolder, held, holds) || holds;
                };
            }
            if (!temp.CommitIn(targetFolder, targetName, permissions | 0200, match, int(in.OpenedGroup()),
                               madeFromOther, &exact,
                               CopyOwnerOf(in.OpenedOwner(), sourceFolder, targetFolder, owner))) {
                copied.Failure = ownCopy ? TFailReason{TFailCause::OwnCopy} : NameFailure();
                return false;
            }
            if (copies != nullptr)
                copies->Record(made, in.Id());
            copied.Stamp = before;
            copied.SourceId = in.Id();
            copied.TargetId = made;
            copied.Racy = racy;
            return true;
        }
    }
    // The temporary file is abandoned with the copy that failed.
    return false;
}
