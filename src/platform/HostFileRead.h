#pragma once
// Reading one of the program's own files in pieces, for a reader that keeps only what it
// needs of them (the parameter file, whatever its size).

#include <QByteArrayView>
#include <QString>

#include <functional>

// How a read of a whole file ended: read to its end, no such file, or a file that could
// not be opened or read.
enum class HostReadResult { Read, Missing, Failed };

// Reads a file from its start, handing each piece read (at most 64 KiB) to `take` as it
// comes; `take` returns false to stop the reading there. Missing when it does not exist,
// Failed when it cannot be opened or read (only a regular file is read); Read when the
// file was read to its end or `take` stopped it.
HostReadResult HostReadFileInPieces(const QString& hostPath, const std::function<bool(QByteArrayView)>& take);
