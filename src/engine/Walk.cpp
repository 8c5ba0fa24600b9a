// The command walk: the source directory, then every directory found, level by level,
// through the work queue lstDir.
#include "engine/Walk.h"

#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFind.h"
#include "platform/DosPath.h"
#include "store/ParFile.h"

#include <optional>
#include <utility>
#include <vector>

bool IsFileSelected(int attr, bool modifiedOnly, bool saveAll) {
    if (attr & (faDirectory | faVolumeID))
        return false;
    return !modifiedOnly || saveAll || (attr & faArchive);
}

namespace {

// The folders a run writes to, as host folders: the destination directory and the folder
// of this command's copies. The latter is looked up again until it exists, since the
// command's first copy creates it.
struct TOwnFolders {
    QString CopiesFolder;
    std::optional<DosFileId> Dest;
    std::optional<DosFileId> Copies;

    bool IsCopies(const DosFileId& id) {
        if (!Copies) {
            DosFileId found;
            if (DosGetFileId(CopiesFolder, found))
                Copies = found;
        }
        return Copies && *Copies == id;
    }
    bool Holds(const DosFileId& id) { return (Dest && *Dest == id) || IsCopies(id); }
};

} // namespace

namespace {

// Walks the folders of lstDir and whatever they hold, as the context's command says. A
// folder that cannot be listed is recorded in the discard lists; the first one stops the
// run instead when `fatalFirst` (ctx.Fatal). False when the first folder could not be
// listed, with why in `firstFailure` when given, or when the run was stopped.
bool WalkQueue(TRunContext& ctx, bool fatalFirst, TFailReason* firstFailure = nullptr);

} // namespace

QString CommandSourceDir(const TCommand& command) {
    // "." and ".." are applied first, never above the drive's root, so that the copies'
    // path below the destination cannot climb out of it.
    const QString written = DirForPaths(command.SourceDir);
    const QString resolved = DosExpandPath(written);
    return resolved.isEmpty() ? written : DirForPaths(resolved);
}

namespace {

bool WalkQueue(TRunContext& ctx, bool fatalFirst, TFailReason* firstFailure) {
    TRunState& state = ctx.State;
    const TCommand command = ctx.Command;
    const QString first = ctx.lstDir.IsEmpty() ? QString() : ctx.lstDir[0];
    // The copies' folder is made with the host names of the source path's folders.
    const QString actualRoot = DosActualPath(command.SourceDir);
    TOwnFolders own{
        DestinationPath(actualRoot.isEmpty() ? command.SourceDir : actualRoot, state.CurDestDir), {}, {}};
    DosFileId id;
    if (DosGetFileId(state.CurDestDir, id))
        own.Dest = id;
    TCopyTree tree;
    if (!tree.Open(command.SourceDir)) {
        if (firstFailure)
            *firstFailure = SystemFailure();
        if (fatalFirst)
            StopRun(ctx, InvalidDirectoryText(first));
        return false;
    }
    // A source that is itself the folder of its copies would be copied onto itself.
    if (own.IsCopies(tree.Reach(command.SourceDir)->Id))
        ctx.lstDir.Clear();

    bool firstListed = true;
    std::vector<DosDirEntry> entries;
    while (!ctx.lstDir.IsEmpty()) {
        const QString dir = ctx.lstDir[0];
        ctx.lstDir.Delete(0);
        entries.clear();
        if (ctx.Display)
            ctx.Display->FolderStarted(dir);
        const auto folder = tree.Reach(dir);
        // A long folder is read step by step. The archive attribute decides nothing when
        // every file is saved anyway.
        const bool archiveDecides = command.ModifiedOnly && !state.OptSaveAll;
        if (folder == nullptr || !DosListFolder(*folder, entries, RunStep, archiveDecides)) {
            const TFailReason why = SystemFailure();
            if (dir == first && fatalFirst) {
                StopRun(ctx, InvalidDirectoryText(dir));
                return false;
            }
            if (dir == first) {
                if (firstFailure)
                    *firstFailure = why;
                firstListed = false;
                continue;
            }
            // A sub-folder that cannot be listed is a failure of its own: the review lists
            // it, and its retry walks it again. The files before it are recorded first.
            FinishListedFiles(ctx);
            DiscardEntry(ctx, dir, DestinationPath(dir, state.CurDestDir), why);
            if (ctx.Fatal)
                return false;
            continue;
        }
        // Every folder is saved as a folder, made once and tightened at each run, copies or
        // none, so that an empty one has its copy too.
        TFailReason folderFailure;
        const bool folderSaved = SaveCopyFolder(ctx, dir, state.CurDestDir, folderFailure);
        bool fileHanded = false;
        for (const DosDirEntry& entry : entries) {
            // A walk that passes over every file (nothing modified since the last run) still
            // takes its steps.
            RunStep();
            const bool isDir = entry.Attr & faDirectory;
            if (isDir && (!command.SubDirs || own.Holds(entry.Id)))
                continue; // never descend into the run's own copies
            if (!isDir && !IsFileSelected(entry.Attr, command.ModifiedOnly, state.OptSaveAll) &&
                !CopiedUnderAnotherName(ctx, entry))
                continue;
            // A link has no archive attribute: it counts as modified until the destination
            // holds the same link.
            if (entry.Link && command.ModifiedOnly && !state.OptSaveAll &&
                LinkAlreadySaved(ctx, dir + entry.Name, state.CurDestDir, entry.LinkTarget))
                continue;
            if (isDir) {
                const QString subDir = dir + entry.Name + '\\';
                if (!ctx.lstDir.Add(subDir)) {
                    // A folder left out would go unsaved unnoticed.
                    StopRun(ctx, InvalidDirectoryText(subDir));
                    return false;
                }
            } else {
                fileHanded = true;
                BackupListedFile(ctx, dir + entry.Name, state.CurDestDir, entry);
                if (ctx.Fatal)
                    return false;
            }
        }
        // A folder whose copy folder cannot be made is not saved: its files say so where it
        // has some, the folder itself where it has none.
        if (!folderSaved && !fileHanded) {
            FinishListedFiles(ctx);
            DiscardEntry(ctx, dir, DestinationPath(dir, state.CurDestDir), folderFailure);
            if (ctx.Fatal)
                return false;
        }
    }
    EndListedFiles(ctx);
    return firstListed && !ctx.Fatal;
}

} // namespace

bool RunCommand(TRunContext& ctx, const TCommand& command) {
    TRunState& state = ctx.State;
    // The command as the run walks it and records its failures: its source directory resolved.
    const TCommand origin{CommandSourceDir(command), command.SubDirs, command.ModifiedOnly};

    if (ctx.Display)
        ctx.Display->CommandStarted(origin);

    // The discard lists gather the failures of every command of the run.
    ctx.lstDir.Clear();
    ctx.Trees.Close();
    ctx.ClearTree.reset();
    RunStep();

    ctx.lstDir.Add(origin.SourceDir);
    state.FileCount = 0;
    state.TotalBytes = 0;
    if (ctx.Display)
        ctx.Display->ShowProgress(0, 0);

    ctx.Command = origin;
    ctx.Retry = false;
    HoldDestination(ctx);
    WalkQueue(ctx, true);
    if (ctx.Fatal || !FlushRunClears(ctx))
        return false;
    ClearManyNamed(ctx.Pending);
    // Folders are held only while the command runs.
    ctx.Trees.Close();
    ctx.ClearTree.reset();
    if (ctx.Display)
        ctx.Display->FlushProgress();
    return true;
}

void StartRun(TRunContext& ctx) {
    ctx.Pending.FailedManyNamed.clear();
    ctx.Pending.ClearedManyNamed.clear();
    ctx.Pending.CopiedManyNamed.clear();
    ctx.Pending.ManyNamedCopies.clear();
    ctx.Discarded.clear();
    ctx.State.RunFileCount = 0;
    ctx.State.RunTotalBytes = 0;
    ctx.Copies = std::make_shared<TRunCopies>(); // only this run's copies are guarded
    ctx.Replaced.reset();
    ctx.Retry = false;
    ctx.Fatal.reset();
    // The destination volume is held from here on: a run whose disk goes away finds out.
    ctx.Pending.Destination.Close();
    ctx.Pending.Failed.reset();
    ctx.Pending.Lost.clear();
    ctx.DestinationLost.reset();
    HoldDestination(ctx);
}

bool RetryEntry(TRunContext& ctx, const QString& source, const QString& destination, const TCommand& origin,
                TFailReason* failure) {
    ctx.Command = origin;
    const bool wasRetry = std::exchange(ctx.Retry, true);
    bool done;
    if (!source.endsWith('\\')) {
        const qsizetype before = ctx.Discarded.size();
        BackupFile(ctx, source, destination.left(destination.size() - DestinationPath(source, "").size()));
        done = ctx.Discarded.size() == before;
        if (!done) {
            if (failure)
                *failure = ctx.Discarded[before].Reason;
            // The entry stays where it is in the review; it is not listed a second time.
            ctx.Discarded.resize(before);
        }
    } else {
        ctx.lstDir.Clear();
        ctx.lstDir.Add(source);
        done = WalkQueue(ctx, false, failure);
    }
    ctx.Retry = wasRetry;
    return done;
}

void RetryDiscarded(TRunContext& run, const TRetryObserver& observer) {
    // What fails inside a folder walked again joins the lists once the pass is over, so
    // that the pass tries every entry once.
    TextList dir;
    TRunContext pass{run.State, dir};
    pass.Copies = run.Copies;
    pass.Display = run.Display;
    qsizetype i = 0;
    while (i < run.Discarded.size() && !(observer.Stop && observer.Stop())) {
        const TDiscarded entry = run.Discarded[i];
        TFailReason why = entry.Reason;
        const bool done = RetryEntry(pass, entry.Source, entry.Destination, entry.Origin, &why);
        if (pass.Fatal)
            break;
        if (observer.Tried)
            observer.Tried(i, done, why);
        if (done) {
            run.Discarded.removeAt(i);
        } else {
            run.Discarded[i].Reason = why;
            ++i;
        }
    }
    if (pass.Fatal) {
        StopRun(run, *pass.Fatal);
        return;
    }
    FlushPendingClears(pass.Pending);
    pass.Trees.Close();
    for (const TDiscarded& failed : std::as_const(pass.Discarded)) {
        run.Command = failed.Origin;
        DiscardEntry(run, failed.Source, failed.Destination, failed.Reason);
    }
}
