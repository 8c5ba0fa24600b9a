#pragma once
// What a run shows as it goes, told to a display: the main window's run page, the output
// of the unattended run, or a test's record. The run holds no control of its own.

#include <QString>
#include <QtGlobal>

// A command as the run walks it; also where a discarded entry came from, what a retry
// needs to try it as its command did.
struct TDiscardOrigin {
    QString SourceRoot; // the command's source directory, ending with a backslash
    bool SubDirs = false;
    bool ModifiedOnly = false;
    bool operator==(const TDiscardOrigin&) const = default;
};

class TRunDisplay {
public:
    virtual ~TRunDisplay() = default;
    // A command begins: its source directory and its two options.
    virtual void CommandStarted(const TDiscardOrigin& command) = 0;
    // The walk begins to list a folder.
    virtual void FolderStarted(const QString& /*dir*/) {}
    // The current command's file count and byte total: 0, 0 as it begins, then after every
    // file saved or counted.
    virtual void ShowProgress(qint64 count, qint64 size) = 0;
    // The command is over: its last counts are to be seen now.
    virtual void FlushProgress() {}
    // The copy `copy` was of another kind than its source is now (a file that became a
    // folder, or the reverse): it was moved aside to `movedTo`, and the source is saved as
    // what it is.
    virtual void MovedAside(const QString& /*copy*/, const QString& /*movedTo*/) {}
};
