#pragma once
// The copies of a procedure's commands put back: at their sources' places, or below another
// folder with the copies' layout. A file at the target that differs from its copy is kept
// unless replacing is asked for; an identical one is left. Copies are made as a run makes
// them (temporary file and rename, links as links, nothing reached through a link, the
// copy checked for changes while it is read), folders are made with their copy folders'
// bits (empty ones too), a process of root gives back the copies' owners, and the restored
// files count as modified.

#include "engine/FileOps.h"
#include "engine/RunDisplay.h"
#include "platform/DosFind.h"
#include "store/Procedure.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct TRestoreOptions {
    QString DestDir; // the procedure's destination directory, ending with a backslash
    // The folder restored into (DOS form, ending with a backslash); empty: the sources' own
    // places.
    QString ToDir;
    // Full DOS paths of the sources to restore (files or folders); empty: everything.
    QStringList Paths;
    bool Replace = false;  // a file that differs from its copy is replaced
    bool Simulate = false; // nothing is written: what would be restored is told
};

enum class TRestoreFault {
    Differs, // a different file or link is at the target (kept without replacing)
    Moved,   // the entry at the target changed while it was restored (kept)
    // The folder of the copies is a symbolic link: nothing is read through it.
    CopiesLinked,
    Failed, // Reason says why
};

struct TRestoreFailure {
    QString Target; // DOS path; a folder's ends with a backslash
    TRestoreFault Fault = TRestoreFault::Failed;
    TFailReason Reason;
};

// Why an entry was not restored, as a person reads it.
QString RestoreFailText(const TRestoreFailure& failure);

// Whether a full DOS path lies at or below `path`, both compared in the form pelkano-run
// prints paths (a name typed as it was printed, with ":", %5C or \xNN, names that entry)
// and the DOS way, a to z folded.
bool DosPathWithin(const QString& path, const QString& below);
// Whether the restore path `path` (a full DOS path, typed or printed) selects a copy of the
// command in the destination directory destDir: the folder of its copies when the path lies
// at or above its source directory, else a copied entry at that path (a folder, a file or a
// link).
bool RestorePathHasCopy(const QString& destDir, const TCommand& command, const QString& path);

class TRestore {
public:
    explicit TRestore(TRestoreOptions options) : Options(std::move(options)) {}

    // Told the progress: FolderStarted for every copy folder read, ShowProgress for the
    // totals so far.
    TRunDisplay* Display = nullptr;
    // A command begins: the folder of its copies and the folder they go back to.
    std::function<void(const QString& copiesDir, const QString& targetDir)> CommandStarted;
    // A simulation found an entry it would restore.
    std::function<void(const QString& target)> WouldRestore;
    // An entry (or a folder and everything in it) that is not restored.
    std::function<void(const TRestoreFailure&)> NotRestored;

    // Whether the command's source directory is at, above or below one of the paths asked for.
    bool Covers(const QString& sourceRoot) const;
    // Restores the copies of one command of the procedure.
    void RestoreCommand(const TCommand& command);
    // Puts the restored files on their disks; false when a volume could not be flushed.
    bool Flush();

    qint64 Files = 0; // restored (or, simulating, to be restored)
    qint64 Bytes = 0;
    qint64 Identical = 0; // already at the target as they are in the copies
    qint64 Failures = 0;  // not restored

private:
    struct TTargetLook;
    class TCommandWalk;
    bool FileWanted(const QString& source) const;
    TTargetLook LookAtTarget(const DosFolder& copies, const DosFolder& target, const QString& name,
                             bool copyIsLink, const QByteArray& copyLinkTarget) const;
    void RestoreEntry(const DosFolder& copies, const DosDirEntry& entry, const DosFolder* target,
                      const QString& targetPath);
    void Fail(const QString& target, TRestoreFault fault, const TFailReason& reason = {});
    void Count(qint64 size);

    TRestoreOptions Options;
    // One folder per file system written to, flushed at the end.
    QHash<quint64, QString> Volumes;
    // What each target volume does with names: on a disk that does not keep every name as
    // given, a file is restored under exactly its copy's name or not at all.
    std::shared_ptr<DosVolumeNames> Names = std::make_shared<DosVolumeNames>();
};
