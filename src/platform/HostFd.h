#pragma once
// Ownership of host descriptors for the platform layer: a descriptor is closed by the
// one object that owns it, on every path out of the code that opened it, and handed on
// only by moving it.

#include <QByteArray>

#include <dirent.h>
#include <utility>

// One open host file descriptor (or none: -1).
class HostFd {
public:
    HostFd() = default;
    explicit HostFd(int fd) : Fd(fd) {}
    ~HostFd() { Reset(); }
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    HostFd(HostFd&& other) noexcept : Fd(other.Release()) {}
    HostFd& operator=(HostFd&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    int Get() const { return Fd; }
    bool IsOpen() const { return Fd >= 0; }
    // Gives the descriptor up without closing it: the caller owns it from now on.
    int Release() { return std::exchange(Fd, -1); }
    // Closes the descriptor held (its answer ignored) and takes fd instead.
    void Reset(int fd = -1);
    // Closes the descriptor now. False, with errno, when the close reports an error: some
    // file systems report a failed write only then. Nothing held counts as closed.
    bool Close();

private:
    int Fd = -1;
};

// A folder's entries, read through a descriptor that the listing owns.
class HostDir {
public:
    // Takes the open folder over; when no listing can be made of it, it is closed at once.
    explicit HostDir(HostFd folder);
    // Opens the folder at a host path.
    explicit HostDir(const QByteArray& hostPath);
    ~HostDir();
    HostDir(const HostDir&) = delete;
    HostDir& operator=(const HostDir&) = delete;

    bool IsOpen() const { return Dir != nullptr; }
    // The next entry, or null at the end (errno 0) or on a failure (errno set).
    const dirent* Next();
    // The descriptor of the folder being listed, for calls relative to it.
    int Fd() const;

private:
    DIR* Dir = nullptr;
};
