#pragma once
// DOS file services by path, for tests: the program reaches files through held folders
// (DosFolder.h, DosFile.h); tests name files by their full DOS paths.

#include "platform/DosAttr.h"
#include "platform/DosFile.h"
#include "platform/DosFolder.h"

#include <QString>

// Holds the folder of the entry that path names, and gives that entry's name. The folder
// already held is kept when it is the same DOS folder. False when the path names no entry
// (a drive's root) or its folder cannot be opened.
bool DosOpenParentOf(DosFolder& folder, const QString& path, QString& name);

// DosFile::OpenSourceIn for the entry a path names.
bool DosOpenSourceByPath(DosFile& file, const QString& path);
// Creates a file for writing, or empties it when it exists (never a folder, a link, a
// device or a read-only file).
bool DosCreateByPath(DosFile& file, const QString& path);
// DosFile::CreateTempIn in the folder of targetPath.
bool DosCreateTempByPath(DosFile& file, const QString& targetPath);
// DosFile::CommitIn over the entry targetPath names; abandons the temporary file when that
// entry's folder cannot be held.
bool DosCommitByPath(DosFile& file, const QString& targetPath, int permissions);

// The state of the entry a path names, links followed.
bool DosGetStamp(const QString& path, DosFileStamp& stamp);
// Clears the archive attribute of path, provided the file is still in the state `copied`
// (a file written since keeps its attribute). Failures are ignored.
void DosClearArchive(const QString& path, const DosFileStamp& copied);
// Removes a file (never a folder or a read-only file).
bool DosDeleteFile(const QString& path);
// Flushes the file system that holds path to its disk.
bool DosFlushVolume(const QString& path);
