#pragma once
// Why an entry of the discard lists was not saved, as a person reads it.

#include "engine/FileOps.h"

#include <QString>

// The reason of a failure; `isFolder` for a folder entry (one whose path ends with a
// backslash), which is a folder that could not be listed.
QString FailReasonText(const TFailReason& reason, bool isFolder);
// The message a run ends with when a directory cannot be worked on (an invalid one, a
// source directory that cannot be listed): it names the directory.
QString InvalidDirectoryText(const QString& dir);
// The same when the discard lists can take no more entries.
QString TooManyDiscardedText();
// The system's error (an errno) in a few words.
QString SystemErrorText(int error);
