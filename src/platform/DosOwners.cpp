// Owners and modes of the entries made for copies: who may keep owners, and the calls that
// change them, where the tests' fault switches act as a disk without owners or modes.
#include "platform/DosOwners.h"

#include "platform/DosFaultHook.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The error a simulated disk without owners or modes answers, or 0.
int FaultError() {
    const DosFaultSettings* faults = DosFaultHook;
    return faults == nullptr ? 0 : faults->ModesError.load();
}

} // namespace

bool DosKeepsOwners() {
    // The program never changes its user: asked once, not for every copy.
    static const bool root = geteuid() == 0;
    return root;
}

bool DosModesUnheld(int error, uid_t owner) {
    // EPERM is also what a disk that holds modes answers a process that may not change them.
    if (error == EPERM)
        return geteuid() == 0 || geteuid() == owner;
    return error == ENOSYS || error == EOPNOTSUPP;
}

int DosChangeMode(int fd, mode_t mode) {
    if (const int error = FaultError(); error != 0) {
        errno = error;
        return -1;
    }
    return fchmod(fd, mode);
}

int DosChangeOwner(int fd, int uid, int gid) {
    if (const int error = FaultError(); error != 0) {
        errno = error;
        return -1;
    }
    return fchown(fd, uid_t(uid), gid_t(gid));
}

int DosChangeOwnerAt(int dirFd, const char* name, int uid, int gid) {
    if (const int error = FaultError(); error != 0) {
        errno = error;
        return -1;
    }
    return fchownat(dirFd, name, uid_t(uid), gid_t(gid), AT_SYMLINK_NOFOLLOW);
}
