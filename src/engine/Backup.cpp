// The per-file step: destination path, directories, copy, counters, discard lists, and the
// archive attributes cleared once a flush has put the copies on the destination's disk.
#include "engine/Backup.h"

#include "base/RunStep.h"
#include "base/Texts.h"
#include "engine/DestMarks.h"
#include "engine/FailText.h"
#include "engine/FileOps.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "platform/DosLinks.h"
#include "platform/DosVolumeFlush.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

QString DestinationPath(const QString& source, const QString& destDir) {
    if (source.startsWith(QLatin1String("\\\\")))
        return destDir + source.mid(2);
    return destDir + source.mid(3);
}

namespace {

QPair<quint64, quint64> Key(const DosFileId& id) {
    return {id.Dev, id.Ino};
}

void KeepModified(TPendingClears& pending, const DosFileId& id);

// A copy of a file of several names is on the disk (`flushed`), or may not be: the file's
// attribute waits for the end of the command, or the file stays marked as modified.
void LandManyNamed(TPendingClears& pending, const TPendingClears::Item& item, bool flushed) {
    const auto entry = pending.ManyNamedCopies.find(Key(item.Id));
    if (entry != pending.ManyNamedCopies.end()) {
        entry->Waiting -= 1;
        entry->Last = item;
    }
    if (!flushed)
        KeepModified(pending, item.Id);
}

void ClearCovered(TPendingClears& pending, const QList<TPendingClears::Item>& items, bool flushed) {
    for (const TPendingClears::Item& item : items) {
        if (item.ManyNames) {
            LandManyNamed(pending, item, flushed);
            continue;
        }
        // A copy that may not be on the disk keeps its source's archive attribute, so that
        // the next run saves it again.
        if (!flushed)
            continue;
        if (const auto folder = item.Tree->Reach(DirPartOf(item.Source)))
            DosClearArchiveIn(*folder, FileNameOf(item.Source), item.Id, item.Copied);
        // A program ended here has cleared only attributes of copies that are on the disk.
        RunStep();
    }
}

// The flush of a batch failed, or its disk went away: its copies, and those committed
// since, may not be on the disk and keep their sources' archive attributes (files of several
// names for the whole run); they wait in Lost to be recorded as not saved.
void FailCovered(TPendingClears& pending, QList<TPendingClears::Item> items, const TFailReason& why) {
    if (!pending.Failed)
        pending.Failed = why;
    ClearCovered(pending, items, false);
    ClearCovered(pending, pending.Items, false);
    pending.Lost += std::move(items);
    pending.Lost += std::move(pending.Items);
    pending.Items.clear();
}

// Waits for the flush in flight, if any, and clears what it covers once the run's
// destination volume is still where its path leads. The run takes its steps while the disk
// is flushed, however slow it is, so that a signal ends it meanwhile; a program ended during
// the wait leaves the archive attributes of the copies the flush covers set.
void LandFlight(TPendingClears& pending) {
    if (!pending.InFlight)
        return;
    // Taken out first: whatever runs inside a step finds no flight to land twice.
    const std::unique_ptr<TPendingClears::Flight> flight = std::move(pending.InFlight);
    std::optional<TFailReason> failed = flight->Failed;
    for (const auto& flush : flight->Flushes) {
        while (!flush->WaitFor(FlushWaitSliceMs))
            RunStep();
        if (!flush->Wait() && !failed)
            failed = SystemFailure();
    }
    if (!failed && !pending.Destination.StillThere())
        failed = errno == ENODEV ? TFailReason{TFailCause::DiskGone, 0} : SystemFailure();
    if (failed || pending.Failed)
        FailCovered(pending, flight->Items, failed ? *failed : *pending.Failed);
    else
        ClearCovered(pending, flight->Items, true);
}

// Starts a flush of every file system written to since the last one; it covers the copies
// committed so far, which leave the pending list for it.
void LaunchFlight(TPendingClears& pending) {
    auto flight = std::make_unique<TPendingClears::Flight>();
    for (const auto& folder : std::as_const(pending.Volumes)) {
        auto flush = std::make_unique<DosVolumeFlush>();
        // A volume that cannot be flushed leaves every copy of this batch marked as modified.
        if (!flush->Start(*folder) && !flight->Failed)
            flight->Failed = SystemFailure();
        flight->Flushes.push_back(std::move(flush));
    }
    flight->Items = std::move(pending.Items);
    pending.Items.clear();
    pending.Volumes.clear();
    pending.Bytes = 0;
    pending.Since.invalidate();
    pending.InFlight = std::move(flight);
}

bool FlushDue(const TPendingClears& pending) {
    return !pending.Items.isEmpty() &&
           (pending.Bytes >= pending.IntervalBytes || pending.Since.elapsed() >= pending.IntervalMs);
}

} // namespace

void FlushPendingClears(TPendingClears& pending) {
    LandFlight(pending);
    if (pending.Failed) {
        FailCovered(pending, {}, *pending.Failed);
        return;
    }
    if (!pending.Items.isEmpty() || !pending.Volumes.isEmpty()) {
        LaunchFlight(pending);
        LandFlight(pending);
    }
}

void ProgressPendingClears(TPendingClears& pending) {
    if (pending.InFlight) {
        bool done = true;
        for (const auto& flush : pending.InFlight->Flushes)
            done = done && flush->IsDone();
        const bool tooMany = pending.Items.size() + pending.InFlight->Items.size() >= pending.MostWaiting;
        if (!done && !tooMany)
            return;
        LandFlight(pending);
    }
    if (pending.Failed || !FlushDue(pending))
        return;
    LaunchFlight(pending);
    if (!pending.Background)
        LandFlight(pending);
}

void ClearManyNamed(TPendingClears& pending) {
    for (auto entry = pending.ManyNamedCopies.cbegin(); entry != pending.ManyNamedCopies.cend(); ++entry) {
        const TPendingClears::Item& item = entry->Last;
        // A copy whose flush never landed (a run stopped meanwhile) may not be on the disk.
        if (entry->Waiting != 0 || pending.FailedManyNamed.contains(entry.key()))
            continue;
        if (const auto folder = item.Tree->Reach(DirPartOf(item.Source)))
            DosClearArchiveIn(*folder, FileNameOf(item.Source), item.Id, item.Copied);
        pending.ClearedManyNamed.insert(entry.key(), item);
        RunStep();
    }
    pending.ManyNamedCopies.clear();
}

namespace {

// What the run counts for a file it saved.
qint64 CountedSize(const TRunContext& ctx, const TCopyJob& job) {
    return ctx.Retry ? job.Copied.Stamp.Size : job.Size;
}

void QueueArchiveClear(TRunContext& ctx, const TCopyJob& job) {
    const TCopied& copied = job.Copied;
    // A destination folder that the run's first copy made is held from then on.
    HoldDestination(ctx);
    TPendingClears& pending = ctx.Pending;
    if (!ctx.ClearTree) {
        ctx.ClearTree = std::make_shared<TCopyTree>();
        if (!ctx.ClearTree->Open(job.SourceRoot))
            return; // the source tree cannot be held: its files stay marked as modified
    }
    if (!pending.Volumes.contains(job.To->Id.Dev))
        pending.Volumes.insert(job.To->Id.Dev, job.To);
    if (pending.Items.isEmpty())
        pending.Since.start();
    pending.Items.append({ctx.ClearTree, job.Source, copied.SourceId, copied.Stamp, copied.ManyNames,
                          job.DestDir, CountedSize(ctx, job)});
    pending.Bytes += copied.Stamp.Size;
    if (!copied.ManyNames)
        return;
    // Names copied in different states: one of the copies holds an older one.
    const auto known = pending.ManyNamedCopies.constFind(Key(copied.SourceId));
    if (known != pending.ManyNamedCopies.constEnd() && known->Stamp != copied.Stamp)
        KeepModified(pending, copied.SourceId);
    TPendingClears::ManyNamed& entry = pending.ManyNamedCopies[Key(copied.SourceId)];
    entry.Stamp = copied.Stamp;
    entry.Waiting += 1;
}

void CountFile(TRunContext& ctx, qint64 size) {
    TRunState& state = ctx.State;
    state.FileCount += 1;
    state.TotalBytes += size;
    state.RunFileCount += 1;
    state.RunTotalBytes += size;
    if (ctx.Display)
        ctx.Display->ShowProgress(state.FileCount, state.TotalBytes);
    TellWork(ctx);
    RunStep();
}

// Moves the entry `name` of a folder of the destination aside, into the run's folder of
// replaced entries, and says so. A copy this run made (from another source) stays.
bool MoveAsideInRun(TRunContext& ctx, const QString& destDir, const DosFolder& folder, const QString& name) {
    if (!ctx.Replaced || !ctx.Replaced->IsFor(destDir))
        ctx.Replaced = std::make_unique<TReplacedPlace>(destDir, QDateTime::currentDateTime());
    const std::shared_ptr<TRunCopies> copies = ctx.Copies;
    const QString movedTo = ctx.Replaced->MoveAside(
        folder, name, [copies](const DosFileId& id) { return copies && copies->MadeByRun(id); });
    if (movedTo.isEmpty())
        return false;
    if (ctx.Display)
        ctx.Display->MovedAside(folder.DosPath + name, movedTo);
    return true;
}

// The held destination folder of a source folder's copies, made as DestFolderOf makes it;
// a file or link standing where one of its folders belongs is moved aside first.
std::shared_ptr<const DosFolder> DestFolderMovingAside(TRunContext& ctx, const QString& destDir,
                                                       const QString& dir) {
    ctx.Trees.Dest.MoveAside = [&ctx, &destDir](const DosFolder& parent, const QString& name) {
        return MoveAsideInRun(ctx, destDir, parent, name);
    };
    auto folder = ctx.Trees.DestFolderOf(dir);
    const int error = errno;
    ctx.Trees.Dest.MoveAside = nullptr;
    errno = error;
    return folder;
}

// What the entry to save is: a link, or a file (a listing tells; otherwise it is looked at).
DosEntryKind SourceKind(const TCopyJob& job) {
    if (job.Listed == TListedKind::Link)
        return DosEntryKind::Link;
    if (job.Listed == TListedKind::Regular)
        return DosEntryKind::File;
    const DosEntryKind kind = DosKindIn(*job.From, job.SourceName, job.Match);
    return kind == DosEntryKind::Link ? kind : DosEntryKind::File;
}

// Once a flush failed or the destination volume went away, the run stops, naming the
// destination, and the copies that flush was to cover, and those committed since, are
// recorded as not saved and leave the run's totals. True when the run stopped so.
bool StopIfDestinationLost(TRunContext& ctx) {
    TPendingClears& pending = ctx.Pending;
    if (!pending.Failed || ctx.DestinationLost)
        return ctx.DestinationLost.has_value();
    const TFailReason why = *pending.Failed;
    QList<TPendingClears::Item> lost = std::move(pending.Lost);
    pending.Lost.clear();
    ClearCovered(pending, pending.Items, false);
    lost += std::move(pending.Items);
    pending.Items.clear();
    TRunState& state = ctx.State;
    for (const TPendingClears::Item& item : std::as_const(lost)) {
        state.FileCount = std::max<qint64>(state.FileCount - 1, 0);
        state.TotalBytes = std::max<qint64>(state.TotalBytes - item.Counted, 0);
        state.RunFileCount = std::max<qint64>(state.RunFileCount - 1, 0);
        state.RunTotalBytes = std::max<qint64>(state.RunTotalBytes - item.Counted, 0);
        if (ctx.Discarded.size() < ctx.DiscardCapacity)
            ctx.Discarded.append({item.Source, DestinationPath(item.Source, item.DestDir), ctx.Command, why});
    }
    if (ctx.Display)
        ctx.Display->ShowProgress(state.FileCount, state.TotalBytes);
    ctx.DestinationLost = why;
    const QString dir = pending.Destination.IsOpen() ? pending.Destination.DosDir() : state.CurDestDir;
    StopRun(ctx, InvalidDirectoryText(dir));
    return true;
}

// Reaches the folders of a file's copy through the command's held trees: below the
// command's source directory by exact host names, never through a link in the
// destination. Outside a command the file's own folder stands as the source directory.
// Fills the job's folders, names and source directory; false (with why in its outcome)
// when a folder cannot be reached or made.
bool PlaceCopy(TRunContext& ctx, const QString& destDir, TCopyJob& job) {
    if (LandsOnDestMark(destDir, job.Destination)) {
        job.Copied.Failure = TFailReason{TFailCause::Reserved};
        return false;
    }
    const QString sourceDir = DirPartOf(job.Source);
    const bool inCommand = !ctx.Command.SourceDir.isEmpty() && sourceDir.startsWith(ctx.Command.SourceDir);
    job.SourceRoot = inCommand ? ctx.Command.SourceDir : sourceDir;
    if (!ctx.Trees.Covers(job.SourceRoot, destDir)) {
        ctx.ClearTree.reset();
        ctx.Trees.Open(job.SourceRoot, destDir);
    }
    ctx.Trees.Copies = ctx.Copies;
    job.From = ctx.Trees.Source.Reach(sourceDir);
    job.To = job.From ? DestFolderMovingAside(ctx, destDir, DirPartOf(job.Destination)) : nullptr;
    if (!job.To) {
        job.Copied.Failure = NameFailure();
        if (job.From && job.Copied.Failure.Cause == TFailCause::System)
            job.Copied.Failure.Cause = TFailCause::DestFolder;
        // A folder that cannot be reached because the disk went away says so.
        if (job.From && !ctx.Pending.Destination.StillThere() && errno == ENODEV)
            job.Copied.Failure = {TFailCause::DiskGone, 0};
        RunStep();
        return false;
    }
    job.SourceName = FileNameOf(job.Source);
    job.TargetName = FileNameOf(job.Destination);
    job.Match = inCommand ? DosMatch::Exact : DosMatch::Folded;
    job.Copies = ctx.Copies;
    // A copy of another kind than its source now (a folder where the file goes, a file
    // where the link goes) is moved aside, never deleted; one that cannot be stays, and the
    // copy fails as it would. A folder the run has just made holds only the run's own
    // copies, which stay where they are: nothing there to look at.
    if (ctx.State.OptSimulate || job.To->MadeEmpty)
        return true;
    const DosEntryKind there = DosKindIn(*job.To, job.TargetName, job.Match);
    if (there != DosEntryKind::None && there != SourceKind(job))
        MoveAsideInRun(ctx, destDir, *job.To, job.TargetName);
    return true;
}

// A name of a file of several names was not saved: the file stays marked as modified for
// the rest of the run, and gets its archive attribute back when another of its names
// cleared it already (the next run then saves every name again).
void KeepModified(TPendingClears& pending, const DosFileId& id) {
    pending.FailedManyNamed.insert(Key(id));
    const auto cleared = pending.ClearedManyNamed.constFind(Key(id));
    if (cleared == pending.ClearedManyNamed.constEnd())
        return;
    if (const auto folder = cleared->Tree->Reach(DirPartOf(cleared->Source)))
        DosSetArchiveIn(*folder, FileNameOf(cleared->Source), id);
    pending.ClearedManyNamed.erase(cleared);
}

// What follows a file's copy: the file counted and its archive attribute queued for the
// next flush, or the file recorded in the discard lists.
void FinishFile(TRunContext& ctx, const TCopyJob& job) {
    // What the copy wrote is counted with its file from now on, or not at all.
    if (job.Copies)
        job.Copies->AddUnderWay(-job.Copied.Written);
    // A run that cannot go on records nothing more.
    if (ctx.Fatal)
        return;
    if (!job.Ok) {
        if (job.Copied.ManyNames)
            KeepModified(ctx.Pending, job.Copied.SourceId);
        // A folder may be what failed: the next file reaches its folders again.
        ctx.Trees.Close();
        DiscardEntry(ctx, job.Source, job.Destination, job.Copied.Failure);
        return;
    }
    if (job.Copied.ManyNames)
        ctx.Pending.CopiedManyNamed.insert(Key(job.Copied.SourceId));
    // A retry leaves the archive attribute set, and so does a copy of a state that a later
    // write could repeat; a link has none.
    if (!ctx.Retry && !job.Copied.Racy && !job.Copied.Link)
        QueueArchiveClear(ctx, job);
    // The attribute a file of several names shares stays set for all of them.
    else if (!ctx.Retry && job.Copied.Racy && job.Copied.ManyNames)
        ctx.Pending.FailedManyNamed.insert(Key(job.Copied.SourceId));
    CountFile(ctx, CountedSize(ctx, job));
    ProgressPendingClears(ctx.Pending);
    StopIfDestinationLost(ctx);
}

std::unique_ptr<TCopyJob> NewJob(const QString& source, const QString& destDir, const DosDirEntry& listed) {
    auto job = std::make_unique<TCopyJob>();
    job->Source = source;
    job->Destination = DestinationPath(source, destDir);
    job->DestDir = destDir;
    // A file that vanished before it was counted adds nothing to the total.
    job->Size = std::max<qint64>(listed.Size, 0);
    job->Listed = listed.Link      ? TListedKind::Link
                  : listed.Regular ? TListedKind::Regular
                                   : TListedKind::Unknown;
    // What the listing knows of the file holds until its opening tells more: a name that
    // fails before it is opened still keeps a file of several names marked as modified.
    if (listed.Regular) {
        job->Copied.SourceId = listed.Id;
        job->Copied.ManyNames = listed.ManyNames;
    }
    return job;
}

// Takes back the copies that are done, oldest first; with `waitForOldest`, waits for the
// oldest one first, taking the run's steps meanwhile.
void TakeBackCopies(TRunContext& ctx, bool waitForOldest) {
    // A run stopped by the file just recorded has no pool any more.
    while (ctx.Pool) {
        std::unique_ptr<TCopyJob> job = ctx.Pool->TakeDone();
        while (!job && waitForOldest && !ctx.Pool->IsEmpty()) {
            ctx.Pool->WaitFor(CopyWaitSliceMs);
            // A long copy shows how far it is while the walk waits for it.
            TellWork(ctx);
            RunStep();
            job = ctx.Pool->TakeDone();
        }
        if (!job)
            return;
        waitForOldest = false;
        FinishFile(ctx, *job);
    }
}

} // namespace

void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir) {
    // No listing has looked at the entry: the copy finds out what it is.
    DosDirEntry unlisted;
    unlisted.Size = FileSizeOf(source);
    BackupFile(ctx, source, destDir, unlisted);
}

void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir, const DosDirEntry& listed) {
    const std::unique_ptr<TCopyJob> job = NewJob(source, destDir, listed);
    ctx.FoundBytes += job->Size;
    if (ctx.State.OptSimulate) {
        CountFile(ctx, job->Size);
        return;
    }
    // The copy goes to the destination path itself: a file standing where the folder
    // should be is never overwritten with another file's contents.
    if (PlaceCopy(ctx, destDir, *job))
        MakeCopy(*job);
    FinishFile(ctx, *job);
}

void BackupListedFile(TRunContext& ctx, const QString& source, const QString& destDir,
                      const DosDirEntry& listed) {
    if (ctx.State.OptSimulate || (!ctx.Pool && RunCopyThreads() <= 0)) {
        BackupFile(ctx, source, destDir, listed);
        return;
    }
    std::unique_ptr<TCopyJob> job = NewJob(source, destDir, listed);
    ctx.FoundBytes += job->Size;
    if (!PlaceCopy(ctx, destDir, *job)) {
        // Recorded in the walk's order: the copies handed over before it are taken back first.
        FinishListedFiles(ctx);
        FinishFile(ctx, *job);
        return;
    }
    if (ctx.Fatal)
        return;
    if (!ctx.Pool)
        ctx.Pool = std::make_unique<TCopyPool>(RunCopyThreads());
    while (ctx.Pool && ctx.Pool->IsFull())
        TakeBackCopies(ctx, true);
    if (ctx.Fatal)
        return;
    ctx.Pool->Submit(std::move(job));
    TakeBackCopies(ctx, false);
}

bool CopiedUnderAnotherName(const TRunContext& ctx, const DosDirEntry& listed) {
    return listed.ManyNames && ctx.Pending.CopiedManyNamed.contains(Key(listed.Id));
}

bool LinkAlreadySaved(TRunContext& ctx, const QString& source, const QString& destDir,
                      const QByteArray& target) {
    const QString destination = DestinationPath(source, destDir);
    const QString sourceRoot = ctx.Command.SourceDir;
    // The trees the copies go through when they are held; otherwise the destination's own,
    // which makes nothing (a simulated run, a first file that is a link).
    std::shared_ptr<const DosFolder> folder;
    TCopyTree own;
    if (ctx.Trees.Covers(sourceRoot, destDir))
        folder = ctx.Trees.Dest.Reach(DirPartOf(destination));
    else if (own.Open(destDir, DestFoldedLevels(sourceRoot)))
        folder = own.Reach(DirPartOf(destination));
    QByteArray saved;
    return folder != nullptr && DosReadLinkIn(*folder, FileNameOf(destination), saved, DosMatch::Exact) &&
           saved == target;
}

bool SaveCopyFolder(TRunContext& ctx, const QString& sourceDir, const QString& destDir, TFailReason& why) {
    const QString& root = ctx.Command.SourceDir;
    if (ctx.State.OptSimulate || root.isEmpty() || !sourceDir.startsWith(root))
        return true;
    if (!ctx.Trees.Covers(root, destDir)) {
        ctx.ClearTree.reset();
        ctx.Trees.Open(root, destDir);
    }
    ctx.Trees.Copies = ctx.Copies;
    // A source folder whose copy folder would be one of the destination's own entries.
    if (LandsOnDestMark(destDir, DestinationPath(sourceDir, destDir))) {
        why = TFailReason{TFailCause::Reserved};
        return false;
    }
    // A source folder gone since it was listed has nothing to save.
    if (!ctx.Trees.Source.Reach(sourceDir) ||
        DestFolderMovingAside(ctx, destDir, DestinationPath(sourceDir, destDir)))
        return true;
    why = TFailReason{TFailCause::DestFolder, errno};
    // The next file reaches its folders again.
    ctx.Trees.Close();
    return false;
}

void FinishListedFiles(TRunContext& ctx) {
    while (ctx.Pool && !ctx.Pool->IsEmpty())
        TakeBackCopies(ctx, true);
}

void EndListedFiles(TRunContext& ctx) {
    FinishListedFiles(ctx);
    ctx.Pool.reset();
}

void TellWork(TRunContext& ctx) {
    if (!ctx.Display || (ctx.WorkTold.isValid() && ctx.WorkTold.elapsed() < WorkReportMs))
        return;
    ctx.WorkTold.start();
    ctx.Display->ShowWork(ctx.State.TotalBytes + ctx.Copies->BytesUnderWay(), ctx.FoundBytes);
}

void DiscardEntry(TRunContext& ctx, const QString& source, const QString& destination,
                  const TFailReason& reason) {
    if (ctx.Fatal)
        return;
    if (ctx.Discarded.size() >= ctx.DiscardCapacity) {
        StopRun(ctx, TooManyDiscardedText());
        return;
    }
    ctx.Discarded.append({source, destination, ctx.Command, reason});
}

void StopRun(TRunContext& ctx, const QString& message) {
    if (!ctx.Fatal)
        ctx.Fatal = message;
    // Copies not started are dropped; those under way end as they would, unrecorded.
    ctx.Pool.reset();
    ctx.Trees.Close();
    ctx.ClearTree.reset();
}

void HoldDestination(TRunContext& ctx) {
    const QString& dir = ctx.State.CurDestDir;
    DosHeldVolume& held = ctx.Pending.Destination;
    if (ctx.State.OptSimulate || dir.isEmpty() || (held.IsOpen() && held.DosDir() == dir))
        return;
    // A context that goes on with another destination holds that one from then on.
    held.Open(dir);
}

bool FlushRunClears(TRunContext& ctx) {
    FlushPendingClears(ctx.Pending);
    return !StopIfDestinationLost(ctx);
}
