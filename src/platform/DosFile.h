#pragma once
// Open host files of held folders: sources opened for reading, and the temporary files of
// copies, which replace their targets only once complete.

#include "platform/DosAttr.h"
#include "platform/DosExactNames.h"
#include "platform/DosFolder.h"
#include "platform/HostFd.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// An open host file: a source opened for reading, or the temporary file of a copy. A
// temporary file replaces its target only when it commits itself, once the copy is
// complete; one that is not committed is abandoned (closed and removed) at the latest by
// its destructor. Opening the object again first abandons what it held.
class DosFile {
public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // Opens the entry `name` of a held folder (matched as DOS names are, or exactly) as a
    // source, for reading. Fails at once when another process holds the file open for
    // writing, and when it is not a regular file: ELOOP for a symbolic link (never
    // followed), ENXIO for a FIFO, socket or device. Never blocks.
    // `listedRegular`: a listing of the folder has just found a regular file under that
    // exact name, so it is opened without a look before; the open file is checked all the same.
    bool OpenSourceIn(const DosFolder& folder, const QString& name, DosMatch match = DosMatch::Folded,
                      bool listedRegular = false);
    // Opens an entry as OpenSourceIn does, to be read and compared rather than copied: with
    // `refuseWriters` false, a file another process holds open for writing is opened too (the
    // program's own copies, which nothing else writes). Its reads are those of a regular file,
    // which the non-blocking flag of its opening does not change: the flag is left as it is.
    bool OpenToCompareIn(const DosFolder& folder, const QString& name, DosMatch match, bool listedRegular,
                         bool refuseWriters);

    // Creates a new hidden temporary file in a held folder for a copy, so that the copy
    // replaces its target only once it is complete; the program end removes it. The file is
    // born with `permissions` (narrowed by the umask), its group bits only when it is born
    // in `group`; otherwise private to its owner.
    bool CreateTempIn(const DosFolder& folder, int permissions = 0600, int group = -1);
    // Gives the temporary file the permission bits, closes it and renames it over the entry
    // `name` of a held folder. Fails (and abandons the temporary file) when the entry is a
    // directory (EISDIR) or a read-only file (EACCES), or when nothing is to be committed. A
    // committed copy whose group cannot be its source's keeps no group bits; an exact commit
    // never replaces a symbolic link. `refuseExisting`, when given, is asked about the entry
    // the copy would replace (links not followed); true leaves it in place and fails with EEXIST,
    // and an entry that appears where it saw none is kept too (where the file system can tell).
    // `exact`, for an exact commit to a volume that does not keep every name as given: the
    // copy lands on exactly `name` or not at all. An entry the volume takes for `name` under
    // another name (another case, fewer trailing dots) is replaced only when that name is no
    // other source entry's, else the commit fails with ENOTUNIQ (the names differ in case
    // alone) or EILSEQ; a copy that lands under another name is renamed to `name` where only
    // its case differs, else removed (EILSEQ: the disk cannot hold that name), as is a name
    // the disk refuses. A process of root gives the file `owner` (and `group`) before its
    // rename. On a disk that holds no owners or modes the copy is committed as it was born,
    // which is never looser than `permissions`.
    bool CommitIn(const DosFolder& folder, const QString& name, int permissions,
                  DosMatch match = DosMatch::Folded, int group = -1,
                  const std::function<bool(const DosFileId&)>& refuseExisting = {},
                  const DosExactCommit* exact = nullptr, int owner = -1);
    // Closes and removes a temporary file that was not committed.
    void Abandon();

    // Number of bytes read or written, or -1 on failure.
    qint64 Read(char* buffer, qint64 count);
    qint64 Write(const char* buffer, qint64 count);
    // Copies up to `count` bytes from the read position of the source `from` to the write
    // position of this file, no further than the size the source's opening found: in the
    // kernel where both file systems allow it, through a buffer of the thread elsewhere.
    // The number of bytes copied, fewer than asked only where the source ends; -1 on
    // failure (errno ENOSPC for a full disk).
    qint64 CopyFrom(DosFile& from, qint64 count);
    // The holes of a sparse source. When the read position lies in a hole, moves it to where
    // the data goes on (or to the file's end) and gives the hole's length; 0 when data
    // follows; -1 on failure. `dataAhead` is then the number of bytes of data before the next
    // hole or the end, or -1 when the file system does not tell (all of the file is data).
    qint64 SkipHole(qint64& dataAhead);
    // Leaves a hole of `length` bytes at the write position of a file written: nothing is
    // written and no room is taken, the file only grows. False (with errno) on failure.
    bool WriteHole(qint64 length);
    // The state and permission bits (rwx for owner, group, others) of the open file.
    bool Info(DosFileStamp& stamp, int& permissions) const;

    bool IsOpen() const { return Fd.IsOpen(); }
    // Closes the file; a temporary one is still removed unless it is committed.
    void Close();
    const QByteArray& HostPath() const { return Path; }
    // The host identity of the file as it was opened or created.
    const DosFileId& Id() const { return Identity; }
    // A source's state and permission bits as its opening found them.
    const DosFileStamp& OpenedStamp() const { return Stamp; }
    int OpenedPermissions() const { return Permissions; }
    quint32 OpenedGroup() const { return Group; }
    quint32 OpenedOwner() const { return Owner; }
    // Whether the source opened has more than one name (hard links).
    bool OpenedManyNames() const { return ManyNames; }

private:
    // The tests' own opening of a file for writing by its path (tests/common).
    friend bool DosCreateByPath(DosFile& file, const QString& path);

    // Abandons a temporary file still held and forgets everything about the last file.
    void Reset();
    // Opens an entry for reading; `denyWriters` refuses a file held open for writing, and
    // `blocking` clears the non-blocking flag of the opening.
    bool OpenForReadingIn(const DosFolder& folder, const QString& name, DosMatch match, bool listedRegular,
                          bool denyWriters, bool blocking);
    // Writes all of the buffer unless the file system stops it: the bytes written.
    qint64 WriteAll(const char* buffer, qint64 count);
    // Copies through the thread's buffer: the bytes copied, -1 on failure.
    qint64 CopyThroughBuffer(DosFile& from, qint64 count);

    HostFd Fd;
    QByteArray Path;
    DosFileId Identity;
    // A temporary file of CreateTempIn not yet committed or abandoned.
    bool Temp = false;
    DosFileStamp Stamp;
    // The read position: bytes read or skipped as holes so far.
    qint64 ReadBytes = 0;
    // Where the data at the read position ends, as the source last told (-1: not asked yet).
    qint64 DataEnd = -1;
    // The write position of a file written from its start: bytes written or left as holes.
    qint64 WritePos = 0;
    // A source's permission bits, group and owner as opened, or a temporary file's as created
    // (when BornKnown).
    int Permissions = 0;
    quint32 Group = 0;
    quint32 Owner = 0;
    bool ManyNames = false;
    bool BornKnown = false;
    // A source whose blocks cover its size has no holes to look for (as cp decides).
    bool Dense = false;
    // This file's copies may be made in the kernel, until it refuses one.
    bool KernelCopy = true;
    // The temporary file's place among those the program end removes.
    int PendingSlot = -1;
};
