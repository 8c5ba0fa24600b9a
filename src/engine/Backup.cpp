// The per-file step: destination path, directories, copy, counters, discard lists, and the
// archive attributes cleared once a flush has put the copies on the destination's disk.
#include "engine/Backup.h"

#include "engine/FileOps.h"
#include "platform/MsgBox.h"
#include "platform/ProgramEnd.h"
#include "shell/Format.h"
#include "shell/Texts.h"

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
    for (const TPendingClears::Item& item : items)
        ClearArchiveBit(item.Source, item.Copied);
}

// Waits for the flush in flight, if any, and clears what it covers.
void LandFlight(TPendingClears& pending) {
    if (!pending.InFlight)
        return;
    bool flushed = true;
    for (const auto& flush : pending.InFlight->Flushes)
        flushed = flush->Wait() && flushed;
    ClearCovered(pending.InFlight->Items, flushed);
    pending.InFlight.reset();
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

void QueueArchiveClear(TPendingClears& pending, const QString& source, const DosFileStamp& copied,
                       const QString& folder) {
    if (folder != pending.LastFolder) {
        DosFileId id;
        if (!DosGetFileId(folder, id))
            return; // cannot tell which disk holds the copy: its source stays marked as modified
        pending.LastFolder = folder;
        pending.LastDev = id.Dev;
    }
    if (!pending.Volumes.contains(pending.LastDev))
        pending.Volumes.insert(pending.LastDev, folder);
    if (pending.Items.isEmpty())
        pending.Since.start();
    pending.Items.append({source, copied});
    pending.Bytes += copied.Size;
}

void CountFile(TRunState& state, qint64 size) {
    state.FileCount += 1;
    state.TotalBytes += size;
    ShowProgress(state.FileCount, state.TotalBytes);
    ProcessEvents();
}

} // namespace

void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir) {
    BackupFile(ctx, source, destDir, FileSizeOf(source));
}

void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir, qint64 listedSize) {
    // A file that vanished before it was counted adds nothing to the total.
    const qint64 size = std::max<qint64>(listedSize, 0);
    const QString destination = DestinationPath(source, destDir);
    TRunState& state = ctx.State;
    if (state.OptSimulate) {
        CountFile(state, size);
        return;
    }
    const QString folder = DirPartOf(destination);
    if (folder != ctx.ForcedFolder) {
        ForceDirs(folder);
        ctx.ForcedFolder = folder;
    }
    // The copy goes to the destination path itself: a file standing where the folder
    // should be is never overwritten with another file's contents.
    DosFileStamp copied;
    if (CopyFileExact(source, destination, copied, ctx.Folders)) {
        QueueArchiveClear(ctx.Pending, source, copied, folder);
        CountFile(state, size);
        ProgressPendingClears(ctx.Pending);
        return;
    }
    // The folder may be what failed: the next file makes sure of it and resolves it again.
    ctx.ForcedFolder.clear();
    ctx.Folders.Source.Close();
    ctx.Folders.Target.Close();
    if (!ctx.lstDiscardOut.Add(destination) || !ctx.lstDiscardIn.Add(source)) {
        ShowMessage(MsgKind::Error,
                    LangText("Un trop grand nombre de fichiers n'ont pas été sauvegardés.\n\n"
                             "Vérifiez que le répertoire de destination est bien valide et accessible.",
                             "Too many files have been discarded.\n\n"
                             "Check if the destination directory is valid and accessible."),
                    MsgButtons::Ok);
        ProgramEnd();
    }
}
