#pragma once
// Symbolic links of held folders: read without following them, and saved as copies are;
// entries of any kind looked at and moved whole, never followed.

#include "platform/DosAttr.h"
#include "platform/DosFolder.h"
#include "platform/DosOwners.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The target text of the symbolic link `name` of a held folder (matched as DOS names are,
// or exactly), and the link's own identity when `id` is given, its owner when `owner` is.
// False when the entry is missing (ENOENT) or is not a link (EINVAL).
bool DosReadLinkIn(const DosFolder& folder, const QString& name, QByteArray& target,
                   DosMatch match = DosMatch::Folded, DosFileId* id = nullptr, DosOwner* owner = nullptr);
// Saves a symbolic link with the target text `target` as the entry `name` of a held folder,
// as copies are saved: made under a temporary name, then renamed over the entry, so that a
// failure leaves the entry as it was. What stands there is replaced as an entry, never
// followed: a file or link, or a folder with everything in it; a read-only file stays
// (EACCES). `refuseExisting`, when given, is asked about every entry the link would
// replace (links not followed); true for any of them leaves everything in place and fails
// with EEXIST, and an entry that appears where it saw none is kept too (where the file
// system can tell). `made` gets the new link's identity. Fails with EPERM or EOPNOTSUPP where
// the file system cannot hold links (vfat, exfat). A process of root gives the link `owner`
// before its rename, where the disk holds owners.
bool DosSaveLinkIn(const DosFolder& folder, const QString& name, const QByteArray& target, DosFileId& made,
                   DosMatch match = DosMatch::Folded,
                   const std::function<bool(const DosFileId&)>& refuseExisting = {},
                   const DosOwner& owner = {});

// What an entry of a held folder is (its own status, links not followed).
enum class DosEntryKind { None, File, Folder, Link, Other };
DosEntryKind DosKindIn(const DosFolder& folder, const QString& name, DosMatch match = DosMatch::Exact);

// Moves the entry `name` (exact host name) of a held folder, whatever it is and with
// everything in it, to the entry `toName` of another held folder of the same disk; never
// through a link and never over what stands there (EEXIST). `refuse`, when given, is asked
// about the entry and, for a folder, about everything below it; true for any of them leaves
// it in place (EEXIST). EXDEV when the two folders lie on different disks.
bool DosMoveEntryIn(const DosFolder& from, const QString& name, const DosFolder& to, const QString& toName,
                    const std::function<bool(const DosFileId&)>& refuse = {});

// ---- Within the layer

// The target text of the link `name` of the open folder dirFd, whose lstat size is
// `sizeHint`; false when it is no link (EINVAL) or is gone.
bool DosReadLinkAt(int dirFd, const char* name, qint64 sizeHint, QByteArray& target);
