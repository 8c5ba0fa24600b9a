#pragma once
// Internal to the DOS file layer: the drive table, the parsing of DOS paths and their
// resolution to host paths.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// A DOS path taken apart: its root (a drive letter or a network share) and the names
// below it, with "." and empty names dropped and ".." applied, never above the root.
struct DosParsedPath {
    QChar Drive;           // 'A'..'Z', or null for a network path
    QString Server;        // network form only
    QString Share;         // network form only
    QStringList Names;     // from the top level down
    bool Trailing = false; // the path ended with a backslash
};

// Takes a DOS path apart; relative paths are taken from the current directory. False
// when the path cannot be a DOS path: a name holds "/" or a NUL, the network form lacks
// its share, or the text is empty.
bool DosParse(const QString& path, DosParsedPath& parsed);

// The full DOS form of a parsed path (drive letter upper case, names as given).
QString DosJoin(const DosParsedPath& parsed);

// The host folder of the parsed path's drive or share; false when it is not ready.
bool DosRootFolder(const DosParsedPath& parsed, QByteArray& folder);

// The host path of a parsed path: each name matched against the host folder's entries
// case-insensitively (a-z), exact case preferred; names not found are kept as given.
bool DosResolve(const DosParsedPath& parsed, QByteArray& hostPath);

// Resolves and tells whether the entry exists, with its lstat status: most callers need
// the status anyway, and the resolution has it at no extra cost.
bool DosResolveStatus(const DosParsedPath& parsed, QByteArray& hostPath, bool& exists, struct stat& status);

// Keeps the folder name cache of the resolution in step with the layer's own changes to a
// folder: call DosFolderWillChange before creating, renaming or removing an entry of
// `folder`, and DosFolderChanged after it, with the name added or removed. With the
// folder's open descriptor its state is read without walking its path again.
struct DosFolderChange {
    QByteArray Folder;
    int DirFd = -1;
    bool CacheWasCurrent = false;
};
DosFolderChange DosFolderWillChange(const QByteArray& folder, int dirFd = -1);
void DosFolderChanged(const DosFolderChange& change, const QByteArray& added, const QByteArray& removed);

// The actual name of `name` in the host folder `folder` (open as dirFd, when given),
// matched with a-z folded through the folder name cache; empty when it holds no such name.
QByteArray DosFindFoldedIn(const QByteArray& folder, const QByteArray& name, int dirFd = -1);

// The host folder of a host path (everything before its last "/"), "/" for the root.
QByteArray DosHostParent(const QByteArray& hostPath);
// The last name of a host path.
QByteArray DosHostName(const QByteArray& hostPath);
