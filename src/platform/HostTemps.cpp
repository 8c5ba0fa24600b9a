// The temporary files that ended processes left behind.
#include "platform/HostTemps.h"

#include "platform/HostFd.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The process id in a temporary name <prefix><pid><separator><n>.tmp, or 0. The name may
// end with one more dot: the probe of a disk's names renames its temporary so, and a
// process ended at that moment leaves it under that name.
pid_t TemporaryOwner(const QByteArray& entry, const QByteArray& prefix, char separator) {
    const QByteArray name = entry.endsWith(".tmp.") ? entry.chopped(1) : entry;
    if (!name.startsWith(prefix) || !name.endsWith(".tmp"))
        return 0;
    const QList<QByteArray> parts = name.mid(prefix.size(), name.size() - prefix.size() - 4).split(separator);
    if (parts.size() != 2)
        return 0;
    for (const QByteArray& part : parts) {
        if (part.isEmpty() || part.size() > 18 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
    }
    const qint64 pid = parts[0].toLongLong();
    return pid > 0 && pid <= INT_MAX ? pid_t(pid) : 0;
}

} // namespace

bool HostIsTempName(const QByteArray& name, const QByteArray& prefix, char separator) {
    return TemporaryOwner(name, prefix, separator) != 0;
}

std::vector<QByteArray> HostDeadTemps(int dirFd, const QByteArray& prefix, char separator) {
    std::vector<QByteArray> dead;
    // A descriptor of its own, closed by the listing; dirFd stays open for the caller.
    HostDir dir{HostFd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    if (!dir.IsOpen())
        return dead;
    while (const dirent* entry = dir.Next()) {
        // Copied, since the next readdir may overwrite the entry.
        const QByteArray name(entry->d_name);
        const pid_t owner = TemporaryOwner(name, prefix, separator);
        if (owner == 0 || owner == getpid())
            continue;
        // Signal 0 delivers nothing and only tests whether the process exists.
        if (kill(owner, 0) != 0 && errno == ESRCH)
            dead.push_back(name); // neither alive nor another user's live process
    }
    return dead;
}
