#pragma once
// What a run shows as it goes, told to a display: the main window's run page, the output
// of the unattended run, or a test's record. The run holds no control of its own.

#include "store/Procedure.h"

#include <QString>
#include <QtGlobal>

class TRunDisplay {
public:
    virtual ~TRunDisplay() = default;
    // A command begins: its source directory as the run walks it (CommandSourceDir) and its
    // two options.
    virtual void CommandStarted(const TCommand& command) = 0;
    // The walk begins to list a folder.
    virtual void FolderStarted(const QString& /*dir*/) {}
    // The current command's file count and byte total: 0, 0 as it begins, then after every
    // file saved or counted.
    virtual void ShowProgress(qint64 count, qint64 size) = 0;
    // How far the current command is, told at a bounded rate while it works: `done` bytes
    // saved (or counted), those written so far by the copies under way included, of `found`,
    // the bytes of the files its walk has selected so far (0 while it has selected none).
    virtual void ShowWork(qint64 /*done*/, qint64 /*found*/) {}
    // The command is over: its last counts are to be seen now.
    virtual void FlushProgress() {}
    // The copy `copy` was of another kind than its source is now (a file that became a
    // folder, or the reverse): it was moved aside to `movedTo`, and the source is saved as
    // what it is.
    virtual void MovedAside(const QString& /*copy*/, const QString& /*movedTo*/) {}
};
