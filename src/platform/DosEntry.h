#pragma once
// Internal to the DOS file layer: the entries of held folders, reached by name, the changes
// that keep the folder name cache current, and the temporary names of copies.

#include "platform/DosFs.h"
#include "platform/DosPath.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <sys/stat.h>

DosFileId DosIdOf(const struct stat& st);
QByteArray DosHostChild(const QByteArray& folder, const QByteArray& name);
// Whether a DOS name can be one entry's name.
bool DosValidName(const QString& name);

// The host name of the DOS name `name` in a held folder, resolved as a path's last name
// is: the exact case preferred, else (matching the DOS way) the a-z folded match, else the
// name as given; with whether it exists and its lstat status. False for what cannot be one
// entry's name.
bool DosNameIn(const DosFolder& folder, const QString& name, QByteArray& actual, bool& exists,
               struct stat& st, DosMatch match = DosMatch::Folded);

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

// A fresh name for a copy's temporary entry: .pelkano-<pid>-<n>.tmp.
QByteArray DosNextTempName();
// Removes the copy temporaries that processes no longer alive left in a folder, once per
// held folder.
void DosSweepDeadTempsOnce(const DosFolder& folder);

// The target text of the link `name` of the open folder dirFd, whose lstat size is
// `sizeHint`; false when it is no link (EINVAL) or is gone.
bool DosReadLinkAt(int dirFd, const char* name, qint64 sizeHint, QByteArray& target);
