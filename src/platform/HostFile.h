#pragma once
// Whole-file access to the program's own files beside the executable (the parameter
// file), by host path.

#include "platform/HostFileRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads a whole file. Missing when it does not exist, Failed when it exists but cannot
// be opened or read to its end.
HostReadResult HostReadFile(const QString& hostPath, QByteArray& data);

// Replaces a file atomically: writes a temporary file beside it, flushes it to disk and
// renames it over hostPath. A symbolic link stays: the file it reaches is replaced, in
// that file's folder. A file the user may not write is not replaced; a new file gets
// 0666 narrowed by the umask, a replaced one keeps its permission bits. Temporary files
// that killed processes left beside the file are removed. On failure the previous file
// is left whole and false is returned.
bool HostWriteFileAtomic(const QString& hostPath, const QByteArray& data);

// Copies a file (used to keep an unreadable parameter file before it is replaced).
bool HostCopyFile(const QString& fromHostPath, const QString& toHostPath);

bool HostFileExists(const QString& hostPath);
// The absolute path of a folder, ending with "/" (a relative path is taken from the
// current folder); empty when hostPath names no folder.
QString HostFolderPath(const QString& hostPath);

// The running executable's full path (resolved through /proc/self/exe).
QString HostExePath();
// The program's folder, ending with "/": the folder of the path the program was started
// as (a link or a copy elsewhere has that folder), made absolute; the resolved
// executable's folder when that path does not reach the running executable.
QString HostExeDir();

// The executable file `name` in the first of `folders` that holds one, or on the PATH when
// `folders` is empty; empty when there is none.
QString HostFindProgram(const QString& name, const QStringList& folders = {});
