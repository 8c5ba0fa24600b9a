#pragma once
// A flush of the file system that holds a DOS path or a held folder, in the background, and
// the destination volume a run holds from its start.

#include "platform/HostFd.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// A flush of the file system that holds a path, run on a thread of the flush pool
// (HostThread.h) so that the caller goes on copying meanwhile; it covers every file written
// there before Start. The thread only waits on the kernel. The destructor waits for a flush
// still running.
class DosFolder;

class DosVolumeFlush {
public:
    DosVolumeFlush();
    ~DosVolumeFlush();
    DosVolumeFlush(const DosVolumeFlush&) = delete;
    DosVolumeFlush& operator=(const DosVolumeFlush&) = delete;
    // Starts the flush on a pool thread (or, when no thread can be started, makes it before
    // returning; one that no thread takes is made by the next wait that finds it stalled);
    // false (and nothing running) when no folder of the path's volume can be opened.
    bool Start(const QString& path);
    // The same for the volume of a held folder, whatever its path leads to by now; false
    // when it cannot be flushed.
    bool Start(const DosFolder& folder);
    // True once the flush has returned (or was never started).
    bool IsDone() const;
    // Waits at most `ms` milliseconds for the flush to return; IsDone() after the wait.
    bool WaitFor(int ms);
    // Waits for the flush; true when it put the volume's files on its disk. Otherwise errno
    // says why (EIO for a disk that failed).
    bool Wait();

private:
    bool Launch(HostFd fd);
    struct State;
    std::unique_ptr<State> d;
};

// The volume of a destination folder, held from a run's start: its folder stays open and its
// device is noted, so that the run finds out when the path leads elsewhere since (the disk
// was unmounted, or its file system shut down).
class DosHeldVolume {
public:
    // Holds the folder dosDir (a DOS directory); false when it cannot be opened.
    bool Open(const QString& dosDir);
    void Close();
    bool IsOpen() const;
    const QString& DosDir() const { return Dir; }
    // Whether the folder's path still leads to the held folder's device, looked at afresh;
    // false with errno the look's own error, or ENODEV when the path leads to another
    // device or to nothing.
    bool StillThere() const;

private:
    std::shared_ptr<DosFolder> Folder;
    QString Dir;
    quint64 Dev = 0;
};
