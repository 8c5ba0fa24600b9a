// The per-file step: destination path, directories, copy, counters, discard lists, and the
// archive attributes cleared once a flush has put the copies on the destination's disk.
#include "engine/Backup.h"

#include "base/Texts.h"
#include "engine/FileOps.h"
#include "platform/MsgBox.h"

#include <memory>
#include <utility>

QString DestinationPath(const QString& source, const QString& destDir) {
    if (source.startsWith(QLatin1String("\\\\")))
        return destDir + source.mid(2);
    return destDir + source.mid(3);
}

namespace {

void ClearCovered(const QList<TPendingClears::Item>& items, bool flushed) {
    // A copy that may not be on the disk keeps its source's archive attribute, so that the
    // next run saves it again.
    if (!flushed)
        return;
    for (const TPendingClears::Item& item : items) {
        if (const DosFolder* folder = item.Tree->Reach(DirPartOf(item.Source)))
            DosClearArchiveIn(*folder, FileNameOf(item.Source), item.Id, item.Copied);
        // A long batch keeps the window alive too; a program ended here has cleared only
        // attributes of copies that are on the disk.
        ProcessEvents();
    }
}

// Waits for the flush in flight, if any, and clears what it covers. The window's events
// are handled while the disk is flushed, however slow it is, so that the quit button, the
// close command and the status line answer meanwhile; a program ended during the wait
// leaves the archive attributes of the copies the flush covers set.
void LandFlight(TPendingClears& pending) {
    if (!pending.InFlight)
        return;
    // Taken out first: whatever runs inside the events finds no flight to land twice.
    const std::unique_ptr<TPendingClears::Flight> flight = std::move(pending.InFlight);
    bool flushed = true;
    for (const auto& flush : flight->Flushes) {
        while (!flush->WaitFor(FlushWaitSliceMs))
            ProcessEvents();
        flushed = flush->Wait() && flushed;
    }
    ClearCovered(flight->Items, flushed);
}

// Starts a flush of every file system written to since the last one; it covers the copies
// committed so far, which leave the pending list for it.
void LaunchFlight(TPendingClears& pending) {
    auto flight = std::make_unique<TPendingClears::Flight>();
    bool started = true;
    for (const QString& folder : std::as_const(pending.Volumes)) {
        auto flush = std::make_unique<DosVolumeFlush>();
        started = flush->Start(folder) && started;
        flight->Flushes.push_back(std::move(flush));
    }
    // A volume that cannot be flushed leaves every copy of this batch marked as modified.
    if (started)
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
        if (!done)
            return;
        LandFlight(pending);
    }
    if (!FlushDue(pending))
        return;
    LaunchFlight(pending);
    if (!pending.Background)
        LandFlight(pending);
}

namespace {

void QueueArchiveClear(TRunContext& ctx, const QString& source, const TCopied& copied,
                       const DosFolder& dest) {
    TPendingClears& pending = ctx.Pending;
    if (!ctx.ClearTree) {
        ctx.ClearTree = std::make_shared<TCopyTree>();
        if (!ctx.ClearTree->Open(ctx.Trees.SourceRoot))
            return; // the source tree cannot be held: its files stay marked as modified
    }
    if (!pending.Volumes.contains(dest.Id.Dev))
        pending.Volumes.insert(dest.Id.Dev, dest.DosPath);
    if (pending.Items.isEmpty())
        pending.Since.start();
    pending.Items.append({ctx.ClearTree, source, copied.SourceId, copied.Stamp});
    pending.Bytes += copied.Stamp.Size;
}

void CountFile(TRunContext& ctx, qint64 size) {
    TRunState& state = ctx.State;
    state.FileCount += 1;
    state.TotalBytes += size;
    state.RunFileCount += 1;
    state.RunTotalBytes += size;
    if (ctx.Display)
        ctx.Display->ShowProgress(state.FileCount, state.TotalBytes);
    ProcessEvents();
}

// Copies a source file to its destination through the command's held trees: below the
// command's source directory by exact host names, never through a link in the
// destination. Outside a command the file's own folder stands as the source directory.
const DosFolder* SaveFile(TRunContext& ctx, const QString& source, const QString& destination,
                          const QString& destDir, TCopied& copied, bool listedRegular) {
    const QString sourceDir = DirPartOf(source);
    const bool inCommand = !ctx.Command.SourceRoot.isEmpty() && sourceDir.startsWith(ctx.Command.SourceRoot);
    const QString root = inCommand ? ctx.Command.SourceRoot : sourceDir;
    if (!ctx.Trees.Covers(root, destDir)) {
        ctx.ClearTree.reset();
        ctx.Trees.Open(root, destDir);
    }
    const DosFolder* from = ctx.Trees.Source.Reach(sourceDir);
    const DosFolder* to = from != nullptr ? ctx.Trees.DestFolderOf(DirPartOf(destination)) : nullptr;
    if (to == nullptr) {
        copied.Failure = SystemFailure();
        if (from != nullptr)
            copied.Failure.Cause = TFailCause::DestFolder;
        ProcessEvents();
        return nullptr;
    }
    const DosMatch match = inCommand ? DosMatch::Exact : DosMatch::Folded;
    if (!CopyInFolders(*from, FileNameOf(source), *to, FileNameOf(destination), match, ctx.Copies.get(),
                       copied, listedRegular))
        return nullptr;
    return to;
}

} // namespace

void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir) {
    BackupFile(ctx, source, destDir, FileSizeOf(source));
}

void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir, qint64 listedSize,
                bool listedRegular) {
    // A file that vanished before it was counted adds nothing to the total.
    const qint64 size = std::max<qint64>(listedSize, 0);
    const QString destination = DestinationPath(source, destDir);
    TRunState& state = ctx.State;
    if (state.OptSimulate) {
        CountFile(ctx, size);
        return;
    }
    // The copy goes to the destination path itself: a file standing where the folder
    // should be is never overwritten with another file's contents.
    TCopied copied;
    const DosFolder* dest = SaveFile(ctx, source, destination, destDir, copied, listedRegular);
    if (dest == nullptr) {
        // A folder may be what failed: the next file reaches its folders again.
        ctx.Trees.Close();
        DiscardEntry(ctx, source, destination, copied.Failure);
        return;
    }
    // A retry leaves the archive attribute set, and so does a copy of a state that a later
    // write could repeat.
    if (!ctx.Retry && !copied.Racy)
        QueueArchiveClear(ctx, source, copied, *dest);
    CountFile(ctx, ctx.Retry ? copied.Stamp.Size : size);
    ProgressPendingClears(ctx.Pending);
}

void DiscardEntry(TRunContext& ctx, const QString& source, const QString& destination,
                  const TFailReason& reason) {
    if (!ctx.lstDiscardOut.Add(destination) || !ctx.lstDiscardIn.Add(source)) {
        FatalStop(LangText("Un trop grand nombre de fichiers n'ont pas été sauvegardés.\n\n"
                           "Vérifiez que le répertoire de destination est bien valide et accessible.",
                           "Too many files have been discarded.\n\n"
                           "Check if the destination directory is valid and accessible."));
    }
    ctx.DiscardOrigins.append(ctx.Command);
    ctx.DiscardReasons.append(reason);
}
