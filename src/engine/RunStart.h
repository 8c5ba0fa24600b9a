#pragma once
// What a run checks before its first command: a destination that the procedure editor
// would accept, sources that the command editor would accept, no command whose copies
// would land on its own source, and a destination that can be reached. Nothing is
// resolved against the current folder.

#include "engine/FileOps.h"
#include "store/Procedure.h"

#include <QString>

#include <utility>

enum class TStartFault {
    None,
    InvalidDir, // a directory the editors would refuse, or copies landing on their source
    NotReady,   // the destination's drive is not ready, or its folder cannot be reached or made
    OtherOwner, // the destination holds the backup of another user or program folder
};

struct TStartCheck {
    TStartCheck() = default;
    TStartCheck(TStartFault fault, QString dir, TFailReason reason = {}, QString owner = {})
        : Fault(fault), Dir(std::move(dir)), Reason(reason), Owner(std::move(owner)) {}
    TStartFault Fault = TStartFault::None;
    QString Dir;        // the directory at fault, as the stop names it
    TFailReason Reason; // NotReady: why the destination cannot be reached or made
    QString Owner;      // OtherOwner: whose backup it holds, and how to take it over
};

// Whether the copies of a command's source directory saved to destDir would land in that
// source directory itself (C:\DOCS\ saved to C:\ is copied onto C:\DOCS\), compared as
// host folders where both exist, else as DOS paths (a to z folded). Both directories are
// DOS directories ending with a backslash.
bool CopiesLandOnSource(const QString& sourceDir, const QString& destDir);

// The line that says why the destination of a start check cannot be reached: where it is,
// its drive, the drive's folder on the host, and why (for a destination of another owner,
// whose backup it holds), fit for a terminal or a log as pelkano-run prints it and shown
// under the window's stop.
QString NotReadyText(const TStartCheck& check);

// Checks a procedure, in this order: its destination, its commands' sources, their copies,
// then, for a procedure with a command that copies (not `simulate`), its destination
// folder, which is made when missing, as the first copy would make it, and its owner mark,
// written when missing (DestMarks.h).
TStartCheck CheckRunStart(const TProcedure& procedure, bool simulate);

// Checks a procedure before its copies are compared with their sources: as a simulated run
// checks it, then its destination folder, which must be there (it is never made).
TStartCheck CheckVerifyStart(const TProcedure& procedure);
