// The walk shared by the backup, the retry, the check and the restore, and its own folders.
#include "engine/SourceWalk.h"

#include "base/RunStep.h"
#include "engine/Backup.h"
#include "engine/DestMarks.h"
#include "platform/DosAttr.h"
#include "platform/DosEntry.h"
#include "platform/DosPath.h"

void TOwnFolders::Add(const QString& dosDir) {
    DosFileId id;
    if (DosGetFileId(dosDir, id))
        Known.push_back(id);
}

void TOwnFolders::SetCopies(const QString& dosDir, bool lookAgain) {
    CopiesDir = dosDir;
    LookAgain = lookAgain;
    Copies.reset();
    DosFileId id;
    if (DosGetFileId(dosDir, id))
        Copies = id;
}

bool TOwnFolders::IsCopies(const DosFileId& id) {
    if (!Copies && LookAgain) {
        DosFileId found;
        if (DosGetFileId(CopiesDir, found))
            Copies = found;
    }
    return Copies && *Copies == id;
}

bool TOwnFolders::Holds(const DosFileId& id) {
    for (const DosFileId& known : Known)
        if (known == id)
            return true;
    return IsCopies(id);
}

bool TSourceWalk::Run(TWalkVisitor& visitor) {
    if (Own.HasCopies())
        if (const auto root = Tree.Reach(Tree.RootDir()); root != nullptr && Own.IsCopies(root->Id))
            Queue.Clear();
    std::vector<DosDirEntry> entries;
    while (!Queue.IsEmpty()) {
        const QString dir = Queue[0];
        Queue.Delete(0);
        if (!visitor.WantsFolder(dir))
            continue;
        entries.clear();
        const auto folder = Tree.Reach(dir);
        // A long folder is read step by step.
        if (folder == nullptr || !DosListFolder(*folder, entries, RunStep, ReadArchive)) {
            const TFailReason why = SystemFailure();
            if (!visitor.Unlisted(dir, why, folder != nullptr))
                return false;
            continue;
        }
        if (!visitor.FolderListed(dir, *folder, entries))
            return false;
        // The destination's own entries are looked for in the destination folder alone.
        const bool holdsMarks = !MarksOf.isEmpty() && IsDestMark(MarksOf, dir, OwnerMarkName);
        for (const DosDirEntry& entry : entries) {
            // A walk that passes over every entry (nothing modified since the last run) still
            // takes its steps.
            RunStep();
            if ((entry.Attr & faVolumeID) || (holdsMarks && IsDestMark(MarksOf, MarksOf, entry.Name)))
                continue;
            if (entry.Attr & faDirectory) {
                if (!Command.SubDirs || Own.Holds(entry.Id))
                    continue; // never into the run's own folders
                const QString subDir = dir + entry.Name + '\\';
                if (!Queue.Add(subDir)) {
                    visitor.QueueFull(subDir);
                    return false;
                }
                continue;
            }
            if (!visitor.Entry(dir, *folder, entry))
                return false;
        }
        if (!visitor.FolderDone(dir))
            return false;
    }
    return true;
}

QString CommandCopiesFolder(const QString& sourceRoot, const QString& destDir) {
    const QString actual = DosActualPath(sourceRoot);
    if (actual.isEmpty())
        return DestinationPath(sourceRoot, destDir);
    return DestinationPath(actual.endsWith('\\') ? actual : actual + '\\', destDir);
}
