#pragma once
// The per-file step of a run, and the batched flushes after which the archive attributes
// of the copied files are cleared.

#include "base/RunState.h"
#include "base/TextList.h"
#include "engine/CopyPool.h"
#include "engine/CopyTree.h"
#include "engine/DestMarks.h"
#include "engine/FileOps.h"
#include "engine/RunDisplay.h"
#include "platform/DosAttr.h"
#include "platform/DosFind.h"
#include "platform/DosVolumeFlush.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The number of failed files a run records before it gives up on the destination.
constexpr qsizetype DiscardListCapacity = 32767;

// A flush of the destination is due once this much time has passed, or this many bytes
// have been copied, since the first copy it has to cover.
constexpr qint64 FlushIntervalMs = 200;
constexpr qint64 FlushIntervalBytes = qint64(64) << 20;
// The archive clears that wait for flushes, the flush in flight's included, before the walk
// waits for that flush to end: a disk slow to flush would otherwise keep some 200 bytes a
// copied file until it is done (about 3 MB at most so, a second of small files' copies).
constexpr qsizetype MostPendingClears = 16384;
// How long a wait for a flush sleeps at most before the run takes a step again (RunStep).
constexpr int FlushWaitSliceMs = 10;
// The same for a wait for a copy made on a copy thread.
constexpr int CopyWaitSliceMs = 2;

// Archive attributes waiting until their copies are on the destination's disk.
struct TPendingClears {
    struct Item {
        // The command's source tree, through which the very file that was copied is
        // reached again (its own holder, apart from the walk's).
        std::shared_ptr<TCopyTree> Tree;
        QString Source;
        DosFileId Id;
        DosFileStamp Copied;
        bool ManyNames = false;
        // The destination directory the copy went to (shared by every item of a command,
        // its copy's path found again from the source's) and what the run counted for it: a
        // copy the flush could not put on the disk is recorded as not saved.
        QString DestDir;
        qint64 Counted = 0;
    };
    // When a flush is due (tests widen or narrow them).
    qint64 IntervalMs = FlushIntervalMs;
    qint64 IntervalBytes = FlushIntervalBytes;
    // How many clears may wait, the flight's included, before the flight is waited for.
    qsizetype MostWaiting = MostPendingClears;
    // Due flushes run in the background while the copy goes on; off, each due flush is
    // waited for at once.
    bool Background = true;
    QList<Item> Items; // copies committed since the last flush was started
    // One held folder per destination file system written to since: the flush goes to the
    // volume the copies were written to, whatever the paths lead to by now.
    QHash<quint64, std::shared_ptr<const DosFolder>> Volumes;
    // The run's destination volume, held from its start: a flush after which its path leads
    // to another device (or to nothing) has not put the copies on that disk.
    DosHeldVolume Destination;
    // Set once a flush failed or the destination volume went away: why. The copies it was
    // to cover, and those committed since, are in Lost; no archive attribute is cleared
    // any more.
    std::optional<TFailReason> Failed;
    QList<Item> Lost;
    qint64 Bytes = 0;
    QElapsedTimer Since;
    // The flush running in the background, one per file system, and the copies it covers.
    struct Flight {
        std::vector<std::unique_ptr<DosVolumeFlush>> Flushes;
        QList<Item> Items;
        std::optional<TFailReason> Failed; // a volume that could not be flushed at all
    };
    std::unique_ptr<Flight> InFlight;
    // Files of several names (hard links), by identity: those one of whose names failed to
    // copy in this run keep their archive attribute, and those whose attribute was cleared,
    // by the name that cleared it, get it back when another of their names fails later.
    QSet<QPair<quint64, quint64>> FailedManyNamed;
    // Those copied by the command under way. Their names share one archive attribute and one
    // change time: a stamp written for one name while another is being copied would make
    // that copy look changed, so the attribute is cleared once, when the command's walk is
    // over and every copy of the file is on the disk (ClearManyNamed).
    struct ManyNamed {
        Item Last;          // the name copied last
        DosFileStamp Stamp; // the state every name was copied in
        int Waiting = 0;    // copies of it not yet on the disk
    };
    QHash<QPair<quint64, quint64>, ManyNamed> ManyNamedCopies;
    QHash<QPair<quint64, quint64>, Item> ClearedManyNamed;
    // Those copied under one of their names in this run: modified when the run began, and
    // so saved under every other name, whatever their attribute reads since.
    QSet<QPair<quint64, quint64>> CopiedManyNamed;
};

// An entry that was not saved: the source, the destination its copy was to go to, the
// command it belongs to (its source directory as the run walks it, CommandSourceDir: what a
// retry needs to try it as that command did), and why.
struct TDiscarded {
    QString Source;
    QString Destination;
    TCommand Origin;
    TFailReason Reason;
    bool operator==(const TDiscarded&) const = default;
};

// What a run works on: the run state, the work queue of the walk, and the display it tells
// what it does.
struct TRunContext {
    TRunContext(TRunState& state, TextList& dir, TRunDisplay* display = nullptr)
        : State(state), lstDir(dir), Display(display) {}
    TRunState& State;
    TextList& lstDir;
    // Told what the run does (may be null: nothing is shown).
    TRunDisplay* Display = nullptr;
    TPendingClears Pending;
    // The command being walked, its source directory resolved (CommandSourceDir); its
    // failures are recorded with it.
    TCommand Command;
    // What was not saved, in the order it was recorded, at most DiscardCapacity entries.
    QList<TDiscarded> Discarded;
    qsizetype DiscardCapacity = DiscardListCapacity;
    // Every copy of the run, the review's retries included.
    std::shared_ptr<TRunCopies> Copies = std::make_shared<TRunCopies>();
    // The held trees of the command's copies, and the source tree of the archive clears.
    TCommandTrees Trees;
    std::shared_ptr<TCopyTree> ClearTree;
    // The review's retry: copies leave their sources' archive attributes set.
    bool Retry = false;
    // The bytes of the files the current command's walk has selected so far, and since when
    // the display was told how far the command is (TellWork).
    qint64 FoundBytes = 0;
    QElapsedTimer WorkTold;
    // Where this run moves aside copies whose sources changed kind (made at the first one).
    std::unique_ptr<TReplacedPlace> Replaced;
    // The copy threads, started with the walk's first copy (RunCopyThreads of them) and
    // ended once its last copy is taken back.
    std::unique_ptr<TCopyPool> Pool;
    // Set when the destination's disk failed or went away during the run (the run then
    // stopped with ctx.Fatal): why.
    std::optional<TFailReason> DestinationLost;
    // Set when the run cannot go on (the source directory cannot be listed, the discard
    // lists are full, the destination's disk failed): the message the program ends with. The walk stops at
    // once; nothing more is counted, recorded or cleared.
    std::optional<QString> Fatal;
};

// Where a source file is saved: destDir + the source path without its drive prefix, or
// without the two leading backslashes of the network form.
QString DestinationPath(const QString& source, const QString& destDir);

// Saves (or, when simulating, counts) one file, or records it in the discard lists. A
// symbolic link is saved as a link with the same target text, never followed; it counts as
// a file of the size of that text and has no archive attribute to clear.
void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir);
// The same for an entry the walk's listing has just found (its size as FileSizeOf would read
// it, its kind and identity).
void BackupFile(TRunContext& ctx, const QString& source, const QString& destDir, const DosDirEntry& listed);

// The same for the walk's files: the copy is handed to the copy threads and its outcome
// taken back later, in the walk's order, by this or a later call or by FinishListedFiles
// and EndListedFiles.
void BackupListedFile(TRunContext& ctx, const QString& source, const QString& destDir,
                      const DosDirEntry& listed);

// Whether a file of several names the walk found with its archive attribute clear was
// copied under another of its names in this run (which cleared the attribute they share).
bool CopiedUnderAnotherName(const TRunContext& ctx, const DosDirEntry& listed);

// Whether the destination of the source link already holds a link with the same target
// text: a command that saves only modified files then leaves it (links carry no archive
// attribute). Nothing is made to find out.
bool LinkAlreadySaved(TRunContext& ctx, const QString& source, const QString& destDir,
                      const QByteArray& target);
void BackupListedFile(TRunContext& ctx, const QString& source, const QString& destDir, qint64 listedSize,
                      bool listedRegular);
// Saves a folder the walk has listed as a folder: its copy folder (and those above it) is
// made when missing, empty as it may be, and otherwise tightened to its source folder's
// bits, so that a folder made stricter since the last run keeps its copies as private,
// whether or not a file of it is copied now. Folders have no archive attribute and count as
// no file. A simulated run makes nothing. False, with why in `why`, when the copy folder
// cannot be made or reached.
bool SaveCopyFolder(TRunContext& ctx, const QString& sourceDir, const QString& destDir, TFailReason& why);
// Takes back every copy handed over, waiting for each: its file is then counted, or
// recorded in the discard lists.
void FinishListedFiles(TRunContext& ctx);
// The same at the end of a walk; the copy threads end.
void EndListedFiles(TRunContext& ctx);

// Tells the display how far the current command is (the bytes counted, those the copies
// under way have written, and the bytes found so far), at most once every WorkReportMs.
void TellWork(TRunContext& ctx);
// The shortest time between two such reports: a run of small files would send one a file.
constexpr int WorkReportMs = 200;

// Records an entry that was not saved in the discard lists, with the command it belongs to
// and why; when the lists can take no more, the run cannot go on (ctx.Fatal).
void DiscardEntry(TRunContext& ctx, const QString& source, const QString& destination,
                  const TFailReason& reason);

// Ends the run where it stands: the message the program ends with goes to ctx.Fatal (the
// first one given stays), copies not started are dropped and nothing more is recorded;
// archive attributes not yet cleared stay set.
void StopRun(TRunContext& ctx, const QString& message);

// Waits for the flush in flight and flushes every destination file system written to
// since, then clears the archive attributes of the copies they cover. A flush that fails, or
// a destination volume whose path leads elsewhere since, clears nothing and sets
// pending.Failed.
void FlushPendingClears(TPendingClears& pending);
// Clears the archive attributes of the copies a finished background flush covers, and
// starts the next flush once one is due and none is running.
void ProgressPendingClears(TPendingClears& pending);
// Clears, once per file, the archive attribute of the files of several names whose every
// copy in the command is on the disk, none of them failed and all of them hold one state.
// Called once the command's last flush has landed.
void ClearManyNamed(TPendingClears& pending);
// Holds the run's destination volume (ctx.State.CurDestDir) when it is not held yet (or
// another one is held).
void HoldDestination(TRunContext& ctx);
// The same as FlushPendingClears; when the destination's disk failed or went away, the run
// stops there, naming the disk (ctx.DestinationLost), and the copies the failed flush was to
// cover are recorded as not saved, out of the run's totals. False when the run stopped.
bool FlushRunClears(TRunContext& ctx);
