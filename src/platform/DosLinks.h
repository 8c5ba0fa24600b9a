#pragma once
// Symbolic links of held folders: read without following them, and saved as copies are.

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

// ---- Within the layer

// The target text of the link `name` of the open folder dirFd, whose lstat size is
// `sizeHint`; false when it is no link (EINVAL) or is gone.
bool DosReadLinkAt(int dirFd, const char* name, qint64 sizeHint, QByteArray& target);
