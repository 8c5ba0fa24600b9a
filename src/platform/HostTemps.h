#pragma once
// The temporary files that ended processes left behind. Both kinds the program writes (the
// parameter file's, beside it, and the copies', in their folders) are named
// <prefix><process id><separator><serial>.tmp.

#include <QByteArray>

#include <vector>

// Whether a name is <prefix><pid><separator><n>.tmp (or that with one trailing dot, the name
// a disk's probe gives its temporary for a moment): one of the program's temporaries.
bool HostIsTempName(const QByteArray& name, const QByteArray& prefix, char separator);
// The entries of the open folder dirFd named <prefix><pid><separator><n>.tmp whose process
// (not this one) has ended. An entry of a live process, or of a process that cannot be
// asked (another user's), is never among them.
std::vector<QByteArray> HostDeadTemps(int dirFd, const QByteArray& prefix, char separator);
