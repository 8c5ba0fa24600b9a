// The copies of a command listed folder by folder through the one walk, and the checks made
// before a restore starts.
#include "engine/RestoreChoice.h"

#include "engine/Backup.h"
#include "engine/CopyTree.h"
#include "engine/SourceWalk.h"
#include "engine/Walk.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosPath.h"
#include "store/ParFile.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// The walk of one folder of copies: its files and links as the walk hands them, and its
// sub-folders as the walk queues them (none is entered).
class TOneFolder : public TWalkVisitor {
public:
    TOneFolder(const QString& dir, std::vector<TCopyEntry>& entries) : Dir(dir), Entries(entries) {}

    // Answering false keeps the walk from entering a sub-folder, so the entry is recorded here, at
    // the moment the walk asks. Its time comes from what FolderListed gathered for the parent, or
    // is 0 when no stamp was read.
    bool WantsFolder(const QString& dir) override {
        if (dir == Dir)
            return true;
        // Relies on both paths ending with a backslash: with Dir "D:\S\" and dir "D:\S\SUB\",
        // mid(5) gives "SUB\" and chopped(1) gives "SUB".
        const QString name = dir.mid(Dir.size()).chopped(1);
        Entries.push_back(TCopyEntry{name, true, false, 0, FolderTimes.value(name)});
        return false;
    }
    // Only a failure of the listed folder itself fails the listing. The error number is kept in a
    // member because later calls may overwrite errno before ListCopies returns.
    bool Unlisted(const QString& dir, const TFailReason& why, bool /*reached*/) override {
        if (dir == Dir) {
            Failed = true;
            Error = why.Error;
        }
        return false;
    }
    bool FolderListed(const QString& /*dir*/, const DosFolder& folder,
                      const std::vector<DosDirEntry>& entries) override {
        for (const DosDirEntry& entry : entries) {
            DosFileStamp stamp;
            // Exact matching keeps two names that differ only in case from lending each other
            // their times.
            if ((entry.Attr & faDirectory) && DosGetStampIn(folder, entry.Name, stamp, DosMatch::Exact))
                FolderTimes.insert(entry.Name, stamp.MTimeNs);
        }
        return true;
    }
    bool Entry(const QString& /*dir*/, const DosFolder& folder, const DosDirEntry& entry) override {
        DosFileStamp stamp;
        const bool stamped = DosGetStampIn(folder, entry.Name, stamp, DosMatch::Exact);
        // An entry whose stamp cannot be read is still listed, with time 0.
        Entries.push_back(TCopyEntry{entry.Name, false, entry.Link, entry.Size, stamped ? stamp.MTimeNs : 0});
        return true;
    }

    bool Failed = false;
    int Error = 0;

private:
    // A reference, so the string given to the constructor must outlive the visitor.
    const QString& Dir;
    std::vector<TCopyEntry>& Entries;
    QHash<QString, qint64> FolderTimes;
};

} // namespace

bool ListCopies(const QString& destDir, const TCommand& command, const QString& sourceDir,
                std::vector<TCopyEntry>& entries) {
    entries.clear();
    const QString root = CommandSourceDir(command);
    TCopyTree copies;
    if (!copies.Open(destDir, DestFoldedLevels(root)))
        return false;
    const QString dir = DestinationPath(sourceDir, destDir);
    // The walk never enters the destination itself, as the restore does not.
    TOwnFolders own;
    own.Add(destDir);
    TextList queue(std::numeric_limits<qsizetype>::max());
    // The queue starts with this one folder, and TOneFolder refuses the rest, so one level is
    // read.
    queue.Add(dir);
    TSourceWalk walk(copies, queue, own, command);
    walk.ReadArchive = false;
    walk.MarksOf = destDir;
    TOneFolder visit(dir, entries);
    walk.Run(visit);
    if (visit.Failed) {
        // Entries gathered before the failure are dropped, and errno is set last so that nothing
        // here changes it before the caller reads it.
        entries.clear();
        errno = visit.Error;
        return false;
    }
    // A folder "zeta" comes before a file "Alpha"; names equal but for case have no fixed order
    // between them.
    std::sort(entries.begin(), entries.end(), [](const TCopyEntry& a, const TCopyEntry& b) {
        if (a.Folder != b.Folder)
            return a.Folder;
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    return true;
}

TStartCheck CheckRestoreStart(const TProcedure& procedure) {
    TStartCheck check = CheckRunStart(procedure, true);
    if (check.Fault != TStartFault::None)
        return check;
    const QString destDir = DirForPaths(procedure.DestDir);
    if (!DosDriveOf(destDir).Ready)
        return {TStartFault::NotReady, destDir, {TFailCause::System, ENODEV}};
    const int attr = DosGetAttr(destDir);
    // errno means something only when the attribute call failed; a plain file at that path gives
    // ENOTDIR instead.
    if (attr < 0 || !(attr & faDirectory))
        return {TStartFault::NotReady, destDir, {TFailCause::System, attr < 0 ? errno : ENOTDIR}};
    return {};
}

TRestoreToFault RestoreToFault(const TProcedure& procedure, const QString& toDir) {
    std::vector<DosFileId> toAndAbove;
    if (!DosFolderAndAbove(toDir, toAndAbove))
        return TRestoreToFault::None;
    const auto holdsTo = [&toAndAbove](const QString& dir) {
        DosFileId id;
        // A directory whose identity cannot be read counts as not holding toDir.
        return DosGetFileId(dir, id) &&
               std::find(toAndAbove.begin(), toAndAbove.end(), id) != toAndAbove.end();
    };
    if (holdsTo(DirForPaths(procedure.DestDir)))
        return TRestoreToFault::InCopies;
    for (const TCommand& command : procedure.Commands)
        if (holdsTo(CommandSourceDir(command)))
            return TRestoreToFault::InSource;
    return TRestoreToFault::None;
}
