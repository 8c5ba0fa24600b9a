#pragma once
// Watches a file for opens: tells a test that a real process of the program has come as
// far as reading its parameter file.

#include <QFile>
#include <QString>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Watches a file for opens.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) {
        Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (Fd >= 0)
            inotify_add_watch(Fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (Fd >= 0)
            close(Fd);
    }
    bool IsValid() const { return Fd >= 0; }
    // Whether the file was opened (within timeoutMs), consuming the events seen.
    bool WasOpened(int timeoutMs) {
        pollfd p{Fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        bool opened = false;
        ssize_t n;
        while ((n = read(Fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                opened = opened || (e->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + e->len;
            }
        }
        return opened;
    }

private:
    int Fd = -1;
};
