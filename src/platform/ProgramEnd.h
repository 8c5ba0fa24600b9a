#pragma once
// The immediate program end: exit code 0, no window asks anything, no event is handled.
// The temporary file of a copy in progress is removed first.

#include <QByteArray>

[[noreturn]] void ProgramEnd();
// The same end with another exit code, for a program run from scripts and timers.
[[noreturn]] void ProgramEndWithCode(int exitCode);

// Registered by the copy while its temporary file exists.
void ProgramEndSetPendingTemp(const QByteArray& hostPath);
void ProgramEndClearPendingTemp();
