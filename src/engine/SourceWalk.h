#pragma once
// The one walk of a tree of folders that the backup, its retry, the check of a backup and
// the restore share: breadth first through a queue of DOS folders, sub-folders entered as a
// command's option says, links listed as entries and never followed, the entries no walk
// takes left out, and the run's own folders never entered. What is done with each folder
// and entry is a visitor's.

#include "base/TextList.h"
#include "engine/CopyTree.h"
#include "engine/FileOps.h"
#include "platform/DosFind.h"
#include "platform/DosFolder.h"
#include "store/Procedure.h"

#include <QString>

#include <optional>
#include <vector>

// The folders a walk never enters, compared as host folders (device and inode): the
// destination and the folder of a command's copies, so that a run never saves its own copies.
class TOwnFolders {
public:
    // The folder dosDir as it is now (nothing when it does not exist).
    void Add(const QString& dosDir);
    void Add(const DosFileId& id) { Known.push_back(id); }
    // The folder of the command's copies. With `lookAgain` it is looked up again until it
    // exists, since the command's first copy makes it.
    void SetCopies(const QString& dosDir, bool lookAgain);
    bool HasCopies() const { return !CopiesDir.isEmpty(); }
    // Whether `id` is the folder of the command's copies.
    bool IsCopies(const DosFileId& id);
    bool Holds(const DosFileId& id);

private:
    std::vector<DosFileId> Known;
    QString CopiesDir;
    bool LookAgain = false;
    std::optional<DosFileId> Copies;
};

// What a walk does with what it finds. Each call that returns false stops the walk there.
class TWalkVisitor {
public:
    virtual ~TWalkVisitor() = default;
    // The walk takes the folder dir from its queue: false leaves it unlisted and unentered
    // (true by default).
    virtual bool WantsFolder(const QString& /*dir*/) { return true; }
    // The folder dir cannot be reached or listed: why, and whether it was reached (a folder
    // of the path that is a link is not).
    virtual bool Unlisted(const QString& dir, const TFailReason& why, bool reached) = 0;
    // The folder dir is listed: its entries follow, each given to Entry but the folders.
    virtual bool FolderListed(const QString& /*dir*/, const DosFolder& /*folder*/,
                              const std::vector<DosDirEntry>& /*entries*/) {
        return true;
    }
    // An entry of dir that is no folder: a file or a link.
    virtual bool Entry(const QString& dir, const DosFolder& folder, const DosDirEntry& entry) = 0;
    // The queue cannot take the sub-folder subDir: the walk stops, since a folder left out
    // would go unsaved unnoticed.
    virtual void QueueFull(const QString& /*subDir*/) {}
    // Every entry of dir has been seen.
    virtual bool FolderDone(const QString& /*dir*/) { return true; }
};

class TSourceWalk {
public:
    // Walks `tree` (held at its root) from the folders in `queue` (DOS folders of the tree,
    // each ending with a backslash) as `command` takes its entries: sub-folders are entered
    // when its option says so. The folders found join the queue as they are found.
    TSourceWalk(TCopyTree& tree, TextList& queue, TOwnFolders& own, const TCommand& command)
        : Tree(tree), Queue(queue), Own(own), Command(command) {}

    // The listings read the archive attribute (where it decides something).
    bool ReadArchive = true;
    // Set to a destination directory: its own entries (PELKANO.OWN, PELKANO.OLD) are no
    // entries of the walk where the walk meets that folder.
    QString MarksOf;

    // True once the queue is empty; false when the visitor stopped the walk. A tree whose
    // root is the folder of its command's copies is not walked (its copies would be copied
    // onto themselves).
    bool Run(TWalkVisitor& visitor);

private:
    TCopyTree& Tree;
    TextList& Queue;
    TOwnFolders& Own;
    const TCommand& Command;
};

// The folder of a command's copies below destDir, as its first copy makes it: with the host
// names of the folders of the source directory sourceRoot.
QString CommandCopiesFolder(const QString& sourceRoot, const QString& destDir);
