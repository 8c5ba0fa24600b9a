// The restore: the copies of a command walked in the destination, each one compared with
// what stands at its target, and copied back where that is missing or (when asked) differs.
#include "engine/Restore.h"

#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/Backup.h"
#include "engine/CopyTree.h"
#include "engine/DestMarks.h"
#include "engine/FailText.h"
#include "engine/SourceWalk.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosExactNames.h"
#include "platform/DosFile.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosLinks.h"
#include "platform/DosNames.h"
#include "platform/DosPath.h"
#include "platform/DosVolumeFlush.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// How long a wait for a flush sleeps before it handles events again.
constexpr int FlushSliceMs = 10;
// The bytes compared at a time.
constexpr qint64 CompareChunk = qint64(256) << 10;

// A DOS path compared the DOS way: a to z folded.
QString Folded(const QString& path) {
    QString folded = path;
    for (QChar& c : folded)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return folded;
}

QString WithBackslash(const QString& dir) {
    return dir.endsWith('\\') ? dir : dir + '\\';
}

// A path as restore paths are compared: in the form pelkano-run prints it (a name typed as
// it was printed names that entry), a to z folded.
QString PathKey(const QString& path) {
    return Folded(DosPrintableText(path));
}

// Whether the folder of copies holds an entry whose path below it, as PathKey gives it, is
// `rest` (no trailing backslash); sub-folders are looked into with `subDirs`. A printed
// name may hold backslashes of its own (\xNN), so each entry whose name begins `rest` is
// tried.
bool HoldsCopy(const DosFolder& folder, const QString& rest, bool subDirs) {
    std::vector<DosDirEntry> entries;
    if (!DosListFolder(folder, entries, RunStep, false))
        return false;
    for (const DosDirEntry& entry : entries) {
        const QString name = PathKey(entry.Name);
        if (rest == name)
            return true;
        DosFolder child;
        if (subDirs && (entry.Attr & faDirectory) && rest.startsWith(name + '\\') &&
            DosOpenSubFolder(folder, entry.Name, DosMatch::Exact, child) &&
            HoldsCopy(child, rest.mid(name.size() + 1), subDirs))
            return true;
    }
    return false;
}

// The number of names of a DOS directory that form its root: none below a drive, the
// server and share of the network form.
int RootLevels(const QString& dosDir) {
    return dosDir.startsWith(QLatin1String("\\\\")) ? 2 : 0;
}

// The root of a DOS directory's drive or network share (C:\\, \\\\SERVER\\SHARE\\): the
// drive table's own folder, which the user set up; everything below it is reached without
// following a link.
QString DriveRootOf(const QString& dosDir) {
    if (!dosDir.startsWith(QLatin1String("\\\\")))
        return dosDir.left(3);
    const qsizetype server = dosDir.indexOf('\\', 2);
    const qsizetype share = server < 0 ? -1 : dosDir.indexOf('\\', server + 1);
    return share < 0 ? WithBackslash(dosDir) : dosDir.left(share + 1);
}

// Whether two open files hold the same bytes.
bool SameContents(DosFile& one, DosFile& other, bool& failed) {
    failed = false;
    if (one.OpenedStamp().Size != other.OpenedStamp().Size)
        return false;
    QByteArray a(CompareChunk, Qt::Uninitialized);
    QByteArray b(CompareChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 gotA = one.Read(a.data(), CompareChunk);
        const qint64 gotB = other.Read(b.data(), CompareChunk);
        if (gotA < 0 || gotB < 0) {
            failed = true;
            return false;
        }
        if (gotA != gotB || std::memcmp(a.constData(), b.constData(), size_t(gotA)) != 0)
            return false;
        if (gotA == 0)
            return true;
        RunStep();
    }
}

} // namespace

QString RestoreFailText(const TRestoreFailure& failure) {
    switch (failure.Fault) {
    case TRestoreFault::Differs:
        return LangText("un fichier différent de la copie s'y trouve (--replace le remplace)",
                        "a file that differs from the copy is there (--replace replaces it)");
    case TRestoreFault::Moved:
        return LangText("modifié à cet endroit pendant la restauration",
                        "changed at the target while it was restored");
    case TRestoreFault::CopiesLinked:
        return LangText("le dossier des copies est un lien symbolique (non suivi)",
                        "the folder of the copies is a symbolic link (not followed)");
    case TRestoreFault::Failed:
        break;
    }
    switch (failure.Reason.Cause) {
    case TFailCause::NoLinks:
        return LangText("la cible ne peut pas contenir de liens symboliques",
                        "the target cannot hold symbolic links");
    case TFailCause::DestFolder:
        return LangText("le dossier cible ne peut être ni créé ni atteint: ",
                        "the target folder cannot be made or reached: ") +
               SystemErrorText(failure.Reason.Error);
    case TFailCause::Changed:
        return LangText("copie modifiée pendant sa lecture", "the copy changed while it was read");
    default:
        return FailReasonText(failure.Reason, failure.Target.endsWith('\\'));
    }
}

bool DosPathWithin(const QString& path, const QString& below) {
    const QString folded = PathKey(path);
    const QString base = PathKey(below);
    return folded == base || WithBackslash(folded) == WithBackslash(base) ||
           folded.startsWith(WithBackslash(base));
}

bool RestorePathHasCopy(const QString& destDir, const TCommand& command, const QString& path) {
    const QString root = CommandSourceDir(command);
    TCopyTree copies;
    if (!copies.Open(destDir, DestFoldedLevels(root)))
        return false;
    const auto top = copies.Reach(DestinationPath(root, destDir));
    if (top == nullptr)
        return false;
    // At or above the command's source directory: all of its copies.
    if (DosPathWithin(root, path))
        return true;
    QString rest = PathKey(path);
    const QString base = WithBackslash(PathKey(root));
    if (!rest.startsWith(base))
        return false;
    rest = rest.mid(base.size());
    if (rest.endsWith('\\'))
        rest.chop(1);
    return HoldsCopy(*top, rest, command.SubDirs);
}

bool TRestore::Covers(const QString& sourceRoot) const {
    if (Options.Paths.isEmpty())
        return true;
    for (const QString& path : Options.Paths)
        if (DosPathWithin(sourceRoot, path) || DosPathWithin(path, sourceRoot))
            return true;
    return false;
}

bool TRestore::FileWanted(const QString& source) const {
    if (Options.Paths.isEmpty())
        return true;
    for (const QString& path : Options.Paths)
        if (DosPathWithin(source, path))
            return true;
    return false;
}

void TRestore::Fail(const QString& target, TRestoreFault fault, const TFailReason& reason) {
    ++Failures;
    if (NotRestored)
        NotRestored(TRestoreFailure{target, fault, reason});
}

void TRestore::Count(qint64 size) {
    ++Files;
    Bytes += size;
    if (Display)
        Display->ShowProgress(Files, Bytes);
}

// What stands at a copy's target.
struct TRestore::TTargetLook {
    enum { Missing, Same, Different, Unusable } State = Missing;
    // Different: the entry compared and its state, the only one a restore may replace.
    DosFileId Id;
    DosFileStamp Stamp;
    TFailReason Reason; // Unusable: why
};

TRestore::TTargetLook TRestore::LookAtTarget(const DosFolder& copies, const DosFolder& target,
                                             const QString& name, bool copyIsLink,
                                             const QByteArray& copyLinkTarget) const {
    TTargetLook look;
    QByteArray text;
    if (DosReadLinkIn(target, name, text, DosMatch::Exact, &look.Id)) {
        look.State = copyIsLink && text == copyLinkTarget ? TTargetLook::Same : TTargetLook::Different;
        if (!DosGetStampIn(target, name, look.Stamp, DosMatch::Exact))
            look.State = TTargetLook::Different; // gone again: nothing compared may be replaced
        return look;
    }
    if (errno == ENOENT) {
        look.State = TTargetLook::Missing;
        return look;
    }
    const auto unusable = [&look](int error) {
        look.State = TTargetLook::Unusable;
        look.Reason = TFailReason{TFailCause::System, error};
        return look;
    };
    if (errno != EINVAL)
        return unusable(errno);
    DosFile existing;
    if (!existing.OpenSourceIn(target, name, DosMatch::Exact)) {
        // A folder stands there: never replaced, whatever it holds. Anything else says why
        // it could not be opened (held open for writing, a pipe or device).
        const int openError = errno;
        DosFolder folder;
        return unusable(DosOpenSubFolder(target, name, DosMatch::Exact, folder) ? EISDIR : openError);
    }
    look.Id = existing.Id();
    look.Stamp = existing.OpenedStamp();
    if (copyIsLink) {
        look.State = TTargetLook::Different;
        return look;
    }
    DosFile copy;
    if (!copy.OpenSourceIn(copies, name, DosMatch::Exact, true))
        return unusable(errno);
    bool failed = false;
    const bool same = SameContents(copy, existing, failed);
    if (failed)
        return unusable(errno);
    look.State = same ? TTargetLook::Same : TTargetLook::Different;
    return look;
}

void TRestore::RestoreEntry(const DosFolder& copies, const DosDirEntry& entry, const DosFolder* target,
                            const QString& targetPath) {
    const QString& name = entry.Name;
    const TTargetLook look =
        target != nullptr ? LookAtTarget(copies, *target, name, entry.Link, entry.LinkTarget) : TTargetLook{};
    switch (look.State) {
    case TTargetLook::Same:
        ++Identical;
        return;
    case TTargetLook::Unusable:
        Fail(targetPath, TRestoreFault::Failed, look.Reason);
        return;
    case TTargetLook::Different:
        if (!Options.Replace) {
            Fail(targetPath, TRestoreFault::Differs);
            return;
        }
        break;
    case TTargetLook::Missing:
        break;
    }
    if (Options.Simulate) {
        Count(entry.Size);
        if (WouldRestore)
            WouldRestore(targetPath);
        return;
    }
    // Only the entry compared is replaced, as it was compared: one written or put in its
    // place since (a new file may get the number of the one it replaces), or standing where
    // nothing stood, is kept.
    const bool replacing = look.State == TTargetLook::Different;
    bool refused = false;
    const auto refuse = [&](const DosFileId& existing) {
        DosFileStamp now;
        refused = !replacing || !(existing == look.Id) ||
                  !DosGetStampIn(*target, name, now, DosMatch::Exact) || now != look.Stamp;
        return refused;
    };
    TCopied copied;
    const TListedKind kind = entry.Link      ? TListedKind::Link
                             : entry.Regular ? TListedKind::Regular
                                             : TListedKind::Unknown;
    if (!CopyInFolders(copies, name, *target, name, DosMatch::Exact, nullptr, copied, kind, refuse,
                       Names.get(), TCopyOwner::Restored)) {
        Fail(targetPath, refused ? TRestoreFault::Moved : TRestoreFault::Failed, copied.Failure);
        return;
    }
    // A new file at its place: the next run saves it.
    if (!copied.Link)
        DosSetArchiveIn(*target, name, copied.TargetId);
    if (!Volumes.contains(target->Id.Dev))
        Volumes.insert(target->Id.Dev, target->DosPath);
    Count(copied.Stamp.Size);
}

// What the restore does with the folders and copies of a command's walk through the
// destination: each copy folder's entries go back to the target folder it stands for.
class TRestore::TCommandWalk : public TWalkVisitor {
public:
    TCommandWalk(TRestore& restore, const QString& root, const QString& copiesRoot, const QString& targetRoot,
                 TCopyTree& targets, const TCopyTree::MakeRule& rule)
        : R(restore), Root(root), CopiesRoot(copiesRoot), TargetRoot(targetRoot), Targets(targets),
          Rule(rule) {}

    bool WantsFolder(const QString& dir) override {
        Below = dir.mid(CopiesRoot.size());
        SourceDir = Root + Below;
        if (!R.Covers(SourceDir))
            return false;
        if (R.Display)
            R.Display->FolderStarted(dir);
        return true;
    }
    bool Unlisted(const QString& /*dir*/, const TFailReason& why, bool reached) override {
        const bool linked = !reached && why.Error == ELOOP;
        R.Fail(TargetRoot + Below, linked ? TRestoreFault::CopiesLinked : TRestoreFault::Failed, why);
        return true;
    }
    bool FolderListed(const QString& /*dir*/, const DosFolder& /*folder*/,
                      const std::vector<DosDirEntry>& /*entries*/) override {
        // The target folder is reached (and made) once a file goes there.
        TargetDir = TargetRoot + Below;
        To.reset();
        Looked = false;
        Missing = false;
        return true;
    }
    bool Entry(const QString& /*dir*/, const DosFolder& folder, const DosDirEntry& entry) override {
        if (!R.FileWanted(SourceDir + entry.Name))
            return true;
        if (!Looked)
            ReachTarget();
        if (To == nullptr && !Missing)
            R.Fail(TargetDir + entry.Name, TRestoreFault::Failed, ToFailure);
        else
            R.RestoreEntry(folder, entry, To.get(), TargetDir + entry.Name);
        return true;
    }
    bool FolderDone(const QString& /*dir*/) override {
        // A folder asked for that no file goes to is restored as a folder: empty, or holding
        // folders alone.
        if (!Looked && R.FileWanted(SourceDir)) {
            ReachTarget();
            if (To == nullptr && !Missing)
                R.Fail(TargetDir, TRestoreFault::Failed, ToFailure);
            else if (Missing && R.WouldRestore)
                R.WouldRestore(TargetDir);
        }
        return true;
    }

private:
    void ReachTarget() {
        Looked = true;
        To = Targets.Reach(TargetDir, &Rule, !R.Options.Simulate, false);
        Missing = To == nullptr && R.Options.Simulate && errno == ENOENT;
        if (To == nullptr)
            ToFailure = errno == ENOTUNIQ || errno == EILSEQ
                            ? NameFailure()
                            : TFailReason{TFailCause::DestFolder, errno == EEXIST ? ELOOP : errno};
    }

    TRestore& R;
    const QString& Root;
    const QString& CopiesRoot;
    const QString& TargetRoot;
    TCopyTree& Targets;
    const TCopyTree::MakeRule& Rule;
    // The folder under way: its path below the command's copies folder, its source folder,
    // and the target folder, reached once something goes there.
    QString Below;
    QString SourceDir;
    QString TargetDir;
    std::shared_ptr<const DosFolder> To;
    bool Looked = false;
    bool Missing = false;
    TFailReason ToFailure;
};

namespace {

// The folder a command's copies go back to below another folder: the copies' layout, with
// the names the destination holds for them (C:\DOCUMENTS saved from a host folder Documents
// goes back to <folder>\Documents\), not the command's own upper-case spelling.
QString TargetBelow(const QString& root, const QString& copiesRoot, const QString& toDir) {
    const QString below = DestinationPath(root, QString());
    const qsizetype levels = below.split('\\', Qt::SkipEmptyParts).size();
    const QStringList held = DosActualPath(copiesRoot).split('\\', Qt::SkipEmptyParts);
    if (levels == 0 || held.size() < levels)
        return toDir + below;
    return toDir + held.mid(held.size() - levels).join('\\') + '\\';
}

} // namespace

void TRestore::RestoreCommand(const TCommand& command) {
    const QString root = CommandSourceDir(command);
    if (!Covers(root))
        return;
    const QString copiesRoot = DestinationPath(root, Options.DestDir);
    const bool inPlace = Options.ToDir.isEmpty();
    const QString targetRoot = inPlace ? root : TargetBelow(root, copiesRoot, Options.ToDir);
    if (CommandStarted)
        CommandStarted(copiesRoot, targetRoot);

    TCopyTree copies;
    std::shared_ptr<const DosFolder> top;
    if (copies.Open(Options.DestDir, DestFoldedLevels(root)))
        top = copies.Reach(copiesRoot);
    if (!top) {
        Fail(copiesRoot, errno == ELOOP ? TRestoreFault::CopiesLinked : TRestoreFault::Failed,
             SystemFailure());
        return;
    }
    // In place, the target is reached from its drive's root down, each level opened without
    // following a link: a folder of the path that another user swapped for a link to a
    // folder of their choice stops the restore there. Below a --to folder (the user's own
    // choice, links on its path followed) the same holds.
    const QString base = inPlace ? DriveRootOf(root) : Options.ToDir;
    TCopyTree targets;
    if (!targets.Open(base, DestFoldedLevels(root) - (inPlace ? RootLevels(root) : 0))) {
        Fail(targetRoot, TRestoreFault::Failed, TFailReason{TFailCause::DestFolder, errno});
        return;
    }
    // On a target disk that does not keep every name as given, a folder is restored under
    // exactly its copy folder's name, never into the folder of another one (Dir and dir).
    targets.CheckName = [this, &root, &copiesRoot](const DosFolder& parent, const QStringList& above,
                                                   const QString& name, bool opened) {
        const int failure = errno;
        const DosNameRules rules = Names->RulesOf(parent);
        errno = failure;
        if (!rules.Careful())
            return opened;
        const QString copyDir = copiesRoot + (above.isEmpty() ? QString() : above.join('\\') + '\\');
        DosExactCommit exact{Names.get(), rules, [&](const QByteArray& held) {
                                 TCopyTree side;
                                 std::shared_ptr<const DosFolder> folder;
                                 if (side.Open(Options.DestDir, DestFoldedLevels(root)))
                                     folder = side.Reach(copyDir);
                                 bool holds = true;
                                 return folder == nullptr || !DosListsExactly(*folder, held, holds) || holds;
                             }};
        const std::lock_guard lock(Names->CommitLock());
        return DosFolderTakesName(parent, DosNameToHost(name), opened, exact);
    };
    const DosFileId baseId = targets.Reach(base)->Id;
    DosFileId destId;
    const bool destKnown = DosGetFileId(Options.DestDir, destId);

    // A folder made at the target takes the bits of the copy folder it stands for, and its
    // owner (a process of root gives it); a copy folder of root's carries no owner of its own
    // (a disk without owners shows them so) and the folder goes to the owner of the one it
    // lands in. A link standing where it belongs is left in place and stops it.
    const TCopyTree::MakeRule rule = [this, &root, inPlace, &targets](const QString& dir) {
        DosNewFolder bits;
        bits.RefuseLink = [](const DosFileId&) { return true; };
        const QString copyDir =
            inPlace ? DestinationPath(dir, Options.DestDir) : Options.DestDir + dir.mid(Options.ToDir.size());
        TCopyTree side;
        if (side.Open(Options.DestDir, DestFoldedLevels(root)))
            if (const auto folder = side.Reach(copyDir)) {
                bits.Permissions = folder->Permissions;
                bits.Group = folder->Group;
                bits.HasGroup = true;
                bits.Owner = int(folder->Owner);
                if (folder->Owner == 0)
                    if (const auto parent = targets.Held(DirPartOf(dir.chopped(1))))
                        bits.Owner = int(parent->Owner);
            }
        return bits;
    };

    TCommandWalk visit(*this, root, copiesRoot, targetRoot, targets, rule);
    // Never into the destination itself, nor into the folder restored into.
    TOwnFolders own;
    if (destKnown)
        own.Add(destId);
    own.Add(baseId);
    TextList queue(std::numeric_limits<qsizetype>::max());
    queue.Add(copiesRoot);
    TSourceWalk walk(copies, queue, own, command);
    walk.ReadArchive = false;
    // The destination's own entries are no copies.
    walk.MarksOf = Options.DestDir;
    walk.Run(visit);
    if (Display)
        Display->FlushProgress();
}

bool TRestore::Flush() {
    bool flushed = true;
    std::vector<std::unique_ptr<DosVolumeFlush>> flushes;
    for (const QString& folder : std::as_const(Volumes)) {
        auto flush = std::make_unique<DosVolumeFlush>();
        flushed = flush->Start(folder) && flushed;
        flushes.push_back(std::move(flush));
    }
    for (const auto& flush : flushes) {
        while (!flush->WaitFor(FlushSliceMs))
            RunStep();
        flushed = flush->Wait() && flushed;
    }
    Volumes.clear();
    return flushed;
}
