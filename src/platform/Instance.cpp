// The previous-instance check: a lock on the program folder itself.
#include "platform/Instance.h"

#include "platform/HostFd.h"

#include <QFile>

#include <cerrno>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders this process holds, by device and inode. Their descriptors stay open until
// the process ends: the program ends with _exit, and the kernel then drops the locks.
auto& HeldFolders = *new std::set<std::pair<dev_t, ino_t>>;

HostFd OpenFolder(const QByteArray& path) {
    int fd;
    do
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return HostFd(fd);
}

} // namespace

bool PreviousInstanceRunning(const QString& programFolder) {
    HostFd fd = OpenFolder(QFile::encodeName(programFolder));
    struct stat st {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0)
        return false;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    // A second descriptor of ours would be refused by our own lock.
    if (HeldFolders.count(id))
        return false;
    int rc;
    do
        rc = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        HeldFolders.insert(id);
        fd.Release(); // the lock's descriptor stays open until the process ends
        return false;
    }
    const bool held = errno == EWOULDBLOCK;
    // Only a lock another process holds means another instance; a file system that cannot
    // lock does not keep the user from the program.
    return held;
}
