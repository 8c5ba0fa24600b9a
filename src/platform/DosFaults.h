#pragma once
// Fault switches for tests, in a library of their own (pelkano_platform_faults) that only
// the tests link; the layer sees them through DosFaultHook.h. Each returns the setting it
// replaces, for DosFaultScope.

#include <QByteArray>
#include <QtGlobal>

#include <type_traits>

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
// Makes every change of an entry's mode or owner (fchmod, fchown) answer `error`, as a disk
// that holds neither does (FAT through FUSE: ENOSYS; some drivers: EPERM); 0 switches it off.
int DosFaultNoModes(int error);
// Makes moving an entry aside fail (EXDEV), as where the destination's folder of replaced
// entries lies on another disk: a copy of another kind then stays where it stands.
bool DosFaultNoMoveAside(bool on);
// Takes every file time as whole seconds, as on a file system with a coarse clock.
bool DosFaultCoarseClock(bool on);
// Holds every background flush before it reaches the disk until switched off again, so
// that tests see the state while a flush is running.
bool DosFaultHoldFlushes(bool on);
// Makes every volume flush answer `error` (0: none), as a disk that failed does.
int DosFaultFlushError(int error);
// Makes a run's held destination volume look as if its path now led to another device, as
// after a lazy unmount.
bool DosFaultVolumeMoved(bool on);
// Below the host folder `hostFolder` (empty: nowhere), looking at an entry or opening a
// folder answers EIO, as on a file system that was shut down.
QByteArray DosFaultBrokenUnder(QByteArray hostFolder);
// Writes (and holes) whose end passes `offset` answer EPERM, as a FAT driver through FUSE
// answers for a file larger than FAT holds; -1 switches it off.
qint64 DosFaultRefusedPast(qint64 offset);
// Runs `action` in every commit of a copy or link between its look at the target and its
// rename (null: nothing), as another program writing there at that moment would.
using DosFaultAction = void (*)();
DosFaultAction DosFaultBeforeRename(DosFaultAction action);
// While on, no thread can be started (HostTask::Start fails, as under a process limit).
bool DosFaultNoThreads(bool on);
// While on, the works handed to the thread pools wait and no thread ever takes them, as
// when the pool's thread could not be started (a QThreadPool tells nobody).
bool DosFaultThreadsLost(bool on);
// Makes each piece of every copy (CopyPieceSize bytes at most) wait `ms` milliseconds
// first, as a copy from a slow source does; 0 switches it off.
int DosFaultSlowCopy(int ms);
// Makes every copy go through a buffer, as between two file systems that cannot copy in
// the kernel (a file system mounted through FUSE, say).
bool DosFaultNoKernelCopy(bool on);

// Makes the host folder `Folder` and everything below it act as a disk that does not keep
// every name as given, where no such driver is at hand: with FoldsCase, a name reaches an
// entry whose name differs from it only in letter case (a to z) when none has the name
// itself, and a rename onto it keeps that entry's name (Case.txt stays Case.txt); with
// AltersNames, trailing dots and spaces are dropped from every name looked up, created or
// renamed to (dot. is kept as dot). An empty folder switches it off.
struct DosFaultNameDisk {
    QByteArray Folder;
    bool FoldsCase = false;
    bool AltersNames = false;
};
DosFaultNameDisk DosFaultActAsNameDisk(DosFaultNameDisk disk);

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
