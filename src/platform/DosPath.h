#pragma once
// The drive table, the parsing of DOS paths and their resolution to host paths.
//
// The DOS file layer (the Dos* files of src/platform) works on paths written as the program
// sees them (C:\DATA\A.TXT, \\SERVER\SHARE\DIR); the drive table in <ExeDir>/dosdevices
// maps them onto host folders. It is the only code that calls the host's file API.
//
// A service that fails leaves errno saying why: the host's own answer, or EBUSY for a
// source another process holds open for writing, ENXIO for a source that is not a regular
// file, EACCES for a read-only file, EISDIR for a folder where a copy is committed and
// ENODEV for a drive that is not ready or a network share that cannot be reached.
//
// Symbolic links are never followed below a folder the user named: listings give a link as
// a link, sources are opened without following one, and no archive attribute is read or
// written through one. Sockets, FIFOs and device nodes are left out of listings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cerrno>

struct stat;

// Reads the drive table from <hostExeDir>/dosdevices. Called once at start-up with the
// executable's folder; tests call it with a temporary folder of their own. A folder in
// other users' hands (CheckProgramFolder) maps no drive but Z:.
void DosInitDrives(const QString& hostExeDir);
// Reads the drive table again from the folder DosInitDrives was last given, so that a drive
// mapped (or unmapped) since is seen: when a run starts and when the directory picker opens.
// The runs' threads read the table: call it while no run works. Nothing before a first
// DosInitDrives.
void DosReadDrivesAgain();

// The drive letters that are mapped (Z: included), upper case, in alphabetical order.
QString DosMappedDrives();

// The host path a DOS path stands for, resolving each name case-insensitively.
// Names that do not exist yet are appended as given. False when the drive (or network
// share) is not mapped or its folder is missing.
bool DosToHost(const QString& dosPath, QByteArray& hostPath);

// The drive (or network share) of a DOS path as the drive table maps it.
struct DosDriveInfo {
    QString Name;        // "F:" or "\\SERVER\SHARE"; empty when the path names neither
    bool Mapped = false; // the table has an entry for it
    bool Ready = false;  // its entry reaches a folder
    // The host folder its entry stands for: the folder it reaches, or else the target its
    // link names (a disk that is not mounted, a folder removed).
    QByteArray Folder;
};
DosDriveInfo DosDriveOf(const QString& dosPath);

// The DOS form of a host folder (through the drive of the longest matching folder), or
// empty when no drive holds it.
QString DosFromHost(const QByteArray& hostPath);

// The program's current directory in DOS form, ending with a backslash.
QString DosCurrentDir();

// Expands a path to its full DOS form: relative paths are taken from the current
// directory, "." is dropped, ".." never climbs above the drive's root.
QString DosExpandPath(const QString& path);
// The full DOS form of a path with each name as the host writes it: the name of the entry it
// resolves to (C:\DOCUMENTS\ for the host folder Documents gives C:\Documents\). Names
// not found are kept as given; the drive, server and share as DosExpandPath gives them.
QString DosActualPath(const QString& path);

// ---- Within the layer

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

// Creates, renames or removes an entry of a folder while keeping the name cache current.
template <typename Change>
bool DosChangeFolder(const QByteArray& folder, int dirFd, const QByteArray& added, const QByteArray& removed,
                     Change change) {
    const DosFolderChange before = DosFolderWillChange(folder, dirFd);
    const bool ok = change();
    const int saved = errno;
    DosFolderChanged(before, ok ? added : QByteArray(), ok ? removed : QByteArray());
    errno = saved;
    return ok;
}

// The actual name of `name` in the host folder `folder` (open as dirFd, when given),
// matched with a-z folded through the folder name cache; empty when it holds no such name.
QByteArray DosFindFoldedIn(const QByteArray& folder, const QByteArray& name, int dirFd = -1);

// The host folder of a host path (everything before its last "/"), "/" for the root.
QByteArray DosHostParent(const QByteArray& hostPath);
// The last name of a host path.
QByteArray DosHostName(const QByteArray& hostPath);
// The host path of the entry `name` of the host folder `folder`.
QByteArray DosHostChild(const QByteArray& folder, const QByteArray& name);

// The status of the entry a DOS path names, links followed, with its host path (and the
// parsed path); false when it does not exist or cannot be resolved.
bool DosStatusOf(const QString& path, DosParsedPath& parsed, QByteArray& host, struct stat& st);
bool DosStatusOf(const QString& path, QByteArray& host, struct stat& st);
