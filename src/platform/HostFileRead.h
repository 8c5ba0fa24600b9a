#pragma once
// Reading one of the program's own files in pieces, for a reader that keeps only what it
// needs of them (the parameter file, whatever its size).

#include "platform/HostFile.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// Reads a file from its start, handing each piece read (at most 64 KiB) to `take` as it
// comes; `take` returns false to stop the reading there. Missing and Failed as
// HostReadFile says (only a regular file is read); Read when the file was read to its end
// or `take` stopped it.
HostReadResult HostReadFileInPieces(const QString& hostPath, const std::function<bool(QByteArrayView)>& take);
