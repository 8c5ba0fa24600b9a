#pragma once
// Why an entry of the discard lists was not saved, as a person reads it.

#include "engine/FileOps.h"

#include <QString>

// The reason of a failure; `isFolder` for a folder entry (one whose path ends with a
// backslash), which is a folder that could not be listed.
QString FailReasonText(const TFailReason& reason, bool isFolder);
// The system's error (an errno) in a few words.
QString SystemErrorText(int error);
