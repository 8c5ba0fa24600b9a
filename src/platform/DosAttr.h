#pragma once
// What the status of a host entry tells the DOS file layer: its identity, its state, its
// attribute byte and the archive attribute, kept by the FAT volume itself or, elsewhere, by
// a stamp in an extended attribute.

#include <QByteArray>
#include <QtGlobal>

#include <fcntl.h>

struct stat;

// FAT attribute bits.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// Identity of a host folder or file: equal for two paths that reach the same one.
struct DosFileId {
    quint64 Dev = 0;
    quint64 Ino = 0;
    bool operator==(const DosFileId&) const = default;
};

// The state of a file that its copy and its archive stamp are checked against: the change
// time is in it because no writer can set it back, as a writer can the modification time.
struct DosFileStamp {
    qint64 MTimeNs = 0;
    qint64 Size = -1;
    qint64 CTimeNs = 0;
    bool operator==(const DosFileStamp&) const = default;
};

// True when the file was modified so recently that a write now could leave the same
// modification time, on the clock of its file system (whole-second times count as a
// two-second clock): a copy of it cannot be told apart from a later version.
bool DosStampIsRacy(const DosFileStamp& stamp);

// ---- Within the layer

DosFileId DosIdOf(const struct stat& st);
DosFileStamp DosStampOf(const struct stat& st);
// The read-only attribute: the owner cannot write the entry.
bool DosIsReadOnly(const struct stat& st);

// Fuse: a file system whose driver runs as a process (NTFS, exFAT, sshfs through FUSE): a
// flush of the whole volume never reaches it, each file is flushed itself. Unordered (xfs
// and most others; FAT too): a rename that replaces a file may reach the disk before the
// data of the file that replaces it, so a copy that replaces an older one is flushed itself
// first, and a disk that fails meanwhile keeps the older copy rather than a cut one.
enum class DosVolumeKind { Plain, Fat, Fuse, Unordered };

// The kind of volume that holds an open folder or file, or a host path.
DosVolumeKind DosVolumeOfFd(int fd);
DosVolumeKind DosVolumeOfPath(const QByteArray& hostPath);
// The same for an entry whose status is known: remembered per device, so that single
// look-ups do not ask the file system each time.
DosVolumeKind DosVolumeOf(const struct stat& st, const QByteArray& hostPath);
// The same for an open folder or file of the device `dev`.
DosVolumeKind DosVolumeOfDev(quint64 dev, int fd);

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
