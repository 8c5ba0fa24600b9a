#pragma once
// What a restore is chosen from before it starts: the copies of a procedure's commands read
// one folder at a time (what a window shows of a backup, so that a large one opens at once),
// the check that the copies can be read, and the check of the folder restored into. The
// entries listed are those the restore walks: sub-folders as the command's option says,
// links as entries, volume labels and the destination's own entries left out.

#include "engine/RunStart.h"
#include "store/Procedure.h"

#include <QString>

#include <vector>

struct TCopyEntry {
    QString Name; // the copy's host name, in the form of DosNameFromHost
    bool Folder = false;
    bool Link = false;
    qint64 Size = 0;    // a file's bytes, a link's target text length; 0 for a folder
    qint64 MTimeNs = 0; // the copy's modification time, nanoseconds since the epoch
};

// The copies, in the destination directory destDir, of the source folder sourceDir (a full
// DOS path at or below the command's source directory, ending with a backslash), folders
// first, each part in name order. False (errno set) when the folder of those copies cannot
// be reached or listed.
bool ListCopies(const QString& destDir, const TCommand& command, const QString& sourceDir,
                std::vector<TCopyEntry>& entries);

// What a restore checks before it starts: the procedure as a run checks it (its
// destination only looked at), then a destination folder that can be read (NotReady with
// the reason otherwise).
TStartCheck CheckRestoreStart(const TProcedure& procedure);

enum class TRestoreToFault {
    None,
    InCopies, // the folder is the destination directory or lies in it
    InSource, // the folder is a command's source directory or lies in it
};
// Whether toDir (a DOS folder, ending with a backslash) may take a restore of the
// procedure: restoring into the copies, or into a source, would mix the restored files with
// what the next run saves or compares. Compared as host folders.
TRestoreToFault RestoreToFault(const TProcedure& procedure, const QString& toDir);
