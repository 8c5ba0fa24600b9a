#pragma once
// The check of a backup against its sources: the files and links a procedure's commands
// select when every file is saved, walked as a run walks them, each compared with its copy
// in the destination. Nothing is written anywhere, archive attributes included.

#include "engine/FileOps.h"
#include "engine/RunDisplay.h"
#include "store/Procedure.h"

#include <QString>
#include <QtGlobal>

#include <functional>

enum class TVerifyKind {
    Missing,     // the copy is not in the destination
    NoFolder,    // a folder that holds no file has no copy folder in the destination
    Different,   // the copy's content (or, quick, its size or the source's stamp) differs
    OtherLink,   // the copy of a link is a link with another target
    Extra,       // an entry of a copies folder that no source has any more
    Replaced,    // a run's folder of copies moved aside when their sources changed kind
    NotCompared, // the source or its copy cannot be read: Why says why
};

struct TVerifyFinding {
    TVerifyKind Kind = TVerifyKind::Missing;
    QString Source; // the source's DOS path; a folder's ends with a backslash (empty for Extra)
    QString Copy;   // the copy's DOS path in the destination
    TFailReason Why;
};

struct TVerifyOptions {
    // Size and the source's archive attribute only: the contents are not read.
    bool Quick = false;
    // Also the copies of deleted files (TVerifyKind::Extra), and the folders of replaced
    // entries (TVerifyKind::Replaced).
    bool Extra = false;
};

struct TVerifyResult {
    qint64 Files = 0; // files and links compared
    qint64 Bytes = 0; // their sizes as the sources' listings give them
    qint64 Findings = 0;
    // A command's source directory that cannot be listed: the check stopped there, as a
    // run would stop.
    QString Unlisted;
};

// Compares every command's selection with the copies below the procedure's destination,
// telling `found` about each difference as it is found (the extras once every command is
// done) and `display`, when given, about the commands, folders and counts.
TVerifyResult VerifyProcedure(const TProcedure& procedure, const TVerifyOptions& options,
                              TRunDisplay* display, const std::function<void(const TVerifyFinding&)>& found);

// The buffer each side of a comparison is read with.
constexpr qint64 VerifyBufSize = qint64(1) << 20;
