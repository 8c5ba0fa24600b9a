#pragma once
// Folders held open, so that the files of one folder do not each resolve its path again;
// their entries are then reached through them, never through a symbolic link, by names
// resolved in the held folder.

#include "platform/DosAttr.h"
#include "platform/HostFd.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// How a name is matched in a held folder: its exact host name, or the DOS way (a-z
// folded, the exact case preferred).
enum class DosMatch { Exact, Folded };

// A folder resolved once and held open. Closed by its destructor.
class DosFolder {
public:
    DosFolder() = default;
    ~DosFolder();
    DosFolder(const DosFolder&) = delete;
    DosFolder& operator=(const DosFolder&) = delete;
    DosFolder(DosFolder&& other) noexcept;
    DosFolder& operator=(DosFolder&& other) noexcept;
    bool IsOpen() const { return Fd.IsOpen(); }
    void Close();
    HostFd Fd;
    QByteArray HostPath;
    QString DosPath; // full DOS form, ending with a backslash
    // The folder's own permission bits (rwx and the sticky bit), group and owner, as its
    // opening found them.
    int Permissions = 0;
    quint32 Group = 0;
    quint32 Owner = 0;
    DosFileId Id;
    // Copy temporaries of ended processes are removed once per held folder (by whichever
    // copy thread comes first).
    mutable std::atomic<bool> TempsSwept = false;
    // Whether the folder is flagged to fold the case of names (-1: not asked yet). Only an
    // empty folder takes or loses the flag, so the answer holds while the folder is held.
    mutable std::atomic<int> CaseFolding = -1;
    // The folder was made by this holding, private to its owner until its bits were set:
    // every entry it holds was put there through it.
    bool MadeEmpty = false;
};

// Holds a DOS directory as the user wrote it (names matched the DOS way).
bool DosOpenFolder(const QString& dosDir, DosFolder& folder);

// What a folder for copies takes from its source folder: its permission bits (rwx and the
// sticky bit), its group, and (given by a process of root) its owner. Private to its owner
// when no source folder tells.
struct DosNewFolder {
    int Permissions = 0700;
    quint32 Group = 0;
    bool HasGroup = false;
    int Owner = -1; // -1: the process's
    // Asked about a symbolic link standing where the folder must be made (links not
    // followed); true leaves it in place and fails with EEXIST.
    std::function<bool(const DosFileId&)> RefuseLink;
};
// What a folder for copies takes from the source folder dosDir (a typed path: names matched
// the DOS way, links followed); false when it cannot be reached.
bool DosSourceFolderBits(const QString& dosDir, DosNewFolder& bits);
// Holds the sub-folder `name` of parent, never through a symbolic link. With `make`, a
// missing sub-folder is created with its source folder's permission bits plus the owner's
// write and search bits, and its source folder's group where the process may give it
// (otherwise no group bits), its owner too in a process of root; a symbolic link standing
// there is removed first (itself, never what it leads to). A disk that holds no modes or
// owners takes the folder as it makes it.
bool DosOpenSubFolder(const DosFolder& parent, const QString& name, DosMatch match, DosFolder& child,
                      const DosNewFolder* make = nullptr);
// Tightens a held folder for copies to what its source folder allows: it loses every bit its
// source folder lacks (not the owner's write and search bits), gains the sticky bit its
// source folder has, and keeps group bits only in its source folder's group (given where the
// process may). A process of root also gives it its source folder's owner and group, once
// its bits are tight. A folder no looser than that is left as it is. False (with errno) when
// it cannot be tightened; a disk that holds no modes leaves it as it is.
bool DosTightenFolder(DosFolder& folder, const DosNewFolder& source);

// Creates one directory level.
bool DosMakeDir(const QString& path);

// ---- Names in held folders, within the layer

// Whether a DOS name can be one entry's name.
bool DosValidName(const QString& name);
// The host name of the DOS name `name` in a held folder, resolved as a path's last name
// is: the exact case preferred, else (matching the DOS way) the a-z folded match, else the
// name as given; with whether it exists and its lstat status. False for what cannot be one
// entry's name.
bool DosNameIn(const DosFolder& folder, const QString& name, QByteArray& actual, bool& exists,
               struct stat& st, DosMatch match = DosMatch::Folded);
// The same for an entry that must exist: false (ENOENT) when it does not.
bool DosExistingIn(const DosFolder& folder, const QString& name, QByteArray& actual, struct stat& st,
                   DosMatch match = DosMatch::Folded);
