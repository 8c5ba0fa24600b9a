#pragma once
// Owners and permission bits of the entries made for copies and restored files: a process
// of root gives them their sources' owners; a disk that holds no owners or modes (FAT
// through some drivers answers ENOSYS or EPERM) takes its copies all the same.

#include <sys/types.h>

// An entry's owner and group as its status gives them; -1 where unknown.
struct DosOwner {
    int Uid = -1;
    int Gid = -1;
};

// Whether this process gives the entries it makes their sources' owners: only root may.
bool DosKeepsOwners();

// Whether a failed change of mode of an entry of `owner` says that the disk cannot hold
// modes (ENOSYS, EOPNOTSUPP, or EPERM for an entry the process may change): the entry then
// stays as it was made, never looser than asked.
bool DosModesUnheld(int error, uid_t owner);

// ---- Within the layer: the calls, through which the tests' fault switches reach them.

// fchmod and fchown of an open entry.
int DosChangeMode(int fd, mode_t mode);
int DosChangeOwner(int fd, int uid, int gid);
// The owner and group of the entry `name` of the open folder dirFd itself (a link is not
// followed).
int DosChangeOwnerAt(int dirFd, const char* name, int uid, int gid);
