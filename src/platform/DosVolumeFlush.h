#pragma once
// A flush of the file system that holds a DOS path, in the background.

#include <QString>

#include <memory>

// A flush of the file system that holds a path, run on a thread of the flush pool
// (HostThread.h) so that the caller goes on copying meanwhile; it covers every file written
// there before Start. The thread only waits on the kernel. The destructor waits for a flush
// still running.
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
