#pragma once
// The file transfer primitives, shared by the run and the retry of the discard review.

#include "engine/FileNumberMap.h"
#include "platform/DosAttr.h"
#include "platform/DosExactNames.h"
#include "platform/DosFolder.h"

#include <QHash>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

// Size of a file as its directory entry gives it, or -1 when no such entry is found.
qint64 FileSizeOf(const QString& path);
// Creates every missing level of a directory path. True when the path is a folder then;
// otherwise errno says why: the first level that could not be made (read-only file system,
// access denied, drive not ready), the look's own error when the path cannot be looked at
// (EIO on a disk that failed), or ENOTDIR for a file standing in the way.
bool ForceDirs(const QString& path);

// The copies a run has made: each copy's identity with its source's, so that no copy of
// the run is replaced by a copy of another file (two commands whose sources share a path
// below their drives). Copies on several threads share it.
class TRunCopies {
public:
    // Whether the file `target` is a copy this run made from a source other than `source`.
    bool MadeFromOther(const DosFileId& target, const DosFileId& source) const;
    // Whether `target` is a copy this run made, from whatever source.
    bool MadeByRun(const DosFileId& target) const;
    void Record(const DosFileId& target, const DosFileId& source);
    // What each destination volume of the run does with names (probed once per volume).
    DosVolumeNames Names;
    // The bytes the run's copies have written and the run has not yet counted: each copy
    // adds them as it goes, on whatever thread makes it, and the run takes a copy's back
    // once it has taken its outcome (TCopied::Written).
    void AddUnderWay(qint64 bytes) { UnderWay.fetch_add(bytes, std::memory_order_relaxed); }
    qint64 BytesUnderWay() const { return UnderWay.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> UnderWay{0};
    mutable std::mutex Lock;
    // Most copies of a run go from one file system to one other: those are kept by their
    // file numbers alone (a million copies take some 8 MB), the others in full.
    bool DevicesSet = false;
    quint64 TargetDev = 0;
    quint64 SourceDev = 0;
    TFileNumberMap Made; // target file number -> source file number
    QHash<QPair<quint64, quint64>, QPair<quint64, quint64>> MadeElsewhere;
};

// Why an entry was not saved: an error the system gave (its errno), or a cause of the
// run's own.
enum class TFailCause {
    System,     // Error holds the system's errno (0 when it gave none)
    DestFolder, // the folder of the copy cannot be made or reached (Error: the errno)
    Changed,    // the source changed while it was copied
    OwnCopy,    // the target is the run's copy of another source
    NoLinks,    // the destination cannot hold symbolic links (Error: the errno)
    // The destination does not tell names apart by letter case, and holds this name's
    // entry for another source entry whose name differs from it in case alone.
    NameCase,
    // The destination cannot hold this exact name: it refuses it, or would keep it
    // otherwise (without its trailing dots or spaces), or another source entry's copy holds
    // the name it would keep.
    NameRefused,
    Reserved, // the destination keeps that name for its own entries (DestMarks.h)
    DiskGone, // the destination's path leads to another disk than the run's, or to none
};
struct TFailReason {
    TFailCause Cause = TFailCause::System;
    int Error = 0;
    bool operator==(const TFailReason&) const = default;
};
// Carried as itself by the run objects' signals.
Q_DECLARE_METATYPE(TFailReason)
// The system's error of the call that has just failed.
TFailReason SystemFailure();
// The same for a call about a name: one that the destination cannot hold apart from another
// source entry's (ENOTUNIQ) or cannot hold at all (EILSEQ) is told as such.
TFailReason NameFailure();

// What a copy found: the source's state that the copy holds and its identity, and whether
// that state is too recent to be told apart from a later version; for a failed copy, why.
// The identity, and whether the source has several names, are known once it is opened (or
// listed).
struct TCopied {
    DosFileStamp Stamp;
    DosFileId SourceId;
    bool Racy = false;
    // The source is a regular file of more than one name (hard links).
    bool ManyNames = false;
    // The source is a symbolic link, saved as a link: Stamp.Size is its target text's length.
    bool Link = false;
    // The copy's own identity once it is committed.
    DosFileId TargetId;
    // The bytes the copy wrote (holes included), added to its run's bytes under way.
    qint64 Written = 0;
    TFailReason Failure;
};

// What a listing has just found under a source's exact name.
enum class TListedKind { Unknown, Regular, Link };

// Whose a copy made by a process of root is (an ordinary user's copies are its own): its
// source's owner's, as a run keeps them; or, as a restore gives them back, its copy's
// owner's, except for a copy that is root's in a folder of root's (what a disk without
// owners, or a copy made before owners were kept, shows), which goes to the owner of the
// folder it lands in.
enum class TCopyOwner { Source, Restored };

// Copies the entry sourceName of a held folder to targetName of another, matching both
// names as `match` says; `copies`, when given, keeps the run from replacing its own copies
// of other files and learns this one. A symbolic link is saved as a link with the same
// target text, never followed; an entry `listed` as a regular file that is a link or
// anything else by now is refused, before anything is read from it. `refuseExisting`, when
// given, is asked about the entry the copy would replace (links not followed); true leaves
// it in place and fails with EEXIST. On a destination volume that does not keep every name
// as given (as `names` or the run's copies find it), an exact copy lands on exactly
// targetName or fails (NameCase, NameRefused), never on another source entry's copy. The
// copy is given its owner as `owner` says, before it takes its name.
bool CopyInFolders(const DosFolder& sourceFolder, const QString& sourceName, const DosFolder& targetFolder,
                   const QString& targetName, DosMatch match, TRunCopies* copies, TCopied& copied,
                   TListedKind listed = TListedKind::Unknown,
                   const std::function<bool(const DosFileId&)>& refuseExisting = {},
                   DosVolumeNames* names = nullptr, TCopyOwner owner = TCopyOwner::Source);

// The owner a copy of an entry of `sourceOwner` in `sourceFolder` takes in `targetFolder`.
int CopyOwnerOf(quint32 sourceOwner, const DosFolder& sourceFolder, const DosFolder& targetFolder,
                TCopyOwner rule);

// The file name of a path: the part after its last backslash, or after the drive's colon of
// a path such as C:A.TXT (a colon anywhere else belongs to a name).
QString FileNameOf(const QString& path);
// The directory part of a path, up to and including its last backslash.
QString DirPartOf(const QString& path);
