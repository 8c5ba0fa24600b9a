// Host descriptors and folder listings closed by their owners.
#include "platform/HostFd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void HostFd::Reset(int fd) {
    if (Fd >= 0)
        ::close(Fd);
    Fd = fd;
}

bool HostFd::Close() {
    if (Fd < 0)
        return true;
    return ::close(Release()) == 0;
}

HostDir::HostDir(HostFd folder) {
    if (!folder.IsOpen())
        return;
    Dir = ::fdopendir(folder.Get());
    // The listing owns the descriptor from now on; one that failed is closed with folder.
    if (Dir != nullptr)
        folder.Release();
}

HostDir::HostDir(const QByteArray& hostPath)
    : HostDir(HostFd(::open(hostPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {}

HostDir::~HostDir() {
    if (Dir != nullptr)
        ::closedir(Dir);
}

const dirent* HostDir::Next() {
    errno = 0;
    return Dir != nullptr ? ::readdir(Dir) : nullptr;
}

int HostDir::Fd() const {
    return Dir != nullptr ? ::dirfd(Dir) : -1;
}
