#pragma once
// Entries by DOS path and in held folders: their attributes, identities and states, the
// archive attribute, and (within the layer) the temporary names of copies.

#include "platform/DosAttr.h"
#include "platform/DosFolder.h"
#include "platform/DosPath.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Attribute byte of a path, or -1 when it cannot be read.
int DosGetAttr(const QString& path);
// Host identity of a path; false when it does not exist.
bool DosGetFileId(const QString& path, DosFileId& id);

// The identities of the folder dosDir (links on its path followed, as a typed path's are)
// and of every folder above it on the host, up to the host's root; false when dosDir
// cannot be opened as a folder.
bool DosFolderAndAbove(const QString& dosDir, std::vector<DosFileId>& ids);

// The state of the entry `name` of a held folder (matched as DOS names are, or exactly).
bool DosGetStampIn(const DosFolder& folder, const QString& name, DosFileStamp& stamp,
                   DosMatch match = DosMatch::Folded);
// Clears the archive attribute of the entry `name` (exact host name) of a held folder,
// provided it is still the file `id` in the state `copied` (a file written since keeps its
// attribute). Failures are ignored.
void DosClearArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id,
                       const DosFileStamp& copied);
// Sets the archive attribute of the entry `name` (exact host name) of a held folder again,
// provided it is still the regular file `id`: the file counts as modified.
void DosSetArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id);

// Whether a name is that of a copy's temporary entry (see DosNextTempName): a copy not
// finished, never a file of its own. Listings leave them out.
bool DosIsCopyTemp(const QString& name);

// ---- Within the layer

// The path through which the entry `name` of the open folder dirFd is reached whatever the
// folder's depth (with an empty name, the folder itself, ending with "/").
QByteArray DosThroughFd(int dirFd, const QByteArray& name);

// Renames the entry `from` of the open folder fromDir (AT_FDCWD: a path) to `to` of toDir.
// With `keepAppearing`, an entry that appeared at `to` since the caller saw none there is
// kept (EEXIST), where the file system can tell.
bool DosRenameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to, bool keepAppearing);

// The same for a host name.
bool DosIsCopyTempName(const QByteArray& hostName);
// A fresh name for a copy's temporary entry: .pelkano-<pid>-<n>.tmp.
QByteArray DosNextTempName();
// Removes the copy temporaries that processes no longer alive left in a folder, once per
// held folder.
void DosSweepDeadTempsOnce(const DosFolder& folder);
