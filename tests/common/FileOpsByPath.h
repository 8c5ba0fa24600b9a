#pragma once
// File transfers by path, for tests: the program's copies go through held folders
// (CopyInFolders); tests name their files by full DOS paths.

#include "platform/DosAttr.h"
#include "platform/DosFolder.h"

#include <QString>

// True when every bit of mask is set in the path's attributes; a path whose attributes
// cannot be read counts as a directory for mask 0x10.
bool HasAttr(const QString& path, int mask);
// Clears the archive attribute (0x20); failures are ignored.
void ClearArchiveBit(const QString& path);
// Copies source into target (a directory, or an existing file that is replaced); true
// when the copy is complete. A failed copy leaves whatever stood at the target as it was.
bool CopyFileTo(const QString& source, const QString& target);

// Copies source to exactly the file path targetFile, through a temporary file renamed
// over it once complete. True when the copy is complete and the source did not change
// while it was read; `copied` then holds the source's state that the copy holds.
bool CopyFileExact(const QString& source, const QString& targetFile, DosFileStamp& copied);

// The source and target folders a copy went through, held for the next copy: the files
// of one folder then resolve their folders once.
struct TCopyFolders {
    DosFolder Source;
    DosFolder Target;
};
// The same copy, through held folders (kept when the next copy's folders are the same).
bool CopyFileExact(const QString& source, const QString& targetFile, DosFileStamp& copied,
                   TCopyFolders& folders);
