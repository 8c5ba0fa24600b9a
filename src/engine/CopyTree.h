#pragma once
// The two sides of a command's copies, each held open at its root: the source tree below
// the command's source directory, and the folder of its copies below the destination
// directory. The roots are written by the user and resolve the DOS way; the names the walk
// takes from the host below the source directory are matched exactly on both sides, so two
// entries that differ only in case never share one copy. Below a root nothing is reached
// through a symbolic link.

#include "engine/FileOps.h"
#include "platform/DosFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCopyTree {
public:
    // Holds the tree at rootDir (a DOS directory ending with a backslash, the prefix of
    // every path asked for). The first `foldedLevels` names below it are matched the DOS
    // way, the others exactly.
    bool Open(const QString& rootDir, int foldedLevels = 0);
    void Close();
    bool IsOpen() const { return Root && Root->IsOpen(); }
    const QString& RootDir() const { return RootDos; }
    // Whether dosDir lies in the tree (it begins with the root's DOS path).
    bool Holds(const QString& dosDir) const;

    // Given the DOS path of a folder for copies, what it takes from its source folder.
    using MakeRule = std::function<DosNewFolder(const QString& dosDir)>;
    // The held folder dosDir (ending with a backslash), reached level by level from the
    // nearest folder already held; null when a level is missing (and not made), is a link,
    // or cannot be opened. With a rule, every level opened is tightened to it (null when it
    // cannot be) and, with `make`, a missing level is made as it says; without `tighten`,
    // the levels that exist are left as they are. A copy still under way keeps the folders it
    // was given open after the tree has moved on or closed.
    std::shared_ptr<const DosFolder> Reach(const QString& dosDir, const MakeRule* rule = nullptr,
                                           bool make = true, bool tighten = true);
    // The folder dosDir when the tree holds it already (its root, or a folder on the way to
    // the one last reached); null otherwise. Opens nothing.
    std::shared_ptr<const DosFolder> Held(const QString& dosDir) const;

    // Asked, when a level is to be made where an entry of another kind stands (a file or a
    // link), to move that entry `name` of `parent` out of the way; the level is then made.
    std::function<bool(const DosFolder& parent, const QString& name)> MoveAside;

    // Asked about every level matched exactly once it is opened or made (`opened`), or has
    // failed to be: its parent, the exact names from the first such level down to the
    // parent, and its own name. False (errno set) leaves the level unreached.
    using NameCheck = std::function<bool(const DosFolder& parent, const QStringList& above,
                                         const QString& name, bool opened)>;
    NameCheck CheckName;

private:
    QString RootDos;
    int FoldedLevels = 0;
    std::shared_ptr<DosFolder> Root;
    // The folders from the root down to the one last reached, and their names as asked.
    std::vector<std::shared_ptr<DosFolder>> Chain;
    QStringList ChainNames;
};

// The number of names below the destination directory that are matched the DOS way for a
// command's source directory: those above it, which the user wrote.
int DestFoldedLevels(const QString& sourceRoot);

// The source and destination trees of one command, and where its copies go.
struct TCommandTrees {
    TCopyTree Source;
    TCopyTree Dest;
    QString SourceRoot; // the command's source directory
    QString DestRoot;   // the destination directory
    int DestError = 0;  // why the destination's root could not be held (errno)
    // The run's copies: a link of the destination that one of them is stays where a
    // folder for copies would replace it.
    std::shared_ptr<TRunCopies> Copies;
    // The folder of the command's copies as the copies' paths give it (the source directory
    // as typed), and as it is made: with the host names of the source folders it stands for.
    QString CopiesTyped;
    QString CopiesActual;

    // Holds both trees for a source directory and a destination directory; the
    // destination's root is made when missing. False when the source cannot be opened.
    bool Open(const QString& sourceRoot, const QString& destRoot);
    void Close();
    bool Covers(const QString& sourceRoot, const QString& destRoot) const {
        return Source.IsOpen() && SourceRoot == sourceRoot && DestRoot == destRoot;
    }
    // The held destination folder of a source folder's copies, made (with its missing
    // parents, unless `make` is false) or tightened as its source folders are, the folders
    // above the command's source directory too.
    std::shared_ptr<const DosFolder> DestFolderOf(const QString& destDir, bool make = true);

private:
    // On a destination volume that does not keep every name as given, a folder for copies
    // is reached only under exactly its source folder's name, never under one that another
    // source folder has (Dir and dir): ENOTUNIQ or EILSEQ otherwise.
    bool CopyFolderTakesName(const DosFolder& parent, const QStringList& above, const QString& name,
                             bool opened);
};
