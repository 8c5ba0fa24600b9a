#pragma once
// The process-wide run-state values, empty or zero when the program starts.

#include <QString>
#include <QtGlobal>

// The most bytes a copy moves between two of its steps: at a slow disk's pace (some
// 20 MB/s) a step still comes every twentieth of a second.
constexpr qint64 CopyPieceSize = qint64(1) << 20;

// The options of one run, as the run options window gives them and pelkano-run's arguments
// set them.
struct TRunOptions {
    bool SaveAll = false;  // every file, not only the modified ones
    bool Simulate = false; // count what would be saved, copy nothing
    bool operator==(const TRunOptions&) const = default;
};

struct TRunState {
    QString CurProcName; // the selected entry of lstProcedure, empty when none
    int CurProcLine = 0; // index of the running procedure's line in lstParms
    QString CurDestDir;  // the running procedure's destination, ending with one backslash
    bool OptSaveAll = false;
    bool OptSimulate = false;
    qint64 FileCount = 0;  // files saved (or counted) since the current command began
    qint64 TotalBytes = 0; // the sum of their sizes
    // The same for the whole run: every command's files, and those a retry saved.
    qint64 RunFileCount = 0;
    qint64 RunTotalBytes = 0;
};

extern TRunState RunState;

// The executable's folder (host form, ending with "/") and the parameter file in it.
extern QString ExeDir;
extern QString ParFileName;
