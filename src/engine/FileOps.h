#pragma once
// The file transfer primitives, shared by the run and the retry of the discard review.

#include <QString>
#include <QtGlobal>

// Size of a file as its directory entry gives it, or -1 when no such entry is found.
qint64 FileSizeOf(const QString& path);
// True when every bit of mask is set in the path's attributes; a path whose attributes
// cannot be read counts as a directory for mask 0x10.
bool HasAttr(const QString& path, int mask);
// Clears the archive attribute (0x20); failures are ignored.
void ClearArchiveBit(const QString& path);
// Creates every missing level of a directory path; reports nothing.
void ForceDirs(const QString& path);
// Copies source into target (a directory, or an existing file that is replaced); true
// when the copy is complete. A failed copy leaves whatever stood at the target as it was.
bool CopyFileTo(const QString& source, const QString& target);
