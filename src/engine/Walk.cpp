// The command walk: the source directory, then every directory found, level by level,
// through the work queue lstDir (the source walk), each file handed to the per-file step.
#include "engine/Walk.h"

#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "engine/SourceWalk.h"
#include "platform/DosAttr.h"
#include "platform/DosFind.h"
#include "platform/DosPath.h"
#include "store/ParFile.h"

#include <utility>
#include <vector>

bool IsFileSelected(int attr, bool modifiedOnly, bool saveAll) {
    if (attr & (faDirectory | faVolumeID))
        return false;
    return !modifiedOnly || saveAll || (attr & faArchive);
}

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

// What the backup does with the folders and files of its walk.
class TBackupVisitor : public TWalkVisitor {
public:
    TBackupVisitor(TRunContext& ctx, bool fatalFirst, TFailReason* firstFailure)
        : Ctx(ctx), State(ctx.State), Command(ctx.Command), FatalFirst(fatalFirst),
          FirstFailure(firstFailure), First(ctx.lstDir.IsEmpty() ? QString() : ctx.lstDir[0]) {}

    bool FirstListed = true;

    bool WantsFolder(const QString& dir) override {
        if (Ctx.Display)
            Ctx.Display->FolderStarted(dir);
        return true;
    }
    bool Unlisted(const QString& dir, const TFailReason& why, bool /*reached*/) override {
        if (dir == First && FatalFirst) {
            StopRun(Ctx, InvalidDirectoryText(dir));
            return false;
        }
        if (dir == First) {
            if (FirstFailure)
                *FirstFailure = why;
            FirstListed = false;
            return true;
        }
        // A sub-folder that cannot be listed is a failure of its own: the review lists it,
        // and its retry walks it again. The files before it are recorded first.
        FinishListedFiles(Ctx);
        DiscardEntry(Ctx, dir, DestinationPath(dir, State.CurDestDir), why);
        return !Ctx.Fatal;
    }
    bool FolderListed(const QString& dir, const DosFolder& /*folder*/,
                      const std::vector<DosDirEntry>& /*entries*/) override {
        // Every folder is saved as a folder, made once and tightened at each run, copies or
        // none, so that an empty one has its copy too.
        FolderSaved = SaveCopyFolder(Ctx, dir, State.CurDestDir, FolderFailure);
        FileHanded = false;
        return true;
    }
    bool Entry(const QString& dir, const DosFolder& /*folder*/, const DosDirEntry& entry) override {
        if (!IsFileSelected(entry.Attr, Command.ModifiedOnly, State.OptSaveAll) &&
            !CopiedUnderAnotherName(Ctx, entry))
            return true;
        // A link has no archive attribute: it counts as modified until the destination
        // holds the same link.
        if (entry.Link && Command.ModifiedOnly && !State.OptSaveAll &&
            LinkAlreadySaved(Ctx, dir + entry.Name, State.CurDestDir, entry.LinkTarget))
            return true;
        FileHanded = true;
        BackupListedFile(Ctx, dir + entry.Name, State.CurDestDir, entry);
        return !Ctx.Fatal;
    }
    void QueueFull(const QString& subDir) override {
        // A folder left out would go unsaved unnoticed.
        StopRun(Ctx, InvalidDirectoryText(subDir));
    }
    bool FolderDone(const QString& dir) override {
        // A folder whose copy folder cannot be made is not saved: its files say so where it
        // has some, the folder itself where it has none.
        if (FolderSaved || FileHanded)
            return true;
        FinishListedFiles(Ctx);
        DiscardEntry(Ctx, dir, DestinationPath(dir, State.CurDestDir), FolderFailure);
        return !Ctx.Fatal;
    }

private:
    TRunContext& Ctx;
    TRunState& State;
    const TCommand& Command;
    const bool FatalFirst;
    TFailReason* FirstFailure;
    const QString First;
    bool FolderSaved = false;
    bool FileHanded = false;
    TFailReason FolderFailure;
};

bool WalkQueue(TRunContext& ctx, bool fatalFirst, TFailReason* firstFailure) {
    TRunState& state = ctx.State;
    const TCommand command = ctx.Command;
    TBackupVisitor visitor(ctx, fatalFirst, firstFailure);
    TCopyTree tree;
    if (!tree.Open(command.SourceDir)) {
        if (firstFailure)
            *firstFailure = SystemFailure();
        if (fatalFirst)
            StopRun(ctx, InvalidDirectoryText(ctx.lstDir.IsEmpty() ? QString() : ctx.lstDir[0]));
        return false;
    }
    TOwnFolders own;
    own.Add(state.CurDestDir);
    own.SetCopies(CommandCopiesFolder(command.SourceDir, state.CurDestDir), true);
    TSourceWalk walk(tree, ctx.lstDir, own, command);
    // The archive attribute decides nothing when every file is saved anyway.
    walk.ReadArchive = command.ModifiedOnly && !state.OptSaveAll;
    if (!walk.Run(visitor))
        return false;
    EndListedFiles(ctx);
    return visitor.FirstListed && !ctx.Fatal;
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
    ctx.FoundBytes = 0;
    ctx.WorkTold.invalidate();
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
