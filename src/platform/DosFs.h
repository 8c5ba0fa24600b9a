#pragma once
// DOS-form file services on the host. Paths are written as the program sees them
// (C:\DATA\A.TXT, \\SERVER\SHARE\DIR); the drive table in <ExeDir>/dosdevices maps
// them onto host folders. This and the other files of src/platform are the only code
// that calls the host's file API.
//
// A service that fails leaves errno saying why: the host's own answer, or EBUSY for a
// source another process holds open for writing, ENXIO for a source that is not a regular
// file, EACCES for a read-only file, EISDIR for a folder where a copy is committed and
// ENODEV for a drive that is not ready or a network share that cannot be reached.
//
// Symbolic links are never followed below a folder the user named: listings give a link as
// a link, sources are opened without following one, and no archive attribute is read or
// written through one. Sockets, FIFOs and device nodes are left out of listings.

#include "platform/HostFd.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// FAT attribute bits.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// Reads the drive table from <hostExeDir>/dosdevices. Called once at start-up with the
// executable's folder; tests call it with a temporary folder of their own. A folder in
// other users' hands (CheckProgramFolder) maps no drive but Z:.
void DosInitDrives(const QString& hostExeDir);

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

// Identity of a host folder or file: equal for two paths that reach the same one.
struct DosFileId {
    quint64 Dev = 0;
    quint64 Ino = 0;
    bool operator==(const DosFileId&) const = default;
};

struct DosDirEntry {
    QString Name; // the host name, in the form of DosNameFromHost
    int Attr = 0;
    qint64 Size = 0;
    DosFileId Id;
    // The listing found a regular file.
    bool Regular = false;
    // A regular file of more than one name (hard links).
    bool ManyNames = false;
    // A symbolic link (to a file, a folder or nothing), never followed: LinkTarget holds
    // its target text, Size that text's length, Id the link's own identity.
    bool Link = false;
    QByteArray LinkTarget;
};

// Host names are bytes. In DOS form a name keeps every character of its valid UTF-8, and
// each other byte stands as its own character U+F780..U+F7FF (bytes of a character that
// falls in that range itself are escaped too), so that a name round-trips exactly. A colon
// and a backslash of a host name stand as U+F73A and U+F75C, so that a DOS path never takes
// them for a drive or a folder separator; a colon typed in a name reaches the same name.
QString DosNameFromHost(const QByteArray& name);
QByteArray DosNameToHost(const QString& name);
// A DOS path as a person reads it: a colon of a host name shown as ":", a backslash of a
// host name as %5C (never as a backslash, which reads as a folder separator), other escaped
// bytes as \xNN.
QString DosReadablePath(const QString& path);
// A DOS path as it can be typed: the colons of host names written as ":" again, which
// reach the same names (only a colon right after a drive letter at its start is a drive).
QString DosTypedPath(const QString& path);

enum class DosFindStatus { Found, NoMore, Failed };

// A directory search. FindFirst with "DIR\*.*" lists every entry of DIR ("." and ".."
// first, then the host's order); with a plain path it finds that one entry. A folder
// that is missing or cannot be read gives Failed, distinct from NoMore.
class DosFind {
public:
    DosFind() = default;
    ~DosFind();
    DosFind(const DosFind&) = delete;
    DosFind& operator=(const DosFind&) = delete;
    DosFindStatus FindFirst(const QString& pattern, int mask, DosDirEntry& entry);
    DosFindStatus FindNext(DosDirEntry& entry);

private:
    struct State;
    State* d = nullptr;
};

// Attribute byte of a path, or -1 when it cannot be read.
int DosGetAttr(const QString& path);
// Host identity of a path; false when it does not exist.
bool DosGetFileId(const QString& path, DosFileId& id);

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
bool DosGetStamp(const QString& path, DosFileStamp& stamp);

// Clears the archive attribute of path, provided the file is still in the state
// `copied` (a file written since keeps its attribute). Failures are ignored.
void DosClearArchive(const QString& path, const DosFileStamp& copied);

// A folder resolved once and held open, so that the files of one folder do not each
// resolve its path again; the entries are then reached through it. Closed by its
// destructor.
class DosFolder {
public:
    DosFolder() = default;
    ~DosFolder();
    DosFolder(const DosFolder&) = delete;
    DosFolder& operator=(const DosFolder&) = delete;
    DosFolder(DosFolder&& other) noexcept;
    DosFolder& operator=(DosFolder&& other) noexcept;
    // Holds the folder of the entry that path names, and gives that entry's name. The
    // folder already held is kept when it is the same DOS folder. False when the path
    // names no entry (a drive's root) or its folder cannot be opened.
    bool OpenParentOf(const QString& path, QString& name);
    bool IsOpen() const { return Fd.IsOpen(); }
    void Close();
    HostFd Fd;
    QByteArray HostPath;
    QString DosPath; // full DOS form, ending with a backslash
    // The folder's own permission bits (rwx and the sticky bit) and group, as its opening
    // found them.
    int Permissions = 0;
    quint32 Group = 0;
    DosFileId Id;
    // Copy temporaries of ended processes are removed once per held folder (by whichever
    // copy thread comes first).
    mutable std::atomic<bool> TempsSwept = false;
};

// How a name is matched in a held folder: its exact host name, or the DOS way (a-z
// folded, the exact case preferred).
enum class DosMatch { Exact, Folded };

// An open host file: a source opened for reading, a file created for writing, or the
// temporary file of a copy. A temporary file replaces its target only when it commits
// itself, once the copy is complete; one that is not committed is abandoned (closed and
// removed) at the latest by its destructor. Opening the object again first abandons what
// it held.
class DosFile {
public:
    DosFile() = default;
    ~DosFile();
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // Opens a source for reading. Fails at once when another process holds the file open
    // for writing, and when it is not a regular file: ELOOP for a symbolic link (never
    // followed), ENXIO for a FIFO, socket or device. Never blocks.
    bool OpenSource(const QString& path);
    // The same for the entry `name` of a held folder (matched as DOS names are, or exactly).
    // `listedRegular`: a listing of the folder has just found a regular file under that
    // exact name, so it is opened without a look before; the open file is checked all the same.
    bool OpenSourceIn(const DosFolder& folder, const QString& name, DosMatch match = DosMatch::Folded,
                      bool listedRegular = false);
    // Creates a file for writing, or empties it when it exists.
    bool Create(const QString& path);

    // Creates a new hidden temporary file in the folder of targetPath for a copy, so that
    // the copy replaces targetPath only once it is complete. The program end removes it.
    bool CreateTemp(const QString& targetPath);
    // The same in a held folder. The file is born with `permissions` (narrowed by the
    // umask), its group bits only when it is born in `group`; otherwise private to its owner.
    bool CreateTempIn(const DosFolder& folder, int permissions = 0600, int group = -1);
    // Gives the temporary file the permission bits, closes it and renames it over
    // targetPath. Fails (and abandons the temporary file) when targetPath is a directory or
    // a read-only file, or when nothing is to be committed.
    bool Commit(const QString& targetPath, int permissions);
    // The same over the entry `name` of a held folder. A committed copy whose group cannot
    // be its source's keeps no group bits; an exact commit never replaces a symbolic link.
    // `refuseExisting`, when given, is asked about the entry the copy would replace (links
    // not followed); true leaves it in place and fails with EEXIST.
    bool CommitIn(const DosFolder& folder, const QString& name, int permissions,
                  DosMatch match = DosMatch::Folded, int group = -1,
                  const std::function<bool(const DosFileId&)>& refuseExisting = {});
    // Closes and removes a temporary file that was not committed.
    void Abandon();

    // Number of bytes read or written, or -1 on failure.
    qint64 Read(char* buffer, qint64 count);
    qint64 Write(const char* buffer, qint64 count);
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
    // Whether the source opened has more than one name (hard links).
    bool OpenedManyNames() const { return ManyNames; }

private:
    // Abandons a temporary file still held and forgets everything about the last file.
    void Reset();

    HostFd Fd;
    QByteArray Path;
    DosFileId Identity;
    // A temporary file of CreateTemp not yet committed or abandoned.
    bool Temp = false;
    DosFileStamp Stamp;
    // The read position: bytes read or skipped as holes so far.
    qint64 ReadBytes = 0;
    // Where the data at the read position ends, as the source last told (-1: not asked yet).
    qint64 DataEnd = -1;
    // A source's permission bits and group as opened, or a temporary file's as created
    // (when BornKnown).
    int Permissions = 0;
    quint32 Group = 0;
    bool ManyNames = false;
    bool BornKnown = false;
    // The temporary file's place among those the program end removes.
    int PendingSlot = -1;
};

// Holds a DOS directory as the user wrote it (names matched the DOS way).
bool DosOpenFolder(const QString& dosDir, DosFolder& folder);
// What a folder for copies takes from its source folder: its permission bits (rwx and the
// sticky bit) and its group. Private to its owner when no source folder tells.
struct DosNewFolder {
    int Permissions = 0700;
    quint32 Group = 0;
    bool HasGroup = false;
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
// (otherwise no group bits); a symbolic link standing there is removed first (itself,
// never what it leads to).
bool DosOpenSubFolder(const DosFolder& parent, const QString& name, DosMatch match, DosFolder& child,
                      const DosNewFolder* make = nullptr);
// Tightens a held folder for copies to what its source folder allows: it loses every bit its
// source folder lacks (not the owner's write and search bits), gains the sticky bit its
// source folder has, and keeps group bits only in its source folder's group (given where the
// process may). A folder no looser than that is left as it is. False (with errno) when it
// cannot be tightened.
bool DosTightenFolder(DosFolder& folder, const DosNewFolder& source);
// Lists every entry of a held folder (mask 63, without "." and ".."): entries are read
// relative to the folder, so no host path length limit applies. `eachEntry`, when given,
// runs on the calling thread after every entry read, and at least every few milliseconds
// while the entries' status is taken on a few threads (a caller with a window keeps it alive
// through a long folder): it is the only code of the listing that runs the caller's code.
// Without `readArchive` the archive attribute is not read: every file counts as modified.
bool DosListFolder(const DosFolder& folder, std::vector<DosDirEntry>& entries,
                   const std::function<void()>& eachEntry = {}, bool readArchive = true);
// The identity of the entry `name` (exact host name, links not followed); false when none.
bool DosEntryIdIn(const DosFolder& folder, const QString& name, DosFileId& id);

// The state of the entry `name` of a held folder (matched as DOS names are, or exactly).
bool DosGetStampIn(const DosFolder& folder, const QString& name, DosFileStamp& stamp,
                   DosMatch match = DosMatch::Folded);
// Clears the archive attribute of the entry `name` (exact host name) of a held folder,
// provided it is still the file `id` in the state `copied`.
void DosClearArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id,
                       const DosFileStamp& copied);
// Sets the archive attribute of the entry `name` (exact host name) of a held folder again,
// provided it is still the regular file `id`: the file counts as modified.
void DosSetArchiveIn(const DosFolder& folder, const QString& name, const DosFileId& id);

// The target text of the symbolic link `name` of a held folder (matched as DOS names are,
// or exactly), and the link's own identity when `id` is given. False when the entry is
// missing (ENOENT) or is not a link (EINVAL).
bool DosReadLinkIn(const DosFolder& folder, const QString& name, QByteArray& target,
                   DosMatch match = DosMatch::Folded, DosFileId* id = nullptr);
// Saves a symbolic link with the target text `target` as the entry `name` of a held folder,
// as copies are saved: made under a temporary name, then renamed over the entry, so that a
// failure leaves the entry as it was. What stands there is replaced as an entry, never
// followed: a file or link, or a folder with everything in it; a read-only file stays
// (EACCES). `refuseExisting`, when given, is asked about every entry the link would
// replace (links not followed); true for any of them leaves everything in place and fails
// with EEXIST. `made` gets the new link's identity. Fails with EPERM or EOPNOTSUPP where
// the file system cannot hold links (vfat, exfat).
bool DosSaveLinkIn(const DosFolder& folder, const QString& name, const QByteArray& target, DosFileId& made,
                   DosMatch match = DosMatch::Folded,
                   const std::function<bool(const DosFileId&)>& refuseExisting = {});

bool DosDeleteFile(const QString& path);
// Creates one directory level.
bool DosMakeDir(const QString& path);
// Flushes the file system that holds path to its disk (one call covers every file
// written there before it).
bool DosFlushVolume(const QString& path);

// A flush of the file system that holds a path, run on a background thread so that the
// caller goes on copying meanwhile; it covers every file written there before Start. The
// thread only waits on the kernel. The destructor waits for a flush still running.
class DosVolumeFlush {
public:
    DosVolumeFlush();
    ~DosVolumeFlush();
    DosVolumeFlush(const DosVolumeFlush&) = delete;
    DosVolumeFlush& operator=(const DosVolumeFlush&) = delete;
    // Starts the flush on a thread of its own (or, when no thread can be started, makes it
    // before returning); false (and nothing running) when no folder of the path's volume
    // can be opened.
    bool Start(const QString& path);
    // True once the flush has returned (or was never started).
    bool IsDone() const;
    // Waits at most `ms` milliseconds for the flush to return; IsDone() after the wait.
    bool WaitFor(int ms);
    // Waits for the flush; true when it put the volume's files on its disk.
    bool Wait();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Fault switches for tests. Each returns the setting it replaces, for DosFaultScope.
// After `bytes` more bytes, writes are short (disk full); -1 switches it off.
qint64 DosFaultDiskFullAfter(qint64 bytes);
// Makes the layer behave as on a file system without extended attributes.
bool DosFaultNoXattr(bool on);
// After `entries` more entries read from folders, reading a folder fails (as a folder
// that breaks while it is listed); -1 switches it off.
int DosFaultListFailAfter(int entries);
// Takes the status of every folder's entries on the calling thread alone, as for a small
// folder, so that tests can compare the listings of both ways.
bool DosFaultListOnOneThread(bool on);
// Makes saving a symbolic link fail as on a file system that holds none (vfat: EPERM).
bool DosFaultNoLinks(bool on);
// Takes every file time as whole seconds, as on a file system with a coarse clock.
bool DosFaultCoarseClock(bool on);
// Holds every background flush before it reaches the disk until switched off again, so
// that tests see the state while a flush is running.
bool DosFaultHoldFlushes(bool on);

// Sets a fault switch for the life of the scope, then puts back the setting it found,
// however the scope is left (a failed assertion too):
//     const DosFaultScope full(DosFaultDiskFullAfter, 10000);
template <typename T> class DosFaultScope {
public:
    DosFaultScope(T (*set)(T), std::type_identity_t<T> value) : Set(set), Saved(set(value)) {}
    ~DosFaultScope() { Set(Saved); }
    DosFaultScope(const DosFaultScope&) = delete;
    DosFaultScope& operator=(const DosFaultScope&) = delete;

private:
    T (*Set)(T);
    T Saved;
};
