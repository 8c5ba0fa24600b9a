#pragma once
// Internal to the DOS file layer: the attribute byte of a host entry and the archive
// attribute, kept by the FAT volume itself or, elsewhere, by a stamp in an extended
// attribute.

#include "platform/DosFs.h"

#include <QByteArray>
#include <fcntl.h>
#include <sys/stat.h>

enum class DosVolumeKind { Plain, Fat };

// The kind of volume that holds an open folder or file, or a host path.
DosVolumeKind DosVolumeOfFd(int fd);
DosVolumeKind DosVolumeOfPath(const QByteArray& hostPath);
// The same for an entry whose status is known: remembered per device, so that single
// look-ups do not ask the file system each time.
DosVolumeKind DosVolumeOf(const struct stat& st, const QByteArray& hostPath);

DosFileStamp DosStampOf(const struct stat& st);

// The attribute byte of an entry named `name` whose status is st (a link's own status: a
// link always counts as modified, its archive attribute never read); hostPath
// is the entry's host path, needed for the archive attribute of files. With dirFd, the
// open folder that holds an entry of that name, the attribute is read through it. Without
// `readArchive`, every file counts as modified and nothing more is asked of the file system.
int DosAttrOf(const struct stat& st, const char* name, const QByteArray& hostPath, DosVolumeKind volume,
              int dirFd = AT_FDCWD, bool readArchive = true);

// Writes the stamp that marks the file as saved in the state `stamp`, never through a link. With dirFd, the
// open folder that holds the file as `name`, the stamp is written through it.
void DosWriteArchiveStamp(const QByteArray& hostPath, const DosFileStamp& stamp, DosVolumeKind volume,
                          int dirFd = AT_FDCWD, const char* name = nullptr);
// Removes that stamp (on a FAT volume, sets the archive bit again): the file at hostPath
// counts as modified. Never through a link.
void DosRemoveArchiveStamp(const QByteArray& hostPath, DosVolumeKind volume);
