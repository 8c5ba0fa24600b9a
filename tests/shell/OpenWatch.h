#pragma once
// Watches a file for opens: tells a test that a real process of the program has come as
// far as reading its parameter file.

#include "platform/HostFd.h"

#include <QFile>
#include <QString>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Watches a file for opens.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (Fd.IsOpen())
            inotify_add_watch(Fd.Get(), QFile::encodeName(path).constData(), IN_OPEN);
    }
    bool IsValid() const { return Fd.IsOpen(); }
    // Whether the file was opened (within timeoutMs), consuming the events seen.
    bool WasOpened(int timeoutMs) {
        pollfd p{Fd.Get(), POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        bool opened = false;
        ssize_t n;
        while ((n = read(Fd.Get(), buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                opened = opened || (e->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + e->len;
            }
        }
        return opened;
    }

private:
    HostFd Fd;
};
