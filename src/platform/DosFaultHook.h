#pragma once
// The hook through which the tests' fault switches (DosFaults.h, a library the tests alone
// link) reach the DOS file layer. The program never sets it: each check of a fault is one
// load of a null pointer.

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

struct DosFaultSettings {
    // Bytes that writes may still put on the simulated disk; -1: no limit.
    std::atomic<qint64> DiskFullAfter{-1};
    std::atomic<bool> NoXattr{false};
    // Entries that folder listings may still read before one fails; -1: never.
    std::atomic<int> ListFailAfter{-1};
    std::atomic<bool> ListOnOneThread{false};
    std::atomic<bool> NoLinks{false};
    std::atomic<bool> NoMoveAside{false};
    std::atomic<bool> CoarseClock{false};
    std::atomic<bool> NoThreads{false};
    std::atomic<bool> ThreadsLost{false};
    // The error every change of an entry's mode or owner answers (a disk without them); 0: none.
    std::atomic<int> ModesError{0};
    std::atomic<bool> NoKernelCopy{false};
    // Run by every background flush before it reaches the disk (it waits while flushes are held).
    void (*BeforeFlush)() = nullptr;
    // Run by every commit of a copy or link between its look at the target and its rename.
    std::atomic<void (*)()> BeforeRename{nullptr};
    // The entry that a call about `name` in the open folder dirFd reaches on a disk that
    // folds case or alters names (the name itself outside such a disk); `renamed`: the entry
    // of that folder being renamed to `name`, if any.
    QByteArray (*OnDisk)(int dirFd, const QByteArray& name, const QByteArray& renamed) = nullptr;
    // The error every volume flush answers (0: none), as a disk that failed.
    std::atomic<int> FlushError{0};
    // A held destination volume is seen on another device, as after a lazy unmount.
    std::atomic<bool> VolumeMoved{false};
    // Below this host folder (null: none), looks and openings of folders answer EIO, as on
    // a file system that was shut down.
    std::atomic<const char*> BrokenUnder{nullptr};
    // Writes whose end passes this offset answer EPERM, as a FAT driver through FUSE answers
    // for a file larger than FAT holds; -1: no limit.
    std::atomic<qint64> RefusedPast{-1};
    // Each piece a copy moves first waits this many milliseconds, as from a slow source; 0: none.
    std::atomic<int> SlowPieceMs{0};
};

// Set before main by the fault switches' library, when a test executable links it.
inline DosFaultSettings* DosFaultHook = nullptr;

// Waits as a slow source would before a piece of a copy (never, in the program).
inline void DosFaultSlowPiece() {
    const DosFaultSettings* faults = DosFaultHook;
    if (faults == nullptr)
        return;
    if (const int ms = faults->SlowPieceMs.load(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Whether a host path lies below the folder of the BrokenUnder switch (never, in the
// program).
inline bool DosFaultIsBroken(const char* hostPath) {
    const DosFaultSettings* faults = DosFaultHook;
    if (faults == nullptr)
        return false;
    const char* broken = faults->BrokenUnder.load();
    if (broken == nullptr)
        return false;
    for (; *broken != 0; ++broken, ++hostPath)
        if (*broken != *hostPath)
            return false;
    return *hostPath == 0 || *hostPath == '/';
}

// Whether the switch `which` is on (never, in the program).
inline bool DosFaultIsOn(std::atomic<bool> DosFaultSettings::*which) {
    const DosFaultSettings* faults = DosFaultHook;
    return faults != nullptr && (faults->*which).load();
}

// The name that a call about `name` in the open folder dirFd reaches: the name itself, but
// for a folder that the tests make act as a disk that folds case or alters names.
inline QByteArray DosFaultOnDisk(int dirFd, const QByteArray& name, const QByteArray& renamed = {}) {
    const DosFaultSettings* faults = DosFaultHook;
    return faults != nullptr && faults->OnDisk != nullptr ? faults->OnDisk(dirFd, name, renamed) : name;
}
